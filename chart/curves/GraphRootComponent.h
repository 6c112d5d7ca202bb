#pragma once

#include "chart/ChartFrameDriver.h"
#include "chart/curves/GraphNode.h"
#include "core/KvParamsManager.h"

class ChannelSwitchGraphNode;
class ChartHandle;

/**
    The one component that carries the tree of curve nodes: it paints them, hands its size
    down, sets the dB range from GRAPH SCALE, and drives the fades on the display's frames,
    which run only for 250 ms after the last change of a fade's target or of the pointer
    states.

    It takes no clicks itself (the chart panel receives the mouse and routes it through the
    band routing below), but lets them through to its children (the value boxes).

    Threads: message thread.
*/
class GraphRootComponent  : public GraphNode,
                            public juce::Component,
                            public KvParamsManager::NonAutomatableParamListener
{
public:
    GraphRootComponent();
    ~GraphRootComponent() override;

    using juce::Component::setSize;
    using GraphNode::setSize;

    void addChild (std::unique_ptr<GraphNode> child) override;
    void childChanged (GraphNode* child) override;
    void fadeRetargeted() override                  { startAnimation(); }
    void areaChanged (juce::Rectangle<float> area) override;
    void rebuildPath() override {}
    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

    void nonAutomatableParamChanged (int index, juce::var value) override;

    /** (Re)starts the 250 ms of frames during which the nodes fade. */
    void startAnimation();

    /** One display frame: the fades advance by the time since the previous one. */
    void advanceFrame (double nowMs);

    bool isAnimating() const noexcept               { return frames.isRunning(); }
    ChannelSwitchGraphNode* getSwitchNode() const noexcept  { return switchNode; }

    static constexpr double animationMs = ChartFrameDriver::fadeMs;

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
    ChannelSwitchGraphNode* switchNode = nullptr;
    ChartFrameDriver frames;
};
