#include "chart/GraphNodeWithPath.h"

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

    if (canMap())
    {
        preallocatePaths();
        updateTransform();
    }
}

void GraphNodeWithPath::updateTransform() noexcept
{
    const auto scale = (float) height / valueRange.getLength();
    transform = juce::AffineTransform (1.0f, 0.0f, 0.0f,
                                       0.0f, -scale, valueRange.getEnd() * scale);
}

void GraphNodeWithPath::preallocatePaths()
{
    const auto coordinates = juce::roundToInt ((float) width * 3.2f);
    areaPath.preallocateSpace (coordinates);
    outlinePath.preallocateSpace (coordinates);
}
