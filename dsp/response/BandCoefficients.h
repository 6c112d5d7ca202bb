#pragma once

/*
    The coefficient records of the analogue band prototypes. The band models keep one
    each, filled by their setters; the chart's curve nodes may fill their own through
    setPeakingPrototype and the shelf makers. w0 is 2 pi times the band frequency; A is
    10^(gainDb / 40), so that the full gain of a shelf or bell is A squared.
*/

/** H(s) = (s^2 + b1 s + w0^2) / (s^2 + a1 s + w0^2). */
struct PeakingCoefficients
{
    float gainDb = 0.0f;
    float A = 1.0f;
    float frequencyHz = 0.0f;
    float q = 0.0f;
    float b1 = 0.0f;
    float a1 = 0.0f;
    float w0Squared = 0.0f;
};

/** H(s) = (s^2 + b1 s + b0) / (s^2 + a1 s + a0): A^2 at low frequencies, 1 at high ones. */
struct LowShelfCoefficients
{
    float gainDb = 0.0f;
    float A = 1.0f;
    float frequencyHz = 0.0f;
    float q = 0.0f;
    float b1 = 0.0f;
    float b0 = 0.0f;
    float a1 = 0.0f;
    float a0 = 0.0f;
};

/** H(s) = scale (A s^2 + b1 s + w0^2) / (s^2 + b1 s + A w0^2): 1 at low frequencies,
    A^2 at high ones. scale is A as well; it is kept apart from the A inside the
    polynomials because the two play different parts.
*/
struct HighShelfCoefficients
{
    float gainDb = 0.0f;
    float A = 1.0f;
    float frequencyHz = 0.0f;
    float q = 0.0f;
    float scale = 1.0f;
    float b1 = 0.0f;
    float w0Squared = 0.0f;
};

/** The shared denominator s^2 + a1 s + a0 of the high-pass s^2 / (...) and the low-pass
    a0 / (...).
*/
struct PassCoefficients
{
    float a1 = 0.0f;
    float a0 = 0.0f;
};
