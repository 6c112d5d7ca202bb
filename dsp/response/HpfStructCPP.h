#pragma once

#include "dsp/response/BandCoefficients.h"
#include "dsp/response/FilterStructCpp.h"

/**
    The high-pass section: a two-pole RC stage whose two resistors follow the unit's
    frequency step through a leg table and, with resonance on, whose second resistor
    follows the resonance instead. Slope 1 runs two such stages in series.

    Thread: the owner's (the chart's message thread, or the analyser plot's).
*/
class HpfStructCPP : public FilterStructCpp
{
public:
    HpfStructCPP() noexcept;

    /** Applies the stage once for slope 0, twice for slope 1, not at all otherwise. */
    void applyToResponse (ResponseGrid& grid) const override;

    /** Snaps to the nearest of the unit's HPF frequency steps; true when the step or the
        resonance step it implies changed.
    */
    bool setFrequency (float frequencyHz) noexcept;

    /** Resonance in percent; true when the resonance step changed. */
    bool setResonance (float resonancePercent) noexcept;

    bool setResonant (bool shouldBeResonant) noexcept;
    bool setSlope (int newSlope) noexcept;

    void updateCoefficients() noexcept;

    const PassCoefficients& getCoefficients() const noexcept  { return coefficients; }
    int getFrequencyIndex() const noexcept                     { return frequencyIndex; }
    int getResonanceStep() const noexcept                      { return resonanceStep; }
    int getResonanceBase() const noexcept                      { return resonanceBase; }
    float getLegValue() const noexcept                         { return legValue; }
    float getFrequency() const noexcept                        { return frequencyHz; }
    float getResonance() const noexcept                        { return resonance; }
    bool isResonant() const noexcept                           { return resonant; }
    int getSlope() const noexcept                              { return slope; }

    /** The stage's resistors in ohms for the present state. */
    float getR1() const noexcept;
    float getR2() const noexcept;

    static constexpr float capacitance = 1.0e-6f;
    static constexpr int numLegSteps = 39;

    /** The pot position of each HPF frequency step. */
    static const int legTable[numLegSteps];

private:
    int resonanceStepFor (int index) const noexcept;

    PassCoefficients coefficients;
    int resonanceStep = 111;
    int frequencyIndex = 0;
    int resonanceBase = 100;
    float legValue = 511.0f;
    float frequencyHz = 10.0f;
    bool resonant = false;
    float resonance = 0.0f;
    int slope = 0;
};
