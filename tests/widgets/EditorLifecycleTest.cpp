/*
 * Closes things at awkward moments and checks that nothing is left open: knobs destroyed in
 * mid-gesture, editors opened and closed while audio runs, and two plugin instances shut in either
 * order. GestureKnob turns slider callbacks into gestures on the parameter store, and
 * GestureCounter sees gestures from the host's side. Both gesture tests end in
 * expectEveryGestureClosed, which demands that nothing is open in either place.
 */
#include "support/EditorRig.h"
#include "support/MouseEvents.h"
#include "widgets/KvAutomatableGesture.h"
#include "widgets/KvSlider.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

using namespace lmt::test;

namespace
{
    // A knob as the parameter panel builds one: a drag or a burst of wheel steps (the
    // slider base groups them) is one gesture on its parameter, with the knob's own
    // listener as the source.
    struct GestureKnob : KvSlider, KvParamsManager::AutomatableParamListener
    {
        GestureKnob (KvParamsManager& params, int index)
            : gesture (params, static_cast<AutomatableParamListener*> (this), index)
        {
            setRange (-15.0, 15.0, 0.0);
            setBounds (0, 0, 60, 60);
            onDragStart = [this] { gesture.begin(); };
            onValueChange = [this] { gesture.set ((float) getValue()); };
            onDragEnd = [this] { gesture.end(); };
        }

        // Being a member, it is destroyed together with the knob, so a knob that goes away without
        // a mouse up still closes what it began.
        KvAutomatableGesture gesture;
    };

    struct GestureCounter : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override   { ++begins; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override     { ++ends; }

        int begins = 0, ends = 0;
    };

    // Sums over the whole store, since an edit in STEREO also opens a gesture on the linked
    // channel, which a look at one index would miss.
    int totalGestureDepth (const KvParamsManager& params)
    {
        int depth = 0;
        for (int i = 0; i < numAutomatableParams; ++i)
            depth += params.getAutomatableGestureDepth (i);
        return depth;
    }

    // The store and the host both saw every gesture closed (in STEREO the linked
    // channel's too, so at least two).
    void expectEveryGestureClosed (EditorRig& rig, GestureCounter& host)
    {
        pumpMessages (50);
        EXPECT_GE (host.begins, 2);
        EXPECT_EQ (host.begins, host.ends);
        EXPECT_EQ (totalGestureDepth (rig.params), 0);
        // In both tests the counter is declared after the rig and so dies first; it must be off
        // the instance's listener list by then.
        rig.instance.removeListener (&host);
    }
}

TEST (ControlGestures, AKnobDestroyedMidDragOrMidWheelBurstClosesItsGesture)
{
    EditorRig rig;
    GestureCounter host;
    rig.instance.addListener (&host);

    {
        // No mouse up follows. Leaving the block destroys the knob with the drag still open, and
        // the depth must fall from 1 to 0 through that alone.
        GestureKnob knob (rig.params, EQ2_R_GAIN);
        const juce::Point<float> at (30.0f, 30.0f);
        knob.mouseDown (mouseEvent (knob, at, leftButtonWith (0), at));
        knob.mouseDrag (mouseEvent (knob, at.translated (0.0f, -20.0f), leftButtonWith (0), at));
        EXPECT_EQ (rig.params.getAutomatableGestureDepth (EQ2_R_GAIN), 1);
        EXPECT_NE (rig.params.getAutomatableParam (EQ2_R_GAIN), 0.0f);
    }
    EXPECT_EQ (rig.params.getAutomatableGestureDepth (EQ2_R_GAIN), 0);

    {
        GestureKnob knob (rig.params, EQ1_L_GAIN);
        const juce::MouseWheelDetails step { 0.0f, 0.1f, false, false, false };
        knob.mouseWheelMove (mouseEvent (knob, { 30.0f, 30.0f }), step);
        // The slider holds a wheel burst open for further steps, so after a single step the
        // gesture is still running when the knob dies.
        EXPECT_EQ (rig.params.getAutomatableGestureDepth (EQ1_L_GAIN), 1);
    }
    EXPECT_EQ (rig.params.getAutomatableGestureDepth (EQ1_L_GAIN), 0);

    expectEveryGestureClosed (rig, host);
}

