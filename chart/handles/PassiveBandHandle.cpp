/*
 * Maps drags on four passive bands to knob values, with one Spec per band supplying the
 * parameters, limits, curve and box side. During a drag the vertical position is read as dB and
 * converted at once, so gain holds a knob value and never dB. The hi boost alone has a bandwidth,
 * and hasBandwidth() guards each use of q as one. A press sets dragBegun and hands the value box
 * to the handle: from then on setFrequency leaves the dragged frequency alone, and endDrag gives
 * the box back.
 */
#include "chart/handles/PassiveBandHandle.h"

#include "chart/BandIdentities.h"
#include "chart/handles/HandleWheelSteps.h"
#include "chart/handles/PassiveAmountCurves.h"
#include "chart/handles/TextBoxPlacement.h"
#include "chart/readouts/ChartTextBox.h"
#include "core/ParameterTables.h"
#include "core/ValueRanges.h"
#include "dsp/audition/AuditionBand.h"
#include "widgets/KvMouseWheelWaitableEvent.h"

namespace
{
    using Spec = PassiveBandHandle::Spec;
    using Curve = PassiveBandHandle::AmountCurve;
    using Side = PassiveBandHandle::BoxSide;

    // Shares PUL_L_LO_FREQUENCY with the lo cut. The two pointer offsets are 5 and -5 vertically,
    // so the handles are offset in opposite directions.
    const Spec loBoostSpec { SectionMasks::loBoost, PUL_L_LO_BOOST, PUL_L_LO_FREQUENCY, -1, { 0.0f, 15.0f }, { 0.0f, 5.0f },
                             1.0f, AuditionBand::passiveLowBoost, Curve::loBoost, Side::above, 0, 1.0f };
    // Cuts are negative on the chart, here -20 to 0 dB; amountForValue turns the sign before it
    // uses the curve.
    const Spec loCutSpec { SectionMasks::loCut, PUL_L_LO_CUT, PUL_L_LO_FREQUENCY, -1, { -20.0f, 0.0f }, { 0.0f, -5.0f },
                           0.725f, AuditionBand::passiveLowCut, Curve::loCut, Side::below, 10, 1.2f };
    // The one spec with a bandwidth index, which is what enables the wheel and the third value in
    // the message.
    const Spec hiBoostSpec { SectionMasks::hiBoost, PUL_L_HI_BOOST, PUL_L_HI_BOOST_FREQUENCY, PUL_L_HI_BOOST_BANDWIDTH, { 0.0f, 20.0f }, {},
                             1.0f, AuditionBand::passiveHighBoost, Curve::hiBoost, Side::above, 0, 1.0f };
    const Spec hiCutSpec { SectionMasks::hiCut, PUL_L_HI_CUT, PUL_L_HI_CUT_FREQUENCY, -1, { -15.0f, 0.0f }, {},
                           1.0f, AuditionBand::passiveHighCut, Curve::hiCut, Side::below, 0, 1.0f };

    // Keeps -1 as it is. Adding the channel would turn it into 0 on channel 1, which
    // hasBandwidth-style tests would take for a real parameter.
    int indexFor (int leftIndex, int channel) noexcept      { return leftIndex < 0 ? -1 : leftIndex + channel; }
}

// The base class is built before spec, so the initialisers and the body may use the spec but
// PultecHandle's constructor cannot. For bands without a bandwidth, bandwidthParamRange is built
// from index -1 and must not be used.
PassiveBandHandle::PassiveBandHandle (ChartPanel& p, int mask, int ch, juce::Colour c,
                                      const juce::Point<float>* centre, const Spec& s)
    : PultecHandle (p, mask, ch, c, centre),
      spec (s),
      frequencyParamRange (parameterRangeFor (indexFor (s.frequencyLeftIndex, ch))),
      amountParamRange (parameterRangeFor (indexFor (s.amountLeftIndex, ch))),
      bandwidthParamRange (parameterRangeFor (indexFor (s.bandwidthLeftIndex, ch)))
{
    // A double click on any passive band toggles the whole section.
    bypassSwitchIndex = PUL_L_BYPASS + channel;
    frequencyIndex = indexFor (spec.frequencyLeftIndex, channel);
    gainIndex = indexFor (spec.amountLeftIndex, channel);
    qIndex = indexFor (spec.bandwidthLeftIndex, channel);
    setMovedParameters ({ frequencyIndex, gainIndex, qIndex });

    axes.valueLimits = spec.valueLimits;
    axes.frequencyLimits = { (float) frequencyParamRange.start, (float) juce::jmax (frequencyParamRange.start, frequencyParamRange.end) };
    pointerOffset = spec.pointerOffset;
    glowBackgroundScale = spec.glowBackgroundScale;
    // Runs this class's setHandleSize, which needs spec to be set already.
    setHandleSize (14.0f * scale, 14.0f * scale);

    if (hasBandwidth())
        makeOwnWheelEvent (false);
}

