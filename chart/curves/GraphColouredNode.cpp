/*
 * Turns a band's four interaction flags into a colour state that sets the opacity targets of its
 * area and outline, and rebuilds and paints its curve. Subclasses supply the response and the
 * handle position.
 */
#include "chart/curves/GraphColouredNode.h"

GraphColouredNode::GraphColouredNode (juce::Colour c)
    : colour (c)
{
    updateColourState();
}

int GraphColouredNode::colourStateFor (bool m, bool e, bool d, bool h) noexcept
{
    // Dragging outranks hovering, so with all four flags set the state is 2. Outside the editor a
    // band that is not engaged stays at 0, even while dragged.
    if (m)
        return e ? (d ? 2 : h ? 3 : 1) : (d ? 5 : h ? 6 : 4);

    return e ? (d ? 2 : 7) : 0;
}

std::pair<float, float> GraphColouredNode::targetsForState (int state) noexcept
{
    static constexpr float targets[8][2] = { { 0.0f, 0.0f }, { 0.1f, 0.1f },  { 0.5f, 0.1f },   { 0.35f, 0.55f },
                                             { 0.0f, 0.2f }, { 0.3f, 0.05f }, { 0.15f, 0.4f },  { 0.1f, 0.1f } };

    if (! juce::isPositiveAndBelow (state, 8))
        return { 0.0f, 0.0f };

    return { targets[state][0], targets[state][1] };
}

void GraphColouredNode::updateColourState()
{
    const auto state = colourStateFor (mouseOverEditor, engaged, dragged, hovered);

    // An unchanged state must not restart the fades or notify the parent.
    if (state == colourState)
        return;

    colourState = state;
    const auto [areaTarget, outlineTarget] = targetsForState (state);
    area.retarget (areaTarget);
    outline.retarget (outlineTarget);
    fadeRetargeted();

    if (parent != nullptr)
        parent->childChanged (this);
}

void GraphColouredNode::setFlag (bool& flag, bool value)
{
    if (flag == value)
        return;

    flag = value;
    updateColourState();
}

void GraphColouredNode::rebuildPath()
{
    if (curve.isEmpty())
        return;

    const auto before = getDrawnBounds();
    computeResponse();
    buildPaths (curve, thickness * 0.75f);
    // Comes after buildPaths because the handle may be placed from the raw outline built there.
    updateHandlePosition();
    pathsRebuilt (before);
}

void GraphColouredNode::paintCurve (juce::Graphics& g) const
{
    area.fill (g, colour, areaPath);
    outline.fill (g, colour, outlinePath);
}

void GraphColouredNode::paint (juce::Graphics& g)
{
    for (auto* child : children)
        child->paint (g);

    paintCurve (g);
}
