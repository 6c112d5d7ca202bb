/*
 * Draws a power symbol and flips its state when a click is forwarded to it. The symbol's path is
 * rebuilt on a size change; its colour is worked out on each paint from the toggle state and the
 * mouse state.
 */
#include "chart/controls/FilterEngageButton.h"

#include "core/constants/Palette.h"

FilterEngageButton::FilterEngageButton()
{
    setInterceptsMouseClicks (false, false);
}

void FilterEngageButton::forwardedClick()
{
    // The synchronous notification runs onClick before this returns, so the write happens ahead of
    // the forwarded release callback that ends the gesture.
    setToggleState (! getToggleState(), juce::sendNotificationSync);
}

void FilterEngageButton::resized()
{
    const auto cx = (float) getWidth() / 2.0f, cy = (float) getHeight() / 2.0f;
    // The radius is 6/11 of half the height: a button 22 high has its centre at 11 and a radius of
    // 6.
    const auto r = cy * 0.5454545f;

    // An arc open at the top, with the bar through the gap.
    juce::Path arc;
    arc.addCentredArc (cx, cy, r, r, 0.0f, juce::MathConstants<float>::pi / 4.0f, juce::MathConstants<float>::pi * 7.0f / 4.0f, true);

    powerSymbol.clear();
    juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (powerSymbol, arc);
    // Added after stroking, because createStrokedPath replaces what the path held. At 22 high the
    // bar runs from y 2 to 9, crossing the arc's top at 5.
    powerSymbol.addRectangle (cx - 1.0f, cy - r - 3.0f, 2.0f, 7.0f);
}

juce::Colour FilterEngageButton::getSymbolColour (bool highlighted, bool down) const noexcept
{
    // The band's colour shows only while the toggle is on.
    const auto c = getToggleState() ? colour : Palette::foreground;
    return c.withAlpha ((juce::uint8) (down ? 0xcc : highlighted ? 0xff : 0xb2));
}

void FilterEngageButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    g.setColour (getSymbolColour (highlighted, down));
    g.fillPath (powerSymbol);
}
