/*
 * Draws a chain link from two open brackets and a bar, stroked once per size change into a single
 * path that paint only fills. The toggle state sets the opacity; the engaged flag picks between
 * the band's colour and the bypassed one.
 */
#include "chart/controls/EqLockToggle.h"
#include "chart/BandIdentities.h"

EqLockToggle::EqLockToggle (juce::Colour colour, const juce::String& name)
    : GestureClickButton (0.7f),
      bandColour (colour)
{
    setButtonText (name);
}

void EqLockToggle::setBandEngaged (bool engaged)
{
    bandEngaged = engaged;
    repaint();
}

void EqLockToggle::resized()
{
    const float w = (float) getWidth();
    // One unit u scales the whole icon with the width: at 38 wide u is 1.375, the 20 u grid is
    // 27.5 wide and starts at x 5.25. The height only centres the icon, so a low button does not
    // shrink it.
    const float u = w / 38.0f * 1.375f;
    const float x0 = w * 0.5f - 10.0f * u;
    const float ym = (float) getHeight() * 0.5f;
    const juce::PathStrokeType stroke (1.35f * u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // Builds one bracket from its open side (inner) to its closed side (outer). The ends stop 1.5
    // u above and below the middle, which leaves the opening the bar passes through. Swapping
    // which side is larger mirrors the shape.
    const auto link = [&] (float inner, float outer)
    {
        juce::Path p;
        p.startNewSubPath (x0 + inner, ym - 1.5f * u);
        p.lineTo (x0 + inner, ym - 2.5f * u);
        p.lineTo (x0 + outer, ym - 2.5f * u);
        p.lineTo (x0 + outer, ym + 2.5f * u);
        p.lineTo (x0 + inner, ym + 2.5f * u);
        p.lineTo (x0 + inner, ym + 1.5f * u);
        juce::Path outline;
        // The corners are rounded on the centre line, before stroking, so both edges of the line
        // follow the curve.
        stroke.createStrokedPath (outline, p.createPathWithRoundedCorners (2.0f * u));
        return outline;
    };

    juce::Path bar, barOutline;
    bar.startNewSubPath (x0 + 6.0f * u, ym);
    bar.lineTo (x0 + 14.0f * u, ym);
    stroke.createStrokedPath (barOutline, bar);

    // The brackets cover 1 to 8 u and 12 to 19 u, mirrored about 10 u; the bar from 6 to 14 u
    // reaches 2 u into each.
    icon = link (8.0f * u, u);
    icon.addPath (link (12.0f * u, 19.0f * u));
    icon.addPath (barOutline);
}

void EqLockToggle::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto c = bandEngaged ? bandColour : juce::Colour (BandColours::bypassed);

    if (highlighted || down)
    {
        // The hover and press wash is about 30 % opaque, with corners a sixth of the shorter side.
        g.setColour (c.withAlpha ((juce::uint8) 0x4c));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), (float) juce::jmin (getWidth(), getHeight()) / 6.0f);
    }

    g.setColour (c.withAlpha ((getToggleState() ? 1.0f : 0.5f) * getHoverAlpha()));
    g.fillPath (icon);
}
