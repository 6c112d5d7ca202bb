/*
 * Sends synthetic mouse, wheel and keyboard input to the knobs of a real editor and checks three
 * results: the stored parameter, the text on the knob's label and the gestures the host hears. The
 * fixture turns each input into JUCE events, and the rig supplies the knobs, the parameter store
 * and the message loop. Tests attach an event log or a write log after setting up a value, so that
 * the log holds what the input caused. Wheel bursts and auditions run on timers, so messages must
 * be pumped before their end can be checked. Many tests close by checking that the total gesture
 * depth is back at 0.
 */
#include "support/PanelRig.h"
#include "support/WrapperType.h"
#include "chart/BandIdentities.h"
#include "chart/readouts/ReadoutTexts.h"
#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    using Mods = juce::ModifierKeys;

    // A knob of a real editor, handled as the user's pointer and keys would.
    struct Knobs : ::testing::Test
    {
        // GoogleTest builds a new fixture for each test, so stored values and the editor do not
        // carry over from one test to the next.
        PanelRig rig;
        // Time stamp of the latest wheel event. It is kept here so that a test can send the same
        // event a second time.
        juce::Time wheelTime = juce::Time::getCurrentTime();

        // Where the button goes down. Drags change just the height from here, and a negative
        // offset is upwards, which raises the value.
        static constexpr float x = 60.0f, y = 20.0f;

        // The press point is passed as both the current and the mouse-down position. The drag and
        // the release repeat it as their mouse-down position, so travel is measured from here.
        void press (ParamSlider& k, int mods = 0)  { k.mouseDown (mouseEvent (k, { x, y }, leftButtonWith (mods), { x, y })); }
        // The offset counts from the press point and not from the previous call: -25 followed by
        // -50 is 50 pixels of travel, not 75.
        void dragTo (ParamSlider& k, float dy, int mods = 0) { k.mouseDrag (mouseEvent (k, { x, y + dy }, leftButtonWith (mods), { x, y })); }
        // After a drag, pass the offset of its last step, or the pointer would seem to jump back
        // to the press point on release.
        void release (ParamSlider& k, float dy = 0.0f)   { k.mouseUp (mouseEvent (k, { x, y + dy }, {}, { x, y })); }

        // The whole distance is covered in one drag event. Tests that need intermediate events
        // call the three steps themselves.
        void drag (ParamSlider& k, float dy, int mods = 0)
        {
            press (k, mods);
            dragTo (k, dy, mods);
            release (k, dy);
        }

        void wheel (ParamSlider& k, float notches, int mods = 0)
        {
            // The time moves on before the event is sent, because a knob ignores a wheel event
            // with the time stamp of the one before.
            wheelTime = wheelTime + juce::RelativeTime::milliseconds (20);
            k.mouseWheelMove (wheelEvent (k, wheelTime, Mods (mods)), wheelNotches (notches));
        }

        void type (ParamSlider& k, const juce::String& text)    { PanelRig::typeInto (k.getLabel(), text); }
    };

    // Position of a value along the knob's continuous range, from 0 to 1. Drag and wheel distances
    // are fixed shares of this length, so tests compare them here instead of in dB or Hz.
    float proportionOf (ParamSlider& k, float value)
    {
        return (float) k.getContinuousRange().convertTo0to1 ((double) value);
    }
}

// The knob starts in the middle, at 0.5. Dragging 50 of the 250 pixels upwards adds 0.2, which
// gives 0.7, and the stored value there is +5.0 dB. The gesture depth is read before the release,
// to show that two drag events share one open gesture.
TEST_F (Knobs, ADragIsOneGestureOnTheHostAnd250PixelsCoverTheRange)
{
    auto& k = rig.knob (EQ2_L_GAIN);
    HostEventLog host (rig.hostParameter (EQ2_L_GAIN));

    press (k);
    dragTo (k, -25.0f);
    dragTo (k, -50.0f);
    EXPECT_EQ (rig.params.getAutomatableGestureDepth (EQ2_L_GAIN), 1);
    release (k, -50.0f);

    EXPECT_NEAR (proportionOf (k, rig.automatable (EQ2_L_GAIN)), 0.7f, 0.005f);
    EXPECT_FLOAT_EQ (rig.automatable (EQ2_L_GAIN), 5.0f);
    EXPECT_EQ (k.getLabel().getText(), "+5.0 dB");
    EXPECT_TRUE (host.isOneGestureHoldingEveryValue()) << host.events.size();
    EXPECT_EQ (rig.totalGestureDepth(), 0);
}