TEST (ControlGestures, OneEditIsOneGestureAndUnbalancedEndsChangeNothing)
{
    EditorRig rig;
    GestureCounter host;
    rig.instance.addListener (&host);

    {
        KvAutomatableGesture gesture (rig.params, &host, EQ3_L_FREQUENCY);
        gesture.end();                       // no begin: nothing
        // Begins and ends within the call, so the depth is back at 0 when it returns.
        gesture.setAsGesture (1000.0f);
        EXPECT_EQ (rig.params.getAutomatableGestureDepth (EQ3_L_FREQUENCY), 0);

        gesture.begin();
        gesture.begin();                     // one level per holder
        EXPECT_EQ (rig.params.getAutomatableGestureDepth (EQ3_L_FREQUENCY), 1);
        gesture.setIndex (EQ3_R_FREQUENCY);  // closes the gesture on the old index
        EXPECT_EQ (rig.params.getAutomatableGestureDepth (EQ3_L_FREQUENCY), 0);
    }

    expectEveryGestureClosed (rig, host);
}

TEST (EditorLifecycle, OpenedAndClosedAHundredTimesWhileTheAudioThreadRuns)
{
    auto processor = std::unique_ptr<juce::AudioProcessor> (createPluginFilter());
    auto& instance = dynamic_cast<LumentropePluginInstance&> (*processor);
    instance.prepareToPlay (48000.0, 256);

    // Both are shared with the audio thread, hence atomic: running is the stop signal, and blocks
    // shows that processing really took place.
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        while (running.load())
        {
            buffer.clear();
            buffer.setSample (0, 0, 0.5f);
            instance.processBlock (buffer, midi);
            ++blocks;
        }
    });

    for (int i = 0; i < 100; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditor());
        // Resizes an open editor on every tenth round: to 0.85 at 0, 20, 40 and so on, to 1.15 at
        // 10, 30, 50 and so on.
        if (i % 10 == 0)
            instance.getParams().setNonAutomatableParam (nullptr, SCALE_FACTOR, i % 20 == 0 ? 0.85 : 1.15);
        pumpMessages (2);
        editor.reset();
        EXPECT_TRUE (instance.editors.isEmpty());
    }

    // The thread uses the instance and both atomics by reference, so it must be joined before
    // releaseResources and before they go out of scope.
    running = false;
    audio.join();
    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (SharedKorvalinderLook::getUseCount(), 0);
    EXPECT_EQ (totalGestureDepth (instance.getParams()), 0);
    instance.releaseResources();
}

TEST (EditorLifecycle, TwoInstancesWithEditorsCloseInEitherOrder)
{
    for (bool firstClosesFirst : { true, false })
    {
        auto a = std::unique_ptr<juce::AudioProcessor> (createPluginFilter());
        auto b = std::unique_ptr<juce::AudioProcessor> (createPluginFilter());
        std::unique_ptr<juce::AudioProcessorEditor> editorA (a->createEditor()), editorB (b->createEditor());
        pumpMessages (10);

        if (firstClosesFirst)
        {
            // Within a pair the editor goes before its processor. The other editor must keep the
            // product look after the first pair is gone, since both share one.
            editorA.reset();
            a.reset();
            EXPECT_NE (dynamic_cast<KorvalinderLookAndFeel*> (&editorB->getLookAndFeel()), nullptr);
            editorB.reset();
            b.reset();
        }
        else
        {
            editorB.reset();
            b.reset();
            EXPECT_NE (dynamic_cast<KorvalinderLookAndFeel*> (&editorA->getLookAndFeel()), nullptr);
            editorA.reset();
            a.reset();
        }

        pumpMessages (10);
        // A count of 0 shows that both editors gave up their use, so the second order starts from
        // a clean state.
        EXPECT_EQ (SharedKorvalinderLook::getUseCount(), 0);
    }
}
