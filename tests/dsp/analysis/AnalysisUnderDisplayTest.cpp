/*
 * Puts the analyser view and the oscilloscope on the desktop and waits for display frames to drive
 * them. Both tests skip when there is no display, and both feed sine blocks from inside the
 * condition that pumpUntil polls. Feeding there keeps fresh samples coming while the message loop
 * runs, until the component shows that it has consumed them.
 */
#include "dsp/analysis/KV_FFT_AnalyserView.h"
#include "dsp/analysis/KV_OscVisualisation.h"
#include "support/MessageLoop.h"
#include "support/TolerateXErrors.h"
#include "tests/dsp/analysis/AnalysisSignals.h"

#include <gtest/gtest.h>

// These need a display (CTest runs them under xvfb-run): vertical-blank callbacks only come
// to components that are on screen.
using lmt::test::haveDisplay;

TEST (AnalysisUnderDisplay, TheAnalyserViewPullsOnceAFrameWhileItIsShown)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    KV_FFT_Processor engine;
    engine.setSampleRate (48000.0);
    engine.setEnabled (true);

    KV_FFT_AnalyserView view (engine);
    view.setBounds (0, 0, 400, 200);
    view.addToDesktop (0);
    view.setVisible (true);
    EXPECT_TRUE (view.isAttachedToFrames());

    std::array<juce::AudioBuffer<float>, 2> routes { lmt::test::makeSine (2, 2048, 1500.0, 48000.0, 1.0f),
                                                     lmt::test::makeSine (2, 2048, 750.0, 48000.0, 0.5f) };
    EXPECT_TRUE (lmt::test::pumpUntil ([&]
    {
        // 2048 samples hold 64 cycles at 1500 Hz and 32 at 750 Hz, so pushing the same blocks
        // again joins without a jump.
        engine.pushBlock (routes.data(), 2048);
        return view.getFramesPulled() > 20 && ! view.getAnalyser().getPath (0).isEmpty();
    }));

    view.setVisible (false);
    EXPECT_FALSE (view.isAttachedToFrames());
    // Read after hiding, so a later rise would mean the view still pulls frames.
    const auto frames = view.getFramesPulled();
    lmt::test::pumpMessages (100);
    EXPECT_EQ (view.getFramesPulled(), frames);
    view.removeFromDesktop();
}

TEST (AnalysisUnderDisplay, TheOscilloscopeAnimatesFromTheDisplaysFrames)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    KvOscSampleSource source (1000);
    juce::Component window;
    window.setBounds (0, 0, 300, 200);
    KV_OscVisualisation osc (source);
    KvSparkleParticles sparkles;
    window.addAndMakeVisible (osc);
    window.addAndMakeVisible (sparkles);
    osc.setSparkles (&sparkles);
    // Well under the 0.8 peak of the sine pushed below, so there are clipped points to light
    // sparks.
    osc.setClipThreshold (0.2f);
    osc.setBounds (20, 20, 260, 160);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (osc.isAnimating());

    // The frames take the blocks as they come and light sparks on the clipped points.
    int blocksTaken = 0;
    EXPECT_TRUE (lmt::test::pumpUntil ([&]
    {
        if (source.getNumReady() == 0)
        {
            // Counts pushes, each made only when nothing is ready, so a count above 5 means at
            // least five earlier blocks were drained.
            ++blocksTaken;
            source.push (lmt::test::makeSine (1, 1000, 480.0, 48000.0, 0.8f));
        }
        return blocksTaken > 5 && sparkles.getNumLiveParticles() > 0;
    }));

    window.removeFromDesktop();
}
