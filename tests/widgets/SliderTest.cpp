/*
 * Drives the slider by calling its mouse, wheel and modifier handlers directly with built events,
 * then checks the value, the drag mode or the order of callbacks. The probe starts at -10 with a
 * default of 3, so a reset, an untouched value and an ordinary drag can be told apart. The first
 * tests repeat under several wrapper types, which must be set before a slider is built; the later
 * ones set none and expect Ctrl to reset. Wheel gestures end by a timeout, so their test also has
 * to run the message loop.
 */
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/WrapperType.h"
#include "widgets/KvSlider.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    using Mods = juce::ModifierKeys;

    // The slider as the parameter knob sets it up, remembering how its drags were made.
    struct ProbeSlider : KvSlider
    {
        ProbeSlider()
        {
            // An interval of zero leaves the range continuous, so small drags and wheel steps are
            // not rounded away.
            setRange (-15.0, 15.0, 0.0);
            // Stores 3.0 as the default while keeping JUCE's own double-click reset switched off;
            // a reset to 3.0 must therefore come from the modifier key.
            setDoubleClickReturnValue (false, 3.0);
            setValue (-10.0, juce::dontSendNotification);
            setBounds (0, 0, 60, 60);
        }

        // The slider passes each attempted value through here with the mode of the drag, which
        // makes it the place to see the mode without changing the result.
        double snapValue (double attempted, juce::Slider::DragMode mode) override
        {
            lastMode = mode;
            return KvSlider::snapValue (attempted, mode);
        }

        void press (int mods)      { mouseDown (mouseEvent (*this, at, leftButtonWith (mods), at)); }
        // The offset counts from the press point, not from the previous drag: -10 and then -20 put
        // the pointer at y 20 and then y 10. Negative values move up, which raises the value.
        void dragBy (float dy, int mods) { mouseDrag (mouseEvent (*this, at + juce::Point<float> (0.0f, dy), leftButtonWith (mods), at)); }
        void release()             { mouseUp (mouseEvent (*this, at, {}, at)); }
        void click (int mods)      { press (mods); release(); }

        juce::Slider::DragMode lastMode = juce::Slider::notDragging;
        juce::Point<float> at { 30.0f, 30.0f };
    };

    // The expected keys under one wrapper; notReset is a key whose click must leave the value
    // alone.
    struct WrapperCase
    {
        juce::AudioProcessor::WrapperType wrapper;
        int reset, fine, notReset;
        const char* name;
    };

    // For AAX the fine key doubles as notReset, so that row also shows that a click with the fine
    // key does not reset. The other two rows use Alt, which has neither role there.
    const WrapperCase wrappers[] {
        { juce::AudioProcessor::wrapperType_VST3, Mods::ctrlModifier, Mods::shiftModifier, Mods::altModifier, "VST3" },
        { juce::AudioProcessor::wrapperType_AAX, Mods::altModifier, Mods::ctrlModifier, Mods::ctrlModifier, "AAX" },
        { juce::AudioProcessor::wrapperType_Standalone, Mods::ctrlModifier, Mods::shiftModifier, Mods::altModifier, "Standalone" },
    };
}

TEST (KvSlider, ModifierKeysFollowTheWrapper)
{
    for (const auto& w : wrappers)
    {
        // Declared before the slider so that the wrapper type is in place during its construction
        // and is put back after its destruction.
        ScopedWrapperType wrapper (w.wrapper);
        ProbeSlider slider;
        EXPECT_EQ (slider.resetModifier, w.reset) << w.name;
        EXPECT_EQ (slider.fineModifier, w.fine) << w.name;
        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    }
}

