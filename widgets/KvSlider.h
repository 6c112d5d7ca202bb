#pragma once

#include "widgets/KvMouseWheelWaitableEvent.h"
#include "widgets/Kv_ComponentWithHint.h"
#include <optional>

/**
    The slider base of the editor's knobs. A press, drag or wheel step made with the reset
    modifier held sets the double-click return value (a double click does nothing); the
    fine modifier swaps into the framework's velocity drag for as long as it is held.
    The host's wrapper picks the keys when the slider is built: under AAX Alt resets and
    Ctrl is fine, under every other wrapper Ctrl resets and Shift is fine.

    A burst of wheel steps is one change gesture (onDragStart ... onDragEnd) that ends
    between wheelGestureTimeoutMs / 2 and wheelGestureTimeoutMs after the last step, or
    when a press, a typed value or the subclass ends it: hosts that sample touches (a DAW
    in Touch mode) then record the burst, where a gesture per step, a fraction of a
    millisecond long, would be seen as touches that hold no value.

    Threads: message thread.
*/
class KvSlider  : public Kv_ComponentWithHint<juce::Slider>
{
public:
    KvSlider();

    /** The framework ends a drag still running when its slider is destroyed, from its own
        destructor, after every subclass is gone: the callbacks a subclass or owner set,
        which may reach their members, are dropped first, and a running wheel gesture is
        dropped without its end. A subclass that opened a gesture closes it in its own
        destructor (KvAutomatableGesture does that by itself). */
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
    bool isWheelGestureRunning() const noexcept { return wheelGesture.isGestureRunning(); }

    static constexpr int wheelGestureTimeoutMs = 1000;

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
        turned back), at least one interval, a fifth of that with the fine modifier (when
        the caller lets it count). None when the wheel moves nothing. */
    std::optional<double> wheelStepTarget (const juce::MouseEvent&, const juce::MouseWheelDetails&,
                                           double interval, bool fineModifierCounts = true);

    /** Sets a wheel step's value (the reset value instead while a reset is requested)
        inside the wheel gesture, which the first step of a burst opens. */
    void setValueAsWheelStep (double value);

    /** Announces the value already set without notification, as a whole gesture of its
        own: drag start, value change, drag end (a running wheel gesture ends first). */
    void commitValueAsGesture();

    /** Ends the running wheel gesture now, if one runs. */
    void finishWheelGesture();

    /** Called as the wheel gesture ends, while it is still open: the last value a subclass
        settles on still belongs to the burst. */
    virtual void wheelGestureEnding() {}

private:

    bool resetRequested = false;
    juce::Time lastWheelTime;
    KvMouseWheelWaitableEvent wheelGesture { wheelGestureTimeoutMs };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvSlider)
};
