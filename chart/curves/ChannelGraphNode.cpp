/*
 * Keeps one channel's summed response curve in step with its parameters and passes pointer events
 * to its bands. While the channel is selected, parameter changes go straight into the response
 * models, and the path is rebuilt from them when a model really changed. Changes of size, range or
 * a full update re-read all the listened values first. The map from mask to band and the draw
 * order are shared by painting, hit testing and event routing, so they must describe the same
 * bands. The band nodes belong to the child list; the map merely points at them.
 */
#include "chart/curves/ChannelGraphNode.h"

#include "chart/BandIdentities.h"
#include "chart/curves/LMT_GraphPartNode.h"
#include "chart/readouts/ChartTextBox.h"
#include "core/ParameterTables.h"

#include <cmath>
#include <limits>

ChannelGraphNode::ChannelGraphNode (KvParamsManager& m, int ch)
    : manager (m), channel (ch), response (ch)
{
    // Starts the outline at the opacity that retargetFades later aims for, 1.0 when engaged and
    // 0.7 when not.
    outline.alpha = juce::roundToInt (manager.getAutomatableParam (ENGAGE_L + channel)) != 0 ? 1.0f : 0.7f;
}

ChannelGraphNode::~ChannelGraphNode()
{
    // The map's pointers go first, then the listeners, this node's own and those of its children.
    // The children must still exist at this point, because setActiveRecursive calls into them.
    drawOrder.clear();
    bands.clear();
    setActive (false);

    for (auto* child : children)
        setActiveRecursive (child, false);
}

const std::vector<int>& ChannelGraphNode::getListenedIndices()
{
    // Users of this list add `channel` to each entry, which relies on the right channel's index
    // directly following the left one's, as in ENGAGE_L + 1 for channel 1.
    static const std::vector<int> indices
    {
        ENGAGE_L,
        HPF_L_BYPASS, HPF_L_FREQUENCY, HPF_L_RESONANCE, HPF_L_RESONANT_ENABLE, HPF_L_SLOPE,
        LPF_L_BYPASS, LPF_L_FREQUENCY,
        EQ1_L_BYPASS, EQ1_L_FREQUENCY, EQ1_L_GAIN, EQ1_L_BANDWIDTH, EQ1_L_SHELF_ENABLE,
        EQ2_L_BYPASS, EQ2_L_FREQUENCY, EQ2_L_GAIN, EQ2_L_BANDWIDTH,
        EQ3_L_BYPASS, EQ3_L_FREQUENCY, EQ3_L_GAIN, EQ3_L_BANDWIDTH,
        EQ4_L_BYPASS, EQ4_L_FREQUENCY, EQ4_L_GAIN, EQ4_L_BANDWIDTH, EQ4_L_SHELF_ENABLE,
        PUL_L_BYPASS, PUL_L_LO_CUT, PUL_L_LO_BOOST, PUL_L_LO_FREQUENCY, PUL_L_HI_CUT, PUL_L_HI_CUT_FREQUENCY,
        PUL_L_HI_BOOST, PUL_L_HI_BOOST_BANDWIDTH, PUL_L_HI_BOOST_FREQUENCY
    };

    return indices;
}

void ChannelGraphNode::addChild (std::unique_ptr<GraphNode> child)
{
    // The cast has to come before the move, which leaves `child` empty. Bands need distinct masks,
    // as the mask is their key in the map.
    auto* band = dynamic_cast<LMT_GraphPartNode*> (child.get());
    GraphNode::addChild (std::move (child));

    if (band != nullptr)
    {
        bands[band->getSectionMask()] = band;
        drawOrder.push_back (band->getSectionMask());
    }
}

LMT_GraphPartNode* ChannelGraphNode::getBand (int mask) const
{
    // An unknown mask gives null here, where `at` would throw; the routing methods below depend on
    // that.
    const auto found = bands.find (mask);
    return found == bands.end() ? nullptr : found->second;
}

void ChannelGraphNode::setValueRange (juce::Range<float> dB, bool recurse)
{
    // GraphNode's version ends in update(), which for this node would update each child again
    // after the recursion. The recursion is therefore done here and followed by a rebuild of the
    // sum alone.
    valueRange = dB;

    if (! recurse)
    {
        GraphNodeWithPath::setValueRange (dB, false);
        return;
    }

    // Each band updates itself for the new range; only the sum is left.
    for (auto* child : children)
        child->setValueRange (dB, true);

    if (canMap())
        updateTransform();

    updateSum();
}

