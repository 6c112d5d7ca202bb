/*
 * Turns mouse events over the chart into calls on the band under the pointer. mouseMove picks that
 * band and stores it in hoveredMask and hoveredHandle, and the press, drag, double-click and wheel
 * handlers act on what it stored without searching again. Two conditions hold back much of this: a
 * value box being edited, and a wheel gesture, which runs from wheelEvent's onBegin to its onEnd.
 * Separately, changes of the lock parameters and EQ_MODE end in new gain limits on the parametric
 * handles, whose pointers buildTree collected.
 */
#include "chart/panel/ChartPanel.h"

#include "chart/BandIdentities.h"
#include "chart/curves/AuditionGraphNode.h"
#include "chart/curves/ChannelGraphNode.h"
#include "chart/curves/ChannelSwitchGraphNode.h"
#include "chart/handles/ChartHandle.h"
#include "chart/GainLock.h"
#include "chart/curves/HpfPartGraphNode.h"
#include "chart/curves/LpfPartGraphNode.h"
#include "chart/curves/ParametricPartGraphNode.h"
#include "chart/curves/PassivePartGraphNode.h"
#include "chart/readouts/ChartTextBox.h"
#include "core/ParameterTables.h"
#include "core/ValueRanges.h"

namespace
{
    constexpr int lockIndices[4] = { EQ1_LOCK, EQ2_LOCK, EQ3_LOCK, EQ4_LOCK };
    constexpr int parametersPerBand = EQ2_L_BYPASS - EQ1_L_BYPASS;

    bool isOn (float value) noexcept     { return juce::roundToInt (value) != 0; }

    // The gain parameter of an EQ band's handle: EQ1-EQ4 on either channel.
    int gainIndexFor (const ChartHandle& handle)
    {
        const auto leftMask = SectionMasks::leftMaskOf (handle.getSectionMask());
        // The band is the highest set bit less 2: a left mask of 8 has bit 3 set and gives band 1.
        // jmax holds lower bits at band 0. Adding the channel below relies on each right gain
        // index directly following the left one.
        const auto band = juce::jmax (0, juce::findHighestSetBit ((juce::uint32) leftMask) - 2);
        return EQ1_L_GAIN + parametersPerBand * band + handle.getChannel();
    }
}

ChartPanel::ChartPanel (KvParamsManager& m)
    : manager (m)
{
    buildTree();

    // While this flag is set, mouseMove does not choose another band and mouseExit keeps the
    // current one, so onEnd meets the handle that was turned.
    wheelEvent.onBegin = [this] { wheelGestureActive = true; };
    wheelEvent.onEnd = [this]
    {
        // A handle still held by a button is left to mouseUp, which ends its drag.
        if (hoveredHandle != nullptr && ! hoveredHandle->isPressed())
        {
            hoveredHandle->endDrag();
            hoveredHandle->updateHoveredControl();
        }

        wheelGestureActive = false;
    };

    // The shading lies under the curves.
    for (auto& node : auditionNodes)
        addChildComponent (*node);

    addAndMakeVisible (root);

    // The root listens for itself. The destructor must take off the same indices, since the
    // manager is only referenced here and not owned.
    for (auto index : { MOUSE_OVER_EDITOR, MOUSE_OVER_FILTER, MOUSE_DRAG_FILTER, GRAPH_SCALE })
        manager.addNonAutomatableListener (&root, index);

    for (auto index : { EQ1_LOCK, EQ2_LOCK, EQ3_LOCK, EQ4_LOCK, EQ_MODE })
        manager.addAutomatableListener (this, index);
}

ChartPanel::~ChartPanel()
{
    // A wheel gesture still running closes the gestures its handle opened.
    wheelEvent.finishIfRunning();

    for (auto index : { MOUSE_OVER_EDITOR, MOUSE_OVER_FILTER, MOUSE_DRAG_FILTER, GRAPH_SCALE })
        manager.removeNonAutomatableListener (&root, index);

    for (auto index : { EQ1_LOCK, EQ2_LOCK, EQ3_LOCK, EQ4_LOCK, EQ_MODE })
        manager.removeAutomatableListener (this, index);
}

