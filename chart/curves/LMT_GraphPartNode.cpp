/*
 * Binds one band's curve to its handle and to the parameter manager. A new size goes to the base
 * class first, then to the handle, then to the grid, and a rebuild follows, because the path needs
 * the new transform and one point per column. Mouse and key calls pass straight to the handle, or
 * nowhere while there is none. Derived bands decide when to attach and how parameters change the
 * model; the helpers here do the registering and keep the flags that colour the curve.
 */
#include "chart/curves/LMT_GraphPartNode.h"

#include "chart/panel/ChartPanel.h"
#include "core/ParameterTables.h"

LMT_GraphPartNode::LMT_GraphPartNode (ChartPanel& p, int ch, juce::Colour c, int mask)
    : GraphColouredNode (c), panel (p), manager (p.getManager()), channel (ch), sectionMask (mask)
{
}

// Listeners are not detached here, as a derived setActive is out of reach by now; a derived band
// has to do it in its own destructor.
LMT_GraphPartNode::~LMT_GraphPartNode() = default;

void LMT_GraphPartNode::setValueRange (juce::Range<float> dB, bool recurse)
{
    // The base call ends in update, where the band rebuilds its path, so no rebuild follows here.
    GraphNodeWithPath::setValueRange (dB, recurse);

    if (handle != nullptr)
        handle->setValueRange (dB);
}

void LMT_GraphPartNode::setFrequencyRange (juce::Range<float> hz, bool recurse)
{
    GraphNode::setFrequencyRange (hz, recurse);

    if (handle != nullptr)
        handle->setFrequencyRange (hz);

    // Before the first setSize the grid is empty and there is nothing to rebuild; setSize later
    // lays it over the range stored above.
    if (curve.size() > 0)
    {
        curve.remake (frequencyRange);
        rebuildPath();
    }
}

void LMT_GraphPartNode::setSize (int newWidth, int newHeight, bool recurse)
{
    GraphNodeWithPath::setSize (newWidth, newHeight, recurse);

    if (handle != nullptr)
        handle->setChartSize (newWidth, newHeight);

    // A width of 800 gives 800 points, and point i is drawn at column i.
    curve.remake (newWidth, frequencyRange);
    refreshAfterResize();
}

void LMT_GraphPartNode::rebuildPath()
{
    // The curve goes first, as it also settles handlePosition, which the handle then moves to.
    GraphColouredNode::rebuildPath();

    if (handle != nullptr)
        handle->updatePosition();
}

void LMT_GraphPartNode::paintHandle (juce::Graphics& g)
{
    if (handle != nullptr)
        handle->paint (g);
}

void LMT_GraphPartNode::animate (double elapsedMs)
{
    GraphNodeWithPath::animate (elapsedMs);

    if (handle != nullptr)
        handle->animate (elapsedMs);
}

void LMT_GraphPartNode::finishAnimation()
{
    GraphNodeWithPath::finishAnimation();

    if (handle != nullptr)
        handle->finishAnimation();
}

//==============================================================================
bool LMT_GraphPartNode::isShown (bool active) const
{
    const auto selection = manager.getNonAutomatableParam (SELECTED_CHANNEL);
    // A void selection would convert to 0 and pass for the left channel, so it is ruled out first.
    return active && ! selection.isVoid() && (int) selection == channel;
}

void LMT_GraphPartNode::listenToAutomatable (std::initializer_list<int> indices, bool attach)
{
    for (auto index : indices)
    {
        if (attach)
            manager.addAutomatableListener (this, index);
        else
            manager.removeAutomatableListener (this, index);
    }
}

void LMT_GraphPartNode::listenToNonAutomatable (std::initializer_list<int> indices, bool attach, bool skipInitialCall)
{
    for (auto index : indices)
    {
        if (attach)
            manager.addNonAutomatableListener (this, index, skipInitialCall);
        else
            manager.removeNonAutomatableListener (this, index);
    }
}

bool LMT_GraphPartNode::applyPointerState (int index, const juce::var& value)
{
    switch (index)
    {
        case SELECTED_CHANNEL:
            // Kept for applyBypass, which ignores calls while another channel is selected.
            selectedChannel = (int) value;
            return true;

        case MOUSE_OVER_EDITOR:
            setFlag (mouseOverEditor, (bool) value);
            return true;

        case MOUSE_OVER_FILTER:
        case MOUSE_DRAG_FILTER:
        {
            const auto mask = (int) value;
            // A negative value is no band: -1 has each bit set and would match any non-zero
            // section mask.
            setFlag (index == MOUSE_OVER_FILTER ? hovered : dragged, mask >= 0 && (mask & sectionMask) != 0);
            return true;
        }

        default:
            return false;
    }
}

void LMT_GraphPartNode::setBandEngaged (bool isEngaged)
{
    setFlag (engaged, isEngaged);

    if (handle != nullptr)
    {
        handle->setEngaged (isEngaged);
        handle->updateColourState();
    }
}

void LMT_GraphPartNode::applyBypass (float value)
{
    // A call that comes while another channel is selected changes neither bypassed nor the colour.
    if (selectedChannel != channel)
        return;

    // Applied also when it equals the state the node starts with: the colour must follow
    // the switch from the first call on, whatever set it before. The shape stays; only the
    // colour state changes.
    bypassed = juce::roundToInt (value) != 0;
    setBandEngaged (! bypassed);
}

//==============================================================================
bool LMT_GraphPartNode::isAnyValueBoxEditing() const
{
    // Without a handle there is no value box, so the answer is false.
    return handle != nullptr && handle->isAnyValueBoxEditing();
}

void LMT_GraphPartNode::forwardModifierKeys (const juce::ModifierKeys& modifiers)
{
    if (handle != nullptr)
        handle->routeModifierKeys (modifiers);
}

void LMT_GraphPartNode::handleMouseDown (const juce::MouseEvent& e)
{
    if (handle != nullptr)
        handle->routeMouseDown (e);
}

void LMT_GraphPartNode::handleMouseDrag (juce::Point<float> position, const juce::MouseEvent& e)
{
    if (handle != nullptr)
        handle->routeMouseDrag (position, e);
}

void LMT_GraphPartNode::handleMouseUp (const juce::MouseEvent& e)
{
    if (handle != nullptr)
        handle->routeMouseUp (e);
}

void LMT_GraphPartNode::handleDoubleClick (const juce::MouseEvent& e)
{
    if (handle != nullptr)
        handle->routeDoubleClick (e);
}

void LMT_GraphPartNode::handleMouseWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (handle != nullptr)
        handle->routeMouseWheel (e, wheel);
}

void LMT_GraphPartNode::handleMouseMove (const juce::MouseEvent& e)
{
    if (handle != nullptr)
        handle->routeMouseMove (e);
}
