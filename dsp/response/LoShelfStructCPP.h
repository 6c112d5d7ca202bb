#pragma once

#include "dsp/response/BandCoefficients.h"
#include "dsp/response/FilterStructCpp.h"

/**
    EQ1's low shelf, which replaces its bell while EQ1 SHELF is on.
    The unit's shelves have a fixed q of 0.707, which every setter restores.

    Thread: the owner's (the chart's message thread, or the analyser plot's).
*/
class LoShelfStructCPP : public FilterStructCpp
{
public:
    LoShelfStructCPP() noexcept;

    void applyToResponse (ResponseGrid& grid) const override;

    bool setGain (float gainDb) noexcept;
    bool setFrequency (float frequencyHz) noexcept;

    /** Recomputes the coefficients from the stored gain and frequency. */
    void updateCoefficients() noexcept;

    const LowShelfCoefficients& getCoefficients() const noexcept  { return coefficients; }
    float getGain() const noexcept                 { return coefficients.gainDb; }
    float getFrequency() const noexcept            { return coefficients.frequencyHz; }
    float getQ() const noexcept                    { return coefficients.q; }

    static constexpr float shelfQ = 0.707f;

private:
    LowShelfCoefficients coefficients;
};
