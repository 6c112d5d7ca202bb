/*
 * Checks how a block of samples becomes an oscilloscope trace, where clipped points emit sparks,
 * and how the spark particles live and die. Samples pass from KvOscSampleSource through frame,
 * which updates the trace and feeds the emitters to KvSparkleParticles; computeTrace can also be
 * given a block directly. Visibility and size decide whether the view animates, and it switches
 * the source and the sparkles on and off along with itself. Its scale comes from an enclosing
 * KvPluginEditor, for which a processor that does nothing is defined here.
 */
#include "dsp/analysis/KV_OscVisualisation.h"
#include "tests/dsp/analysis/AnalysisSignals.h"
#include "tests/dsp/analysis/ImageChecks.h"
#include "widgets/KvPluginEditor.h"

#include <gtest/gtest.h>

namespace
{
    // Exists so that a KvPluginEditor can be built on it; the overrides are the least that
    // AudioProcessor demands. createEditor returns null because the test makes the editor itself.
    struct PlainProcessor  : public juce::AudioProcessor
    {
        const juce::String getName() const override                     { return "plain"; }
        void prepareToPlay (double, int) override                       {}
        void releaseResources() override                                {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        using juce::AudioProcessor::processBlock;
        double getTailLengthSeconds() const override                    { return 0.0; }
        bool acceptsMidi() const override                               { return false; }
        bool producesMidi() const override                              { return false; }
        juce::AudioProcessorEditor* createEditor() override             { return nullptr; }
        bool hasEditor() const override                                 { return false; }
        int getNumPrograms() override                                   { return 1; }
        int getCurrentProgram() override                                { return 0; }
        void setCurrentProgram (int) override                           {}
        const juce::String getProgramName (int) override                { return {}; }
        void changeProgramName (int, const juce::String&) override      {}
        void getStateInformation (juce::MemoryBlock&) override          {}
        void setStateInformation (const void*, int) override            {}
    };

