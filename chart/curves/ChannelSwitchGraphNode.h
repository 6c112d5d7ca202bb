#pragma once

#include "chart/curves/GraphSwitchNode.h"
#include "core/KvParamsManager.h"

#include <vector>

class ChannelGraphNode;
class ChartHandle;

/**
    Shows the channel of SELECTED CHANNEL and moves the parameter listeners to that
    channel's nodes when the selection changes; routes the chart's mouse to it.

    Threads: message thread.
*/
class ChannelSwitchGraphNode  : public GraphSwitchNode,
                                public KvParamsManager::NonAutomatableParamListener
{
public:
    explicit ChannelSwitchGraphNode (KvParamsManager& manager);
    ~ChannelSwitchGraphNode() override;

    void addChild (std::unique_ptr<GraphNode> child) override;
    void setActive (bool active) override;
    void nonAutomatableParamChanged (int index, juce::var value) override;

    /** The channel node shown, or null. */
    ChannelGraphNode* getShownChannel() const noexcept;
    ChannelGraphNode* getChannel (int index) const noexcept;

    //==============================================================================
    // Routing to the band of a mask in the shown channel.
    ChartHandle* getHandleFor (int mask) const;
    int getBandAt (const juce::MouseEvent&) const;
    bool isAnyValueBoxEditing() const;
    void forwardModifierKeys (int mask, const juce::ModifierKeys&);
    void handleMouseDown (int mask, const juce::MouseEvent&);
    void handleMouseDrag (int mask, juce::Point<float> position, const juce::MouseEvent&);
    void handleMouseUp (int mask, const juce::MouseEvent&);
    void handleDoubleClick (int mask, const juce::MouseEvent&);
    void handleMouseWheel (int mask, const juce::MouseEvent&, const juce::MouseWheelDetails&);
    void handleMouseMove (int mask, const juce::MouseEvent&);

private:
    std::vector<ChannelGraphNode*> channels;
    KvParamsManager& manager;
    int selectedChannel = -1;
};