void ChannelGraphNode::setSize (int newWidth, int newHeight, bool recurse)
{
    // The base call stores the new size and the grid then gets one point per pixel column, so both
    // must precede the rebuild of the sum.
    GraphNodeWithPath::setSize (newWidth, newHeight, recurse);
    curve.remake (newWidth, frequencyRange);

    // The bands rebuilt themselves for the new size (and moved their handles): only the
    // sum is left.
    updateSum();
}

void ChannelGraphNode::setFrequencyRange (juce::Range<float> hz, bool recurse)
{
    GraphNode::setFrequencyRange (hz, recurse);

    // Before the first setSize the grid has no columns to remake. The range is stored already, and
    // setSize will use it.
    if (curve.size() > 0)
    {
        curve.remake (frequencyRange);
        updateSum();
    }
}

//==============================================================================
void ChannelGraphNode::setActive (bool active)
{
    // The selection is read from the manager, not from `selectedChannel`, which stays -1 until a
    // notification arrives. An active call for a channel that is not selected falls through to the
    // removal below, so a hidden channel does not listen.
    const auto selection = manager.getNonAutomatableParam (SELECTED_CHANNEL);
    const auto shown = active && ! selection.isVoid() && (int) selection == channel;

    if (shown)
    {
        for (auto index : getListenedIndices())
            manager.addAutomatableListener (this, index + channel);

        for (auto index : { SELECTED_CHANNEL, MOUSE_OVER_FILTER })
            manager.addNonAutomatableListener (this, index);

        return;
    }

    for (auto index : getListenedIndices())
        manager.removeAutomatableListener (this, index + channel);

    for (auto index : { SELECTED_CHANNEL, MOUSE_OVER_FILTER })
        manager.removeNonAutomatableListener (this, index);
}

void ChannelGraphNode::automatableParamChanged (int index, float value)
{
    // The model takes the value before the engage test, so that a rebuild after an engage change
    // already sees the new state.
    const auto changed = response.setParameter (index, value);

    if (index == ENGAGE_L + channel)
    {
        const auto on = juce::roundToInt (value) != 0;

        if (on != engaged)
        {
            setEngaged (on);
            rebuildPath();
        }

        return;
    }

    // A value the models absorb (the same hardware step, an equal value) costs nothing.
    if (changed)
        rebuildPath();
}

void ChannelGraphNode::nonAutomatableParamChanged (int index, juce::var value)
{
    if (index == SELECTED_CHANNEL)
    {
        // Hover changes are ignored until this has stored the node's own channel number.
        selectedChannel = (int) value;
    }
    else if (index == MOUSE_OVER_FILTER && channel == selectedChannel)
    {
        const auto mask = (int) value;
        // The mask may carry bits of the other channel, which are dropped here. A negative value
        // becomes 0, but it does not count as `none` below, so the sum's area still fades out.
        const auto own = mask < 0 ? 0 : mask & SectionMasks::channelBits (channel);

        // The hovered band is painted last, over all others.
        drawOrder.clear();

        // If `own` is not a band, all bands are kept in mask order. Otherwise it is left out here
        // and appended below: with keys 1, 4 and 16 and `own` 4, the order becomes 1, 16, 4.
        for (auto& [bandMask, band] : bands)
            if (bandMask != own || bands.count (own) == 0)
                drawOrder.push_back (bandMask);

        if (bands.count (own) != 0)
            drawOrder.push_back (own);

        setNoBandHovered (mask == SectionMasks::none);
    }
}

void ChannelGraphNode::update()
{
    for (auto* child : children)
        child->update();

    updateSum();
}

void ChannelGraphNode::updateSum()
{
    // Changes made while the channel was not listening did not reach the models, so every value is
    // read again instead of trusting what they hold.
    for (auto index : getListenedIndices())
        response.setParameter (index + channel, manager.getAutomatableParam (index + channel));

    setEngaged (juce::roundToInt (manager.getAutomatableParam (ENGAGE_L + channel)) != 0);
    rebuildPath();
}

//==============================================================================
void ChannelGraphNode::rebuildPath()
{
    if (curve.isEmpty())
        return;

    // A channel that is not engaged applies no section: a flat 0 dB line.
    const auto before = getDrawnBounds();
    // The grid still holds decibels from the last rebuild. It must be reset before the response is
    // applied, and converted only afterwards.
    curve.resetMagnitudes();
    response.applyResponse (curve.grid);
    magnitudesToDecibels (curve.grid);
    buildPaths (curve, thickness * 1.5f);
    pathsRebuilt (before);
}

