/*
 * Models the low-pass as two equal RC poles whose resistance is picked by frequency step. A
 * requested frequency becomes a step index, the index selects a table entry, and the entry gives
 * the resistance from which both coefficients follow.
 */
#include "dsp/response/LpfStructCPP.h"

#include "dsp/response/BandMagnitudes.h"
#include "hardware/steps/HardwareStepTables.h"

// The step index is used directly as an index into resistorTable, so both tables must have the
// same length.
static_assert (LpfStructCPP::numResistorSteps == lpfFrequencyStepsKHzSize, "one resistor entry per LPF step");

const int LpfStructCPP::resistorTable[numResistorSteps] =
{
    145, 100, 73, 59, 49, 43, 37, 33, 29, 27, 24, 22, 20, 18, 17, 16,
    14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0
};

LpfStructCPP::LpfStructCPP() noexcept
{
    frequencyIndex = (int) nearestStepIndex (lpfFrequencyStepsKHz, lpfFrequencyStepsKHzSize,
                                             juce::roundToInt (frequencyHz / 1000.0f));
    updateCoefficients();
}

void LpfStructCPP::applyToResponse (ResponseGrid& grid) const
{
    applyLowPassMagnitude (grid, coefficients);
}

bool LpfStructCPP::setFrequency (float newFrequencyHz) noexcept
{
    // Stored before the step test, so getFrequency returns the latest request, unsnapped, even
    // when the answer is false.
    frequencyHz = newFrequencyHz;

    const auto index = (int) nearestStepIndex (lpfFrequencyStepsKHz, lpfFrequencyStepsKHzSize,
                                               juce::roundToInt (newFrequencyHz / 1000.0f));

    if (index == frequencyIndex)
        return false;

    frequencyIndex = index;
    updateCoefficients();
    return true;
}

float LpfStructCPP::getResistance() const noexcept
{
    // Entry 145 gives 14775 ohms and entry 0 gives 1000.
    return (float) resistorTable[frequencyIndex] * 95.0f + 1000.0f;
}

void LpfStructCPP::updateCoefficients() noexcept
{
    const auto r = getResistance();
    // Expanding (s + 1/RC) squared gives 2/RC for s and 1/(RC) squared for the constant.
    coefficients.a1 = 2.0f / (r * capacitance);
    coefficients.a0 = 1.0f / (r * r * capacitance * capacitance);
}
