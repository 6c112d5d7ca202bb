/*
 * Paints a solid band and a fading band along each enabled side of an area. The side settings and
 * the area size are stored beforehand, and paint derives every rectangle and gradient from them.
 * Bands span the full side, so they overlap in the corners.
 */
#include "dsp/analysis/EdgeFadePainter.h"

void EdgeFadePainter::setSide (Side side, bool on, int fadeWidth, int solidWidth) noexcept
{
    enabled[side] = on;
    fade[side] = juce::jmax (0, fadeWidth);
    solid[side] = juce::jmax (0, solidWidth);
}

void EdgeFadePainter::paint (juce::Graphics& g, juce::Colour colour) const
{
    const auto w = (float) areaWidth, h = (float) areaHeight;
    // The same colour at zero alpha, so the fade changes only in opacity and not in hue.
    const auto clear = colour.withAlpha (0.0f);

    for (auto side : { leftSide, topSide, rightSide, bottomSide })
    {
        if (! enabled[side])
            continue;

        const auto s = (float) solid[side], f = (float) fade[side];
        juce::Rectangle<float> solidBand, fadeBand;
        juce::Point<float> from, to;

        switch (side)
        {
            case leftSide:
                solidBand = { 0.0f, 0.0f, s, h };
                fadeBand = { s, 0.0f, f, h };
                from = { s, 0.0f }; to = { s + f, 0.0f };
                break;
            case topSide:
                solidBand = { 0.0f, 0.0f, w, s };
                fadeBand = { 0.0f, s, w, f };
                from = { 0.0f, s }; to = { 0.0f, s + f };
                break;
            case rightSide:
                // Measured inwards from the far edge: with w 100, s 10 and f 20 the solid band
                // covers 90 to 100, the fade 70 to 90, and the gradient runs from 90 down to 70.
                solidBand = { w - s, 0.0f, s, h };
                fadeBand = { w - s - f, 0.0f, f, h };
                from = { w - s, 0.0f }; to = { w - s - f, 0.0f };
                break;
            case bottomSide:
            case numSides:
            default:
                solidBand = { 0.0f, h - s, w, s };
                fadeBand = { 0.0f, h - s - f, w, f };
                from = { 0.0f, h - s }; to = { 0.0f, h - s - f };
                break;
        }

        if (solid[side] > 0)
        {
            g.setColour (colour);
            g.fillRect (solidBand);
        }

        // Without a width the gradient's two points would coincide.
        if (fade[side] > 0)
        {
            g.setGradientFill (juce::ColourGradient (colour, from, clear, to, false));
            g.fillRect (fadeBand);
        }
    }
}
