/*
 * Checks the helpers that lay out a response grid and convert its magnitudes. The grid only points
 * at buffers the test owns, so results are read straight from the vectors. Both makers fill the
 * angular frequencies, and the bin version also zeroes the magnitudes; the other helpers rewrite
 * magnitudes in place. Several buffers start with odd values such as 7 or -1, so that a write, or
 * the lack of one, shows up.
 */
#include <gtest/gtest.h>

#include "dsp/response/ResponseGrid.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
}

TEST (ResponseGrid, LogGridStepsEvenlyInOctavesAndStopsOneStepBelowItsTop)
{
    std::vector<float> magnitudes (100, 7.0f), omegas (100);
    ResponseGrid grid;
    makeLogFrequencyGrid (grid, 10, 10000, 100, magnitudes.data(), omegas.data());

    EXPECT_EQ (grid.lowHz, 10);
    EXPECT_EQ (grid.highHz, 10000);
    EXPECT_EQ (grid.numPoints, 100);
    EXPECT_EQ (grid.magnitudes, magnitudes.data());
    EXPECT_EQ (grid.omegas, omegas.data());

    EXPECT_NEAR (omegas.front() / twoPi, 10.0f, 1.0e-4f);
    // Three decades over 100 points: the last point is 10^(1 + 99 * 0.03).
    EXPECT_NEAR (omegas.back() / twoPi, std::pow (10.0f, 3.97f), 0.05f);

    // Even steps in octaves mean a constant ratio between neighbours, here 10^(3 / 100), about
    // 1.0715.
    for (size_t i = 1; i < omegas.size(); ++i)
        EXPECT_NEAR (omegas[i] / omegas[i - 1], std::pow (10.0f, 0.03f), 1.0e-4f);

    for (auto m : magnitudes)
        EXPECT_EQ (m, 7.0f) << "the log grid leaves the magnitudes as they are";
}

TEST (ResponseGrid, BinGridStartsAtHalfABinAndClearsTheMagnitudes)
{
    std::vector<float> magnitudes (8, 3.0f), omegas (8, -1.0f);
    ResponseGrid grid;
    makeBinFrequencyGrid (grid, 48000.0f, 8, magnitudes.data(), omegas.data());

    EXPECT_EQ (grid.lowHz, 0);
    EXPECT_EQ (grid.highHz, 48000);
    EXPECT_EQ (grid.numPoints, 8);
    // Bins are 48000 / 8 = 6000 Hz apart, so bin 0 would fall on 0 Hz; it sits at 3000 Hz instead,
    // while bins 1 to 7 keep their plain multiples up to 42000 Hz.
    EXPECT_NEAR (omegas[0], twoPi * 0.5f * 6000.0f, 0.01f);
    EXPECT_GT (omegas[0], 0.0f) << "no model is ever asked about 0 Hz";

    for (int i = 1; i < 8; ++i)
        EXPECT_NEAR (omegas[(size_t) i], twoPi * (float) i * 6000.0f, 0.1f);

    for (auto m : magnitudes)
        EXPECT_EQ (m, 0.0f);
}

TEST (ResponseGrid, BinGridTruncatesAFractionalSampleRate)
{
    std::vector<float> magnitudes (4), omegas (4);
    ResponseGrid grid;
    makeBinFrequencyGrid (grid, 44100.9f, 4, magnitudes.data(), omegas.data());
    EXPECT_EQ (grid.highHz, 44100);
}

TEST (ResponseGrid, AGridOfNoPointsTouchesNothing)
{
    // Single floats serve as the buffers, so a stray write at index 0 changes a value checked
    // below. Counts of 0 and -3 must both count as empty.
    float magnitude = 5.0f, omega = 9.0f;
    ResponseGrid grid;

    makeLogFrequencyGrid (grid, 20, 20000, 0, &magnitude, &omega);
    makeBinFrequencyGrid (grid, 44100.0f, 0, &magnitude, &omega);
    makeLogFrequencyGrid (grid, 20, 20000, -3, &magnitude, &omega);
    resetResponseMagnitudes (grid);
    magnitudesToDecibels (grid);
    decibelsToMagnitudes (grid);

    EXPECT_EQ (magnitude, 5.0f);
    EXPECT_EQ (omega, 9.0f);
}

TEST (ResponseGrid, DecibelConversionsFollowTheTable)
{
    struct Case { float magnitude; float decibels; };
    const Case cases[] =
    {
        { 1.0f,    0.0f },
        { 10.0f,   20.0f },
        { 0.1f,    -20.0f },
        { 2.0f,    6.0206f },
        { 0.0f,    -10000.0f },
        { -1.0f,   -10000.0f },
        { std::numeric_limits<float>::quiet_NaN(), -10000.0f },
    };

    std::vector<float> values, omegas (std::size (cases), 1.0f);

    // All values go in before the grid takes values.data(), because growing the vector could move
    // its storage.
    for (const auto& c : cases)
        values.push_back (c.magnitude);

    ResponseGrid grid { 0, 0, (int) values.size(), values.data(), omegas.data() };
    magnitudesToDecibels (grid);

    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_NEAR (values[i], cases[i].decibels, 1.0e-3f) << "magnitude " << cases[i].magnitude;

    EXPECT_EQ (values[0], 0.0f) << "unity is exactly 0 dB";

    std::vector<float> db { 0.0f, 20.0f, -40.0f, 6.0206f };
    // Only the first 4 of the 7 omegas belong to this grid. As an example, -40 dB becomes 10^(-40
    // / 20) = 0.01.
    ResponseGrid back { 0, 0, 4, db.data(), omegas.data() };
    decibelsToMagnitudes (back);
    EXPECT_EQ (db[0], 1.0f);
    EXPECT_NEAR (db[1], 10.0f, 1.0e-5f);
    EXPECT_NEAR (db[2], 0.01f, 1.0e-7f);
    EXPECT_NEAR (db[3], 2.0f, 1.0e-5f);
}

TEST (ResponseGrid, ResetMakesEveryMagnitudeUnity)
{
    // Zero, negative and huge starting values show that the reset assigns 1 whatever was there.
    std::vector<float> values { 0.0f, -3.0f, 1.0e9f }, omegas (3, 1.0f);
    ResponseGrid grid { 0, 0, 3, values.data(), omegas.data() };
    resetResponseMagnitudes (grid);

    for (auto v : values)
        EXPECT_EQ (v, 1.0f);
}
