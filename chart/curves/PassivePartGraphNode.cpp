/*
 * Drives the curve and handle of one passive band from a table entry: the Spec names the
 * parameters, and its member function pointers carry their values into the node's network model.
 * update() loads everything, automatableParamChanged() passes on single changes, and drag messages
 * go either to applyDrag(), which also writes the parameters, or to followSiblingFrequency(),
 * which only redraws. Each path sets the cached value and the model before rebuildPath(), since
 * the response comes from the model. The handle is then placed on the finished outline, so the
 * curve has to be computed before the position.
 */
#include "chart/curves/PassivePartGraphNode.h"

#include "chart/handles/PassiveBandHandle.h"
#include "chart/BandIdentities.h"
#include "core/ParameterTables.h"
#include "core/ValueRanges.h"

namespace
{
    // Lo boost is the one band whose amount goes through the parameter's steps. It names lo cut as
    // its sibling because both use PUL_L_LO_FREQUENCY.
    const PassivePartGraphNode::Spec loBoostSpec
    {
        SectionMasks::loBoost,
        { PUL_L_LO_BOOST, &PultecStructCPP::setLoBoost },
        { PUL_L_LO_FREQUENCY, &PultecStructCPP::setLoFrequency },
        {},
        &PultecStructCPP::getLoFrequency,
        true, SectionMasks::loCut, true
    };

    // The counterpart of the entry above: the same frequency knob with the sibling reversed, but
    // an amount that is clamped and not snapped.
    const PassivePartGraphNode::Spec loCutSpec
    {
        SectionMasks::loCut,
        { PUL_L_LO_CUT, &PultecStructCPP::setLoCut },
        { PUL_L_LO_FREQUENCY, &PultecStructCPP::setLoFrequency },
        {},
        &PultecStructCPP::getLoFrequency,
        false, SectionMasks::loBoost, true
    };

    // The only band with a bandwidth knob. In the other entries the empty Knob keeps leftIndex at
    // -1, and indexOf() passes that on as -1 for either channel. A sibling mask of 0 means that no
    // other band's drag is followed.
    const PassivePartGraphNode::Spec hiBoostSpec
    {
        SectionMasks::hiBoost,
        { PUL_L_HI_BOOST, &PultecStructCPP::setHiBoost },
        { PUL_L_HI_BOOST_FREQUENCY, &PultecStructCPP::setHiBoostFrequency },
        { PUL_L_HI_BOOST_BANDWIDTH, &PultecStructCPP::setHiBoostBandwidth },
        &PultecStructCPP::getHiBoostFrequency,
        false, 0, false
    };

    const PassivePartGraphNode::Spec hiCutSpec
    {
        SectionMasks::hiCut,
        { PUL_L_HI_CUT, &PultecStructCPP::setHiCut },
        { PUL_L_HI_CUT_FREQUENCY, &PultecStructCPP::setHiCutFrequency },
        {},
        &PultecStructCPP::getHiCutFrequency,
        false, 0, false
    };

    // Holds a knob value within 0 to 10: 12 becomes 10 and -1 becomes 0, while 3.7 passes
    // unchanged.
    float knobValue (float value) noexcept      { return juce::jlimit (0.0f, 10.0f, value); }
}

// Members are initialised in the order the class declares them: the spec comes first because the
// indices are taken from it, and the indices come before the two ranges that are looked up with
// them. Moving the declarations would make the lookups read unset indices.
PassivePartGraphNode::PassivePartGraphNode (ChartPanel& p, int ch, juce::Colour c, const Spec& s)
    : LMT_GraphPartNode (p, ch, c, s.leftMask << (SectionMasks::rightShift * ch)),
      spec (s),
      engageIndex (ENGAGE_L + ch),
      passiveBypassIndex (PUL_L_BYPASS + ch),
      amountIndex (indexOf (s.amount)),
      frequencyIndex (indexOf (s.frequency)),
      bandwidthIndex (indexOf (s.bandwidth)),
      siblingMask (s.siblingLeftMask << (SectionMasks::rightShift * ch)),
      amountRange (parameterRangeFor (amountIndex)),
      frequencyRangeOfParameter (parameterRangeFor (frequencyIndex))
{
    createHandle();
}

PassivePartGraphNode::~PassivePartGraphNode()
{
    setActive (false);
}

