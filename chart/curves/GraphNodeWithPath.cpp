/*
 * Turns a curve's dB values into two drawable paths, a filled area and a stroked outline, in chart
 * pixels. A new size or dB range refreshes the transform first, since buildPaths maps both paths
 * through it; paths built before that keep the old mapping until they are built again.
 */
#include "chart/curves/GraphNodeWithPath.h"

void GraphNodeWithPath::setValueRange (juce::Range<float> dB, bool recurse)
{
    valueRange = dB;

    if (recurse)
        for (auto* child : children)
            child->setValueRange (dB, true);

    // One update, after the new mapping: an update before it would build a path that is
    // thrown away at once.
    if (canMap())
        updateTransform();

    update();
}

void GraphNodeWithPath::setSize (int newWidth, int newHeight, bool recurse)
{
    GraphNode::setSize (newWidth, newHeight, recurse);

    // Without a height or with an empty range the old transform stays, as there is no scale to
    // divide out.
    if (canMap())
    {
        preallocatePaths();
        updateTransform();
    }
}

void GraphNodeWithPath::animate (double elapsedMs)
{
    area.advance (elapsedMs);
    outline.advance (elapsedMs);
    GraphNode::animate (elapsedMs);
}

void GraphNodeWithPath::finishAnimation()
{
    area.finish();
    outline.finish();
    GraphNode::finishAnimation();
}

void GraphNodeWithPath::updateTransform() noexcept
{
    // With 300 rows and -15 to 15 dB the scale is 10 and the offset 150, so 15 dB lands on row 0,
    // 0 dB on row 150 and -15 dB on row 300.
    const auto scale = (float) height / valueRange.getLength();
    transform = juce::AffineTransform (1.0f, 0.0f, 0.0f,
                                       0.0f, -scale, valueRange.getEnd() * scale);
}

void GraphNodeWithPath::preallocatePaths()
{
    const auto coordinates = juce::roundToInt ((float) width * 3.2f);
    areaPath.preallocateSpace (coordinates);
    outlinePath.preallocateSpace (coordinates);
    rawOutline.preallocateSpace (coordinates);
}

void GraphNodeWithPath::buildPaths (const CurveGrid& curve, float strokeWidth)
{
    // Needs a curve of at least one point: v[0] starts both paths.
    const auto* v = curve.data();
    const auto n = curve.size();

    rawOutline.clear();
    rawOutline.startNewSubPath (0.0f, v[0]);

    for (int i = 1; i < n; ++i)
        rawOutline.lineTo ((float) i, v[i]);

    // Built point by point rather than copied, so that its preallocated storage is reused.
    areaPath.clear();
    areaPath.startNewSubPath (0.0f, v[0]);

    for (int i = 1; i < n; ++i)
        areaPath.lineTo ((float) i, v[i]);

    areaPath.lineTo ((float) width, 0.0f);
    areaPath.lineTo (0.0f, 0.0f);
    areaPath.closeSubPath();
    areaPath.applyTransform (transform);

    // The stroker maps the points before widening them, so the line width stays in pixels instead
    // of stretching with the dB scale.
    juce::PathStrokeType (strokeWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath (outlinePath, rawOutline, transform);
}
