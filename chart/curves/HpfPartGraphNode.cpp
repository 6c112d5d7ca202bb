/*
 * Keeps a high-pass model in step with one channel's parameters and draws its response. Changes
 * come as parameter callbacks while the channel is shown, as drag messages from the handle, or
 * through update, which reads from the manager. In the callbacks, a model setter that reports no
 * change saves the rebuild.
 */
#include "chart/curves/HpfPartGraphNode.h"

#include "chart/handles/HpfFilterHandle.h"
#include "chart/BandIdentities.h"
#include "core/ParameterTables.h"
#include "core/ValueRanges.h"

// Left and right copies of a parameter are neighbours, so adding the channel, 0 or 1, picks the
// index; the mask is shifted by rightShift for channel 1.
HpfPartGraphNode::HpfPartGraphNode (ChartPanel& p, int ch, juce::Colour c)
    : LMT_GraphPartNode (p, ch, c, SectionMasks::hpf << (SectionMasks::rightShift * ch)),
      bypassIndex (HPF_L_BYPASS + ch),
      frequencyIndex (HPF_L_FREQUENCY + ch),
      resonanceIndex (HPF_L_RESONANCE + ch),
      resonantIndex (HPF_L_RESONANT_ENABLE + ch),
      slopeIndex (HPF_L_SLOPE + ch),
      frequencyRangeOfParameter (parameterRangeFor (HPF_L_FREQUENCY + ch))
{
    createHandle();
}

HpfPartGraphNode::~HpfPartGraphNode()
{
    // Detaches here because the base destructor can no longer reach this override; listeners left
    // behind would call a dead node.
    setActive (false);
}

void HpfPartGraphNode::createHandle()
{
    handle = std::make_unique<HpfFilterHandle> (panel, sectionMask, channel, colour, &handlePosition);
}

void HpfPartGraphNode::setActive (bool active)
{
    const auto shown = isShown (active);

    listenToAutomatable ({ bypassIndex, frequencyIndex, resonanceIndex, resonantIndex, slopeIndex }, shown);
    // The initial call is skipped: a stored drag message would otherwise act as a new drag and
    // write the frequency.
    listenToNonAutomatable ({ HANDLE_XYQ_DRAG }, shown, true);
    listenToNonAutomatable ({ SELECTED_CHANNEL, MOUSE_OVER_EDITOR, MOUSE_OVER_FILTER, MOUSE_DRAG_FILTER }, shown);

    if (handle != nullptr)
        handle->setActive (shown);
}

void HpfPartGraphNode::update()
{
    const auto resonance = manager.getAutomatableParam (resonanceIndex);

    bypassed = juce::roundToInt (manager.getAutomatableParam (bypassIndex)) != 0;
    model.setFrequency (manager.getAutomatableParam (frequencyIndex));
    model.setResonance (resonance);
    model.setResonant (juce::roundToInt (manager.getAutomatableParam (resonantIndex)) != 0);
    setFlag (engaged, ! bypassed);
    rebuildPath();
    setBandEngaged (! bypassed);

    if (handle != nullptr)
        handle->setValues (model.getFrequency(), 0.0f, model.isResonant() ? 1.0f : 0.0f);
}

void HpfPartGraphNode::automatableParamChanged (int index, float value)
{
    if (index == frequencyIndex)
    {
        // Within one hardware step nothing moves.
        if (model.setFrequency (value))
        {
            rebuildPath();

            if (handle != nullptr)
                handle->setFrequency (value);
        }
    }
    else if (index == resonanceIndex)
    {
        if (model.setResonance (value))
            rebuildPath();
    }
    else if (index == resonantIndex)
    {
        const auto on = juce::roundToInt (value) != 0;

        if (on != model.isResonant())
        {
            model.setResonant (on);
            rebuildPath();

            if (handle != nullptr)
                handle->setQ (on ? 1.0f : 0.0f);
        }
    }
    else if (index == slopeIndex)
    {
        if (model.setSlope (juce::roundToInt (value) != 0 ? 1 : 0))
            rebuildPath();
    }
    else if (index == bypassIndex)
    {
        applyBypass (value);
    }
}

void HpfPartGraphNode::nonAutomatableParamChanged (int index, juce::var value)
{
    // The message is checked for this band before value[1] is read.
    if (applyPointerState (index, value) || index != HANDLE_XYQ_DRAG || ! isHandleDragMessageFor (value, sectionMask))
        return;

    const auto draggedFrequency = (float) (double) value[1];

    // A drag within the same hardware step stops here and writes no parameter.
    if (! model.setFrequency (draggedFrequency))
        return;

    rebuildPath();

    const auto snapped = (float) frequencyRangeOfParameter.snapToLegalValue (draggedFrequency);

    if (handle != nullptr)
        handle->setFrequency (snapped);

    manager.setAutomatableParam (asSource(), frequencyIndex, snapped);
}

void HpfPartGraphNode::computeResponse()
{
    // The model multiplies into the grid, and the buffer still holds the last curve in dB, so it
    // starts again from 1, which becomes 0 dB.
    curve.resetMagnitudes();
    model.applyToResponse (curve.grid);
    magnitudesToDecibels (curve.grid);
}

void HpfPartGraphNode::updateHandlePosition()
{
    // On a 300-row chart of -15 to 15 dB the handle sits on row 150.
    handlePosition = { frequencyToX (model.getFrequency()), valueToY (0.0f) };
}
