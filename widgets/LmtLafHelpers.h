#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Appends one line of text, as glyph outlines, to `path` (what it holds is kept), so
    text can be filled, stroked or shadowed like any shape. Text too wide for the box is
    squeezed horizontally down to the framework's minimum scale, then shortened. */
void addFittedTextToPath (juce::Path& path, const juce::Font& font, const juce::String& text,
                          float x, float y, float width, float height,
                          juce::Justification justification);

/** The same with a given minimum horizontal scale (0 = the framework's default), the
    path emptied first when `clearFirst`. */
void addFittedTextToPath (juce::Path& path, const juce::Font& font, const juce::String& text,
                          float x, float y, float width, float height,
                          juce::Justification justification, float minimumHorizontalScale, bool clearFirst);

/** Shared drawing helpers of the editor's looks. Message thread. */
namespace LmtLafHelpers
{
    /** The small filter-shape icon of a band kind (0..10), in icon units scaled by 1.25,
        y down; the outline of a 1-unit stroke when `stroked`. Other types: an empty path. */
    juce::Path createFilterShapePath (int type, bool stroked);

    /** Draws the gradient around a centre, by angle, into a round(size) square at
        ((outerSize - size) / 2) in both directions: position 0 (and 1) lies left of the
        centre, 0.25 above, 0.5 right, 0.75 below. The picture is rotated by (dx, dy)
        pixels, wrapping. With 0 < ringWidth < size / 2 only a ring of that width shows,
        otherwise the whole disc. */
    void createConicGradientImage (juce::Graphics& g, const juce::ColourGradient& gradient,
                                   float size, float outerSize, int dx, int dy, float ringWidth);

    /** How far to move a line drawn at `y` in the component so that it lands on a whole
        pixel of the window it is shown in (through every scale of its parents). Small text
        snapped by its baseline keeps thin horizontal strokes, as the two bars of "=", on
        rows of their own instead of smearing them over the gap. */
    float offsetToPixelRow (const juce::Component& component, float y);
}