void PassivePartGraphNode::createHandle()
{
    // The switch uses the left mask, so both channels build the same kind of handle; the channel's
    // own bits reach the handle through sectionMask.
    switch (spec.leftMask)
    {
        case SectionMasks::loBoost: handle = std::make_unique<PassiveLoBoostFilterHandle> (panel, sectionMask, channel, colour, &handlePosition); break;
        case SectionMasks::loCut:   handle = std::make_unique<PassiveLoCutFilterHandle> (panel, sectionMask, channel, colour, &handlePosition); break;
        case SectionMasks::hiBoost: handle = std::make_unique<PassiveHiBoostFilterHandle> (panel, sectionMask, channel, colour, &handlePosition); break;
        case SectionMasks::hiCut:   handle = std::make_unique<PassiveHiCutFilterHandle> (panel, sectionMask, channel, colour, &handlePosition); break;
        default:                    handle.reset(); break;
    }
}

void PassivePartGraphNode::setActive (bool active)
{
    const auto shown = isShown (active);

    listenToAutomatable ({ engageIndex }, shown);
    listenToNonAutomatable ({ SELECTED_CHANNEL, MOUSE_OVER_EDITOR, MOUSE_OVER_FILTER, MOUSE_DRAG_FILTER }, shown);
    listenToAutomatable ({ passiveBypassIndex, amountIndex, frequencyIndex }, shown);

    // The other three bands have -1 here, which is no parameter to listen to.
    if (bandwidthIndex >= 0)
        listenToAutomatable ({ bandwidthIndex }, shown);

    listenToNonAutomatable ({ HANDLE_XYQ_DRAG }, shown, true);

    if (handle != nullptr)
        handle->setActive (shown);
}

// Brings a raw parameter value to the form the model and the cache hold, so that later comparisons
// are made between like values.
float PassivePartGraphNode::amountValue (float value) const
{
    return spec.amountSnapped ? (float) amountRange.snapToLegalValue (value) : knobValue (value);
}

void PassivePartGraphNode::showEngagedState()
{
    // The unit applies the section only while the channel is engaged and the section is
    // not bypassed: the band shows engaged exactly then, whichever of the two changed.
    setBandEngaged (juce::roundToInt (manager.getAutomatableParam (engageIndex)) != 0 && ! bypassed);
}

void PassivePartGraphNode::update()
{
    // Must be set before showEngagedState(), which reads the bypass from this field but ENGAGE
    // from the manager.
    bypassed = juce::roundToInt (manager.getAutomatableParam (passiveBypassIndex)) != 0;
    showEngagedState();
    cachedAmount = amountValue (manager.getAutomatableParam (amountIndex));
    cachedFrequency = manager.getAutomatableParam (frequencyIndex);
    (model.*spec.amount.set) (cachedAmount);
    (model.*spec.frequency.set) (cachedFrequency);

    if (bandwidthIndex >= 0)
    {
        cachedBandwidth = knobValue (manager.getAutomatableParam (bandwidthIndex));
        (model.*spec.bandwidth.set) (cachedBandwidth);
    }

    rebuildPath();

    // Bands without a bandwidth knob give the handle 0 as Q, not the cache's unused -1.
    if (handle != nullptr)
        handle->setValues (cachedFrequency, cachedAmount, bandwidthIndex >= 0 ? cachedBandwidth : 0.0f);
}

void PassivePartGraphNode::automatableParamChanged (int index, float value)
{
    if (index == engageIndex || index == passiveBypassIndex)
    {
        // The stored bypass follows the parameter only while this node's channel is selected;
        // otherwise update() is what loads it. The engaged look is refreshed in both cases.
        if (index == passiveBypassIndex && selectedChannel == channel)
            bypassed = juce::roundToInt (value) != 0;

        showEngagedState();
        return;
    }

    // Knob changes are passed over while the other channel is selected; update() reads all of them
    // again.
    if (selectedChannel != channel)
        return;

    if (index == amountIndex)
    {
        const auto amount = amountValue (value);

        // The comparison comes after snapping or clamping, so two raw values that end on the same
        // amount cause one redraw. With clamping, 10 followed by 11 draws once.
        if (amount == cachedAmount)
            return;

        cachedAmount = amount;
        (model.*spec.amount.set) (amount);
        rebuildPath();

        if (handle != nullptr)
            handle->setGain (amount);
    }
    else if (index == frequencyIndex)
    {
        if (value == cachedFrequency)
            return;

        cachedFrequency = value;
        (model.*spec.frequency.set) (value);
        rebuildPath();

        if (handle != nullptr)
            handle->setFrequency (value);
    }
    else if (index == bandwidthIndex)
    {
        const auto bandwidth = knobValue (value);

        if (bandwidth == cachedBandwidth)
            return;

        cachedBandwidth = bandwidth;
        (model.*spec.bandwidth.set) (bandwidth);
        rebuildPath();

        if (handle != nullptr)
            handle->setQ (bandwidth);
    }
}