// Pressing with the reset key restores the default without any dragging, while the fine key scales
// a drag down. The same checks run for both plug-in formats.
TEST_F (Knobs, ResetAndFineKeysFollowTheWrapper)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType wrapper;
        int reset, fine;
        const char* name;
    };

    // Ctrl resets under VST3 but is the fine key under AAX, so a knob that used one format's keys
    // for the other would fail here.
    const Case cases[] {
        { juce::AudioProcessor::wrapperType_VST3, Mods::ctrlModifier, Mods::shiftModifier, "VST3" },
        { juce::AudioProcessor::wrapperType_AAX, Mods::altModifier, Mods::ctrlModifier, "AAX" },
    };

    for (auto& c : cases)
    {
        // Has to be in force before the editor opens, and stays so until the end of this pass.
        ScopedWrapperType wrapper (c.wrapper);
        rig.openEditor();   // the controls take their keys when they are built

        // Looked up after the editor has opened, since the knobs belong to the editor just built.
        auto& k = rig.knob (EQ3_L_FREQUENCY);
        rig.setAutomatable (EQ3_L_FREQUENCY, 5000.0f);
        press (k, c.reset);
        release (k);
        EXPECT_FLOAT_EQ (rig.automatable (EQ3_L_FREQUENCY), defaultValueFor (EQ3_L_FREQUENCY)) << c.name;

        // The same pixels move a fine drag less than a plain one.
        auto& gain = rig.knob (EQ3_L_GAIN);
        // Both drags start at 0 dB, so that the two results can be compared directly.
        rig.setAutomatable (EQ3_L_GAIN, 0.0f);
        drag (gain, -40.0f);
        const float plain = rig.automatable (EQ3_L_GAIN);
        rig.setAutomatable (EQ3_L_GAIN, 0.0f);
        // Ten steps of 4 pixels end at the same -40 as the plain drag above.
        press (gain, c.fine);
        for (float dy = -4.0f; dy >= -40.0f; dy -= 4.0f)
            dragTo (gain, dy, c.fine);
        release (gain, -40.0f);
        const float fine = rig.automatable (EQ3_L_GAIN);
        EXPECT_GT (plain, 0.0f) << c.name;
        // Without this check, a fine drag that did nothing at all would still count as smaller
        // than the plain one.
        EXPECT_GT (fine, 0.0f) << c.name;
        EXPECT_LT (fine, plain) << c.name;
    }
}

TEST_F (Knobs, ABurstOfWheelNotchesIsOneGestureEndingAfterTheLastNotchEachOf015OfTheLengthAndAFifthWithTheFineKey)
{
    auto& k = rig.knob (EQ1_R_GAIN);
    // The knob belongs to the right channel, which is channel 1 here.
    rig.setNonAutomatable (SELECTED_CHANNEL, 1);
    HostEventLog host (rig.hostParameter (EQ1_R_GAIN));

    wheel (k, 1.0f);
    // One notch is 0.15 of the length: 0.5 becomes 0.65, and the second notch makes it 0.8.
    EXPECT_NEAR (proportionOf (k, (float) k.getValue()), 0.65f, 0.001f);
    // Shorter than the burst's timeout, so the next notch joins the same gesture instead of
    // opening another.
    pumpMessages (100);
    wheel (k, 1.0f);
    EXPECT_NEAR (proportionOf (k, (float) k.getValue()), 0.8f, 0.001f);
    const auto lastNotch = juce::Time::getMillisecondCounter();

    // One gesture holds the burst, open until a moment after the last notch: a host that
    // samples touches (a DAW in Touch mode) records the values.
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin", "value", "value" }));
    EXPECT_EQ (rig.params.getAutomatableGestureDepth (EQ1_R_GAIN), 1);
    // The minute is just an upper bound for a slow machine; the wait ends as soon as the burst
    // does.
    ASSERT_TRUE (pumpUntil ([&] { return ! k.isWheelGestureRunning(); }, 60000));
    const auto endedAfter = juce::Time::getMillisecondCounter() - lastNotch;
    // Never before half a timeout; how much later is the machine's load.
    EXPECT_GE (endedAfter, (juce::uint32) KvSlider::wheelGestureTimeoutMs / 2 - 50);
    EXPECT_TRUE (host.isOneGestureHoldingEveryValue());
    EXPECT_EQ (rig.totalGestureDepth(), 0);

    // A press during a burst ends it first: the drag is a gesture of its own.
    host.events.clear();
    wheel (k, -1.0f);
    drag (k, -10.0f);
    EXPECT_FALSE (k.isWheelGestureRunning());
    // One gesture for the single notch and one for the drag. A press that joined the running burst
    // would leave the count at 1.
    EXPECT_EQ (host.count ("begin"), 2);
    EXPECT_EQ (host.count ("end"), 2);
    EXPECT_EQ (rig.totalGestureDepth(), 0);

    const auto before = proportionOf (k, (float) k.getValue());
    // With shift a notch is a fifth of 0.15, which is 0.03 of the length.
    wheel (k, -1.0f, Mods::shiftModifier);
    EXPECT_NEAR (before - proportionOf (k, (float) k.getValue()), 0.03f, 0.001f);

    // A second delivery of the same event, and a notch with the button held, do nothing.
    const auto value = k.getValue();
    // Called directly, because the fixture's helper would move the time on and make this a new
    // event.
    k.mouseWheelMove (wheelEvent (k, wheelTime), wheelNotches (1.0f));
    wheel (k, 1.0f, Mods::leftButtonModifier);
    EXPECT_EQ (k.getValue(), value);

    // The reset key sets the default.
    wheel (k, 1.0f, Mods::ctrlModifier);
    EXPECT_FLOAT_EQ (rig.automatable (EQ1_R_GAIN), 0.0f);
    // The burst closes on a timer, so the depth can be checked only after messages have been
    // pumped.
    ASSERT_TRUE (pumpUntil ([&] { return ! k.isWheelGestureRunning(); }, 60000));
    EXPECT_EQ (rig.totalGestureDepth(), 0);
}