    std::vector<float> sineBlock (int n, float amplitude, double cycles)
    {
        std::vector<float> block ((size_t) n);
        for (int i = 0; i < n; ++i)
            block[(size_t) i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * cycles * i / n);
        return block;
    }
}

TEST (Oscilloscope, EachHundredthKeepsItsLargerExtremeAndClippedPointsEmitSparks)
{
    KvOscSampleSource source (1000);
    KV_OscVisualisation osc (source);
    osc.setSize (200, 100);
    osc.setClipThreshold (0.3f);

    // One cycle over the block: share i holds the sine around i / 100 of a cycle.
    const auto block = sineBlock (1000, 0.5f, 1.0);
    osc.computeTrace (block.data());
    // Share 25 covers samples 250 to 259 and starts on the crest. The trace value keeps the full
    // 0.5 although the threshold is 0.3; the limit shows in the drawn path.
    EXPECT_NEAR (osc.getTraceValue (25), 0.5f, 1.0e-3f);
    EXPECT_NEAR (osc.getTraceValue (75), -0.5f, 1.0e-3f);

    // Clipped points (|v| > 0.3 in the untapered middle) at multiples of 3 emit sparks.
    EXPECT_GT (osc.getNumEmitters(), 5);
    for (int i = 0; i < osc.getNumEmitters(); ++i)
    {
        // A height of 100 puts zero at y = 50 and full scale 50 away, so a limit of 0.3 lies at y
        // = 35 and y = 65. Sparks start there and not at the unlimited crests, y = 25 and 75.
        const auto y = osc.getEmitter (i).y;
        EXPECT_TRUE (std::abs (y - (50.0f + 0.3f * 50.0f)) < 1.0e-3f || std::abs (y - (50.0f - 0.3f * 50.0f)) < 1.0e-3f);
    }
    EXPECT_NEAR (osc.getTrace().getBounds().getHeight(), 0.6f * 50.0f, 0.5f);

    // Inactive: nothing is limited and nothing sparks.
    osc.setActive (false);
    osc.computeTrace (block.data());
    EXPECT_EQ (osc.getNumEmitters(), 0);
    // Unlimited, the sine reaches from y = 25 to y = 75, a height of 50 against the 30 of the
    // limited trace.
    EXPECT_NEAR (osc.getTrace().getBounds().getHeight(), 1.0f * 50.0f, 1.0f);
}

TEST (Oscilloscope, TakesItsScaleFromTheEnclosingEditor)
{
    KvOscSampleSource source;
    KV_OscVisualisation outside (source);
    outside.setSize (100, 60);
    EXPECT_FLOAT_EQ (outside.getScale(), 1.0f);

    PlainProcessor processor;
    KvPluginEditor editor (processor);
    EXPECT_FLOAT_EQ (editor.getScaleFactor(), 1.0f);
    editor.setPropertyValue (3, 1.5);
    editor.setScaleIndex (3);
    EXPECT_FLOAT_EQ (editor.getScaleFactor(), 1.5f);

    // The panel in between makes the search for the editor climb more than one level.
    juce::Component panel;
    editor.addAndMakeVisible (panel);
    KV_OscVisualisation osc (source);
    panel.addAndMakeVisible (osc);
    osc.setSize (100, 60);

    EXPECT_EQ (osc.findParentComponentOfClass<KvPluginEditor>(), &editor);
    EXPECT_FLOAT_EQ (osc.getScale(), 1.5f);
    EXPECT_FLOAT_EQ (osc.getLineWidth(), 3.0f);
    EXPECT_EQ (osc.getCompanion (0).getRadius(), 15);

    // The companions sit in the same parent, behind it; the second takes no clicks.
    EXPECT_EQ (osc.getCompanion (0).getParentComponent(), &panel);
    // A lower child index is painted earlier and so lies behind.
    EXPECT_LT (panel.getIndexOfChildComponent (&osc.getCompanion (1)), panel.getIndexOfChildComponent (&osc));
    // Both start as true, so a false below must have been written by the call.
    bool clicks = true, childClicks = true;
    osc.getCompanion (1).getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
}

TEST (Oscilloscope, AnimatesOnlyWhenVisibleWithASizeAndFeedsItsSparkles)
{
    KvOscSampleSource source (1000);
    juce::Component parent;
    parent.setSize (300, 200);
    KV_OscVisualisation osc (source);
    KvSparkleParticles sparkles;
    // addChildComponent, unlike addAndMakeVisible, leaves a component hidden, so the steps below
    // can show that a size alone starts nothing.
    parent.addChildComponent (osc);
    parent.addChildComponent (sparkles);
    osc.setSparkles (&sparkles);
    osc.setClipThreshold (0.2f);

    EXPECT_FALSE (osc.isAnimating());
    osc.setBounds (20, 20, 200, 100);
    EXPECT_FALSE (osc.isAnimating());          // not visible yet
    osc.setVisible (true);
    EXPECT_TRUE (osc.isAnimating());
    EXPECT_TRUE (source.enabled.load());
    EXPECT_TRUE (sparkles.isVisible());
    // Equal bounds give both components the same coordinates, so an emitter's position can be
    // handed over unchanged.
    EXPECT_EQ (sparkles.getBounds(), osc.getBounds());

    // One frame: a block from the source, the trace, sparks at the clipped points.
    juce::AudioBuffer<float> block (2, 1000);
    const auto sine = sineBlock (1000, 0.5f, 2.0);
    for (int c = 0; c < 2; ++c)
        block.copyFrom (c, 0, sine.data(), 1000);
    source.push (block);
    EXPECT_TRUE (osc.frame());
    EXPECT_GT (sparkles.getEmitterCount(), 5);
    EXPECT_EQ (sparkles.getNumLiveParticles(), sparkles.getEmitterCount());
    EXPECT_EQ (sparkles.getParticle (0).position, osc.getEmitter (0));
    EXPECT_FALSE (osc.frame());                // nothing more waits

    const juce::Colour back (0xff000000);
    juce::Image image (juce::Image::RGB, 200, 100, true);
    {
        juce::Graphics g (image);
        g.fillAll (back);
        osc.paintEntireComponent (g, false);
    }
    EXPECT_GT (lmt::test::pixelsUnlike (image, back), 3000);

    // Muted: zeros. Hidden: stopped, the source disabled, the sparkles hidden.
    source.muted.store (true);
    source.push (block);
    EXPECT_TRUE (osc.frame());
    // Unmuted, share 50 of the two-cycle sine would reach about 0.056 at sample 509, so the zero
    // comes from the flag.
    EXPECT_FLOAT_EQ (osc.getTraceValue (50), 0.0f);

    osc.setVisible (false);
    EXPECT_FALSE (osc.isAnimating());
    EXPECT_FALSE (source.enabled.load());
    EXPECT_FALSE (sparkles.isVisible());
}

TEST (Sparkles, DeadParticlesRespawnAtTheirEmitterWithTheColourGivenForIt)
{
    KvSparkleParticles sparkles;
    sparkles.setRandomSeed (3);
    sparkles.emitters[0] = { 10.0f, 20.0f };
    sparkles.emitters[1] = { 30.0f, 40.0f };
    sparkles.setEmitterCount (2);

    juce::Array<juce::uint32> colours { 0xff0000ffu, 0xff00ff00u };
    // A step of zero time lets the dead particles start without moving, so their positions equal
    // the emitters exactly.
    sparkles.advance (0.0f, colours);
    EXPECT_EQ (sparkles.getNumLiveParticles(), 2);
    EXPECT_EQ (sparkles.getParticle (1).position, juce::Point<float> (30.0f, 40.0f));
    EXPECT_GT (sparkles.getParticle (1).colour.getGreen(), 200);
    EXPECT_EQ (sparkles.getParticle (1).colour.getRed(), sparkles.getParticle (1).colour.getBlue());

    // A little later they have moved; once their life is over they start again.
    sparkles.advance (0.1f, colours);
    EXPECT_NE (sparkles.getParticle (0).position, juce::Point<float> (10.0f, 20.0f));
    sparkles.emitters[0] = { 50.0f, 50.0f };
    // The step of 1.1 outlasts the rest of the particle's life, so it starts anew, at the
    // emitter's moved position.
    sparkles.advance (1.1f, {});
    EXPECT_EQ (sparkles.getParticle (0).position, juce::Point<float> (50.0f, 50.0f));
    // Without a colour per emitter: a warm one.
    EXPECT_GE (sparkles.getParticle (0).colour.getRed(), sparkles.getParticle (0).colour.getBlue());

    // Emitters beyond the count let their particles die out.
    sparkles.setEmitterCount (0);
    // With no emitter left in the count, a particle whose life ends in this step does not start
    // again.
    sparkles.advance (1.1f, {});
    EXPECT_EQ (sparkles.getNumLiveParticles(), 0);
}
