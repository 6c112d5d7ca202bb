#pragma once

#include <juce_graphics/juce_graphics.h>

/*
    Where a band's value box goes beside its handle. The box is centred on the handle
    horizontally and kept in the chart's box area; vertically each band kind has its rule:

    - parametric: on the side away from the chart's middle, flipped at the area's edges;
    - HPF and LPF: always above the handle, even beyond the area;
    - lo boost and hi boost: above, or below when there is no room above;
    - lo cut and hi cut: below, or above when there is no room below (the lo cut box keeps
      10 more pixels clear at the bottom and the right, where the lo boost box may sit).

    `offset` is the distance from the handle centre to the box. Pure: any thread.
*/
namespace TextBoxPlacement
{
    /** Left edge: centred on cx, held in the area (less `rightMargin` at its right). */
    int left (float cx, int boxWidth, juce::Rectangle<int> area, int rightMargin = 0) noexcept;

    /** Whether a parametric band's box goes below its handle (the handle is in the lower half). */
    bool isBelowMiddle (float cy, int chartHeight) noexcept;

    int parametricTop (float cy, bool below, float offset, int boxHeight, juce::Rectangle<int> area) noexcept;
    int cutFilterTop (float cy, float offset, int boxHeight) noexcept;
    int boostTop (float cy, float offset, int boxHeight, juce::Rectangle<int> area) noexcept;
    int cutTop (float cy, float offset, int boxHeight, juce::Rectangle<int> area, int bottomMargin = 0) noexcept;
}