// Follows one notch through a burst on a stepped frequency. The in-between value is published at
// once as a handle message, and the settled step is published when the burst times out. The host
// sees a single gesture around both.
TEST_F (Knobs, PassiveFrequencyWheelStepsPublishTheHandleMessageAndSettleWhenTheBurstEnds)
{
    auto& k = rig.knob (PUL_L_LO_FREQUENCY);
    ASSERT_TRUE (k.hasWheelGesture());
    EXPECT_EQ (k.getWheelGesture()->getTimeoutMs(), 1000);
    // Records the writes to this one parameter in order, so the tests below can tell the
    // in-between message from the settled one by its index.
    NonAutomatableWrites writes (rig.params, { HANDLE_XYQ_DRAG });
    HostEventLog host (rig.hostParameter (PUL_L_LO_FREQUENCY));
    // The handle message carries the band's gain next to its frequency, so this 4.0 is expected
    // back as its third element.
    rig.setAutomatable (PUL_L_LO_BOOST, 4.0f);

    wheel (k, 1.0f);
    ASSERT_EQ (writes.writes.size(), 1u);
    const auto message = writes.writes[0].second;
    EXPECT_TRUE (isHandleDragMessageFor (message, SectionMasks::loBoost));
    // Between two steps of the unit: the knob publishes where it stands and not the step that is
    // stored.
    EXPECT_NEAR ((double) message[1], 24.5, 0.01);
    EXPECT_NEAR ((double) message[2], 4.0, 1.0e-6);
    EXPECT_EQ (host.count ("begin"), 1);
    EXPECT_EQ (host.count ("end"), 0);

    // Until the burst ends the knob stands between two steps; then it settles on one and
    // publishes it, still inside the burst's one gesture.
    const auto start = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (pumpUntil ([&] { return writes.writes.size() == 2; }, 60000));
    const auto settledAfter = juce::Time::getMillisecondCounter() - start;
    // Half of the 1000 ms timeout less 50 ms of tolerance, the same lower bound as in the burst
    // test above.
    EXPECT_GE (settledAfter, 450u);
    // 24.5 Hz settles back on the 20 Hz step, so the stored parameter has not changed.
    EXPECT_NEAR ((double) writes.writes[1].second[1], 20.0, 1.0e-6);
    EXPECT_EQ (k.getLabel().getText(), "20 Hz");
    EXPECT_FALSE (k.getLabel().isOffStep());
    EXPECT_FALSE (k.isWheelGestureRunning());
    // The notch stayed within the unit's 20 Hz step: the host hears the touch and no value.
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin", "end" }));
    EXPECT_EQ (rig.totalGestureDepth(), 0);

    // Moving the pointer ends a running burst at once.
    wheel (k, 1.0f);
    k.mouseMove (mouseEvent (k, { 5.0f, 5.0f }));
    k.mouseMove (mouseEvent (k, { 7.0f, 5.0f }));
    EXPECT_FALSE (k.getWheelGesture()->isGestureRunning());
    EXPECT_FALSE (k.isWheelGestureRunning());
    // Two writes for each of the two bursts: the in-between value and the settled one. The second
    // burst settled through the pointer's movement, with no messages pumped.
    EXPECT_EQ (writes.writes.size(), 4u);
    EXPECT_EQ (host.count ("begin"), 2);
    EXPECT_EQ (host.count ("end"), 2);
}

// Two objects track the burst here: the slider's own wheel gesture and the separate one that
// settles the value. They have to end together, or the settled value would reach the host outside
// the gesture.
TEST_F (Knobs, EqTwoFrequencySettlesItsWheelBurstInsideTheBurstsOneGesture)
{
    auto& k = rig.knob (EQ2_L_FREQUENCY);
    ASSERT_TRUE (k.hasWheelGesture());
    // The EQ3 frequency knob has no settling gesture, so its knob must not be expected to publish
    // or settle as this one does.
    EXPECT_FALSE (rig.knob (EQ3_L_FREQUENCY).hasWheelGesture());
    HostEventLog host (rig.hostParameter (EQ2_L_FREQUENCY));

    wheel (k, 1.0f);
    wheel (k, 1.0f);
    EXPECT_TRUE (k.getWheelGesture()->isGestureRunning());
    EXPECT_TRUE (k.isWheelGestureRunning());
    EXPECT_EQ (host.count ("begin"), 1);
    EXPECT_EQ (host.count ("end"), 0);
    EXPECT_TRUE (pumpUntil ([&] { return ! k.getWheelGesture()->isGestureRunning(); }, 60000));
    // Checked with no further pumping: by the time the settling gesture reports its end, the
    // slider's gesture must have ended too.
    EXPECT_FALSE (k.isWheelGestureRunning());
    EXPECT_TRUE (host.isOneGestureHoldingEveryValue());
    EXPECT_EQ (rig.totalGestureDepth(), 0);
}

