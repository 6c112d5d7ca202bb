#pragma once

#include <juce_graphics/juce_graphics.h>

namespace lmt::test
{
    /** Pixels of an image area that differ from the given colour by more than a little. */
    inline int pixelsUnlike (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area = {})
    {
        if (area.isEmpty())
            area = image.getBounds();

        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                if (std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen())
                      + std::abs (p.getBlue() - colour.getBlue()) > 24)
                    ++count;
            }
        return count;
    }
}
