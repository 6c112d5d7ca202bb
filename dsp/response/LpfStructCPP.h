#pragma once

#include "dsp/response/BandCoefficients.h"
#include "dsp/response/FilterStructCpp.h"

/**
    The low-pass section: two equal RC poles whose resistor follows the unit's frequency
    step through a resistor table.

    Thread: the owner's (the chart's message thread, or the analyser plot's).
*/
class LpfStructCPP : public FilterStructCpp
{
public:
    LpfStructCPP() noexcept;

    void applyToResponse (ResponseGrid& grid) const override;

    /** Snaps to the nearest of the unit's LPF steps (whole kHz); true when the step changed. */
    bool setFrequency (float frequencyHz) noexcept;

    void updateCoefficients() noexcept;

    const PassCoefficients& getCoefficients() const noexcept  { return coefficients; }
    float getFrequency() const noexcept                        { return frequencyHz; }
    int getFrequencyIndex() const noexcept                     { return frequencyIndex; }

    /** The section's resistor in ohms for the present step. */
    float getResistance() const noexcept;

    static constexpr float capacitance = 3.9e-9f;
    static constexpr int numResistorSteps = 31;

    /** The pot position of each LPF frequency step. */
    static const int resistorTable[numResistorSteps];

private:
    PassCoefficients coefficients;
    float frequencyHz = 20000.0f;
    int frequencyIndex = 18;
};
