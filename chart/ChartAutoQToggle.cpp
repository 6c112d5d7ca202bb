/*
 * Runs a toggle's press, drag and release itself instead of through the base class handlers. It
 * intercepts no clicks, so mouse events have to be handed to it, and their positions are converted
 * to its own coordinates. The button state set by mouseDown and mouseDrag decides whether mouseUp
 * clicks.
 */
#include "chart/ChartAutoQToggle.h"
#include "chart/BandIdentities.h"

ChartAutoQToggle::ChartAutoQToggle (juce::Colour colour, const juce::String& name)
    : bandColour (colour)
{
    setButtonText (name);
    setInterceptsMouseClicks (false, false);
}

void ChartAutoQToggle::setBandEngaged (bool engaged)
{
    bandEngaged = engaged;
    repaint();
}

bool ChartAutoQToggle::isBlocked() const
{
    return isCurrentlyBlockedByAnotherModalComponent();
}

void ChartAutoQToggle::setHovered (bool h)
{
    setState (h && ! isBlocked() ? juce::Button::buttonOver : juce::Button::buttonNormal);

    // onHover reports changes only, and follows h even while a modal component keeps the drawn
    // state normal.
    if (h != hovered)
    {
        hovered = h;

        if (onHover)
            onHover (h);
    }
}

void ChartAutoQToggle::mouseDown (const juce::MouseEvent&)
{
    if (onPress)
        onPress();

    // A blocked press leaves the state normal, so a release straight after it does not click.
    setState (isBlocked() ? juce::Button::buttonNormal : juce::Button::buttonDown);
}

void ChartAutoQToggle::mouseDrag (const juce::MouseEvent& e)
{
    const bool inside = getLocalBounds().contains (e.getEventRelativeTo (this).getPosition());
    const bool down = inside || (getTriggeredOnMouseDown() && getState() == juce::Button::buttonDown);
    setState (down && ! isBlocked() ? juce::Button::buttonDown : juce::Button::buttonNormal);
}

void ChartAutoQToggle::mouseUp (const juce::MouseEvent& e)
{
    // Read before setState below overwrites the state that tells whether to click.
    const bool wasDown = getState() == juce::Button::buttonDown;
    const bool inside = getLocalBounds().contains (e.getEventRelativeTo (this).getPosition());
    const auto byPosition = [this, inside] { return inside && ! isBlocked() ? juce::Button::buttonOver : juce::Button::buttonNormal; };

    juce::Component::SafePointer<ChartAutoQToggle> safe (this);
    setState (byPosition());

    // The click (flip, onClick: the owner's write) comes before the release callback that
    // closes the owner's gesture.
    if (wasDown)
    {
        setToggleState (! getToggleState(), juce::sendNotificationSync);

        // The click's handlers may delete this button; no member may be touched after that.
        if (safe == nullptr)
            return;

        if (! isBlocked())
            setState (byPosition());
    }

    // Also runs when the pointer was dragged off and nothing clicked, so each press handled here
    // can be closed.
    if (onRelease)
        onRelease();
}

void ChartAutoQToggle::resized()
{
    icon = AutoQIcon::layout ((float) getWidth(), (float) getHeight());
}

void ChartAutoQToggle::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto c = bandEngaged ? bandColour : juce::Colour (BandColours::bypassed);
    // Off and idle gives 0.55 * 0.7 = 0.385; on and pressed gives 0.8.
    float alpha = getToggleState() ? 1.0f : 0.55f;

    if (down)
        alpha *= 0.8f;
    else if (! highlighted)
        alpha *= 0.7f;

    g.setColour (c.withAlpha (alpha));
    icon.fill (g, getSpread());
}