void PassivePartGraphNode::nonAutomatableParamChanged (int index, juce::var value)
{
    if (applyPointerState (index, value) || index != HANDLE_XYQ_DRAG)
        return;

    // The band's own drag is applied in full. A drag of the sibling matters only for the shared
    // frequency, which is snapped to the parameter's steps before use; its amount is ignored.
    if (isHandleDragMessageFor (value, sectionMask))
        applyDrag (value);
    else if (siblingMask != 0 && isHandleDragMessageFor (value, siblingMask))
        followSiblingFrequency ((float) frequencyRangeOfParameter.snapToLegalValue ((double) value[1]));
}

// Takes the message as frequency, amount and bandwidth at places 1 to 3, without snapping or
// clamping them here. Cache and model are filled before any parameter is written, so a callback
// with the same value would find nothing changed.
void PassivePartGraphNode::applyDrag (const juce::var& message)
{
    cachedFrequency = (float) (double) message[1];
    cachedAmount = (float) (double) message[2];
    (model.*spec.amount.set) (cachedAmount);
    (model.*spec.frequency.set) (cachedFrequency);

    if (bandwidthIndex >= 0)
    {
        cachedBandwidth = (float) (double) message[3];
        (model.*spec.bandwidth.set) (cachedBandwidth);
    }

    // The two lo bands write frequency and then amount, the two hi bands the reverse. Bandwidth
    // comes last where there is one.
    if (spec.frequencyWrittenFirst)
        manager.setAutomatableParam (asSource(), frequencyIndex, cachedFrequency);

    manager.setAutomatableParam (asSource(), amountIndex, cachedAmount);

    if (! spec.frequencyWrittenFirst)
        manager.setAutomatableParam (asSource(), frequencyIndex, cachedFrequency);

    if (bandwidthIndex >= 0)
        manager.setAutomatableParam (asSource(), bandwidthIndex, cachedBandwidth);

    rebuildPath();

    if (handle != nullptr)
    {
        handle->setGain (cachedAmount);
        handle->setFrequency (cachedFrequency);

        if (bandwidthIndex >= 0)
            handle->setQ (cachedBandwidth);
    }
}

// Writes no parameter, since the band being dragged writes the shared one itself.
void PassivePartGraphNode::followSiblingFrequency (float frequencyHz)
{
    // Lo boost and lo cut share LO FREQUENCY: either band's drag moves both curves.
    cachedFrequency = frequencyHz;
    (model.*spec.frequency.set) (frequencyHz);
    rebuildPath();

    if (handle != nullptr)
        handle->setFrequency (frequencyHz);
}

void PassivePartGraphNode::computeResponse()
{
    curve.resetMagnitudes();
    // Evaluates the complete network, although this node has moved only its own band's knobs in
    // it.
    evaluateNetworkMagnitude (curve.grid, model.getNetwork());
    magnitudesToDecibels (curve.grid);
}

void PassivePartGraphNode::updateHandlePosition()
{
    // The outline has a vertex on every whole column, and the band frequency maps to a
    // whole column: the curve crosses that column at its own value there. The window is
    // in the outline's own units (dB), so a curve far off the chart keeps its handle on
    // it; only a silent column (the -10000 dB floor) counts as no crossing.
    const auto x = frequencyToX ((model.*spec.bandFrequency)());
    const auto column = (int) x;
    juce::Point<float> point;

    // Guards the array read: the column must lie within the outline, which may also be empty.
    if (juce::isPositiveAndBelow (column, curve.size()))
    {
        const auto value = curve.data()[column];

        // With a height of 300 the window runs from -200 to 500. A value outside it leaves the
        // point at the origin.
        if (value >= -200.0f && value <= (float) height + 200.0f)
            point = { x, value };
    }

    // The outline's values are still in dB, so the node's transform takes the point to chart
    // coordinates.
    handlePosition = point.transformedBy (transform);
}

//==============================================================================
LoBoostPartGraphNode::LoBoostPartGraphNode (ChartPanel& p, int ch, juce::Colour c)
    : PassivePartGraphNode (p, ch, c, loBoostSpec) {}

LoCutPartGraphNode::LoCutPartGraphNode (ChartPanel& p, int ch, juce::Colour c)
    : PassivePartGraphNode (p, ch, c, loCutSpec) {}

HiBoostPartGraphNode::HiBoostPartGraphNode (ChartPanel& p, int ch, juce::Colour c)
    : PassivePartGraphNode (p, ch, c, hiBoostSpec) {}

HiCutPartGraphNode::HiCutPartGraphNode (ChartPanel& p, int ch, juce::Colour c)
    : PassivePartGraphNode (p, ch, c, hiCutSpec) {}