TEST (KvSlider, ResetClickSetsTheDefaultOtherClicksAndDoubleClicksDoNot)
{
    for (const auto& w : wrappers)
    {
        ScopedWrapperType wrapper (w.wrapper);

        ProbeSlider resetting;
        resetting.click (w.reset);
        EXPECT_EQ (resetting.getValue(), 3.0) << w.name;

        // Dragging on with the key held keeps the default.
        ProbeSlider held;
        held.press (w.reset);
        // Without the reset, 40 pixels upwards would move the value, so staying at exactly 3.0
        // shows the drag is held off.
        held.dragBy (-40.0f, w.reset);
        EXPECT_EQ (held.getValue(), 3.0) << w.name;
        held.release();

        ProbeSlider other;
        other.click (w.notReset);
        EXPECT_EQ (other.getValue(), -10.0) << w.name;

        ProbeSlider doubleClicked;
        // Calls the double-click handler alone with a click count of 2, so no press or release can
        // affect the value.
        doubleClicked.mouseDoubleClick (mouseEvent (doubleClicked, doubleClicked.at, leftButtonWith (0), doubleClicked.at, 2));
        EXPECT_EQ (doubleClicked.getValue(), -10.0) << w.name;
    }
}

TEST (KvSlider, FineModifierDragsInVelocityMode)
{
    for (const auto& w : wrappers)
    {
        ScopedWrapperType wrapper (w.wrapper);
        ProbeSlider slider;

        slider.press (0);
        slider.dragBy (-10.0f, 0);
        EXPECT_EQ (slider.lastMode, juce::Slider::absoluteDrag) << w.name;

        // The fine key joins in the middle of the same press, so the mode has to switch during a
        // drag and not just at its start.
        slider.dragBy (-20.0f, w.fine);
        EXPECT_EQ (slider.lastMode, juce::Slider::velocityDrag) << w.name;
        slider.release();
    }
}

TEST (KvSlider, ReleasingTheResetKeyDuringADragLetsItGoOn)
{
    ProbeSlider slider;
    slider.press (Mods::ctrlModifier);
    EXPECT_EQ (slider.getValue(), 3.0);

    // The framework's drag takes over again, measured from the press.
    slider.modifierKeysChanged (Mods (Mods::leftButtonModifier));
    // The two checks below rule out different failures: a value still stuck at 3.0, and one that
    // went back to -10 without following the pointer.
    slider.dragBy (-30.0f, 0);
    EXPECT_NE (slider.getValue(), 3.0);
    EXPECT_GT (slider.getValue(), -10.0);
    slider.release();
}

TEST (KvSlider, ResetKeyPressedWhileHoveringCountsReleasedBeforeTheClickDoesNot)
{
    ProbeSlider pressedThenClicked;
    pressedThenClicked.mouseEnter (mouseEvent (pressedThenClicked, pressedThenClicked.at));
    pressedThenClicked.modifierKeysChanged (Mods (Mods::ctrlModifier));
    // The click itself carries no modifier, so the reset can come only from the key change noted
    // while hovering.
    pressedThenClicked.click (0);
    EXPECT_EQ (pressedThenClicked.getValue(), 3.0);

    ProbeSlider releasedFirst;
    releasedFirst.mouseEnter (mouseEvent (releasedFirst, releasedFirst.at));
    releasedFirst.modifierKeysChanged (Mods (Mods::ctrlModifier));
    releasedFirst.modifierKeysChanged (Mods());
    releasedFirst.click (0);
    EXPECT_EQ (releasedFirst.getValue(), -10.0);

    // Leaving with the key held and coming back without it: the first press does not reset.
    ProbeSlider returned;
    returned.mouseEnter (mouseEvent (returned, returned.at, Mods (Mods::ctrlModifier)));
    // The key is let go outside the slider, which gets no key change for it; the enter event that
    // follows is what tells it the key is up.
    returned.mouseExit (mouseEvent (returned, { -5.0f, 0.0f }, Mods (Mods::ctrlModifier)));
    returned.mouseEnter (mouseEvent (returned, returned.at));
    returned.click (0);
    EXPECT_EQ (returned.getValue(), -10.0);
}

