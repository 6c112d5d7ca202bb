#pragma once

#include "chart/curves/GraphNode.h"

/**
    A node that shows one of its children: only the selected child is painted and active.

    Threads: message thread.
*/
class GraphSwitchNode  : public GraphNode
{
public:
    void paint (juce::Graphics&) override;
    void rebuildPath() override {}

    /** Shows child `index` and activates it (and its subtree) alone; an index that is no
        child shows nothing and activates nobody. */
    void setSelected (int index);

    int getSelected() const noexcept        { return selected; }

protected:
    int selected = -1;
};
