/*
 * Models the high-pass stage by way of its resistors: frequency selects a step, the step gives a
 * leg value, and the leg value and resonance step give R1 and R2, from which the coefficients
 * follow. Setters that affect a resistor recompute the coefficients at once, so drawing only reads
 * them.
 */
#include "dsp/response/HpfStructCPP.h"

#include "dsp/response/BandMagnitudes.h"
#include "hardware/steps/HardwareStepTables.h"

static_assert (HpfStructCPP::numLegSteps == hpfFrequencyStepsSize, "one leg entry per HPF step");

const int HpfStructCPP::legTable[numLegSteps] =
{
    1, 118, 200, 260, 315, 337, 362, 378, 393, 406, 417, 429, 438, 447, 454, 460,
    464, 469, 472, 475, 478, 481, 484, 486, 488, 489, 491, 494, 496, 499, 501, 502,
    504, 505, 506, 507, 508, 509, 510
};

namespace
{
    // The lowest steps get extra resonance, so that the damping stays audible there.
    constexpr int boostedSteps = 11;

    constexpr float ohmsPerLegStep = 78.125f;
    constexpr float ohmsPerResonanceStep = 156.25f;
}

HpfStructCPP::HpfStructCPP() noexcept
{
    updateCoefficients();
}

void HpfStructCPP::applyToResponse (ResponseGrid& grid) const
{
    if (slope == 0 || slope == 1)
        applyHighPassMagnitude (grid, coefficients);

    if (slope == 1)
        applyHighPassMagnitude (grid, coefficients);
}

int HpfStructCPP::resonanceStepFor (int index) const noexcept
{
    // Step 0 adds 11, step 10 adds 1 and later steps add nothing. With a base of 100, step 0 gives
    // 111, the value the header starts from.
    return resonanceBase + (index < boostedSteps ? boostedSteps - index : 0);
}

bool HpfStructCPP::setFrequency (float newFrequencyHz) noexcept
{
    frequencyHz = newFrequencyHz;

    const auto index = (int) nearestStepIndex (hpfFrequencySteps, hpfFrequencyStepsSize,
                                               juce::roundToInt (newFrequencyHz));
    const auto step = resonanceStepFor (index);

    if (index == frequencyIndex && step == resonanceStep)
        return false;

    frequencyIndex = index;
    resonanceStep = step;
    updateCoefficients();
    return true;
}

bool HpfStructCPP::setResonance (float resonancePercent) noexcept
{
    resonance = resonancePercent;
    resonanceBase = 100 - juce::roundToInt (resonancePercent);

    const auto step = resonanceStepFor (frequencyIndex);

    if (step == resonanceStep)
        return false;

    resonanceStep = step;
    updateCoefficients();
    return true;
}

bool HpfStructCPP::setResonant (bool shouldBeResonant) noexcept
{
    if (shouldBeResonant == resonant)
        return false;

    resonant = shouldBeResonant;
    updateCoefficients();
    return true;
}

bool HpfStructCPP::setSlope (int newSlope) noexcept
{
    if (newSlope == slope)
        return false;

    // No recompute is needed, because the slope only decides how often the stage is multiplied in.
    slope = newSlope;
    return true;
}

float HpfStructCPP::getR1() const noexcept
{
    return legValue * ohmsPerLegStep + 1000.0f;
}

float HpfStructCPP::getR2() const noexcept
{
    // At resonance step 111, R2 is 470 + 111 * 156.25 = 17813.75 ohms. More resonance lowers the
    // step and so R2, while R1 keeps following the frequency step.
    return 470.0f + (resonant ? (float) resonanceStep * ohmsPerResonanceStep
                              : legValue * ohmsPerLegStep);
}

void HpfStructCPP::updateCoefficients() noexcept
{
    // The leg value runs from 511 at the first step to 2 at the last, so R1 falls from 40921.875
    // to 1156.25 ohms. It has to be set before getR1 and getR2 are called, since both read it.
    legValue = (float) (512 - legTable[frequencyIndex]);

    const auto r1 = getR1();
    const auto r2 = getR2();
    coefficients.a1 = 2.0f / (r1 * capacitance);
    coefficients.a0 = 1.0f / (r2 * r1 * capacitance * capacitance);
}