// Each row stores a value, types a text and checks the stored result, the text that the label then
// shows and whether the host heard a gesture.
TEST_F (Knobs, TypedTextIsReadAsTheUserMeansIt)
{
    struct Case
    {
        int index;
        float before;
        const char* typed;
        float after;
        const char* shown;
        // Whether the text should lead to a write. If not, the host must hear no begin or end at
        // all, not even an empty gesture.
        bool written;
    };

    // Q and bandwidth run in opposite directions. A broad curve is the start of the Q range but
    // the end of the bandwidth range, so the same word has to map to opposite ends.
    const auto qRange = rig.knob (EQ2_L_BANDWIDTH).getContinuousRange();
    const auto bwRange = rig.knob (PUL_L_HI_BOOST_BANDWIDTH).getContinuousRange();

    const Case cases[] {
        { EQ2_L_BANDWIDTH, 1.6f, "BROAD", (float) qRange.start, "WIDE", true },
        { EQ2_L_BANDWIDTH, 1.6f, "Wide", (float) qRange.start, "WIDE", true },
        { EQ2_L_BANDWIDTH, 1.6f, " sharp ", (float) qRange.end, "SHARP", true },
        { EQ2_L_BANDWIDTH, 1.6f, "2.5", 2.5f, "Q = 2.5", true },
        { PUL_L_HI_BOOST_BANDWIDTH, 5.0f, "broad", (float) bwRange.end, "BROAD", true },
        { PUL_L_HI_BOOST_BANDWIDTH, 5.0f, "SHARP", (float) bwRange.start, "SHARP", true },
        { EQ2_L_GAIN, 1.0f, "1", 1.0f, "+1.0 dB", false },              // the current step: nothing written
        { EQ2_L_GAIN, 1.0f, "1.04 dB", 1.0f, "+1.0 dB", false },        // snaps onto the current step
        { EQ2_L_GAIN, 1.0f, "-3.5 dB", -3.5f, "-3.5 dB", true },
        { EQ2_L_GAIN, 1.0f, "2+3", 5.0f, "+5.0 dB", true },
        { EQ2_L_GAIN, 1.0f, "loud", 1.0f, "+1.0 dB", false },           // not a value: the text comes back
        { EQ2_L_GAIN, 1.0f, "40", 15.0f, "+15.0 dB", true },            // beyond the range: its end
        { EQ2_L_FREQUENCY, 500.0f, "1 kHz", 1000.0f, "1.00 kHz", true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.index) + " \"" + c.typed + "\"");
        auto& k = rig.knob (c.index);
        // Set before the log is attached, so that this change is not counted as part of the
        // typing.
        rig.setAutomatable (c.index, c.before);
        HostEventLog host (rig.hostParameter (c.index));

        type (k, c.typed);

        // Frequencies are stored in steps, so 1 kHz may land on a step close to 1000 Hz. These
        // rows allow 25 Hz and leave the text unchecked.
        if (juce::String (c.shown).contains ("kHz"))
            EXPECT_NEAR (rig.automatable (c.index), c.after, 25.0f);
        else
            EXPECT_FLOAT_EQ (rig.automatable (c.index), c.after);

        if (! juce::String (c.shown).contains ("kHz"))
        {
            EXPECT_EQ (k.getLabel().getText(), c.shown);
        }

        EXPECT_EQ (host.count ("begin"), c.written ? 1 : 0);
        EXPECT_EQ (host.count ("end"), c.written ? 1 : 0);
        if (c.written)
        {
            EXPECT_TRUE (host.isOneGestureHoldingEveryValue());
        }
    }

    EXPECT_EQ (rig.totalGestureDepth(), 0);
}

