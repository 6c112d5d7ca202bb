/*
 * Turns one channel's low-pass parameters into a curve and a draggable handle. update() reads
 * everything afresh from the manager, while the two change callbacks carry single edits: one takes
 * parameter changes, the other takes drag messages and writes the frequency back as a parameter.
 * On each of these paths the model gets its frequency before rebuildPath() runs, because the
 * response is computed from the model. Node and handle share handlePosition, which the handle
 * receives as a pointer.
 */
#include "chart/curves/LpfPartGraphNode.h"

#include "chart/handles/LpfFilterHandle.h"
#include "chart/BandIdentities.h"
#include "core/ParameterTables.h"
#include "core/ValueRanges.h"

LpfPartGraphNode::LpfPartGraphNode (ChartPanel& p, int ch, juce::Colour c)
    : LMT_GraphPartNode (p, ch, c, SectionMasks::lpf << (SectionMasks::rightShift * ch)),
      bypassIndex (LPF_L_BYPASS + ch),
      frequencyIndex (LPF_L_FREQUENCY + ch),
      engageIndex (ENGAGE_L + ch),
      frequencyRangeOfParameter (parameterRangeFor (LPF_L_FREQUENCY + ch))
{
    createHandle();
}

LpfPartGraphNode::~LpfPartGraphNode()
{
    // A virtual call in a destructor runs this class's own version, so the listeners are dropped
    // while the indices still exist.
    setActive (false);
}

void LpfPartGraphNode::createHandle()
{
    handle = std::make_unique<LpfFilterHandle> (panel, sectionMask, channel, colour, &handlePosition);
}

void LpfPartGraphNode::setActive (bool active)
{
    const auto shown = isShown (active);

    listenToAutomatable ({ bypassIndex, frequencyIndex, engageIndex }, shown);
    listenToNonAutomatable ({ HANDLE_XYQ_DRAG }, shown, true);
    listenToNonAutomatable ({ SELECTED_CHANNEL, MOUSE_OVER_EDITOR, MOUSE_OVER_FILTER, MOUSE_DRAG_FILTER }, shown);

    if (handle != nullptr)
        handle->setActive (shown);
}

bool LpfPartGraphNode::isEngagedNow() const
{
    return juce::roundToInt (manager.getAutomatableParam (engageIndex)) != 0
            && juce::roundToInt (manager.getAutomatableParam (bypassIndex)) == 0;
}

void LpfPartGraphNode::update()
{
    // ENGAGE off counts as bypassed too: with both parameters at 0 the flag comes out true.
    bypassed = ! isEngagedNow();
    frequency = manager.getAutomatableParam (frequencyIndex);
    model.setFrequency (frequency);
    setFlag (engaged, ! bypassed);
    rebuildPath();
    setBandEngaged (! bypassed);

    if (handle != nullptr)
        handle->setValues (frequency, 0.0f, 0.0f);
}

void LpfPartGraphNode::automatableParamChanged (int index, float value)
{
    if (index == frequencyIndex)
    {
        const auto snapped = (float) frequencyRangeOfParameter.snapToLegalValue (value);

        // The same kHz step draws the same curve.
        if (! model.setFrequency (value))
            return;

        frequency = snapped;
        rebuildPath();

        if (handle != nullptr)
            handle->setFrequency (value);
    }
    else if (index == bypassIndex || index == engageIndex)
    {
        if (selectedChannel != channel)
            return;

        const auto engagedNow = isEngagedNow();

        // Switching the bypass while ENGAGE is off leaves the band not engaged, so there is
        // nothing to show.
        if (bypassed == ! engagedNow)
            return;

        bypassed = ! engagedNow;
        setBandEngaged (engagedNow);
    }
}

void LpfPartGraphNode::nonAutomatableParamChanged (int index, juce::var value)
{
    if (applyPointerState (index, value) || index != HANDLE_XYQ_DRAG || ! isHandleDragMessageFor (value, sectionMask))
        return;

    const auto draggedFrequency = (float) (double) value[1];

    // Drag steps that leave the model's frequency unchanged end here and write no parameter.
    if (! model.setFrequency (draggedFrequency))
        return;

    frequency = draggedFrequency;
    manager.setAutomatableParam (asSource(), frequencyIndex, frequency);

    if (handle != nullptr)
        handle->setFrequency (frequency);

    rebuildPath();
}

void LpfPartGraphNode::computeResponse()
{
    // Without the reset the model would be applied on top of the last curve, which is already in
    // decibels.
    curve.resetMagnitudes();
    model.applyToResponse (curve.grid);
    magnitudesToDecibels (curve.grid);
}

void LpfPartGraphNode::updateHandlePosition()
{
    handlePosition = { frequencyToX (frequency), valueToY (0.0f) };
}
