#pragma once

#include "widgets/Kv_ComponentWithHint.h"
#include <functional>

/**
    A band button whose owner brackets each click with a change gesture: the press callback
    runs before the framework's press (the owner opens its gesture), the framework's release
    clicks (the state flips and onClick makes the owner's write), and the release callback
    runs after that (the owner closes the gesture), so the write lies inside the gesture.
    The enter callback runs when the pointer comes in.

    The hover alpha the subclass paints with is 1 while the pointer is over the button and
    the idle alpha given to the constructor otherwise.

    Threads: message thread.
*/
template <class ButtonBase>
class GestureClickButton  : public Kv_ComponentWithHint<ButtonBase>
{
public:
    using Base = Kv_ComponentWithHint<ButtonBase>;

    template <typename... BaseArgs>
    explicit GestureClickButton (float idleAlpha, BaseArgs&&... baseArgs)
        : Base (std::forward<BaseArgs> (baseArgs)...), idleHoverAlpha (idleAlpha), hoverAlpha (idleAlpha)
    {
    }

    std::function<void()> onPress = [] {};
    std::function<void()> onEnter = [] {};
    std::function<void()> onRelease = [] {};

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (onPress)
            onPress();

        Base::mouseDown (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        juce::Component::SafePointer<juce::Component> safe (this);
        Base::mouseUp (e);

        if (safe != nullptr && onRelease)
            onRelease();
    }

    void mouseEnter (const juce::MouseEvent& e) override
    {
        if (onEnter)
            onEnter();

        hoverAlpha = 1.0f;
        Base::mouseEnter (e);
    }

    void mouseExit (const juce::MouseEvent& e) override
    {
        hoverAlpha = idleHoverAlpha;
        Base::mouseExit (e);
    }

    float getHoverAlpha() const noexcept    { return hoverAlpha; }

private:
    const float idleHoverAlpha;
    float hoverAlpha;
};
