/*
 * Works out a value box's left and top edges from the handle's centre, the box size and the
 * allowed area. Each top starts from a preferred side; all but the cut filters' are then corrected
 * against the area.
 */
#include "chart/handles/TextBoxPlacement.h"

namespace
{
    int clampInto (int value, int low, int high) noexcept
    {
        // When the box is larger than the area, high falls below low; raising it keeps the limits
        // in order and pins the box to the low edge.
        return juce::jlimit (low, juce::jmax (low, high), value);
    }
}

int TextBoxPlacement::left (float cx, int boxWidth, juce::Rectangle<int> area, int rightMargin) noexcept
{
    return clampInto (juce::roundToInt (cx - (float) boxWidth / 2.0f), area.getX(), area.getRight() - boxWidth - rightMargin);
}

bool TextBoxPlacement::isBelowMiddle (float cy, int chartHeight) noexcept
{
    return juce::roundToInt (cy) > juce::roundToInt ((float) chartHeight / 2.0f);
}

int TextBoxPlacement::parametricTop (float cy, bool below, float offset, int h, juce::Rectangle<int> area) noexcept
{
    const auto under = juce::roundToInt (cy + offset);
    const auto over = juce::roundToInt (cy - offset - (float) h);
    auto t = below ? under : over;

    // With cy 20, offset 10, h 30 and an area starting at 0, over is -20, so the box flips to
    // under, 30.
    if (t <= area.getY())
        t = under;
    else if (t >= area.getBottom() - h)
        t = over;

    return clampInto (t, area.getY(), area.getBottom() - h);
}

int TextBoxPlacement::cutFilterTop (float cy, float offset, int h) noexcept
{
    return juce::roundToInt (cy - offset - (float) h);
}

int TextBoxPlacement::boostTop (float cy, float offset, int h, juce::Rectangle<int> area) noexcept
{
    auto t = juce::roundToInt (cy - offset - (float) h);

    if (t <= area.getY())
        t = juce::jmax (area.getY(), juce::roundToInt (cy + offset));

    return juce::jmin (t, area.getBottom() - h);
}

int TextBoxPlacement::cutTop (float cy, float offset, int h, juce::Rectangle<int> area, int bottomMargin) noexcept
{
    auto t = juce::roundToInt (cy + offset);

    if (t >= area.getBottom() - h)
        t = juce::roundToInt (cy - offset - (float) h);

    return clampInto (t, area.getY(), area.getBottom() - h - bottomMargin);
}
