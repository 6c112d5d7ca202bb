/*
 * Checks the K-weighting filter from two sides: its coefficients at 48 kHz by exact comparison,
 * and its gain by running sines through it and comparing RMS before and after. The gain helper
 * builds a fresh filter per call, so no state passes from one measurement to the next. A last test
 * runs a tone and then silence through one filter to look at the states left behind.
 */
#include "dsp/analysis/KWeightingFilter.h"
#include "tests/dsp/analysis/AnalysisSignals.h"

#include <gtest/gtest.h>

namespace
{
    /** Gain in dB of the filter for a steady sine, measured after the filter has settled. */
    double measuredGainDb (double rate, double hz)
    {
        KWeightingFilter filter;
        filter.prepare (rate);
        const auto settle = (int) rate;       // 1 s: the 38 Hz high-pass has long settled
        const auto measure = (int) rate;
        auto signal = lmt::test::makeSine (1, settle + measure, hz, rate, 0.5f);
        // The input level has to be taken before process, which overwrites the signal in place.
        // Both readings cover the same second, and that second holds whole cycles of the integer
        // frequencies used here, so no partial cycle skews the ratio.
        const auto input = lmt::test::rms (signal.getReadPointer (0, settle), measure);
        filter.process (signal.getWritePointer (0), signal.getNumSamples());
        return 20.0 * std::log10 (lmt::test::rms (signal.getReadPointer (0, settle), measure) / input);
    }
}

TEST (KWeighting, At48kHzTheStandardsOwnCoefficientsAreUsed)
{
    // Rates 0.4 Hz to either side must give the very same coefficients, so a nominal 48 kHz needs
    // no exact match.
    for (auto rate : { 48000.0, 48000.4, 47999.6 })
    {
        BiquadStage hp, hs;
        computeKWeightingCoefficients (rate, hp, hs);
        EXPECT_EQ (hp.b0, 1.0);
        EXPECT_EQ (hp.b1, -2.0);
        EXPECT_EQ (hp.b2, 1.0);
        EXPECT_EQ (hp.a1, (double) -1.9900474548339844f);
        EXPECT_EQ (hp.a2, (double) 0.9900722503662109f);
        EXPECT_EQ (hs.b0, (double) 1.5351248979568481f);
        EXPECT_EQ (hs.b1, (double) -2.6916961669921875f);
        EXPECT_EQ (hs.b2, (double) 1.1983928680419922f);
        EXPECT_EQ (hs.a1, (double) -1.6906592845916748f);
        EXPECT_EQ (hs.a2, (double) 0.7324807643890381f);
    }
}

TEST (KWeighting, The48kHzCurveHasTheStandardsGains)
{
    // The K curve: -1.13 dB at 100 Hz, +0.70 dB at 1 kHz (0.691 dB at 997 Hz, the offset in
    // the loudness formula), +4.04 dB at 10 kHz.
    struct Point { double hz, db; };
    for (auto [hz, db] : { Point { 100.0, -1.1335 }, Point { 997.0, 0.6910 }, Point { 1000.0, 0.6977 },
                           Point { 10000.0, 4.0419 } })
        EXPECT_NEAR (measuredGainDb (48000.0, hz), db, 0.01) << hz << " Hz";
}

TEST (KWeighting, OtherRatesFollowThe48kHzCurve)
{
    // The highest tone, 10 kHz, stays below the 16 kHz Nyquist limit of the lowest rate.
    for (auto rate : { 32000.0, 44100.0, 88200.0, 96000.0, 192000.0 })
        for (auto hz : { 30.0, 100.0, 1000.0, 5000.0, 10000.0 })
            EXPECT_NEAR (measuredGainDb (rate, hz), measuredGainDb (48000.0, hz), 0.02) << rate << " Hz rate, " << hz << " Hz";
}

TEST (KWeighting, SilenceLeavesNoDenormalStates)
{
    KWeightingFilter filter;
    filter.prepare (44100.0);
    auto signal = lmt::test::makeSine (1, 4410, 1000.0, 44100.0, 1.0f);
    filter.process (signal.getWritePointer (0), signal.getNumSamples());

    juce::AudioBuffer<float> silence (1, 44100);
    silence.clear();
    filter.process (silence.getWritePointer (0), silence.getNumSamples());

    // Exact zeros are required: a recursive tail shrinks by a ratio per sample and could otherwise
    // linger at tiny values.
    EXPECT_EQ (filter.getHighShelf().y1, 0.0);
    EXPECT_EQ (filter.getHighPass().y1, 0.0);
    EXPECT_EQ (filter.getHighPass().x1, 0.0);
}
