#pragma once

#include <initializer_list>

/**
    One biquad in direct form I, run in place on float samples with double arithmetic.

    Thread: whoever owns the filter; no sharing.
*/
struct BiquadStage
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    /** Coefficients in the order b0, b1, b2, a1, a2 (a0 is 1). */
    void setCoefficients (float nb0, float nb1, float nb2, float na1, float na2) noexcept
    {
        b0 = nb0; b1 = nb1; b2 = nb2; a1 = na1; a2 = na2;
    }

    void reset() noexcept   { x1 = x2 = y1 = y2 = 0.0; }

    void process (float* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const double x = samples[i];
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1; x1 = x;
            y2 = y1; y1 = y;
            samples[i] = (float) y;
        }
    }

    /** Zeroes states that have decayed to nothing, so silence never runs into denormals. */
    void flushTinyStates() noexcept
    {
        for (auto* s : { &x1, &x2, &y1, &y2 })
            if (*s <= 1.0e-8 && *s >= -1.0e-8)
                *s = 0.0;
    }
};
