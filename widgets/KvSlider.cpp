/*
 * Turns presses, drags and wheel steps into value changes, with one flag, resetRequested, deciding
 * whether snapValue passes a value through or replaces it. The enter, press, drag and wheel
 * handlers latch the flag before they hand the event on, so it is set by the time a value is
 * snapped. Wheel steps go from wheelStepTarget to setValueAsWheelStep, which signals wheelGesture;
 * its callbacks call onDragStart and onDragEnd. A press and commitValueAsGesture end a running
 * wheel gesture first, so the two do not overlap.
 */
#include "widgets/KvSlider.h"
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
    bool runsUnderAax() noexcept
    {
        return juce::PluginHostType::jucePlugInClientCurrentWrapperType == juce::AudioProcessor::wrapperType_AAX;
    }
}

int KvSlider::resetModifierForWrapper() noexcept
{
    return runsUnderAax() ? juce::ModifierKeys::altModifier : juce::ModifierKeys::ctrlModifier;
}

int KvSlider::fineModifierForWrapper() noexcept
{
    return runsUnderAax() ? juce::ModifierKeys::ctrlModifier : juce::ModifierKeys::shiftModifier;
}

KvSlider::KvSlider()
    : resetModifier (resetModifierForWrapper()),
      fineModifier (fineModifierForWrapper())
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setVelocityModeParameters (1.0, 1, 0.0, true, (juce::ModifierKeys::Flags) fineModifier);

    wheelGesture.onBegin = [this]
    {
        if (onDragStart)
            onDragStart();
    };

    wheelGesture.onEnd = [this]
    {
        wheelGestureEnding();

        if (onDragEnd)
            onDragEnd();
    };
}

KvSlider::~KvSlider()
{
    wheelGesture.onBegin = nullptr;
    wheelGesture.onEnd = nullptr;
    onDragStart = nullptr;
    onDragEnd = nullptr;
    onValueChange = nullptr;
}

void KvSlider::latchResetModifier (const juce::ModifierKeys& mods) noexcept
{
    // Can set the flag but not clear it, so a reset stays requested until mouseUp, mouseExit or
    // modifierKeysChanged drops it.
    if (! resetRequested)
        resetRequested = mods.testFlags (resetModifier);
}

bool KvSlider::isRepeatedWheelEvent (const juce::MouseEvent& e) noexcept
{
    // A second delivery of one event would move the value by at least another interval.
    if (e.eventTime == lastWheelTime)
        return true;

    lastWheelTime = e.eventTime;
    return false;
}

std::optional<double> KvSlider::wheelStepTarget (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel,
                                                 double interval, bool fineModifierCounts)
{
    const double fine = fineModifierCounts && e.mods.testFlags (fineModifier) ? 0.2 : 1.0;
    const double amount = (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY)
                            * (wheel.isReversed ? -1.0 : 1.0) * 0.15;
    const double current = getValue();
    const double target = proportionOfLengthToValue (juce::jlimit (0.0, 1.0, valueToProportionOfLength (current) + amount));
    const double d = target - current;

    // At either end of the travel the clamp leaves d at 0, so an outward step opens no gesture.
    if (juce::approximatelyEqual (d, 0.0))
        return std::nullopt;

    // On a linear range of 0 to 10 with interval 0.1, at 5, a deltaY of 0.2 gives 0.03 of the
    // travel: d is 0.3 and the result 5.3, or 5.06 with the fine factor. A deltaY of 0.01 gives d
    // = 0.015, which is raised to 0.1.
    return current + (d < 0.0 ? -1.0 : 1.0) * juce::jmax (std::abs (d), interval) * fine;
}

void KvSlider::setValueAsWheelStep (double value)
{
    // Signalled first so that onDragStart comes before the value change. setValue does not call
    // snapValue itself, so the reset is applied here.
    wheelGesture.signal();
    setValue (snapValue (value, juce::Slider::notDragging), juce::sendNotificationSync);
}

void KvSlider::finishWheelGesture()
{
    wheelGesture.finishIfRunning();
}

void KvSlider::commitValueAsGesture()
{
    finishWheelGesture();

    if (onDragStart)    onDragStart();
    if (onValueChange)  onValueChange();
    if (onDragEnd)      onDragEnd();
}

void KvSlider::mouseEnter (const juce::MouseEvent& e)
{
    latchResetModifier (e.mods);
    Kv_ComponentWithHint<juce::Slider>::mouseEnter (e);
}

void KvSlider::mouseExit (const juce::MouseEvent& e)
{
    resetRequested = false;
    Kv_ComponentWithHint<juce::Slider>::mouseExit (e);
}

void KvSlider::mouseDown (const juce::MouseEvent& e)
{
    // A press is a gesture of its own; a wheel burst's end must not close it.
    finishWheelGesture();
    latchResetModifier (e.mods);
    juce::Slider::mouseDown (e);
}

void KvSlider::mouseDrag (const juce::MouseEvent& e)
{
    latchResetModifier (e.mods);

    if (isEnabled())
        juce::Slider::mouseDrag (e);
}

void KvSlider::mouseUp (const juce::MouseEvent& e)
{
    // Cleared before the base class ends the drag, so onDragEnd already finds no reset requested.
    resetRequested = false;
    juce::Slider::mouseUp (e);
}

void KvSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // The reset modifier replaces the framework's double click to the default.
}

void KvSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    latchResetModifier (e.mods);

    // The framework's wheel step, inside the burst's gesture in place of one per step; a
    // disabled slider, or one that takes no wheel, passes the wheel to its parent.
    if (! isEnabled() || ! isScrollWheelEnabled())
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    // These events are swallowed, not passed to the parent. The repeat check comes first and so
    // notes the time stamp of the others too.
    if (isRepeatedWheelEvent (e) || e.mods.isAnyMouseButtonDown() || getMaximum() <= getMinimum())
        return;

    if (const auto target = wheelStepTarget (e, wheel, getInterval(), false))
        setValueAsWheelStep (*target);
}

void KvSlider::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    // Assigned, not latched: letting go of the key ends the request even in mid-drag.
    resetRequested = mods.testFlags (resetModifier);
    juce::Slider::modifierKeysChanged (mods);
}

double KvSlider::snapValue (double attemptedValue, juce::Slider::DragMode)
{
    return resetRequested ? getDoubleClickReturnValue() : attemptedValue;
}
