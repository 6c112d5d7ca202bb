#pragma once

#include "dsp/response/BandCoefficients.h"
#include "dsp/response/FilterStructCpp.h"

/**
    The peaking (bell) band of EQ1-EQ4. Setters answer whether the stored value changed,
    so that callers redraw only then.

    Thread: the owner's (the chart's message thread, or the analyser plot's).
*/
class ParametricEqStructCPP : public FilterStructCpp
{
public:
    ParametricEqStructCPP() noexcept;
    ParametricEqStructCPP (float frequencyHz, float gainDb, float q) noexcept;

    void applyToResponse (ResponseGrid& grid) const override;

    bool setGain (float gainDb) noexcept;
    bool setFrequency (float frequencyHz) noexcept;
    bool setQ (float q) noexcept;

    /** Recomputes the coefficients from the stored A, frequency and q. */
    void updateCoefficients() noexcept;

    const PeakingCoefficients& getCoefficients() const noexcept  { return coefficients; }
    float getGain() const noexcept                                { return coefficients.gainDb; }
    float getFrequency() const noexcept                           { return coefficients.frequencyHz; }
    float getQ() const noexcept                                   { return coefficients.q; }

private:
    PeakingCoefficients coefficients;
};
