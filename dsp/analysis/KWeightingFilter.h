#pragma once

#include "dsp/analysis/BiquadStage.h"

/**
    The K-weighting of a loudness measurement (ITU-R BS.1770) for one channel: a high
    shelf (the head's acoustic effect) followed by a second-order high-pass (the revised
    low-frequency B curve). The high-pass stage comes first in memory, the shelf runs
    first.

    At 48 kHz (any rate that rounds to 48000) the standard's own coefficients are used;
    at other rates both stages are derived from the 48 kHz design by bilinear prewarping,
    which keeps the curve that of 48 kHz up to near the new Nyquist frequency.

    Thread: the thread that filters; prepare while it does not.
*/
class KWeightingFilter
{
public:
    /** Sets both stages for the rate and clears their states. */
    void prepare (double sampleRate) noexcept;

    /** Shelf, then high-pass, in place; then flushes decayed states to zero. */
    void process (float* samples, int numSamples) noexcept;

    void reset() noexcept     { highPass.reset(); highShelf.reset(); }

    const BiquadStage& getHighPass() const noexcept     { return highPass; }
    const BiquadStage& getHighShelf() const noexcept    { return highShelf; }

private:
    BiquadStage highPass;
    BiquadStage highShelf;
};

/** Sets the filter's coefficients for the rate (each rounded to single precision). */
void computeKWeightingCoefficients (double sampleRate, BiquadStage& highPass, BiquadStage& highShelf) noexcept;