// A typed number is taken as a wish to hear that Q: it switches the band on and Auto Q off, each
// in a gesture of its own. A word such as "sharp" leaves both switches alone.
TEST_F (Knobs, ATypedNumberEngagesTheBandAndTakesTheQFromAutoQButAWordDoesNot)
{
    auto& q = rig.knob (EQ3_L_BANDWIDTH);
    rig.setAutomatable (EQ3_L_BYPASS, 1.0f);
    rig.setAutomatable (EQ3_L_AUTOQ, 1.0f);
    EXPECT_TRUE (q.isBypassed());
    EXPECT_TRUE (q.getLabel().isDimmed());
    EXPECT_EQ (q.getLabel().findColour (juce::Label::textColourId), juce::Colour (0xffa0a0a0));

    type (q, "sharp");
    EXPECT_FLOAT_EQ (rig.automatable (EQ3_L_BYPASS), 1.0f);
    EXPECT_FLOAT_EQ (rig.automatable (EQ3_L_AUTOQ), 1.0f);

    // Attached after the word was typed, so that these logs cover the number alone.
    HostEventLog bypassHost (rig.hostParameter (EQ3_L_BYPASS)), autoQHost (rig.hostParameter (EQ3_L_AUTOQ));
    type (q, "3");
    EXPECT_FLOAT_EQ (rig.automatable (EQ3_L_BYPASS), 0.0f);
    EXPECT_FLOAT_EQ (rig.automatable (EQ3_L_AUTOQ), 0.0f);
    EXPECT_FALSE (q.getLabel().isDimmed());
    EXPECT_EQ (q.getLabel().findColour (juce::Label::textColourId), juce::Colour (BandColours::eq3));
    EXPECT_TRUE (bypassHost.isOneGestureHoldingEveryValue());
    EXPECT_TRUE (autoQHost.isOneGestureHoldingEveryValue());

    // Dragging a knob of a bypassed band leaves it bypassed.
    rig.setAutomatable (EQ3_L_BYPASS, 1.0f);
    drag (rig.knob (EQ3_L_GAIN), -30.0f);
    EXPECT_FLOAT_EQ (rig.automatable (EQ3_L_BYPASS), 1.0f);
}

TEST_F (Knobs, DraggingOrWheelingAQWhileAutoQIsOnSwitchesAutoQOffInItsOwnGesture)
{
    for (bool byWheel : { false, true })
    {
        auto& q = rig.knob (EQ1_L_BANDWIDTH);
        // Switched on again for the second pass, because the drag in the first pass has turned it
        // off.
        rig.setAutomatable (EQ1_L_AUTOQ, 1.0f);
        ASSERT_TRUE (q.getLabel().isDimmed());
        // Attached once Auto Q is on, so the log holds just the switching off.
        HostEventLog autoQHost (rig.hostParameter (EQ1_L_AUTOQ));

        if (byWheel)
            wheel (q, 1.0f);
        else
            drag (q, -20.0f);

        EXPECT_FLOAT_EQ (rig.automatable (EQ1_L_AUTOQ), 0.0f) << byWheel;
        EXPECT_FALSE (q.getLabel().isDimmed());
        EXPECT_TRUE (autoQHost.isOneGestureHoldingEveryValue());
    }
}

// Holding a knob writes its band's number to the audition parameter of one or both channels, and
// releasing it writes 0. The cases vary the mode, the channel and whether the knob is held long
// enough.
TEST_F (Knobs, HeldFor200MsAKnobAuditionsItsBandOnBothChannelsInStereoAndZeroOnRelease)
{
    struct Case
    {
        int mode, index;
        bool held;
        // Band numbers expected while the knob is held; 0 means that the channel auditions
        // nothing.
        int expectLeft, expectRight;
    };

    const Case cases[] {
        { 0, EQ2_L_GAIN, true, 4, 4 },          // STEREO: both channels
        { 2, EQ2_L_GAIN, true, 4, 0 },          // DUAL: its own channel
        { 2, PUL_R_LO_CUT, true, 0, 9 },        // an even index is the right channel's
        { 0, HPF_L_FREQUENCY, false, 0, 0 },    // released before 200 ms: nothing
    };

    rig.setNonAutomatable (AUDITING_OPTION, true);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        rig.setAutomatable (EQ_MODE, (float) c.mode);
        // Even indices belong to the right channel, so channel 1 is selected for them and channel
        // 0 for the odd ones.
        rig.setNonAutomatable (SELECTED_CHANNEL, c.index % 2 == 0 ? 1 : 0);
        // Gives the editor time to take up the new mode and channel before the press.
        pumpMessages (20);
        NonAutomatableWrites writes (rig.params, { FILTER_AUDITION_LEFT, FILTER_AUDITION_RIGHT });
        auto& k = rig.knob (c.index);

        const auto auditioned = [&]
        {
            // Band numbers are positive, so the sum differs from 0 as soon as either channel
            // auditions.
            return (int) rig.nonAutomatable (FILTER_AUDITION_LEFT) + (int) rig.nonAutomatable (FILTER_AUDITION_RIGHT) != 0;
        };

        press (k);

        // A held knob auditions once its hold time has passed, however long a busy machine
        // takes to get there; one released before any message was handled was never held that
        // long.
        if (c.held)
        {
            EXPECT_TRUE (pumpUntil (auditioned)) << "no audition within a minute of the press";
        }

        EXPECT_EQ ((int) rig.nonAutomatable (FILTER_AUDITION_LEFT), c.expectLeft);
        EXPECT_EQ ((int) rig.nonAutomatable (FILTER_AUDITION_RIGHT), c.expectRight);
        release (k);
        // Longer than the 200 ms hold, so a hold timer that survived the release would fire here
        // and show up in the record.
        pumpMessages (250);
        pumpUntil ([&] { return ! auditioned(); });

        EXPECT_EQ ((int) rig.nonAutomatable (FILTER_AUDITION_LEFT), 0);
        EXPECT_EQ ((int) rig.nonAutomatable (FILTER_AUDITION_RIGHT), 0);
        // Looks through everything written since the press, so a short audition is found even
        // though the current values are back at 0.
        const auto everAuditioned = [&] (int index)
        {
            const auto values = writes.of (index);
            return std::any_of (values.begin(), values.end(), [] (const juce::var& v) { return (int) v != 0; });
        };
        EXPECT_EQ (c.held, everAuditioned (FILTER_AUDITION_LEFT) || everAuditioned (FILTER_AUDITION_RIGHT));
        // The final zero must be stored as an integer; comparing its value alone would also accept
        // a double or a bool.
        EXPECT_TRUE (rig.nonAutomatable (FILTER_AUDITION_LEFT).isInt());
    }

    // With AUDITING OPTION off a held knob auditions nothing.
    rig.setNonAutomatable (AUDITING_OPTION, false);
    NonAutomatableWrites writes (rig.params, { FILTER_AUDITION_LEFT, FILTER_AUDITION_RIGHT });
    press (rig.knob (EQ4_L_GAIN));
    // Well past the 200 ms hold, so a missing audition is due to the option and not to a release
    // that came too soon.
    pumpMessages (300);
    EXPECT_TRUE (writes.of (FILTER_AUDITION_LEFT).empty());
    release (rig.knob (EQ4_L_GAIN));
}

