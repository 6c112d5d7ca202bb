/*
 * Fades the edges of a rectangle by filling, for each enabled edge, a solid inset band and a
 * gradient strip over what was painted before. Colours and positions are set separately:
 * resetColours() fills in the two stops, updateGradients() places the end points, and each keeps
 * what the other has set, so they may run in either order. The component passes its size and paint
 * calls to the mask but sets no colours itself, so its fades stay transparent until resetColours()
 * is called.
 */
#include "widgets/KvGradientMaskComponent.h"
#include "core/constants/Palette.h"

void KvGradientMask::resetColours()
{
    const auto opaque = Palette::background;
    const auto clear = Palette::background.withAlpha ((juce::uint8) 0);

    for (int edge = 0; edge < 4; ++edge)
    {
        auto& g = gradients[edge];
        // Bottom and right fade towards their gradient's end; top and left from its start.
        const bool outerAtEnd = edge == bottom || edge == right;
        const auto first = outerAtEnd ? clear : opaque;
        const auto second = outerAtEnd ? opaque : clear;

        if (g.getNumColours() == 2)
        {
            g.setColour (0, first);
            g.setColour (1, second);
        }
        else
        {
            g.clearColours();
            g.addColour (0.0, first);
            g.addColour (1.0, second);
        }
    }
}

void KvGradientMask::setFadeLengths (int length)
{
    for (auto& f : fadeLength)
        f = length;

    updateGradients();
}

// Must run after a direct change to size, inset or fadeLength, because paint() takes its
// rectangles from those fields but the gradient points from here.
void KvGradientMask::updateGradients()
{
    const float w = (float) width, h = (float) height;
    // Both arrays follow the Edge order bottom, top, left, right. With a height of 300, a bottom
    // inset of 10 and a fade of 80, the bottom gradient runs from 210 to 290.
    const juce::Point<float> starts[4] {
        { 0.0f, h - (float) inset[bottom] - (float) fadeLength[bottom] },
        { 0.0f, (float) inset[top] },
        { (float) inset[left], 0.0f },
        { w - (float) inset[right] - (float) fadeLength[right], 0.0f },
    };
    const juce::Point<float> ends[4] {
        { 0.0f, h - (float) inset[bottom] },
        { 0.0f, (float) (inset[top] + fadeLength[top]) },
        { (float) (inset[left] + fadeLength[left]), 0.0f },
        { w - (float) inset[right], 0.0f },
    };

    for (int edge = 0; edge < 4; ++edge)
    {
        auto& g = gradients[edge];
        const bool hasStops = g.getNumColours() == 2;
        // Replacing the gradient drops its stops, so they are read first; one without stops gets
        // two transparent ones for resetColours() to recolour.
        const auto first = hasStops ? g.getColour (0) : juce::Colours::transparentBlack;
        const auto second = hasStops ? g.getColour (1) : juce::Colours::transparentBlack;

        g = juce::ColourGradient (first, starts[edge], second, ends[edge], false);
    }
}

void KvGradientMask::paint (juce::Graphics& g) const
{
    const int w = width, h = height;

    auto fill = [&g] (const juce::ColourGradient& gradient, juce::Rectangle<int> area)
    {
        g.setGradientFill (gradient);
        g.fillRect (area);
    };

    if (edgeEnabled[left])
    {
        if (inset[left] > 0)
        {
            g.setColour (gradients[left].getColour (0));
            g.fillRect (0, 0, inset[left], h);
        }
        fill (gradients[left], { inset[left], 0, fadeLength[left], h });
    }

    if (edgeEnabled[top])
    {
        if (inset[top] > 0)
        {
            g.setColour (gradients[top].getColour (0));
            g.fillRect (0, 0, w, inset[top]);
        }
        fill (gradients[top], { 0, inset[top], w, fadeLength[top] });
    }

    if (edgeEnabled[right])
    {
        if (inset[right] > 0)
        {
            // The opaque stop is the second one here and for the bottom edge, but the first for
            // left and top, as resetColours() lays them out.
            g.setColour (gradients[right].getColour (1));
            g.fillRect (w - inset[right], 0, inset[right], h);
        }
        fill (gradients[right], { w - fadeLength[right] - inset[right], 0, fadeLength[right], h });
    }

    if (edgeEnabled[bottom])
    {
        if (inset[bottom] > 0)
        {
            g.setColour (gradients[bottom].getColour (1));
            g.fillRect (0, h - inset[bottom], w, inset[bottom]);
        }
        fill (gradients[bottom], { 0, h - fadeLength[bottom] - inset[bottom], w, fadeLength[bottom] });
    }
}

//==============================================================================
KvGradientMaskComponent::KvGradientMaskComponent()
{
    setInterceptsMouseClicks (false, false);
}

void KvGradientMaskComponent::paint (juce::Graphics& g)
{
    mask.paint (g);
}

void KvGradientMaskComponent::resized()
{
    mask.width = getWidth();
    mask.height = getHeight();
    mask.updateGradients();
}
