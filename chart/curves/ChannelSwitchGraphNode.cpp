/*
 * Owns the choice of which channel node receives the chart's pointer and key events. A change of
 * SELECTED_CHANNEL ends any band drag, switches the shown child and then tells the parent. The
 * routing methods all go through getShownChannel and do nothing, or return a neutral result, when
 * no channel is shown. Channels are found by their position in the order they were added, so the
 * node for channel 0 must be added before the one for channel 1.
 */
#include "chart/curves/ChannelSwitchGraphNode.h"

#include "chart/BandIdentities.h"
#include "chart/curves/ChannelGraphNode.h"
#include "core/ParameterTables.h"

ChannelSwitchGraphNode::ChannelSwitchGraphNode (KvParamsManager& m)
    : manager (m)
{
}

ChannelSwitchGraphNode::~ChannelSwitchGraphNode()
{
    // Removed here as well, so that the manager does not keep a pointer to a destroyed node if
    // setActive (false) was not called first.
    manager.removeNonAutomatableListener (this, SELECTED_CHANNEL);
}

void ChannelSwitchGraphNode::addChild (std::unique_ptr<GraphNode> child)
{
    // The typed pointer is taken before ownership moves to the child list. A child of another type
    // is still added, but gets no channel number.
    auto* channel = dynamic_cast<ChannelGraphNode*> (child.get());
    GraphNode::addChild (std::move (child));

    if (channel != nullptr)
        channels.push_back (channel);
}

void ChannelSwitchGraphNode::setActive (bool active)
{
    // This covers the node's own listener; the channel nodes register theirs in their own
    // setActive.
    if (active)
        manager.addNonAutomatableListener (this, SELECTED_CHANNEL);
    else
        manager.removeNonAutomatableListener (this, SELECTED_CHANNEL);
}

void ChannelSwitchGraphNode::nonAutomatableParamChanged (int index, juce::var value)
{
    if (index != SELECTED_CHANNEL)
        return;

    const auto channel = (int) value;

    // `selectedChannel` starts at -1, so the first notification of a real channel passes even if
    // that channel is already shown.
    if (channel == selectedChannel)
        return;

    // A band held on the other channel is let go first.
    manager.setNonAutomatableParam (nullptr, MOUSE_DRAG_FILTER, juce::var (SectionMasks::none));
    selectedChannel = channel;

    // `selected` is the child shown, while `selectedChannel` is the last value notified. They can
    // differ, so the switch is skipped when the right child is already up, yet the parent is told
    // either way.
    if (channel != selected)
        setSelected (channel);

    if (parent != nullptr)
        parent->childChanged (this);
}

ChannelGraphNode* ChannelSwitchGraphNode::getShownChannel() const noexcept
{
    // An index below 0 or past the last channel gives null, which every caller here checks.
    return juce::isPositiveAndBelow (selected, (int) channels.size()) ? channels[(size_t) selected] : nullptr;
}

ChannelGraphNode* ChannelSwitchGraphNode::getChannel (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) channels.size()) ? channels[(size_t) index] : nullptr;
}

ChartHandle* ChannelSwitchGraphNode::getHandleFor (int mask) const
{
    auto* shown = getShownChannel();
    return shown != nullptr ? shown->getHandleFor (mask) : nullptr;
}

int ChannelSwitchGraphNode::getBandAt (const juce::MouseEvent& e) const
{
    auto* shown = getShownChannel();
    return shown != nullptr ? shown->getBandAt (e) : SectionMasks::none;
}

bool ChannelSwitchGraphNode::isAnyValueBoxEditing() const
{
    auto* shown = getShownChannel();
    return shown != nullptr && shown->isAnyValueBoxEditing();
}

void ChannelSwitchGraphNode::forwardModifierKeys (int mask, const juce::ModifierKeys& modifiers)
{
    if (auto* shown = getShownChannel())
        shown->forwardModifierKeys (mask, modifiers);
}

void ChannelSwitchGraphNode::handleMouseDown (int mask, const juce::MouseEvent& e)
{
    if (auto* shown = getShownChannel())
        shown->handleMouseDown (mask, e);
}

void ChannelSwitchGraphNode::handleMouseDrag (int mask, juce::Point<float> position, const juce::MouseEvent& e)
{
    if (auto* shown = getShownChannel())
        shown->handleMouseDrag (mask, position, e);
}

void ChannelSwitchGraphNode::handleMouseUp (int mask, const juce::MouseEvent& e)
{
    if (auto* shown = getShownChannel())
        shown->handleMouseUp (mask, e);
}

void ChannelSwitchGraphNode::handleDoubleClick (int mask, const juce::MouseEvent& e)
{
    if (auto* shown = getShownChannel())
        shown->handleDoubleClick (mask, e);
}

void ChannelSwitchGraphNode::handleMouseWheel (int mask, const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (auto* shown = getShownChannel())
        shown->handleMouseWheel (mask, e, wheel);
}

void ChannelSwitchGraphNode::handleMouseMove (int mask, const juce::MouseEvent& e)
{
    if (auto* shown = getShownChannel())
        shown->handleMouseMove (mask, e);
}
