/*
 * Prepares frequency grids for response curves and converts their magnitudes between linear and
 * decibel form. The caller owns both arrays; the grid just points to them. Linear values should be
 * reset to 1 before sections multiply their responses in, and converted to decibels afterwards, in
 * place.
 */
#include "dsp/response/ResponseGrid.h"

#include <cmath>

namespace
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
}

void makeLogFrequencyGrid (ResponseGrid& grid, int lowHz, int highHz, int numPoints,
                           float* magnitudes, float* omegas) noexcept
{
    grid.lowHz = lowHz;
    grid.highHz = highHz;
    grid.numPoints = numPoints;
    grid.magnitudes = magnitudes;
    grid.omegas = omegas;

    if (numPoints <= 0 || omegas == nullptr)
        return;

    const auto logLow = std::log10 ((float) lowHz);
    // Dividing by numPoints leaves highHz itself out: 20 to 20000 Hz in 300 points steps by 0.01
    // decade and ends near 19545 Hz. Both limits must be positive for the logarithm.
    const auto step = (std::log10 ((float) highHz) - logLow) / (float) numPoints;

    for (int i = 0; i < numPoints; ++i)
        omegas[i] = twoPi * std::pow (10.0f, logLow + (float) i * step);
}

void makeBinFrequencyGrid (ResponseGrid& grid, float sampleRate, int numPoints,
                           float* magnitudes, float* omegas) noexcept
{
    grid.lowHz = 0;
    grid.highHz = (int) sampleRate;
    grid.numPoints = numPoints;
    grid.magnitudes = magnitudes;
    grid.omegas = omegas;

    if (numPoints <= 0 || magnitudes == nullptr || omegas == nullptr)
        return;

    for (int i = 0; i < numPoints; ++i)
    {
        // Point 0 sits at half a bin so that w is never zero there. At 48000 Hz and 1024 points it
        // lies at 23.4 Hz, and point 1 at 46.9.
        const auto bin = i == 0 ? 0.5f : (float) i;
        magnitudes[i] = 0.0f;
        omegas[i] = twoPi * bin * sampleRate / (float) numPoints;
    }
}

void resetResponseMagnitudes (ResponseGrid& grid) noexcept
{
    if (grid.magnitudes == nullptr)
        return;

    for (int i = 0; i < grid.numPoints; ++i)
        grid.magnitudes[i] = 1.0f;
}

void decibelsToMagnitudes (ResponseGrid& grid) noexcept
{
    if (grid.magnitudes == nullptr)
        return;

    // Overwrites decibels with linear values, so a second call would convert twice; 0 becomes 1
    // and -20 becomes 0.1.
    for (int i = 0; i < grid.numPoints; ++i)
        grid.magnitudes[i] = std::pow (10.0f, grid.magnitudes[i] / 20.0f);
}

void magnitudesToDecibels (ResponseGrid& grid) noexcept
{
    if (grid.magnitudes == nullptr)
        return;

    for (int i = 0; i < grid.numPoints; ++i)
    {
        const auto m = grid.magnitudes[i];

        // The logarithm of zero is minus infinity, so silence gets the floor value instead.
        if (m == 0.0f)
        {
            grid.magnitudes[i] = responseFloorDb;
            continue;
        }

        const auto db = 20.0f * std::log10 (m);
        // A negative magnitude gives NaN and also lands on the floor; tiny positive values are not
        // clamped to it.
        grid.magnitudes[i] = std::isnan (db) ? responseFloorDb : db;
    }
}
