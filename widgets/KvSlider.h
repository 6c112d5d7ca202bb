#pragma once

#include "widgets/Kv_ComponentWithHint.h"
#include <optional>

/**
    The slider base of the editor's knobs. A press, drag or wheel step made with the reset
    modifier held sets the double-click return value (a double click does nothing); the
    fine modifier swaps into the framework's velocity drag for as long as it is held.
    The host's wrapper picks the keys when the slider is built: under AAX Alt resets and
    Ctrl is fine, under every other wrapper Ctrl resets and Shift is fine.

    Threads: message thread.
*/
class KvSlider  : public Kv_ComponentWithHint<juce::Slider>
{
public:
    KvSlider();

    /** The framework ends a drag still running when its slider is destroyed, from its own
        destructor, after every subclass is gone: the callbacks a subclass or owner set,
        which may reach their members, are dropped first. A subclass that opened a gesture
        closes it in its own destructor (KvAutomatableGesture does that by itself). */
    ~KvSlider() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;
    double snapValue (double attemptedValue, juce::Slider::DragMode) override;

    /** The modifier flags of the wrapper the plug-in runs in now. */
    static int resetModifierForWrapper() noexcept;
    static int fineModifierForWrapper() noexcept;

    bool isResetRequested() const noexcept      { return resetRequested; }

    const int resetModifier;
    const int fineModifier;

protected:
    /** While no reset is requested, requests one when the reset modifier is held. */
    void latchResetModifier (const juce::ModifierKeys&) noexcept;

    /** True for a wheel event with the time stamp of the last one this asked about: it was
        stepped already. */
    bool isRepeatedWheelEvent (const juce::MouseEvent&) noexcept;

    /** Where one wheel event steps the value from where it is: 0.15 of the travel per unit
        of the wheel's larger axis (horizontal counted the other way, a reversed wheel
        turned back), at least one interval, a fifth of that with the fine modifier. None
        when the wheel moves nothing. */
    std::optional<double> wheelStepTarget (const juce::MouseEvent&, const juce::MouseWheelDetails&,
                                           double interval);

    /** Sets a wheel step's value, as one change gesture (the reset value instead while a
        reset is requested). */
    void setValueAsWheelStep (double value);

    /** Announces the value already set without notification, as a whole gesture of its
        own: drag start, value change, drag end. */
    void commitValueAsGesture();

private:

    bool resetRequested = false;
    juce::Time lastWheelTime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvSlider)
};
