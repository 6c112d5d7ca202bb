#pragma once

#include "widgets/KvLookAndFeel.h"
#include <functional>

/**
    The base of the menu bar's flat, borderless buttons, which draw only their content (a
    text or an icon) in one of three colours: off, on while toggled, disabled while the
    button or a parent is disabled. The content shrinks a little while the pointer is over
    the button. A press or release made with the right mouse button fires the click like a
    left one; `rightButtonPressed` tells them apart while it is handled.

    Threads: message thread.
*/
class MenuBarButton  : public juce::Button
{
public:
    MenuBarButton();

    /** onColour := itemOn, offColour := itemOff, disabledColour := itemDisabled; no repaint. */
    virtual void setColourScheme (const KvColourScheme& scheme);

    /** The height of the text or icon inside the button. */
    virtual void setContentHeight (float height) = 0;

    /** The width the content needs at that height. */
    virtual int getIdealWidth (float contentHeight) = 0;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** True only while a press or release made with the right mouse button is handled. */
    bool isRightButtonPressed() const noexcept     { return rightButtonPressed; }

    /** The colour the content is drawn in now. */
    juce::Colour getContentColour() const;

    std::function<void()> onMouseEnter;
    std::function<void (const juce::MouseEvent&)> onMouseDown;
    std::function<void()> onMouseUp;
    std::function<void()> onMouseExit;

    juce::Colour offColour, onColour, disabledColour;
    float hoverShrink = 0.04f;

protected:
    /** Whether the pointer is over the button (its hover state, held or not). */
    bool isHovered() const;

private:
    bool rightButtonPressed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuBarButton)
};