// Deletes the editor in the middle of a drag, when no mouse-up will arrive. Both the audition and
// the host gesture have to be closed anyway, or the filter would stay soloed and the host would go
// on recording a touch.
TEST_F (Knobs, ClosingTheEditorWhileAKnobIsHeldEndsTheAuditionAndTheGesture)
{
    rig.setNonAutomatable (AUDITING_OPTION, true);
    HostEventLog host (rig.hostParameter (EQ2_L_GAIN));

    auto& k = rig.knob (EQ2_L_GAIN);
    press (k);
    dragTo (k, -30.0f);
    pumpUntil ([&] { return (int) rig.nonAutomatable (FILTER_AUDITION_LEFT) != 0; });
    // Both states must be active before the editor goes, or the checks afterwards would prove
    // nothing.
    ASSERT_EQ ((int) rig.nonAutomatable (FILTER_AUDITION_LEFT), 4);
    ASSERT_EQ (rig.params.getAutomatableGestureDepth (EQ2_L_GAIN), 1);

    // Destroys the knob as well, so the reference to it must not be used from here on.
    rig.editor.reset();
    pumpMessages (50);

    EXPECT_EQ ((int) rig.nonAutomatable (FILTER_AUDITION_LEFT), 0);
    EXPECT_EQ ((int) rig.nonAutomatable (FILTER_AUDITION_RIGHT), 0);
    EXPECT_EQ (rig.totalGestureDepth(), 0);
    EXPECT_EQ (host.count ("begin"), host.count ("end"));
}

// While the button is down the user's hand has priority: the knob keeps its position although the
// store changes. Once released, it follows the next change from the host again.
TEST_F (Knobs, AHostValueWhileHeldDoesNotMoveTheKnobTheNextOneAfterReleaseDoes)
{
    auto& k = rig.knob (EQ4_L_FREQUENCY);
    rig.setAutomatable (EQ4_L_FREQUENCY, 5000.0f);
    const auto shown = k.getValue();

    press (k);
    rig.setAutomatable (EQ4_L_FREQUENCY, 8000.0f);
    EXPECT_EQ (k.getValue(), shown);
    release (k);

    rig.setAutomatable (EQ4_L_FREQUENCY, 9000.0f);
    // Compared with the stored value and not with 9000, since the store may round to a step.
    EXPECT_NEAR (k.getValue(), rig.automatable (EQ4_L_FREQUENCY), 1.0e-3);
}

// Dragging a handle on the chart sends frequencies that lie between the unit's steps. The knob of
// the matching band and channel shows them as they are, marked as off step, until it is pressed
// and released.
TEST_F (Knobs, PassiveFrequencyKnobsFollowTheirChannelsHandleBetweenSteps)
{
    auto& left = rig.knob (PUL_L_LO_FREQUENCY);
    auto& right = rig.knob (PUL_R_LO_FREQUENCY);
    const auto rightBefore = right.getValue();

    left.mouseEnter (mouseEvent (left, { 5.0f, 5.0f }));
    // The message names the low cut, yet it moves the knob that published as low boost above,
    // because the two share one frequency.
    rig.setNonAutomatable (HANDLE_XYQ_DRAG, makeHandleDragMessage (SectionMasks::loCut, 45.0f, 3.0f));
    EXPECT_NEAR (left.getValue(), 45.0, 1.0e-6);
    EXPECT_EQ (left.getLabel().getText(), "45.0 Hz");
    EXPECT_TRUE (left.getLabel().isOffStep());
    EXPECT_FLOAT_EQ (left.getLabel().getTextAlpha(), 0.65f);
    EXPECT_EQ (right.getValue(), rightBefore);

    left.mouseExit (mouseEvent (left, { -5.0f, 5.0f }));
    // The two dimming factors multiply: 0.65 for a value off its step times 0.75 without the
    // pointer gives 0.4875.
    EXPECT_FLOAT_EQ (left.getLabel().getTextAlpha(), 0.4875f);

    // Another band's message, or one of the wrong size, is ignored.
    rig.setNonAutomatable (HANDLE_XYQ_DRAG, makeHandleDragMessage (SectionMasks::hiCut, 30.0f, 3.0f));
    rig.setNonAutomatable (HANDLE_XYQ_DRAG, makeHandleDragMessage (SectionMasks::loBoost, 30.0f));
    EXPECT_NEAR (left.getValue(), 45.0, 1.0e-6);

    // Releasing it settles on the step and restores the style.
    press (left);
    // A press and release without any movement is enough to take the knob from 45 Hz to the 60 Hz
    // step.
    release (left);
    EXPECT_NEAR (left.getValue(), 60.0, 1.0e-6);
    EXPECT_FALSE (left.getLabel().isOffStep());
}

