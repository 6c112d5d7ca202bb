/*
 * Computes the magnitude response of analogue filter sections over a grid of angular frequencies.
 * The setters and makePassCoefficients turn band settings into polynomial coefficients, from which
 * the apply functions evaluate |H(jw)| at each point. They multiply into grid.magnitudes, so
 * sections combine as a product and the grid needs a starting level beforehand, 1 for the plain
 * response. The omegas are in radians per second, to match the 2 pi in the setters.
 */
#include "dsp/response/BandMagnitudes.h"

#include <cmath>

namespace
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    /** |n / d| for complex n and d: the product with the conjugate of d is divided by
        |d|^2 before it is squared, so that nothing squares terms of order w^4.
    */
    inline float quotientMagnitude (float nRe, float nIm, float dRe, float dIm) noexcept
    {
        // At 20 kHz w^4 is about 2.5e20, which a float holds; its square, near 6e40, would exceed
        // the float limit of about 3.4e38.
        const auto dSquared = dRe * dRe + dIm * dIm;
        const auto re = (nRe * dRe + nIm * dIm) / dSquared;
        const auto im = (nIm * dRe - nRe * dIm) / dSquared;
        return std::sqrt (re * re + im * im);
    }
}

void applyHighPassMagnitude (ResponseGrid& grid, const PassCoefficients& c) noexcept
{
    for (int i = 0; i < grid.numPoints; ++i)
    {
        const auto w = grid.omegas[i];
        const auto wSquared = w * w;
        const auto re = c.a0 - wSquared;
        const auto im = c.a1 * w;
        // At s = jw the numerator has magnitude w^2. With a0 = 1, a1 = 2 and w = 1, re is 0, im is
        // 2 and the factor 0.5.
        grid.magnitudes[i] *= wSquared / std::sqrt (re * re + im * im);
    }
}

void applyLowPassMagnitude (ResponseGrid& grid, const PassCoefficients& c) noexcept
{
    for (int i = 0; i < grid.numPoints; ++i)
    {
        const auto w = grid.omegas[i];
        const auto re = c.a0 - w * w;
        const auto im = c.a1 * w;
        grid.magnitudes[i] *= c.a0 / std::sqrt (re * re + im * im);
    }
}

void applyPeakingMagnitude (ResponseGrid& grid, const PeakingCoefficients& c) noexcept
{
    // H(jw) divided through by jw is (b1 - jX) / (a1 - jX) with X = w0^2 / w - w.
    for (int i = 0; i < grid.numPoints; ++i)
    {
        const auto w = grid.omegas[i];
        // Needs w above 0. At the band frequency x is 0 and the factor is b1 / a1, which is A
        // squared; far from it x dominates and the factor tends to 1.
        const auto x = c.w0Squared / w - w;
        const auto xSquared = x * x;
        const auto e = c.a1 * c.a1 + xSquared;
        const auto re = (c.a1 * c.b1 + xSquared) / e;
        const auto im = (c.b1 - c.a1) * x / e;
        grid.magnitudes[i] *= std::sqrt (re * re + im * im);
    }
}

void applyLowShelfMagnitude (ResponseGrid& grid, const LowShelfCoefficients& c) noexcept
{
    for (int i = 0; i < grid.numPoints; ++i)
    {
        const auto w = grid.omegas[i];
        const auto wSquared = w * w;
        grid.magnitudes[i] *= quotientMagnitude (c.b0 - wSquared, c.b1 * w,
                                                 c.a0 - wSquared, c.a1 * w);
    }
}

void applyHighShelfMagnitude (ResponseGrid& grid, const HighShelfCoefficients& c) noexcept
{
    for (int i = 0; i < grid.numPoints; ++i)
    {
        const auto w = grid.omegas[i];
        const auto wSquared = w * w;
        grid.magnitudes[i] *= quotientMagnitude (c.scale * (c.w0Squared - c.A * wSquared), c.scale * c.b1 * w,
                                                 c.A * c.w0Squared - wSquared, c.b1 * w);
    }
}

void setPeakingPrototype (PeakingCoefficients& c, float frequencyHz, float gainDb, float q) noexcept
{
    c.gainDb = gainDb;
    c.A = std::pow (10.0f, gainDb / 40.0f);
    c.frequencyHz = frequencyHz;
    c.q = q;

    const auto w0 = twoPi * frequencyHz;
    // Opposite gains, such as +12 and -12 dB, swap b1 and a1 and so give mirrored curves. q must
    // not be 0.
    c.b1 = c.A * w0 / q;
    c.a1 = w0 / (c.A * q);
    c.w0Squared = w0 * w0;
}

void setLowShelfPrototype (LowShelfCoefficients& c, float frequencyHz, float gainDb, float q) noexcept
{
    c.gainDb = gainDb;
    c.A = std::pow (10.0f, gainDb / 40.0f);
    c.frequencyHz = frequencyHz;
    c.q = q;

    const auto w0 = twoPi * frequencyHz;
    // With root A split between b1 and a1, the magnitude at frequencyHz is exactly A: a 6 dB shelf
    // reaches 3 dB there.
    const auto rootA = std::sqrt (c.A);
    c.b1 = w0 * rootA / q;
    c.b0 = c.A * w0 * w0;
    c.a1 = w0 / (rootA * q);
    c.a0 = w0 * w0 / c.A;
}

void setHighShelfPrototype (HighShelfCoefficients& c, float frequencyHz, float gainDb, float q) noexcept
{
    c.gainDb = gainDb;
    c.A = std::pow (10.0f, gainDb / 40.0f);
    c.frequencyHz = frequencyHz;
    c.q = q;
    c.scale = c.A;

    const auto w0 = twoPi * frequencyHz;
    c.b1 = std::sqrt (c.A) * w0 / q;
    c.w0Squared = w0 * w0;
}

PassCoefficients makePassCoefficients (float r1, float r2, float c1, float c2) noexcept
{
    // With both r at 1e4 and both c at 1e-8, a1 is 2e4 and a0 is 1e8, a corner of 1e4 radians per
    // second. Only c1 enters a1, so the capacitor arguments are not interchangeable.
    return { 1.0f / (r1 * c1) + 1.0f / (r2 * c1),
             1.0f / (r1 * r2 * c1 * c2) };
}