void ChartPanel::buildTree()
{
    static const juce::uint32 parametricColours[4] = { BandColours::eq1, BandColours::eq2, BandColours::eq3, BandColours::eq4 };
    const auto passive = juce::Colour (BandColours::passive);

    auto switcher = std::make_unique<ChannelSwitchGraphNode> (manager);

    // Each channel gets the same ten bands in the same order. The raw pointers kept in
    // parametricHandles and channelNodes are read before the moves hand ownership to the tree, and
    // must not be used once the tree drops its nodes.
    for (int channel = 0; channel < 2; ++channel)
    {
        auto channelNode = std::make_unique<ChannelGraphNode> (manager, channel);

        const auto addBand = [&] (std::unique_ptr<LMT_GraphPartNode> band)
        {
            // The value boxes lie on the root, hidden until their band is taken hold of.
            if (auto* box = band->getHandle() != nullptr ? band->getHandle()->getTextBox() : nullptr)
                root.addChildComponent (box);

            channelNode->addChild (std::move (band));
        };

        for (int band = 0; band < 4; ++band)
        {
            auto node = std::make_unique<ParametricPartGraphNode> (*this, channel, juce::Colour (parametricColours[band]), band);
            parametricHandles[band][channel] = node->getHandle();
            addBand (std::move (node));
        }

        addBand (std::make_unique<LoBoostPartGraphNode> (*this, channel, passive));
        addBand (std::make_unique<LoCutPartGraphNode> (*this, channel, passive));
        addBand (std::make_unique<HiBoostPartGraphNode> (*this, channel, passive));
        addBand (std::make_unique<HiCutPartGraphNode> (*this, channel, passive));
        addBand (std::make_unique<HpfPartGraphNode> (*this, channel, juce::Colour (BandColours::hpf)));
        addBand (std::make_unique<LpfPartGraphNode> (*this, channel, juce::Colour (BandColours::lpf)));

        channelNodes[channel] = channelNode.get();
        switcher->addChild (std::move (channelNode));
        auditionNodes.push_back (std::make_unique<AuditionGraphNode> (manager, channel, juce::Colour (0xfffcfcfc)));
    }

    root.addChild (std::move (switcher));
}

void ChartPanel::resized()
{
    root.setBounds (getLocalBounds());

    for (auto& node : auditionNodes)
        node->setBounds (getLocalBounds());
}

void ChartPanel::setFrequencyRange (float fmin, float fmax)
{
    // jmax turns a reversed pair into an empty range at fmin: 100 and 50 become 100 to 100.
    root.setFrequencyRange ({ fmin, juce::jmax (fmin, fmax) }, true);

    for (auto& node : auditionNodes)
        node->setFrequencyRange ({ fmin, juce::jmax (fmin, fmax) }, false);

    if (! getLocalBounds().isEmpty())
        resized();
}

ChannelGraphNode* ChartPanel::getChannelNode (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, 2) ? channelNodes[channel] : nullptr;
}

AuditionGraphNode* ChartPanel::getAuditionNode (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, (int) auditionNodes.size()) ? auditionNodes[(size_t) channel].get() : nullptr;
}

void ChartPanel::finishFades()
{
    root.finishAnimation();

    for (auto& node : auditionNodes)
        node->finishAnimation();

    for (auto* channelNode : channelNodes)
        for (int i = 0; channelNode != nullptr && i < channelNode->getNumChildren(); ++i)
            if (auto* band = dynamic_cast<LMT_GraphPartNode*> (channelNode->getChild (i)); band != nullptr && band->getHandle() != nullptr)
                band->getHandle()->finishTextBoxFade();
}

ChartHandle* ChartPanel::getParametricHandle (int band, int channel) const noexcept
{
    return juce::isPositiveAndBelow (band, 4) && juce::isPositiveAndBelow (channel, 2) ? parametricHandles[band][channel] : nullptr;
}

//==============================================================================
bool ChartPanel::hasHoveredBand() const noexcept
{
    // hoveredMask starts at -1, before any band has been looked up, and goes to none when the
    // pointer leaves; both count as no band.
    return hoveredMask >= 0 && hoveredMask != SectionMasks::none;
}

bool ChartPanel::isCountingSourceOverChart() const
{
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        auto* under = source.getComponentUnderMouse();

        // A touch source counts only while it is down, as a lifted finger hovers over nothing;
        // other sources count by being over the chart.
        if (under != nullptr && (under == this || isParentOf (under))
             && (source.getCurrentModifiers().isAnyMouseButtonDown() || ! source.isTouch()))
            return true;
    }

    return false;
}

void ChartPanel::post (int index, const juce::var& value)
{
    manager.setNonAutomatableParam (nullptr, index, value);
}

void ChartPanel::postCursor (juce::Point<float> position)
{
    post (CHART_CURSOR_XY_COORD, juce::Array<juce::var> { (double) position.x, (double) position.y });
}

void ChartPanel::mouseMove (const juce::MouseEvent& e)
{
    // Posted before the checks, so the cursor position keeps up while a value box is being edited.
    postCursor (e.position);

    if (isEditing())
        return;

    // While a wheel gesture runs the band is frozen, yet the move is still forwarded to it below.
    if (! wheelGestureActive)
    {
        // A pointer that left the hovered band's box in one move may land on another band.
        if (pointerInTextBox && hoveredHandle != nullptr && hoveredHandle->getTextBox() != nullptr
             && ! hoveredHandle->getTextBox()->getBounds().contains (e.getPosition()))
            pointerInTextBox = false;

        // While the pointer is in the hovered band's value box, the box keeps its band, even where
        // another band lies beneath.
        if (! pointerInTextBox)
        {
            const auto band = root.getBandAt (e);

            if (band != hoveredMask)
            {
                hoveredMask = band;
                hoveredHandle = root.getHandleFor (band);
                post (MOUSE_OVER_FILTER, band);
            }
        }

        if (hoveredMask == SectionMasks::none)
            return;
    }

    root.handleMouseMove (hoveredMask, e);
}