// Limits narrower than the parameter's own range have to hold for all three inputs: drag, wheel
// and typed text.
TEST_F (Knobs, AGainKnobStaysInsideTheLimitsTheGainLockGivesIt)
{
    auto& k = rig.knob (EQ2_L_GAIN);
    k.setGainLimits (-15.0f, 7.5f);

    // 200 pixels are 0.8 of the length, far beyond the upper limit, so the result must be 7.5 and
    // not the parameter's own end at 15.
    drag (k, -200.0f);
    EXPECT_FLOAT_EQ (rig.automatable (EQ2_L_GAIN), 7.5f);

    for (int i = 0; i < 5; ++i)
        wheel (k, 1.0f);
    EXPECT_FLOAT_EQ (rig.automatable (EQ2_L_GAIN), 7.5f);

    type (k, "12");
    EXPECT_FLOAT_EQ (rig.automatable (EQ2_L_GAIN), 7.5f);
}

// Entering a knob publishes its band and its parameter index, and leaving it clears the index to
// -1. The dragged band is written by the press and kept after the pointer has left.
TEST_F (Knobs, HoverWritesTheBandAndTheHintAndLightsTheText)
{
    NonAutomatableWrites writes (rig.params, { MOUSE_OVER_FILTER, MOUSE_DRAG_FILTER, AUTOMATABLE_PARAM_ID });
    auto& k = rig.knob (PUL_L_HI_CUT);

    k.mouseEnter (mouseEvent (k, { 5.0f, 5.0f }));
    EXPECT_EQ (writes.of (MOUSE_OVER_FILTER).back(), juce::var (SectionMasks::hiCut));
    EXPECT_EQ (writes.of (AUTOMATABLE_PARAM_ID).back(), juce::var ((int) PUL_L_HI_CUT));
    EXPECT_FLOAT_EQ (k.getLabel().getTextAlpha(), 1.0f);

    press (k);
    release (k);
    EXPECT_EQ (writes.of (MOUSE_DRAG_FILTER).back(), juce::var (SectionMasks::hiCut));

    k.mouseExit (mouseEvent (k, { -5.0f, 5.0f }));
    EXPECT_EQ (writes.of (AUTOMATABLE_PARAM_ID).back(), juce::var (-1));
    EXPECT_FLOAT_EQ (k.getLabel().getTextAlpha(), 0.75f);
    EXPECT_EQ ((int) rig.nonAutomatable (MOUSE_DRAG_FILTER), SectionMasks::hiCut);
}

