/*
 * Lets a high-pass handle move its frequency by drag and its resonance by wheel. A drag travels as
 * the message built by makeDragMessage, while a wheel step writes the resonance parameter
 * directly, after switching the resonant mode on if it was off. The values that arrive through
 * setQ and setValues carry that switch, not the resonance, and decide whether the value box's
 * second field is enabled.
 */
#include "chart/handles/HpfFilterHandle.h"

#include "chart/BandIdentities.h"
#include "chart/handles/HandleWheelSteps.h"
#include "chart/readouts/ChartTextBox.h"
#include "core/ParameterTables.h"
#include "core/ValueRanges.h"
#include "dsp/audition/AuditionBand.h"
#include "widgets/KvMouseWheelWaitableEvent.h"

HpfFilterHandle::HpfFilterHandle (ChartPanel& p, int mask, int ch, juce::Colour c, const juce::Point<float>* centre)
    : CutFilterHandle (p, mask, ch, c, centre, HPF_L_FREQUENCY, HPF_L_BYPASS),
      resonanceParamRange (parameterRangeFor (HPF_L_RESONANCE + ch)),
      resonantEnableIndex (HPF_L_RESONANT_ENABLE + ch)
{
    qIndex = HPF_L_RESONANCE + channel;
    setMovedParameters ({ frequencyIndex, qIndex });

    // The burst's end ends the drag even while the mouse is held; the drag's later steps
    // then open a gesture of their own.
    makeOwnWheelEvent (true);
}

HpfFilterHandle::~HpfFilterHandle()
{
    setActive (false);
}

void HpfFilterHandle::setResonantOn (bool on)
{
    // Compared with the field's own state and not with resonantOn, because mouseWheelMove sets
    // resonantOn without touching the box.
    if (textBox != nullptr && textBox->getNumFields() > 1 && textBox->isFieldEnabled (1) != on)
        textBox->setFieldEnabled (1, on);

    resonantOn = on;
}

void HpfFilterHandle::setQ (const float& value)
{
    // q holds the on/off value here although qIndex names the resonance parameter, so the wheel
    // has to read the resonance from the manager. The switch is rounded: 0.4 is off, 0.6 is on.
    q = value;
    setResonantOn (juce::roundToInt (value) != 0);
}

void HpfFilterHandle::setValues (const float& f, const float&, const float& resonant)
{
    frequency = f;
    q = resonant;
    setResonantOn (juce::roundToInt (resonant) != 0);
    updatePosition();
}

//==============================================================================
juce::var HpfFilterHandle::makeDragMessage() const
{
    return makeHandleDragMessage (sectionMask, frequency, 0.0f);
}

int HpfFilterHandle::getAuditionCode() const
{
    return AuditionBand::hpf;
}

//==============================================================================
void HpfFilterHandle::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (overValueBox)
        return;

    const auto d = beginWheelStep (e, wheel);

    if (d == 0.0f)
        return;

    const auto resonance = manager->getAutomatableParam (qIndex);

    ownWheelEvent->signal();

    if (! resonantOn)
    {
        // Set before the write, so the later steps of a burst do not send the switch again.
        resonantOn = true;
        writeInOwnGesture (resonantEnableIndex, 1.0f);
    }

    // The resonance goes straight to its parameter: the handle does not move.
    gestures.ensureOpen();
    manager->setAutomatableParam (nullptr, qIndex, HandleWheelSteps::nextResonance (resonance, d, resonanceParamRange));
}