TEST (KvSlider, WheelStepWithTheResetKeySetsTheDefaultAndADisabledSliderPassesTheWheelOn)
{
    // Stands in as the parent and counts the wheel events its child hands up, instead of passing
    // them further.
    struct WheelCatcher : juce::Component
    {
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++steps; }
        int steps = 0;
    };

    juce::MouseWheelDetails wheel { 0.0f, 0.1f, false, false, false };

    ProbeSlider slider;
    slider.mouseWheelMove (mouseEvent (slider, slider.at, Mods (Mods::ctrlModifier)), wheel);
    EXPECT_EQ (slider.getValue(), 3.0);

    WheelCatcher parent;
    ProbeSlider disabled;
    parent.addAndMakeVisible (disabled);
    disabled.setEnabled (false);
    disabled.mouseWheelMove (mouseEvent (disabled, disabled.at), wheel);
    EXPECT_EQ (parent.steps, 1);
    EXPECT_EQ (disabled.getValue(), -10.0);

    ProbeSlider enabled;
    parent.addAndMakeVisible (enabled);
    enabled.mouseWheelMove (mouseEvent (enabled, enabled.at), wheel);
    // Still 1 from the disabled slider: the enabled one used the step itself and did not also pass
    // it on.
    EXPECT_EQ (parent.steps, 1);
    EXPECT_GT (enabled.getValue(), -10.0);
}

TEST (KvSlider, ABurstOfWheelStepsIsOneDragThatEndsAMomentAfterTheLastStepOrAtAPress)
{
    // Logs the gesture callbacks in order, and keeps its own clock for the wheel events.
    struct Recorder : ProbeSlider
    {
        Recorder()
        {
            onDragStart = [this] { events.push_back ("begin"); };
            onValueChange = [this] { events.push_back ("value"); };
            onDragEnd = [this] { events.push_back ("end"); };
        }

        void wheel (double msLater)
        {
            // Moves the event time on for every step, because JUCE's slider drops a wheel event
            // stamped with the same time as the one before.
            time = time + juce::RelativeTime::milliseconds ((juce::int64) msLater);
            mouseWheelMove (wheelEvent (*this, time), wheelNotches (1.0f));
        }

        juce::Time time = juce::Time::getCurrentTime();
        std::vector<std::string> events;
    };

    // Three notches 150 ms apart, as a hand turns a wheel: one gesture holding all three,
    // open until half to one timeout after the last.
    Recorder slider;
    for (int i = 0; i < 3; ++i)
    {
        slider.wheel (150.0);
        // Lets real time pass between steps so the timeout has a chance to run; a gesture closed
        // too early would put an "end" among the values.
        pumpMessages (150);
    }

    const auto lastStep = juce::Time::getMillisecondCounter();
    EXPECT_EQ (slider.events, (std::vector<std::string> { "begin", "value", "value", "value" }));
    EXPECT_TRUE (slider.isWheelGestureRunning());
    // Returns as soon as the gesture ends; the large limit is only for a loaded machine. It is an
    // assertion because the elapsed time means nothing if the gesture is still open.
    ASSERT_TRUE (pumpUntil ([&] { return ! slider.isWheelGestureRunning(); }, 60000));
    const auto endedAfter = juce::Time::getMillisecondCounter() - lastStep;
    // Never before half a timeout; how much later is the machine's load.
    EXPECT_GE (endedAfter, (juce::uint32) KvSlider::wheelGestureTimeoutMs / 2 - 50);
    EXPECT_EQ (slider.events.back(), "end");
    // One begin, three values and one end.
    EXPECT_EQ (slider.events.size(), 5u);

    // A press during a burst closes the burst first, then opens the drag's own gesture.
    slider.events.clear();
    slider.wheel (50.0);
    slider.press (0);
    // Checked with no messages run since the press, so the press itself must close the gesture.
    EXPECT_FALSE (slider.isWheelGestureRunning());
    slider.dragBy (-10.0f, 0);
    slider.release();
    // Has to stop the test on failure, since the next check takes iterators four entries in. Six
    // allows for begin, value, end, begin, at least one value from the drag, and the last end.
    ASSERT_GE (slider.events.size(), 6u);
    EXPECT_EQ ((std::vector<std::string> (slider.events.begin(), slider.events.begin() + 4)),
               (std::vector<std::string> { "begin", "value", "end", "begin" }));
    EXPECT_EQ (slider.events.back(), "end");

    // Destroyed during a burst, the slider calls back nobody (its owner closes what it opened).
    {
        Recorder gone;
        gone.wheel (10.0);
        // Replaced after the step, while the gesture is open, so an end arriving during or after
        // destruction fails the test.
        gone.onDragEnd = [] { FAIL() << "no end from a destroyed slider"; };
    }
    // Runs the loop after the slider is gone, so that a callback left pending would show itself
    // here.
    pumpMessages (1200);
}
