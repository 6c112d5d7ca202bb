/*
 * Keeps the state the derived buttons draw from, and runs the optional callbacks around the base
 * button's own mouse handling.
 */
#include "widgets/MenuBarButton.h"

MenuBarButton::MenuBarButton()
    : juce::Button ("MenuBarButton")
{
}

void MenuBarButton::setColourScheme (const KvColourScheme& scheme)
{
    onColour = scheme.itemOn;
    offColour = scheme.itemOff;
    disabledColour = scheme.itemDisabled;
}

juce::Colour MenuBarButton::getContentColour() const
{
    // Being disabled wins over the toggle state: a toggled button that is disabled loses its "on"
    // colour.
    if (! isEnabled())
        return disabledColour;

    return getToggleState() ? onColour : offColour;
}

bool MenuBarButton::isHovered() const
{
    return isOver();
}

void MenuBarButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);

    if (onMouseEnter)
        onMouseEnter();
}

void MenuBarButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);

    if (onMouseExit)
        onMouseExit();
}

void MenuBarButton::mouseDown (const juce::MouseEvent& e)
{
    // Set before the callback and the base run and cleared after both, so a click fired on the
    // press can read it too.
    rightButtonPressed = e.mods.isRightButtonDown();

    // This callback comes before the base's handling; the other three come after it.
    if (onMouseDown)
        onMouseDown (e);

    juce::Button::mouseDown (e);
    rightButtonPressed = false;
}

void MenuBarButton::mouseUp (const juce::MouseEvent& e)
{
    // The click, and with it onClick, fires inside the base's handling.
    rightButtonPressed = e.mods.isRightButtonDown();
    juce::Button::mouseUp (e);

    if (onMouseUp)
        onMouseUp();

    rightButtonPressed = false;
}
