/*
 * Builds the two icon halves from fixed unit-square outlines and fits them to a toggle's size. The
 * ring and the tail are each built once and shared; layout scales and turns copies of them, then
 * shifts both together to the middle of the toggle. The owner keeps the result and calls fill on
 * each paint, where the spread is applied without changing the stored paths.
 */
#include "chart/controls/AutoQIcon.h"

namespace
{
    juce::Path stroked (const juce::Path& centreLine, float thickness)
    {
        juce::Path outline;
        juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (outline, centreLine);
        return outline;
    }

    // The body: an open ring, a "Q" without its tail, in a unit square.
    const juce::Path& bodyOutline()
    {
        // The static is built on the first call and then reused; C++ makes that first build
        // thread-safe.
        static const juce::Path path = []
        {
            juce::Path arc;
            // Angles run clockwise from the top in radians. The sweep of 5.6 out of about 6.28
            // leaves a gap of some 0.68 (39 degrees) at the lower right, towards the tail.
            arc.addCentredArc (0.5f, 0.5f, 0.42f, 0.42f, 0.0f, 2.55f, 2.55f + 5.6f, true);
            return stroked (arc, 0.14f);
        }();
        return path;
    }

    // The tail: a short curved stroke ending in an arrow head, the "auto" turn.
    const juce::Path& tailOutline()
    {
        static const juce::Path path = []
        {
            juce::Path line;
            line.startNewSubPath (0.1f, 0.15f);
            line.quadraticTo (0.55f, 0.3f, 0.75f, 0.78f);
            auto outline = stroked (line, 0.16f);

            juce::Path head;
            head.addTriangle (0.55f, 0.72f, 0.95f, 0.62f, 0.82f, 1.0f);
            // The head joins the stroked line in one path, so a single fill draws both.
            outline.addPath (head);
            return outline;
        }();
        return path;
    }

    // Fits the source into the area with its proportions kept, then turns it about the area's
    // centre. Because the turn comes last, the result can reach slightly beyond the area.
    juce::Path placed (const juce::Path& source, juce::Rectangle<float> area, float angle)
    {
        auto path = source;
        path.applyTransform (source.getTransformToScaleToFit (area, true));
        path.applyTransform (juce::AffineTransform::rotation (angle, area.getCentreX(), area.getCentreY()));
        return path;
    }
}

AutoQIcon AutoQIcon::layout (float width, float height)
{
    // The toggle's width alone sets the scale: at 54 wide the ring's box is 20 square, and the
    // tail's box starts near (17.4, 9.3) and is about 14.8 square.
    const float a = width / 2.7f;

    AutoQIcon icon;
    icon.first = placed (bodyOutline(), { 0.0f, 0.0f, a, a }, 0.06f);
    icon.second = placed (tailOutline(), { a / 1.15f, a / 2.14f, a / 1.35f, a / 1.35f }, 0.14f);

    const auto b1 = icon.first.getBounds(), b2 = icon.second.getBounds();
    // The pair's extent runs from the ring's left and top to the tail's right and bottom. Both
    // halves get the same shift, which keeps their offset to each other.
    const auto move = juce::AffineTransform::translation ((width - (b2.getRight() - b1.getX())) / 2.0f,
                                                          (height - (b2.getBottom() - b1.getY())) / 2.0f);
    icon.first.applyTransform (move);
    icon.second.applyTransform (move);
    return icon;
}

void AutoQIcon::fill (juce::Graphics& g, float spread) const
{
    g.fillPath (first, juce::AffineTransform::translation (-spread, 0.0f));
    g.fillPath (second, juce::AffineTransform::translation (spread, 0.0f));
}
