/*
 * Keeps one low shelf's gain and frequency inside its coefficient struct and rebuilds the rest
 * from them after a change. Drawing passes the finished coefficients to the shared magnitude
 * routine.
 */
#include "dsp/response/LoShelfStructCPP.h"

#include "dsp/response/BandMagnitudes.h"

LoShelfStructCPP::LoShelfStructCPP() noexcept
{
    setLowShelfPrototype (coefficients, 100.0f, 0.0f, shelfQ);
}

void LoShelfStructCPP::applyToResponse (ResponseGrid& grid) const
{
    applyLowShelfMagnitude (grid, coefficients);
}

bool LoShelfStructCPP::setGain (float gainDb) noexcept
{
    // An exact compare: repeating the stored value skips the recalculation and tells the caller
    // nothing changed.
    if (gainDb == coefficients.gainDb)
        return false;

    coefficients.gainDb = gainDb;
    updateCoefficients();
    return true;
}

bool LoShelfStructCPP::setFrequency (float frequencyHz) noexcept
{
    if (frequencyHz == coefficients.frequencyHz)
        return false;

    coefficients.frequencyHz = frequencyHz;
    updateCoefficients();
    return true;
}

void LoShelfStructCPP::updateCoefficients() noexcept
{
    setLowShelfPrototype (coefficients, coefficients.frequencyHz, coefficients.gainDb, shelfQ);
}