PassiveBandHandle::~PassiveBandHandle()
{
    setActive (false);
}

void PassiveBandHandle::setHandleSize (float w, float h)
{
    // Callers pass the size before the band's factor: 14 by 14 becomes 10.15 by 10.15 for the lo
    // cut. Passing an already reduced size back in would shrink the handle again.
    PultecHandle::setHandleSize (w * spec.sizeFactor, h * spec.sizeFactor);
}

//==============================================================================
void PassiveBandHandle::setFrequency (const float& f)
{
    // Lo boost and lo cut also hear the sibling band's drags of their shared frequency.
    if (f == lastFrequency)
        return;

    // Recorded even during a drag, so the test above compares with the last frequency heard and
    // not with the one being dragged.
    lastFrequency = f;

    if (! dragBegun)
    {
        frequency = f;
        updatePosition();
    }
}

void PassiveBandHandle::setQ (const float& bandwidth)
{
    if (! hasBandwidth())
        return;

    followWheelValue (bandwidth);
}

void PassiveBandHandle::setValues (const float& f, const float& amount, const float& bandwidth)
{
    frequency = f;
    // Makes a following setFrequency with the same value return early instead of placing the
    // handle again.
    lastFrequency = f;
    gain = amount;

    if (hasBandwidth())
    {
        q = bandwidth;
        wheelValue = bandwidth;
    }

    updatePosition();
}

//==============================================================================
float PassiveBandHandle::amountForValue (float dB) const noexcept
{
    // Cuts arrive negative and are turned positive: a hi cut at -0.05 dB goes in as 0.05 and gives
    // knob 6.38 * 0.05 = 0.319. The hi boost's result also depends on q, so the same height means
    // another knob value at another bandwidth.
    switch (spec.curve)
    {
        case AmountCurve::loBoost:  return PassiveAmountCurves::loBoostKnob (dB);
        case AmountCurve::loCut:    return PassiveAmountCurves::loCutKnob (-dB);
        case AmountCurve::hiCut:    return PassiveAmountCurves::hiCutKnob (-dB);
        case AmountCurve::hiBoost:
        default:                    return PassiveAmountCurves::hiBoostKnob (dB, q);
    }
}

void PassiveBandHandle::readValues()
{
    frequency = manager->getAutomatableParam (frequencyIndex);
    // The parameter is already a knob value and does not go through the curve.
    gain = manager->getAutomatableParam (gainIndex);

    if (hasBandwidth())
    {
        q = manager->getAutomatableParam (qIndex);
        wheelValue = q;
    }
}

void PassiveBandHandle::snapValues()
{
    frequency = (float) frequencyParamRange.snapToLegalValue (frequency);
    // The curves can give values beyond the knob's ends or between its steps; this is where they
    // become legal.
    gain = (float) amountParamRange.snapToLegalValue (gain);

    if (hasBandwidth())
        q = (float) bandwidthParamRange.snapToLegalValue (q);
}

juce::var PassiveBandHandle::makeDragMessage() const
{
    return hasBandwidth() ? makeHandleDragMessage (sectionMask, frequency, gain, q)
                          : makeHandleDragMessage (sectionMask, frequency, gain);
}

void PassiveBandHandle::applyDraggedCentre (juce::Point<float> centre)
{
    if (! lockX)
        frequency = xToFrequency (centre.x);

    // While the vertical axis is locked the curve is not run at all, so the amount cannot drift
    // from repeated conversion.
    if (! lockY)
        gain = amountForValue (yToValue (centre.y));

    if (textBox != nullptr)
        textBox->showValue (frequency);
}

