/*
 * Draws the AUTO Q icon in the band's colour, or in the bypassed colour while the band is not
 * engaged. The icon is laid out when the size changes and only filled on paint; the toggle state
 * decides its opacity and how far apart its halves lie.
 */
#include "chart/controls/AutoQToggle.h"
#include "chart/BandIdentities.h"

AutoQToggle::AutoQToggle (juce::Colour colour, const juce::String& name)
    : GestureClickButton (0.7f),
      bandColour (colour)
{
    setButtonText (name);
}

void AutoQToggle::setBandEngaged (bool engaged)
{
    bandEngaged = engaged;
    repaint();
}

void AutoQToggle::resized()
{
    icon = AutoQIcon::layout ((float) getWidth(), (float) getHeight());
}

void AutoQToggle::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto c = bandEngaged ? bandColour : juce::Colour (BandColours::bypassed);

    if (highlighted || down)
    {
        // 0x4c is about 30 % opacity, so the wash stays behind the icon drawn next.
        g.setColour (c.withAlpha ((juce::uint8) 0x4c));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), (float) juce::jmin (getWidth(), getHeight()) / 6.0f);
    }

    // Off halves the opacity, and the base class's hover value scales the result in both states.
    g.setColour (c.withAlpha ((getToggleState() ? 1.0f : 0.5f) * getHoverAlpha()));
    icon.fill (g, getSpread());
}
