/*
 * Paints the AUTO Q icon for the value box and flips its own state when the box passes a click on.
 * The flip notifies at once, so the owner's write has run by the time the forwarded click returns.
 */
#include "chart/controls/ChartAutoQToggle.h"
#include "chart/BandIdentities.h"

ChartAutoQToggle::ChartAutoQToggle (juce::Colour colour, const juce::String& name)
    : bandColour (colour)
{
    setButtonText (name);
    // Neither the toggle nor its children catch the mouse, so events reach the box below.
    setInterceptsMouseClicks (false, false);
}

void ChartAutoQToggle::setBandEngaged (bool engaged)
{
    bandEngaged = engaged;
    repaint();
}

void ChartAutoQToggle::forwardedClick()
{
    setToggleState (! getToggleState(), juce::sendNotificationSync);
}

void ChartAutoQToggle::resized()
{
    icon = AutoQIcon::layout ((float) getWidth(), (float) getHeight());
}

void ChartAutoQToggle::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto c = bandEngaged ? bandColour : juce::Colour (BandColours::bypassed);
    float alpha = getToggleState() ? 1.0f : 0.55f;

    // The factors multiply the base: an "on" icon is drawn at 0.7 idle, 1.0 hovered and 0.8
    // pressed; an "off" one at 0.385, 0.55 and 0.44.
    if (down)
        alpha *= 0.8f;
    else if (! highlighted)
        alpha *= 0.7f;

    g.setColour (c.withAlpha (alpha));
    icon.fill (g, getSpread());
}
