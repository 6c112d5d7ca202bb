/*
 * Maps a drag of the handle's centre to one value, the cut-off frequency, held in the parameter's
 * range by the axes' limits; snapValues then rounds it to a legal step.
 */
#include "chart/handles/CutFilterHandle.h"

#include "chart/handles/TextBoxPlacement.h"
#include "chart/readouts/ChartTextBox.h"
#include "core/ValueRanges.h"

CutFilterHandle::CutFilterHandle (ChartPanel& p, int mask, int ch, juce::Colour c, const juce::Point<float>* centre,
                                  int frequencyLeftIndex, int bypassLeftIndex)
    : DigitalFilterHandle (p, mask, ch, c, centre),
      frequencyParamRange (parameterRangeFor (frequencyLeftIndex + ch))
{
    // A channel's parameter is the left index plus the channel, so both channels' indices must be
    // adjacent.
    bypassSwitchIndex = bypassLeftIndex + channel;
    frequencyIndex = frequencyLeftIndex + channel;

    // An empty range at 0 makes yToValue give 0 for every row.
    axes.valueLimits = { 0.0f, 0.0f };
    axes.frequencyLimits = { (float) frequencyParamRange.start, (float) juce::jmax (frequencyParamRange.start, frequencyParamRange.end) };
}

void CutFilterHandle::setValues (const float& f, const float&, const float&)
{
    frequency = f;
    updatePosition();
}

void CutFilterHandle::readValues()
{
    frequency = manager->getAutomatableParam (frequencyIndex);
}

void CutFilterHandle::snapValues()
{
    frequency = (float) frequencyParamRange.snapToLegalValue (frequency);
}

void CutFilterHandle::applyDraggedCentre (juce::Point<float> centre)
{
    // With lockX set nothing changes here, because the centre's y is never used.
    if (! lockX)
        frequency = xToFrequency (centre.x);
}

void CutFilterHandle::placeTextBox (juce::Point<float> centre)
{
    textBox->setPlacedBelow (false);
    textBox->setTopLeftPosition (TextBoxPlacement::left (centre.x, textBox->getWidth(), textArea),
                                 TextBoxPlacement::cutFilterTop (centre.y, textBoxOffset, textBox->getHeight()));
}
