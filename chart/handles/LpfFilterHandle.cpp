#include "chart/handles/LpfFilterHandle.h"

#include "chart/BandIdentities.h"
#include "chart/handles/TextBoxPlacement.h"
#include "chart/readouts/ChartTextBox.h"
#include "core/ParameterTables.h"
#include "core/ValueRanges.h"
#include "dsp/audition/AuditionBand.h"

LpfFilterHandle::LpfFilterHandle (ChartPanel& p, int mask, int ch, juce::Colour c, const juce::Point<float>* centre)
    : DigitalFilterHandle (p, mask, ch, c, centre),
      frequencyParamRange (parameterRangeFor (LPF_L_FREQUENCY + ch))
{
    bypassSwitchIndex = LPF_L_BYPASS + channel;
    frequencyIndex = LPF_L_FREQUENCY + channel;
    setMovedParameters ({ frequencyIndex });

    axes.valueLimits = { 0.0f, 0.0f };
    axes.frequencyLimits = { (float) frequencyParamRange.start, (float) juce::jmax (frequencyParamRange.start, frequencyParamRange.end) };
}

LpfFilterHandle::~LpfFilterHandle()
{
    setActive (false);
}

void LpfFilterHandle::setFrequency (const float& f)
{
    if (f != frequency && ! dragBegun)
    {
        frequency = f;
        updatePosition();
    }
}

void LpfFilterHandle::setValues (const float& f, const float&, const float&)
{
    frequency = f;
    updatePosition();
}

void LpfFilterHandle::readValues()
{
    frequency = manager->getAutomatableParam (frequencyIndex);
}

void LpfFilterHandle::snapValues()
{
    frequency = (float) frequencyParamRange.snapToLegalValue (frequency);
}

juce::var LpfFilterHandle::makeDragMessage() const
{
    return makeHandleDragMessage (sectionMask, frequency);
}

void LpfFilterHandle::applyDraggedCentre (juce::Point<float> centre)
{
    if (! lockX)
        frequency = xToFrequency (centre.x);
}

int LpfFilterHandle::getAuditionCode() const
{
    return AuditionBand::lpf;
}

void LpfFilterHandle::placeTextBox (juce::Point<float> centre)
{
    textBox->setPlacedBelow (false);
    textBox->setTopLeftPosition (TextBoxPlacement::left (centre.x, textBox->getWidth(), textArea),
                                 TextBoxPlacement::cutFilterTop (centre.y, textBoxOffset, textBox->getHeight()));
}