void ChartPanel::mouseEnter (const juce::MouseEvent& e)
{
    // Coming back from a value box, or a repeated enter, changes nothing, because pointerInside
    // stays true until a real exit.
    if (pointerInside || ! isCountingSourceOverChart() || wheelGestureActive)
        return;

    pointerInside = true;
    postCursor (e.position);

    if (isEditing())
        return;

    post (MOUSE_OVER_CHART, true);
    mouseMove (e);
}

void ChartPanel::mouseExit (const juce::MouseEvent&)
{
    pointerInTextBox = false;

    // Moving onto a child (a value box) is no exit.
    if (isCountingSourceOverChart() || wheelGestureActive)
        return;

    pointerInside = false;

    if (isEditing())
        return;

    post (MOUSE_OVER_CHART, false);
    hoveredMask = SectionMasks::none;
    hoveredHandle = nullptr;
    post (MOUSE_OVER_FILTER, SectionMasks::none);
}

void ChartPanel::mouseDown (const juce::MouseEvent& e)
{
    if (isEditing() || wheelGestureActive)
        return;

    // Posted even when no band is hovered, so the listeners also learn of a press on empty chart.
    post (MOUSE_DRAG_FILTER, hoveredMask);

    if (! hasHoveredBand())
        return;

    root.handleMouseDown (hoveredMask, e);
    // isPressed is asked after the routing, when the handle has had its chance to take the press;
    // if it did not, mouseUp has no handle to release directly.
    pressedHandle = hoveredHandle != nullptr && hoveredHandle->isPressed() ? hoveredHandle : nullptr;
    repaint();
}

void ChartPanel::mouseDrag (const juce::MouseEvent& e)
{
    postCursor (e.position);

    if (isEditing() || wheelGestureActive || ! hasHoveredBand())
        return;

    root.handleMouseDrag (hoveredMask, e.getEventRelativeTo (this).position, e);
}

void ChartPanel::mouseUp (const juce::MouseEvent& e)
{
    // A release always ends what its press began, even while a wheel burst turned during the
    // press holds the chart: else the band stays soloed with its gestures open.
    if (auto* handle = std::exchange (pressedHandle, nullptr); handle != nullptr && handle->isPressed())
    {
        // Goes straight to the handle, whatever band is hovered by now; the exchange has already
        // cleared pressedHandle, so it is released once. The return keeps the root from passing on
        // the same release again.
        handle->routeMouseUp (e);
        repaint();
        return;
    }

    if (isEditing() || wheelGestureActive || ! hasHoveredBand())
        return;

    root.handleMouseUp (hoveredMask, e);
    repaint();
}

void ChartPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (isEditing() || wheelGestureActive || ! hasHoveredBand())
        return;

    root.handleDoubleClick (hoveredMask, e);
}

void ChartPanel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A running wheel gesture does not block this handler: further turns belong to it and must
    // reach the band.
    if (isEditing() || overEngageButton || ! hasHoveredBand())
        return;

    root.handleMouseWheel (hoveredMask, e, wheel);
}

void ChartPanel::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    if (hasHoveredBand())
        root.forwardModifierKeys (hoveredMask, modifiers);
}

//==============================================================================
void ChartPanel::automatableParamChanged (int index, float)
{
    // EQ_MODE is a condition of the lock in each band, so all four are worked out again; a lock
    // parameter touches just its own.
    if (index == EQ_MODE)
    {
        for (int band = 0; band < 4; ++band)
            applyGainLock (band);

        return;
    }

    for (int band = 0; band < 4; ++band)
        if (index == lockIndices[band])
            applyGainLock (band);
}

void ChartPanel::applyGainLock (int band)
{
    // Reads both switches back from the manager instead of taking the listener's value, which
    // covers just one of them.
    const auto locked = isOn (manager.getAutomatableParam (lockIndices[band])) && isOn (manager.getAutomatableParam (EQ_MODE));
    linkGainHandleRanges (parametricHandles[band][0], parametricHandles[band][1], locked);
}

void ChartPanel::linkGainHandleRanges (ChartHandle* a, ChartHandle* b, bool locked)
{
    if (a == nullptr || b == nullptr)
        return;

    const auto rangeOf = [] (int index)
    {
        const auto range = parameterRangeFor (index, true);
        return juce::Range<float> ((float) range.start, (float) juce::jmax (range.start, range.end));
    };

    const auto gainA = gainIndexFor (*a);
    const auto gainB = gainIndexFor (*b);
    // Locked limits start from the two gains as they stand now, so they depend on when this runs;
    // unlocked, each handle gets its parameter's whole range back.
    const auto limits = locked ? gainLockLimits (manager.getAutomatableParam (gainA), manager.getAutomatableParam (gainB),
                                                 rangeOf (gainA), rangeOf (gainB))
                               : GainLockLimits { rangeOf (gainA), rangeOf (gainB) };

    a->setGainLimits (limits.left.getStart(), limits.left.getEnd());
    b->setGainLimits (limits.right.getStart(), limits.right.getEnd());
}
