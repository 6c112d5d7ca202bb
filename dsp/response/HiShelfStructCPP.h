#pragma once

#include "dsp/response/BandCoefficients.h"
#include "dsp/response/FilterStructCpp.h"

/**
    EQ4's high shelf, which replaces its bell while EQ4 SHELF is on.
    The unit's shelves have a fixed q of 0.707, which every setter restores.

    Thread: the owner's (the chart's message thread, or the analyser plot's).
*/
class HiShelfStructCPP : public FilterStructCpp
{
public:
    HiShelfStructCPP() noexcept;

    void applyToResponse (ResponseGrid& grid) const override;

    bool setGain (float gainDb) noexcept;
    bool setFrequency (float frequencyHz) noexcept;

    /** Recomputes the coefficients from the stored gain and frequency. */
    void updateCoefficients() noexcept;

    const HighShelfCoefficients& getCoefficients() const noexcept  { return coefficients; }
    float getGain() const noexcept                 { return coefficients.gainDb; }
    float getFrequency() const noexcept            { return coefficients.frequencyHz; }
    float getQ() const noexcept                    { return coefficients.q; }

    static constexpr float shelfQ = 0.707f;

private:
    HighShelfCoefficients coefficients;
};
