/*
 * Joins the node tree to the screen: size, dB range, animation frames and mouse calls enter here
 * and are passed down, while repaint requests come up from the nodes. The mouse and key calls go
 * to switchNode, a pointer the root does not own but picks out of the children it is given; while
 * there is none they do nothing or return an empty answer. The frame callbacks walk the children,
 * so the frames must stop before the nodes go.
 */
#include "chart/curves/GraphRootComponent.h"

#include "chart/BandIdentities.h"
#include "chart/curves/ChannelSwitchGraphNode.h"
#include "core/ParameterTables.h"

GraphRootComponent::GraphRootComponent()
{
    setInterceptsMouseClicks (false, true);

    frames.onFrame = [this] (double dt)
    {
        for (auto* child : children)
            child->animate (dt);

        repaint();
    };

    frames.onFinish = [this]
    {
        // The run of frames ends by time, so a fade still under way is ended here and painted once
        // more.
        for (auto* child : children)
            child->finishAnimation();

        repaint();
    };
}

GraphRootComponent::~GraphRootComponent()
{
    frames.stop();

    // The nodes go while the component still exists: their value boxes are its children.
    children.clear();
    // It pointed into the children just deleted.
    switchNode = nullptr;
}

void GraphRootComponent::addChild (std::unique_ptr<GraphNode> child)
{
    // Looked up before the move, which leaves child empty. A later switch node replaces an earlier
    // one as the routing target.
    auto* switcher = dynamic_cast<ChannelSwitchGraphNode*> (child.get());
    GraphNode::addChild (std::move (child));

    if (switcher != nullptr)
        switchNode = switcher;
}

void GraphRootComponent::childChanged (GraphNode*)
{
    repaint();
}

// An area from 10.2 to 20.5 becomes 10 to 21, then 9 to 22.
void GraphRootComponent::areaChanged (juce::Rectangle<float> area)
{
    // A pixel more for the edges' antialiasing.
    repaint (area.getSmallestIntegerContainer().expanded (1));
}

void GraphRootComponent::paint (juce::Graphics& g)
{
    // Children paint in the order they were added, so later ones lie on top.
    for (auto* child : children)
        child->paint (g);
}

void GraphRootComponent::resized()
{
    GraphNode::setSize (juce::Component::getWidth(), juce::Component::getHeight(), true);
    repaint();
}

void GraphRootComponent::visibilityChanged()
{
    if (switchNode != nullptr)
        switchNode->setActive (isVisible());
}

void GraphRootComponent::nonAutomatableParamChanged (int index, juce::var value)
{
    if (index == GRAPH_SCALE)
    {
        // 0 selects -15 to 15 dB, any other value -6 to 6; on 300 rows one dB then covers 10 or 25
        // pixels.
        setValueRange (value == juce::var (0) ? juce::Range<float> (-15.0f, 15.0f) : juce::Range<float> (-6.0f, 6.0f), true);
        return;
    }

    // The band nodes listen to these states themselves; the root supplies the frames for their
    // fades.
    if (index == MOUSE_OVER_EDITOR || index == MOUSE_OVER_FILTER || index == MOUSE_DRAG_FILTER)
        startAnimation();
}

void GraphRootComponent::startAnimation()
{
    frames.start (*this);
}

void GraphRootComponent::advanceFrame (double nowMs)
{
    frames.advanceFrame (nowMs);
}

//==============================================================================
ChartHandle* GraphRootComponent::getHandleFor (int mask) const
{
    return switchNode != nullptr ? switchNode->getHandleFor (mask) : nullptr;
}

int GraphRootComponent::getBandAt (const juce::MouseEvent& e) const
{
    // No switch node reads as no band under the pointer.
    return switchNode != nullptr ? switchNode->getBandAt (e) : SectionMasks::none;
}

bool GraphRootComponent::isAnyValueBoxEditing() const
{
    return switchNode != nullptr && switchNode->isAnyValueBoxEditing();
}

void GraphRootComponent::forwardModifierKeys (int mask, const juce::ModifierKeys& modifiers)
{
    if (switchNode != nullptr)
        switchNode->forwardModifierKeys (mask, modifiers);
}

void GraphRootComponent::handleMouseDown (int mask, const juce::MouseEvent& e)
{
    if (switchNode != nullptr)
        switchNode->handleMouseDown (mask, e);
}

void GraphRootComponent::handleMouseDrag (int mask, juce::Point<float> position, const juce::MouseEvent& e)
{
    if (switchNode != nullptr)
        switchNode->handleMouseDrag (mask, position, e);
}

void GraphRootComponent::handleMouseUp (int mask, const juce::MouseEvent& e)
{
    if (switchNode != nullptr)
        switchNode->handleMouseUp (mask, e);
}

void GraphRootComponent::handleDoubleClick (int mask, const juce::MouseEvent& e)
{
    if (switchNode != nullptr)
        switchNode->handleDoubleClick (mask, e);
}

void GraphRootComponent::handleMouseWheel (int mask, const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (switchNode != nullptr)
        switchNode->handleMouseWheel (mask, e, wheel);
}

void GraphRootComponent::handleMouseMove (int mask, const juce::MouseEvent& e)
{
    if (switchNode != nullptr)
        switchNode->handleMouseMove (mask, e);
}
