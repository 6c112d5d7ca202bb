/*
 * Moves the listeners from one child to another on a new selection, updates the newly shown child,
 * since a detached one misses parameter changes, and asks for a repaint.
 */
#include "chart/curves/GraphSwitchNode.h"

void GraphSwitchNode::paint (juce::Graphics& g)
{
    if (auto* child = children[selected])
        child->paint (g);
}

void GraphSwitchNode::setSelected (int index)
{
    if (index == selected)
        return;

    selected = index;

    for (int i = 0; i < children.size(); ++i)
        setActiveRecursive (children.getUnchecked (i), i == index);

    if (auto* shown = children[index])
        shown->update();

    childChanged (this);
}