void ChannelGraphNode::paint (juce::Graphics& g)
{
    // Three layers: band curves, then the sum over them, then the handles, so that no curve covers
    // a handle. `at` throws for a missing mask, so the draw order may hold only keys of `bands`.
    for (auto mask : drawOrder)
        bands.at (mask)->paint (g);

    const auto colour = juce::Colour (sumColour);
    area.fill (g, colour, areaPath);
    outline.fill (g, colour, outlinePath);

    for (auto mask : drawOrder)
        bands.at (mask)->paintHandle (g);
}

//==============================================================================
void ChannelGraphNode::retargetFades()
{
    // The sum's area gives way to a hovered band: it fades to 0 then, and otherwise to 0.1 when
    // engaged or 0.05 when not. The outline depends on the engaged state alone.
    const auto areaTarget = engaged ? (noBandHovered ? 0.1f : 0.0f) : (noBandHovered ? 0.05f : 0.0f);
    const auto outlineTarget = engaged ? 1.0f : 0.7f;

    // Unchanged targets neither restart the fades nor notify the parent. Exact comparison works
    // because targets are assigned from these same constants.
    if (areaTarget == area.target && outlineTarget == outline.target)
        return;

    area.retarget (areaTarget);
    outline.retarget (outlineTarget);
    fadeRetargeted();

    if (parent != nullptr)
        parent->childChanged (this);
}

void ChannelGraphNode::setNoBandHovered (bool noneHovered)
{
    noBandHovered = noneHovered;
    retargetFades();
}

void ChannelGraphNode::setEngaged (bool isEngaged)
{
    engaged = isEngaged;
    retargetFades();
}

//==============================================================================
int ChannelGraphNode::getBandAt (const juce::MouseEvent& e) const
{
    return getBandAt (e.position);
}

int ChannelGraphNode::getBandAt (juce::Point<float> position) const
{
    auto best = std::numeric_limits<float>::max();
    auto result = SectionMasks::none;

    for (auto& [mask, band] : bands)
    {
        auto* handle = band->getHandle();

        if (handle == nullptr)
            continue;

        // A visible box wins at once, even over a nearer handle of a band already visited. It is
        // tested against the plain position, without the handle's pointer offset.
        if (auto* box = handle->getTextBox(); box != nullptr && box->isVisible()
                                                && box->getBounds().contains (position.toInt()))
            return mask;

        const auto bounds = handle->getBounds();
        // The centre is clamped to the chart so that a handle lying outside can still be picked at
        // the border: in a chart 800 wide, a centre at x = 850 is measured from 800.
        const auto centre = juce::Point<float> (juce::jlimit (0.0f, (float) handle->getChartWidth(), bounds.getCentreX()),
                                                juce::jlimit (0.0f, (float) handle->getChartHeight(), bounds.getCentreY()));
        const auto distance = centre.getDistanceFrom (position + handle->getPointerOffset());

        // A later band at the same distance leaves the earlier (lower) mask.
        if (distance < 200.0f && distance < best)
        {
            result = mask;
            best = distance;
        }
    }

    return result;
}

ChartHandle* ChannelGraphNode::getHandleFor (int mask) const
{
    auto* band = getBand (mask);
    return band != nullptr ? band->getHandle() : nullptr;
}

bool ChannelGraphNode::isAnyValueBoxEditing() const
{
    for (auto& [mask, band] : bands)
        if (band->isAnyValueBoxEditing())
            return true;

    return false;
}

void ChannelGraphNode::forwardModifierKeys (int mask, const juce::ModifierKeys& modifiers)
{
    if (auto* band = getBand (mask))
        band->forwardModifierKeys (modifiers);
}

void ChannelGraphNode::handleMouseDown (int mask, const juce::MouseEvent& e)
{
    if (auto* band = getBand (mask))
        band->handleMouseDown (e);
}

void ChannelGraphNode::handleMouseDrag (int mask, juce::Point<float> position, const juce::MouseEvent& e)
{
    if (auto* band = getBand (mask))
        band->handleMouseDrag (position, e);
}

void ChannelGraphNode::handleMouseUp (int mask, const juce::MouseEvent& e)
{
    if (auto* band = getBand (mask))
        band->handleMouseUp (e);
}

void ChannelGraphNode::handleDoubleClick (int mask, const juce::MouseEvent& e)
{
    if (auto* band = getBand (mask))
        band->handleDoubleClick (e);
}

void ChannelGraphNode::handleMouseWheel (int mask, const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (auto* band = getBand (mask))
        band->handleMouseWheel (e, wheel);
}

void ChannelGraphNode::handleMouseMove (int mask, const juce::MouseEvent& e)
{
    if (auto* band = getBand (mask))
        band->handleMouseMove (e);
}
