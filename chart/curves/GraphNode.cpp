/*
 * Provides the tree that the chart's nodes share: ranges, size, activation and animation travel
 * down to the children, while change notices travel up through the parents. It also maps frequency
 * and level to pixels and sizes the grid that curves are computed on.
 */
#include "chart/curves/GraphNode.h"

#include <cmath>

GraphNode::~GraphNode() = default;

void GraphNode::addChild (std::unique_ptr<GraphNode> child)
{
    if (child == nullptr)
        return;

    // The node takes ownership here, and the parent link lets the child's notices travel upwards.
    child->parent = this;
    children.add (child.release());
}

void GraphNode::setValueRange (juce::Range<float> dB, bool recurse)
{
    valueRange = dB;

    if (recurse)
        for (auto* child : children)
            child->setValueRange (dB, true);

    update();
}

void GraphNode::setFrequencyRange (juce::Range<float> hz, bool recurse)
{
    frequencyRange = hz;

    if (recurse)
        for (auto* child : children)
            child->setFrequencyRange (hz, true);
}

void GraphNode::setSize (int newWidth, int newHeight, bool recurse)
{
    width = newWidth;
    height = newHeight;

    if (recurse)
        for (auto* child : children)
            child->setSize (newWidth, newHeight, true);
}

void GraphNode::childChanged (GraphNode*)
{
    // Passes itself on, not the original sender, so each parent hears from its direct child.
    if (parent != nullptr)
        parent->childChanged (this);
}

void GraphNode::fadeRetargeted()
{
    if (parent != nullptr)
        parent->fadeRetargeted();
}

void GraphNode::areaChanged (juce::Rectangle<float> area)
{
    if (parent != nullptr)
        parent->areaChanged (area);
}

void GraphNode::animate (double elapsedMs)
{
    for (auto* child : children)
        child->animate (elapsedMs);
}

void GraphNode::finishAnimation()
{
    for (auto* child : children)
        child->finishAnimation();
}

float GraphNode::frequencyToX (float frequencyHz) const noexcept
{
    const auto low = frequencyRange.getStart();
    const auto high = frequencyRange.getEnd();
    // Logarithmic and rounded to a whole pixel: for 20 to 20000 Hz across 900 pixels, 200 Hz lands
    // at 300. The frequency and both ends of the range must be above 0.
    return (float) juce::roundToInt (std::log10 (frequencyHz / low) * (float) width / std::log10 (high / low));
}

float GraphNode::valueToY (float dB) const noexcept
{
    // The top of the range is y = 0: for -30 to 30 dB over 600 pixels, 15 dB lands at 150.
    return (valueRange.getEnd() - dB) * (float) height / valueRange.getLength();
}

void GraphNode::setActiveRecursive (GraphNode* node, bool active)
{
    if (node == nullptr)
        return;

    node->setActive (active);

    for (auto* child : node->children)
        setActiveRecursive (child, active);
}

//==============================================================================
void CurveGrid::remake (int numPoints, juce::Range<float> frequencyRangeHz)
{
    numPoints = juce::jmax (0, numPoints);
    values.setSize ((size_t) numPoints * sizeof (float), true);
    omegas.setSize ((size_t) numPoints * sizeof (float), true);

    // Resizing may move the storage, so the grid is given fresh pointers each time. The casts drop
    // any fraction of a hertz from the range.
    makeLogFrequencyGrid (grid, (int) frequencyRangeHz.getStart(), (int) frequencyRangeHz.getEnd(), numPoints,
                          static_cast<float*> (values.getData()), static_cast<float*> (omegas.getData()));

    // makeLogFrequencyGrid leaves an empty grid untouched.
    if (numPoints == 0)
        grid = { (int) frequencyRangeHz.getStart(), (int) frequencyRangeHz.getEnd(), 0, nullptr, nullptr };
}