void PassiveBandHandle::pressBegan()
{
    // From here on setFrequency no longer moves the handle, so the echo of its own drag, or the
    // sibling band's, cannot pull it back.
    dragBegun = true;

    if (textBox != nullptr)
    {
        textBox->setHandleDriven (true);
        textBox->showValue (frequency);
    }
}

bool PassiveBandHandle::mayStartAudition() const
{
    // A hi boost wheel burst begins a drag on every burst: the band already soloed stays so.
    const auto own = manager->getNonAutomatableParam (channel == 0 ? FILTER_AUDITION_LEFT : FILTER_AUDITION_RIGHT);
    // False only for a hi boost that is already the soloed band of its own channel; the other
    // three bands may always start.
    return ! (hasBandwidth() && (int) own == AuditionBand::passiveHighBoost);
}

void PassiveBandHandle::endDrag()
{
    // Shows the frequency the parameter can really take before the box is released. A box that is
    // not handle-driven is left as it is.
    if (textBox != nullptr && textBox->isHandleDriven())
        textBox->showValue ((float) frequencyParamRange.snapToLegalValue (frequency));

    ChartHandle::endDrag();

    // Released, the box follows the frequency parameter again (a knob, the host, the unit).
    if (textBox != nullptr)
        textBox->setHandleDriven (false);
}

void PassiveBandHandle::placeTextBox (juce::Point<float> centre)
{
    const auto w = textBox->getWidth(), h = textBox->getHeight();
    const auto below = spec.boxSide == BoxSide::below;
    const auto top = below ? TextBoxPlacement::cutTop (centre.y, textBoxOffset, h, textArea, spec.boxMargin)
                           : TextBoxPlacement::boostTop (centre.y, textBoxOffset, h, textArea);

    // Taken from where the box really ended up, not from the spec's side, as the placement also
    // depends on the text area.
    textBox->setPlacedBelow ((float) top > centre.y);
    textBox->setTopLeftPosition (TextBoxPlacement::left (centre.x, w, textArea, spec.boxMargin), top);
}

//==============================================================================
void PassiveBandHandle::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! hasBandwidth() || overValueBox)
        return;

    // The chart's own wheel gesture holds the hover and the clicks while the wheel turns.
    panelWheelEvent->signal();
    // The panel's event is signalled before the delta is known, so a wheel event without movement
    // counts for it too; the handle's own event is signalled only for a real step.
    const auto d = beginWheelStep (e, wheel);

    if (d == 0.0f)
        return;

    ownWheelEvent->signal();
    // Steps build on wheelValue, which snapValues does not round. The amount's knob value stays as
    // it was: a new bandwidth does not send it through the curve again.
    wheelValue = HandleWheelSteps::nextBandwidth (wheelValue, d, bandwidthParamRange);
    q = wheelValue;
    gestures.ensureOpen();
    postDragMessage();
    updatePosition();
}

//==============================================================================
PassiveLoBoostFilterHandle::PassiveLoBoostFilterHandle (ChartPanel& p, int mask, int ch, juce::Colour c, const juce::Point<float>* centre)
    : PassiveBandHandle (p, mask, ch, c, centre, loBoostSpec) {}

PassiveLoCutFilterHandle::PassiveLoCutFilterHandle (ChartPanel& p, int mask, int ch, juce::Colour c, const juce::Point<float>* centre)
    : PassiveBandHandle (p, mask, ch, c, centre, loCutSpec) {}

// Of the four, only this handle gets a wheel event of its own and reacts to the wheel.
PassiveHiBoostFilterHandle::PassiveHiBoostFilterHandle (ChartPanel& p, int mask, int ch, juce::Colour c, const juce::Point<float>* centre)
    : PassiveBandHandle (p, mask, ch, c, centre, hiBoostSpec) {}

PassiveHiCutFilterHandle::PassiveHiCutFilterHandle (ChartPanel& p, int mask, int ch, juce::Colour c, const juce::Point<float>* centre)
    : PassiveBandHandle (p, mask, ch, c, centre, hiCutSpec) {}
