#pragma once

#include <juce_graphics/juce_graphics.h>
#include <cmath>

/**
    Where the test hosts find things on the editor's chart, in design units of the root view
    (1250 x 706), at GRAPH SCALE 0: the chart's area, a band's handle at a frequency and gain,
    and the frequency field of the value box that opens by a handle.
*/
namespace ChartGeometry
{
    // The chart area in the root view, its frequency range and its dB range.
    constexpr double chartLeft = 120.0, chartTop = 115.0, chartWidth = 1038.0, chartHeight = 379.0;
    constexpr double lowestHz = 6.0, highestHz = 50000.0, topDb = 15.0;

    /** Within the chart area. */
    inline double chartX (double hz)       { return (double) juce::roundToInt (std::log10 (hz / lowestHz) * chartWidth / std::log10 (highestHz / lowestHz)); }
    inline double chartY (double dB)       { return (topDb - dB) * chartHeight / (2.0 * topDb); }
    inline double frequencyAt (double x)   { return lowestHz * std::pow (highestHz / lowestHz, x / chartWidth); }
    inline double gainAt (double y)        { return topDb - y / chartHeight * 2.0 * topDb; }

    /** The middle of the frequency field of the value box by a handle at (handleX, handleY)
        of the chart area, in the root view: the box sits above the handle in the upper half,
        below it in the lower, inside the chart. */
    inline juce::Point<double> valueFieldOfHandleAt (double handleX, double handleY)
    {
        const auto boxArea = juce::Rectangle<int> (45, 10, (int) chartWidth - 55, (int) chartHeight - 20);
        const auto below = juce::roundToInt (handleY) > juce::roundToInt (chartHeight / 2.0);
        const auto boxLeft = juce::jlimit (boxArea.getX(), boxArea.getRight() - 94, juce::roundToInt (handleX - 47.0));
        const auto wanted = below ? juce::roundToInt (handleY + 12.5) : juce::roundToInt (handleY - 12.5 - 72.0);
        const auto boxTop = juce::jlimit (boxArea.getY(), boxArea.getBottom() - 72,
                                          wanted <= boxArea.getY() ? juce::roundToInt (handleY + 12.5) : wanted);

        return { chartLeft + boxLeft + 24.0 + 35.0, chartTop + boxTop + 12.0 };
    }
}
