/*
 * Turns drags and wheel steps on an EQ band's handle into frequency, gain and Q, and publishes
 * them together as one drag message. A drag changes frequency and gain through applyDraggedCentre;
 * the wheel changes Q through wheelValue. The AUTO Q and shelf switches are followed by listeners
 * that setActive adds and removes, and their cached states decide whether a wheel step is ignored
 * or must first turn AUTO Q off. Every parameter index is fixed at construction from the band (0
 * to 3) and the channel.
 */
#include "chart/handles/ParametricFilterHandle.h"

#include "chart/BandIdentities.h"
#include "chart/handles/HandleWheelSteps.h"
#include "chart/handles/TextBoxPlacement.h"
#include "chart/readouts/ChartTextBox.h"
#include "core/ParameterTables.h"
#include "core/ValueRanges.h"
#include "dsp/audition/AuditionBand.h"
#include "widgets/KvMouseWheelWaitableEvent.h"

namespace
{
    // The distance between the same parameter of two neighbouring bands. It serves for bypass,
    // frequency, gain and bandwidth alike, so the bands' blocks must keep the same layout: band 2
    // on channel 1 has its gain at EQ1_L_GAIN + 2 * parametersPerBand + 1.
    constexpr int parametersPerBand = EQ2_L_BYPASS - EQ1_L_BYPASS;
    constexpr int autoQIndices[4] = { EQ1_L_AUTOQ, EQ2_L_AUTOQ, EQ3_L_AUTOQ, EQ4_L_AUTOQ };

    int shelfIndexFor (int band, int channel) noexcept
    {
        // Only the outer bands can be shelves; -1 marks the two middle ones, and users of the
        // index have to test for it.
        return band == 0 ? EQ1_L_SHELF_ENABLE + channel : band == 3 ? EQ4_L_SHELF_ENABLE + channel : -1;
    }

    juce::Range<float> wholeRangeOf (const juce::NormalisableRange<double>& range)
    {
        return { (float) range.start, (float) juce::jmax (range.start, range.end) };
    }

    bool isOn (float value) noexcept    { return juce::roundToInt (value) != 0; }
}

ParametricFilterHandle::ParametricFilterHandle (ChartPanel& p, int mask, int ch, juce::Colour c,
                                                const juce::Point<float>* centre, int b)
    : DigitalFilterHandle (p, mask, ch, c, centre),
      band (b),
      frequencyParamRange (parameterRangeFor (EQ1_L_FREQUENCY + parametersPerBand * b + ch)),
      gainParamRange (parameterRangeFor (EQ1_L_GAIN + parametersPerBand * b + ch)),
      qParamRange (parameterRangeFor (EQ1_L_BANDWIDTH + parametersPerBand * b + ch)),
      autoQIndex (autoQIndices[b] + ch),
      shelfIndex (shelfIndexFor (b, ch))
{
    // These indices must stay in step with the ranges built in the initialiser list, which repeat
    // the same sums with b and ch.
    bypassSwitchIndex = EQ1_L_BYPASS + parametersPerBand * band + channel;
    frequencyIndex = EQ1_L_FREQUENCY + parametersPerBand * band + channel;
    gainIndex = EQ1_L_GAIN + parametersPerBand * band + channel;
    qIndex = EQ1_L_BANDWIDTH + parametersPerBand * band + channel;
    setMovedParameters ({ frequencyIndex, gainIndex, qIndex });

    axes.valueLimits = wholeRangeOf (gainParamRange);
    axes.frequencyLimits = wholeRangeOf (frequencyParamRange);
    // Until setGainLimits is called, the lock's limits equal the whole gain range.
    gainLimits = axes.valueLimits;

    makeOwnWheelEvent (false);
}

ParametricFilterHandle::~ParametricFilterHandle()
{
    // Has to be called here: once this destructor has finished, a call from a base class would no
    // longer reach the override below, and the AUTO Q and shelf listeners would stay registered.
    setActive (false);
}

void ParametricFilterHandle::setGainLimits (float low, float high)
{
    // A high below low collapses the range to the single value low. axes.valueLimits is left
    // alone, which is why the lock does not restrict the drag.
    gainLimits = { low, juce::jmax (low, high) };

    if (textBox != nullptr && textBox->getNumFields() > 1)
        textBox->setFieldLimits (1, gainLimits);
}

