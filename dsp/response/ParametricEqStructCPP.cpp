/*
 * Holds a bell band as an analogue second-order section and keeps its coefficients in step with
 * gain, frequency and q. Each setter stores its value and recomputes the derived terms, or returns
 * early if nothing changed.
 */
#include "dsp/response/ParametricEqStructCPP.h"

#include "dsp/response/BandMagnitudes.h"

#include <cmath>

ParametricEqStructCPP::ParametricEqStructCPP() noexcept
    : ParametricEqStructCPP (1000.0f, 0.0f, 1.6f)
{
}

ParametricEqStructCPP::ParametricEqStructCPP (float frequencyHz, float gainDb, float q) noexcept
{
    setPeakingPrototype (coefficients, frequencyHz, gainDb, q);
}

void ParametricEqStructCPP::applyToResponse (ResponseGrid& grid) const
{
    applyPeakingMagnitude (grid, coefficients);
}

bool ParametricEqStructCPP::setGain (float gainDb) noexcept
{
    if (gainDb == coefficients.gainDb)
        return false;

    coefficients.gainDb = gainDb;
    // updateCoefficients reads A but does not derive it from gainDb, so A has to be refreshed
    // first.
    coefficients.A = std::pow (10.0f, gainDb / 40.0f);
    updateCoefficients();
    return true;
}

bool ParametricEqStructCPP::setFrequency (float frequencyHz) noexcept
{
    if (frequencyHz == coefficients.frequencyHz)
        return false;

    coefficients.frequencyHz = frequencyHz;
    updateCoefficients();
    return true;
}

bool ParametricEqStructCPP::setQ (float q) noexcept
{
    if (q == coefficients.q)
        return false;

    coefficients.q = q;
    updateCoefficients();
    return true;
}

void ParametricEqStructCPP::updateCoefficients() noexcept
{
    const auto w0 = juce::MathConstants<float>::twoPi * coefficients.frequencyHz;
    // A multiplies b1 and divides a1, so b1 / a1 is A squared, or 10^(gain / 20): about 2 at +6 dB
    // and exactly 1 at 0 dB, where the two terms match. Both q and A must be non-zero.
    coefficients.b1 = coefficients.A * w0 / coefficients.q;
    coefficients.a1 = w0 / (coefficients.A * coefficients.q);
    coefficients.w0Squared = w0 * w0;
}
