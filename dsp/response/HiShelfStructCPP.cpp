/*
 * Keeps the gain and frequency of a high shelf in its coefficient record and refills the whole
 * record when either one changes.
 */
#include "dsp/response/HiShelfStructCPP.h"

#include "dsp/response/BandMagnitudes.h"

HiShelfStructCPP::HiShelfStructCPP() noexcept
{
    setHighShelfPrototype (coefficients, 20000.0f, 0.0f, shelfQ);
}

void HiShelfStructCPP::applyToResponse (ResponseGrid& grid) const
{
    applyHighShelfMagnitude (grid, coefficients);
}

bool HiShelfStructCPP::setGain (float gainDb) noexcept
{
    if (gainDb == coefficients.gainDb)
        return false;

    coefficients.gainDb = gainDb;
    updateCoefficients();
    return true;
}

bool HiShelfStructCPP::setFrequency (float frequencyHz) noexcept
{
    if (frequencyHz == coefficients.frequencyHz)
        return false;

    coefficients.frequencyHz = frequencyHz;
    updateCoefficients();
    return true;
}

void HiShelfStructCPP::updateCoefficients() noexcept
{
    // Frequency and gain are read from the record and passed by value, so filling that same record
    // does not disturb the inputs.
    setHighShelfPrototype (coefficients, coefficients.frequencyHz, coefficients.gainDb, shelfQ);
}
