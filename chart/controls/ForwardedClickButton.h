#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/**
    A button on a chart value box that takes no clicks itself: the box forwards its mouse
    events and its hover. A press shows the button down, a drag shows it down only while
    inside (or while a trigger-on-press button is down), and a release inside a pressed
    button clicks (`forwardedClick`); a modal component elsewhere keeps the look normal.
    The press callback runs first, the release callback after the click, so an owner's
    write lies inside the gesture it brackets them with.

    Threads: message thread.
*/
template <class ButtonBase>
class ForwardedClickButton  : public ButtonBase
{
public:
    using ButtonBase::ButtonBase;

    std::function<void()> onPress, onRelease;

    /** The owner's hover: over, or normal while a modal component blocks the button. */
    void setHoverLook (bool isOver)
    {
        this->setState (isOver && ! isBlocked() ? juce::Button::buttonOver : juce::Button::buttonNormal);
    }

    /** The owner's hover for a button with a hint: the look, and the hint (`onHover`) when
        the hover changes. */
    void setHovered (bool isOver)
    {
        setHoverLook (isOver);

        if (isOver != hovered)
        {
            hovered = isOver;

            if (this->onHover)
                this->onHover (isOver);
        }
    }

    bool isHovered() const noexcept     { return hovered; }

    void mouseDown (const juce::MouseEvent&) override
    {
        if (onPress)
            onPress();

        this->setState (isBlocked() ? juce::Button::buttonNormal : juce::Button::buttonDown);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        const bool inside = this->getLocalBounds().contains (e.getEventRelativeTo (this).getPosition());
        const bool down = inside || (this->getTriggeredOnMouseDown() && this->getState() == juce::Button::buttonDown);
        this->setState (down && ! isBlocked() ? juce::Button::buttonDown : juce::Button::buttonNormal);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        const bool wasDown = this->getState() == juce::Button::buttonDown;
        const bool inside = this->getLocalBounds().contains (e.getEventRelativeTo (this).getPosition());
        const auto byPosition = [this, inside] { return inside && ! isBlocked() ? juce::Button::buttonOver : juce::Button::buttonNormal; };

        this->setState (byPosition());

        if (wasDown)
        {
            juce::Component::SafePointer<juce::Component> safe (this);
            forwardedClick();

            if (safe == nullptr)
                return;

            if (! isBlocked())
                this->setState (byPosition());
        }

        if (onRelease)
            onRelease();
    }

protected:
    /** What a click does (a flip, or onClick). */
    virtual void forwardedClick() = 0;

    bool isBlocked() const      { return this->isCurrentlyBlockedByAnotherModalComponent(); }

private:
    bool hovered = false;
};