// Renders the editor at several scales and reads the pixels of the "=" in the Q readout. The sign
// counts as legible if two bright rows have a clearly darker row between them.
TEST_F (Knobs, TheTwoBarsOfAQsEqualsSignStayApartAtEveryScale)
{
    for (auto scale : { 0.85, 0.9, 1.0, 1.15, 1.4, 2.0 })
    {
        rig.setNonAutomatable (SCALE_FACTOR, scale);
        // Lets the editor apply the new scale before the label is measured and drawn.
        pumpMessages (20);
        auto& k = rig.knob (EQ2_L_BANDWIDTH);
        auto& label = k.getLabel();
        ASSERT_EQ (label.getText(), "Q = 1.6");

        // Where the "=" lies: the label lays its text out as this arrangement does.
        juce::GlyphArrangement glyphs;
        const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds()).toFloat();
        glyphs.addFittedText (label.getStyleFont(), label.getText(), area.getX(), area.getY(), area.getWidth(),
                              area.getHeight(), juce::Justification::centred, 1, label.getMinimumHorizontalScale());
        juce::Path bars;
        // In "Q = 1.6" the letter is glyph 0, the space is 1 and the "=" is 2, which is why the
        // exact text is asserted first.
        glyphs.getGlyph (2).createPath (bars);
        ASSERT_EQ (glyphs.getGlyph (2).getCharacter(), '=');

        auto& editor = *rig.editor;
        // The whole editor is drawn, because the scale takes effect above the label; the sign's
        // box is then converted into the editor's coordinates.
        const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        const auto box = editor.getLocalArea (&label, bars.getBounds().expanded (0.0f, 3.0f)).getSmallestIntegerContainer();
        // Keeps roughly the middle half of the sign, so that the softened ends of the bars do not
        // weaken the average.
        const auto columns = box.reduced (box.getWidth() / 4, 0);

        // The ink of each pixel row across the middle of the sign.
        std::vector<int> ink;

        for (int row = box.getY(); row < box.getBottom(); ++row)
        {
            int sum = 0;

            for (int column = columns.getX(); column < columns.getRight(); ++column)
                sum += (int) (image.getPixelAt (column, row).getBrightness() * 255.0f);

            // Average brightness from 0 to 255. The lower bound of 1 avoids a division by zero
            // when the box is too narrow to leave any column.
            ink.push_back (sum / juce::jmax (1, columns.getWidth()));
        }

        // Two inked rows with a clearly fainter one between them.
        const auto strongest = *std::max_element (ink.begin(), ink.end());
        bool apart = false;

        // With a strongest row of 200, both bars must exceed 150 and the gap must stay below 100:
        // rows of 200, 40, 180 pass, while 200, 120, 180 do not. The lower bar starts two rows
        // down to leave room for a gap.
        for (size_t top = 0; top < ink.size() && ! apart; ++top)
            for (size_t bottom = top + 2; bottom < ink.size() && ! apart; ++bottom)
                for (size_t gap = top + 1; gap < bottom && ! apart; ++gap)
                    apart = ink[top] > strongest * 3 / 4 && ink[bottom] > strongest * 3 / 4 && ink[gap] < strongest / 2;

        // The row values go into the failure message, so that a failing scale can be judged
        // without the image.
        juce::String rows;
        for (auto v : ink)
            rows << v << " ";

        EXPECT_TRUE (apart) << "at " << scale << ": " << rows;
    }
}

TEST_F (Knobs, EveryWheelStepOnAnEq3OrEq4FrequencyShowsTheStoredValueAsTheChartAndTheHostRead)
{
    // The wheel moves the knob between the unit's steps; the store keeps the nearest step, and
    // the knob shows that step's text, not the in-between value's ("1.85 kHz" for 1863 Hz).
    struct Walk
    {
        float notches;
        int mods;
        const char* name;
    };

    const Walk walks[] {
        { 1.0f, 0, "up" },
        { -1.0f, 0, "down" },
        { 1.0f, Mods::shiftModifier, "fine up" },
        { -1.0f, Mods::shiftModifier, "fine down" },
    };

    for (const int index : { EQ3_L_FREQUENCY, EQ3_R_FREQUENCY, EQ4_L_FREQUENCY, EQ4_R_FREQUENCY })
    {
        rig.setNonAutomatable (SELECTED_CHANNEL, index % 2 == 0 ? 1 : 0);
        auto& k = rig.knob (index);
        const auto range = k.getContinuousRange();

        for (const auto& walk : walks)
        {
            // Walks up start at the bottom of the range and walks down at the top, so each covers
            // the full length.
            const auto from = (float) (walk.notches > 0.0f ? range.start : range.end);
            const auto to = (float) (walk.notches > 0.0f ? range.end : range.start);
            rig.setAutomatable (index, from);

            int steps = 0, mismatches = 0;

            // The store holds the exact end of the range once the knob gets there, so a plain
            // comparison works. The cap ends the loop if the knob stops short, and the check after
            // the loop then reports it.
            while (rig.automatable (index) != to && steps < 2000)
            {
                wheel (k, walk.notches, walk.mods);
                ++steps;

                const auto stored = rig.automatable (index);
                const auto shown = k.getLabel().getText();

                // Read straight after the notch with no messages pumped, so the text must be right
                // during the burst and not just once it has ended.
                if (shown != ReadoutTexts::onChange (ReadoutTexts::Format::kilohertzFine, stored)
                     || shown != rig.hostParameter (index).getCurrentValueAsText())
                {
                    // Every mismatch is counted, but only the first three of a walk are printed.
                    if (++mismatches <= 3)
                        ADD_FAILURE() << "parameter " << index << ", " << walk.name << ": " << stored << " Hz shown as "
                                      << shown << "; chart " << ReadoutTexts::onChange (ReadoutTexts::Format::kilohertzFine, stored)
                                      << ", host " << rig.hostParameter (index).getCurrentValueAsText();
                }
            }

            EXPECT_EQ (rig.automatable (index), to) << "parameter " << index << ", " << walk.name << " after " << steps << " steps";
            EXPECT_EQ (mismatches, 0) << "parameter " << index << ", " << walk.name;
        }

        // The burst has to finish before the next knob is taken, since that may switch the
        // selected channel.
        ASSERT_TRUE (pumpUntil ([&] { return ! k.isWheelGestureRunning(); }, 60000));
    }

    EXPECT_EQ (rig.totalGestureDepth(), 0);
}
