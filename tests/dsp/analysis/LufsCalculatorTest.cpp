#include "dsp/analysis/KWeightingFilter.h"
#include "dsp/analysis/ZT4_LufsCalculator.h"
#include "tests/dsp/analysis/AnalysisSignals.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;

    /** Feeds a running calculator the way a host would, K-weighted, 480 samples a block,
        waiting when its FIFO is full; then waits until every block has been measured.
    */
    struct Meter
    {
        Meter()         { calculator.start(); for (auto& f : filters) f.prepare (rate); }

        void feed (double hz, double dbfs, double seconds)
        {
            const auto total = (int) std::lround (seconds * rate);
            for (int done = 0; done < total; done += 480)
            {
                auto block = hz > 0.0 ? lmt::test::makeSine (2, 480, hz, rate, lmt::test::dbToGain (dbfs), fed)
                                      : juce::AudioBuffer<float> (2, 480);
                if (hz <= 0.0)
                    block.clear();
                for (int c = 0; c < 2; ++c)
                    filters[(size_t) c].process (block.getWritePointer (c), 480);

                while (calculator.getFreeSpace() < 480)
                    juce::Thread::sleep (1);
                calculator.push (block);
                fed += 480;
            }
        }

        void settle()
        {
            const auto expected = fed / calculator.getBlockSize();
            const auto end = juce::Time::getMillisecondCounter() + 10000;
            while (calculator.getBlocksProcessed() < expected && juce::Time::getMillisecondCounter() < end)
                juce::Thread::sleep (1);
            ASSERT_EQ (calculator.getBlocksProcessed(), expected);
        }

        ZT4_LufsCalculator calculator { rate, 2 };
        std::array<KWeightingFilter, 2> filters;
        int fed = 0;
    };
}

TEST (LufsCalculator, AStereoSineAtMinus23DbfsReadsMinus23Lufs)
{
    Meter meter;
    meter.feed (1000.0, -23.0, 20.0);
    meter.settle();

    EXPECT_EQ (meter.calculator.getBlockSize(), 4800);
    EXPECT_NEAR (meter.calculator.getMomentary(), -23.0, 0.1);
    EXPECT_NEAR (meter.calculator.getShortTerm(), -23.0, 0.1);
    EXPECT_NEAR (meter.calculator.getIntegrated(), -23.0, 0.1);
}

TEST (LufsCalculator, TwentySecondsAtMinus20ThenMinus30GiveALoudnessRangeOf10)
{
    Meter meter;
    meter.feed (1000.0, -20.0, 20.0);
    meter.feed (1000.0, -30.0, 20.0);
    meter.settle();

    EXPECT_NEAR (meter.calculator.getLoudnessRange(), 10.0, 1.0);
    EXPECT_NEAR (meter.calculator.getShortTerm(), -30.0, 0.1);
}

TEST (LufsCalculator, SilenceReadsTheFloorAndNoRange)
{
    Meter meter;
    meter.feed (0.0, 0.0, 5.0);
    meter.settle();

    EXPECT_FLOAT_EQ (meter.calculator.getMomentary(), -300.0f);
    EXPECT_FLOAT_EQ (meter.calculator.getShortTerm(), -300.0f);
    EXPECT_FLOAT_EQ (meter.calculator.getIntegrated(), -300.0f);
    EXPECT_FLOAT_EQ (meter.calculator.getLoudnessRange(), -1.0f);
}

TEST (LufsCalculator, ASteadyToneHasNoLoudnessRange)
{
    // Long enough that the first 3 s, while the short-term window fills, stay under the
    // range's 10 % percentile.
    Meter meter;
    meter.feed (1000.0, -18.0, 60.0);
    meter.settle();

    EXPECT_FLOAT_EQ (meter.calculator.getLoudnessRange(), 0.0f);
    EXPECT_NEAR (meter.calculator.getIntegrated(), -18.0, 0.1);
}

TEST (LufsCalculator, ShortTermValuesOutsideTheTargetBandAreCounted)
{
    Meter meter;
    meter.calculator.setTargetBand (-24.0, -22.0);
    meter.calculator.setCounting (true);
    meter.feed (1000.0, -23.0, 10.0);    // inside the band once the window has filled
    meter.feed (1000.0, -16.0, 10.0);    // above
    meter.settle();

    EXPECT_GT (meter.calculator.getCountAbove(), 70);
    EXPECT_LT (meter.calculator.getCountAbove(), 100);
    // Below: only while the 3 s window filled at the start (above the relative gate).
    EXPECT_GT (meter.calculator.getCountBelow(), 0);
    EXPECT_LT (meter.calculator.getCountBelow(), 30);
}

TEST (LufsCalculator, GatingTakesOnlyBlocksAboveTheAbsoluteGateAndRoundsBordersToEven)
{
    ZT4_LufsCalculator::IntegratedLufsContainer integrated;

    // -80 LUFS: below the -70 absolute gate, no result.
    const auto quiet = std::pow (10.0, (-80.0 + 0.691) / 10.0);
    EXPECT_FLOAT_EQ (integrated.addBlock (quiet), -300.0f);
    EXPECT_TRUE (integrated.getHistogram().empty());

    const auto loud = std::pow (10.0, (-20.0 + 0.691) / 10.0);
    EXPECT_NEAR (integrated.addBlock (loud), -20.0f, 0.01f);
    EXPECT_EQ (integrated.getLoudestBlock(), -200);
    EXPECT_EQ (integrated.getRelativeGate(), -300);

    // A block 0.05 LU above -20.0 sits on the border of two tenths: it rounds to even.
    ZT4_LufsCalculator::IntegratedLufsContainer borders;
    borders.addBlock (std::pow (10.0, (-20.05 + 0.691) / 10.0));
    borders.addBlock (std::pow (10.0, (-20.15 + 0.691) / 10.0));
    EXPECT_EQ (borders.getHistogram().count (-200), 1u);
    EXPECT_EQ (borders.getHistogram().count (-202), 1u);
}

TEST (LufsCalculator, MovingAverageKeepsTheNewestValuesOverItsDivisor)
{
    ZT4_LufsCalculator::MovingAverage average (3, 4.0);
    EXPECT_DOUBLE_EQ (average.add (4.0), 1.0);
    EXPECT_DOUBLE_EQ (average.add (4.0), 2.0);
    EXPECT_DOUBLE_EQ (average.add (4.0), 3.0);
    EXPECT_DOUBLE_EQ (average.add (4.0), 4.0);
    EXPECT_DOUBLE_EQ (average.add (0.0), 3.0);
}

TEST (LufsCalculator, AnOfflineRenderAtTenTimesRealTimeLosesNoBlock)
{
    // Half a second of audio every 50 ms, as a bounce would push it: the calculator works a
    // backlog off at once instead of one block per wake-up, so its 2 s FIFO never overflows.
    ZT4_LufsCalculator calculator (rate, 2);
    calculator.start();
    const auto chunk = lmt::test::makeSine (2, 24000, 1000.0, rate, 0.1f);

    for (int i = 0; i < 20; ++i)
    {
        calculator.push (chunk);
        juce::Thread::sleep (50);
    }

    const auto end = juce::Time::getMillisecondCounter() + 5000;
    while (calculator.getBlocksProcessed() < 100 && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (1);

    EXPECT_EQ (calculator.getBlocksProcessed(), 100);
}