void ParametricFilterHandle::setActive (bool shown)
{
    for (auto index : { autoQIndex, shelfIndex })
    {
        if (index < 0)
            continue;

        if (shown)
            manager->addAutomatableListener (this, index);
        else
            manager->removeAutomatableListener (this, index);
    }

    ChartHandle::setActive (shown);
}

void ParametricFilterHandle::automatableParamChanged (int index, float value)
{
    // The two switches stop here and only update the cached flags; every other index goes on to
    // the base class.
    if (index == shelfIndex)
        shelfOn = isOn (value);
    else if (index == autoQIndex)
        autoQOn = isOn (value);
    else
        ChartHandle::automatableParamChanged (index, value);
}

//==============================================================================
void ParametricFilterHandle::setQ (const float& newQ)
{
    followWheelValue (newQ);
}

void ParametricFilterHandle::setValues (const float& f, const float& g, const float& newQ)
{
    frequency = f;
    gain = g;
    q = newQ;
    // The wheel continues from this value, so it has to be set along with q or the next step would
    // start from an old Q.
    wheelValue = newQ;
    updatePosition();
}

//==============================================================================
void ParametricFilterHandle::readValues()
{
    frequency = manager->getAutomatableParam (frequencyIndex);
    gain = manager->getAutomatableParam (gainIndex);
    q = manager->getAutomatableParam (qIndex);
    wheelValue = q;
}

void ParametricFilterHandle::snapValues()
{
    // wheelValue is not snapped with q, so small wheel steps can add up without being rounded
    // away.
    frequency = (float) frequencyParamRange.snapToLegalValue (frequency);
    gain = (float) gainParamRange.snapToLegalValue (gain);
    q = (float) qParamRange.snapToLegalValue (q);
}

juce::var ParametricFilterHandle::makeDragMessage() const
{
    return makeHandleDragMessage (sectionMask, frequency, gain, q);
}

void ParametricFilterHandle::applyDraggedCentre (juce::Point<float> centre)
{
    // A locked axis keeps the value it had, and the message then repeats it unchanged.
    if (! lockX)
        frequency = xToFrequency (centre.x);

    if (! lockY)
        gain = yToValue (centre.y);
}

int ParametricFilterHandle::getAuditionCode() const
{
    // Read from the store rather than from shelfOn, which is only as recent as the last
    // notification. The index test comes first because the middle bands have no shelf parameter to
    // read.
    const auto shelf = shelfIndex >= 0 && isOn (manager->getAutomatableParam (shelfIndex));

    switch (band)
    {
        case 0:     return shelf ? AuditionBand::eq1LowShelf : AuditionBand::eq1Bell;
        case 1:     return AuditionBand::eq2Bell;
        case 2:     return AuditionBand::eq3Bell;
        default:    return shelf ? AuditionBand::eq4HighShelf : AuditionBand::eq4Bell;
    }
}

void ParametricFilterHandle::placeTextBox (juce::Point<float> centre)
{
    const auto below = TextBoxPlacement::isBelowMiddle (centre.y, axes.height);
    textBox->setPlacedBelow (below);
    textBox->setTopLeftPosition (TextBoxPlacement::left (centre.x, textBox->getWidth(), textArea),
                                 TextBoxPlacement::parametricTop (centre.y, below, textBoxOffset, textBox->getHeight(), textArea));
}

//==============================================================================
void ParametricFilterHandle::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A shelf has no Q; over the value box the box itself takes the wheel.
    if (overValueBox || shelfOn)
        return;

    const auto d = beginWheelStep (e, wheel);

    if (d == 0.0f)
        return;

    ownWheelEvent->signal();

    if (autoQOn)
    {
        // The flag is cleared before the write, so the rest of the burst does not switch AUTO Q
        // off again. The switch gets a gesture of its own because it is not among the moved
        // parameters.
        autoQOn = false;
        writeInOwnGesture (autoQIndex, 0.0f);
    }

    wheelValue = HandleWheelSteps::nextQ (wheelValue, d);
    q = wheelValue;
    // The gesture has to be open before the message is posted, since the message leads to the
    // parameter writes.
    gestures.ensureOpen();
    postDragMessage();
    updatePosition();
}
