/*
 * Shows one child at a time: painting goes to the selected child, and a new selection moves the
 * active state to that child and its subtree before asking for a redraw.
 */
#include "chart/GraphSwitchNode.h"

void GraphSwitchNode::paint (juce::Graphics& g)
{
    // With no child at the selected index nothing is drawn.
    if (auto* child = children[selected])
        child->paint (g);
}

void GraphSwitchNode::setSelected (int index)
{
    if (index == selected)
        return;

    selected = index;

    for (int i = 0; i < children.size(); ++i)
    {
        auto* child = children.getUnchecked (i);
        child->setActive (i == index);

        // The child itself was set just above; this carries the same state down through its
        // descendants.
        for (int j = 0; j < child->getNumChildren(); ++j)
            setActiveRecursive (child->getChild (j), i == index);
    }

    if (auto* shown = children[index])
        shown->update();

    childChanged (this);
}
