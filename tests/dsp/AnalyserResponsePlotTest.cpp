/*
 * Checks four things: the filter response curve plotted from a real plug-in instance, the
 * recompute requests the plot sends to its owner, the triple-buffer hand-over between two threads,
 * and the limits put on a pair of linked gains. The plot tests write parameters into the
 * instance's store, then prepare, recompute and read the curve on the test thread. Where a closed
 * value is not enough, a second curve is computed straight from a ChannelResponse and compared bin
 * by bin. The last two tests need no plug-in instance.
 */
#include <gtest/gtest.h>

#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "dsp/analyser/LMT_FilterSpectralPlot.h"
#include "dsp/analyser/TripleBuffer.h"
#include "dsp/response/LinkGainValueRanges.h"
#include "hardware/steps/HardwareStepTables.h"

#include <thread>

namespace
{
    // Keeps each requested route index, so that a test can compare the number of requests before
    // and after a write. It computes nothing in answer, which is why curve() calls recompute()
    // itself.
    struct RecordingOwner : KvFilterSpectralPlotOwner
    {
        void requestFilterPlotCompute (int routeIndex) noexcept override    { requests.push_back (routeIndex); }
        std::vector<int> requests;
    };

    // A grid of 1 Hz bins (8192 points at 8192 Hz), so that band centres land on bins.
    constexpr double gridRate = 8192.0;
    // Bin i lies at i * 8192 / 8192 = i Hz, so values[100] is the level at 100 Hz. Changing either
    // constant alone breaks the tests that index the curve by frequency.
    constexpr int gridPoints = 8192;

    /** The plot on a real instance's store, prepared and computed as the worker does it. */
    struct PlotFixture : ::testing::Test
    {
        // Both channels are engaged here because a disengaged one reads flat at zero whatever its
        // bands do. The owner is attached after these writes, under route index 0.
        void SetUp() override
        {
            instance.reset (dynamic_cast<LumentropePluginInstance*> (createPluginFilter()));
            set (ENGAGE_L, 1.0f);
            set (ENGAGE_R, 1.0f);
            plot = std::make_unique<LMT_FilterSpectralPlot> (instance->getParams());
            plot->setOwner (&owner, 0);
        }

        void set (int index, float value)  { instance->getParams().setAutomatableParam (nullptr, index, value); }

        // Recomputes on the calling thread before reading, so parameter writes made earlier are in
        // the result. The tests use the returned pointer only until their next curve() call.
        const float* curve (int channel = 0)
        {
            plot->prepare (gridRate, gridPoints, 2);
            plot->recompute();
            return plot->getMagnitudes (channel);
        }

        /** The same channel's curve computed the chart's way with the given bandwidth
            passed straight as q.
        */
        std::vector<float> chartCurve (const std::vector<std::pair<int, float>>& values, float outLevel)
        {
            // Built for channel 0, so the callers pass left-channel parameter indices.
            ChannelResponse response (0);
            for (const auto& [index, value] : values)
                response.setParameter (index, value);

            // The grid works directly in these two vectors, so they must outlive each call that
            // takes it; the decibel values end up in magnitudes.
            std::vector<float> magnitudes ((size_t) gridPoints), omegas ((size_t) gridPoints);
            ResponseGrid grid;
            makeBinFrequencyGrid (grid, (float) gridRate, gridPoints, magnitudes.data(), omegas.data());
            resetResponseMagnitudes (grid);
            response.applyResponse (grid);
            magnitudesToDecibels (grid);

            // The plot shows the output level minus the bands' response, so a band that boosts
            // pulls the curve down.
            for (auto& m : magnitudes)
                m = outLevel - m;

            return magnitudes;
        }

        std::unique_ptr<LumentropePluginInstance> instance;
        // Declared after instance so that it is destroyed first, while the store it was built on
        // still exists.
        std::unique_ptr<LMT_FilterSpectralPlot> plot;
        RecordingOwner owner;
    };
}

TEST_F (PlotFixture, WithEveryBandBypassedTheCurveIsTheOutputLevel)
{
    // The second level keeps a curve that is stuck at zero from passing. No band is touched, so
    // the bypass comes from the instance's initial values.
    for (auto level : { 0.0f, 3.0f })
    {
        set (OUT_LEVEL_L, level);
        const auto* values = curve();
        ASSERT_NE (values, nullptr);
        EXPECT_EQ (plot->getPointCount(), gridPoints);

        for (int i = 0; i < gridPoints; ++i)
            ASSERT_FLOAT_EQ (values[i], level) << "bin " << i;
    }
}

TEST_F (PlotFixture, ABellAtPlusSixWithTheOutputAtPlusThreeReadsMinusThreeAtItsCentre)
{
    set (OUT_LEVEL_L, 3.0f);
    set (EQ1_L_BYPASS, 0.0f);
    set (EQ1_L_FREQUENCY, 100.0f);
    set (EQ1_L_GAIN, 6.0f);

    const auto* values = curve();
    // At the centre 3 - 6 = -3 dB. At 4000 Hz, 40 times the centre, a trace of the bell may
    // remain, hence the wider tolerance.
    EXPECT_NEAR (values[100], -3.0f, 0.01f);
    EXPECT_NEAR (values[4000], 3.0f, 0.05f) << "far from the bell only the output level counts";
}

TEST_F (PlotFixture, ADisengagedChannelIsFlatAtZeroWhateverItsBands)
{
    set (OUT_LEVEL_R, 3.0f);
    set (EQ2_R_BYPASS, 0.0f);
    set (EQ2_R_GAIN, 10.0f);
    // Switched off last, after a level of 3 dB and a 10 dB band have been set, and neither may
    // leave a trace: the comparison below is exact.
    set (ENGAGE_R, 0.0f);

    const auto* values = curve (1);
    for (int i = 0; i < gridPoints; ++i)
        ASSERT_EQ (values[i], 0.0f);
}

TEST_F (PlotFixture, ABandwidthOfThreeIsModelledAsQOf0Point999)
{
    set (EQ3_L_BYPASS, 0.0f);
    set (EQ3_L_FREQUENCY, 1000.0f);
    set (EQ3_L_GAIN, -8.0f);
    // 3 is no step of the store's bandwidth table: handed to the listener directly.
    plot->automatableParamChanged (EQ3_L_BANDWIDTH, 3.0f);

    // Frequency and gain are read back rather than repeated, so that both curves use the values
    // the store really holds. The bandwidth goes in as 0.999, the q that the plot is expected to
    // derive from 3.
    const auto& store = instance->getParams();
    const auto expected = chartCurve ({ { ENGAGE_L, 1.0f }, { EQ3_L_BYPASS, 0.0f },
                                        { EQ3_L_FREQUENCY, store.getAutomatableParam (EQ3_L_FREQUENCY) },
                                        { EQ3_L_GAIN, store.getAutomatableParam (EQ3_L_GAIN) },
                                        { EQ3_L_BANDWIDTH, 0.999f } },
                                      store.getAutomatableParam (OUT_LEVEL_L));
    const auto* values = curve();

    // Starts at bin 1 to leave out 0 Hz; the stride of 37 samples the whole range without checking
    // each bin.
    for (int i = 1; i < gridPoints; i += 37)
        ASSERT_NEAR (values[i], expected[(size_t) i], 1.0e-4f) << "bin " << i;
}

TEST_F (PlotFixture, TheHighPassCountsWithAResolutionWeightInTheLowestThirdOfTheBins)
{
    set (HPF_L_BYPASS, 0.0f);
    set (HPF_L_FREQUENCY, 100.0f);
    set (HPF_L_SLOPE, 1.0f);
    instance->getParams().setNonAutomatableParam (nullptr, ANALYSER_RESOLUTION, 12);

    const auto hpfAlone = chartCurve ({ { ENGAGE_L, 1.0f }, { HPF_L_BYPASS, 0.0f }, { HPF_L_FREQUENCY, 100.0f },
                                        { HPF_L_SLOPE, 1.0f } }, 0.0f);
    const auto* values = curve();
    const auto lowest = gridPoints / 3;
    // With 8192 points lowest is 2730 and the weight 0.05 / 2729 + 0.95, about 0.95002. It is one
    // constant for all the low bins: a filter at -20 dB counts there as about -19 dB, and in full
    // from bin 2730 up.
    const auto weight = 0.05f / (float) (lowest - 1) + 0.95f;

    for (int i = 1; i < gridPoints; i += 13)
    {
        // hpfAlone holds -dB of the filter; the plot weights the filter's dB low down.
        const auto filterDb = -hpfAlone[(size_t) i];
        const auto expected = -(i < lowest ? filterDb * weight : filterDb);
        ASSERT_NEAR (values[i], expected, 1.0e-3f) << "bin " << i;
    }

    // The return value tells whether a resolution has a weight at all; k and m are filled by
    // reference. The weight is then k / (lowest - 1) + m, as computed above for resolution 12.
    float k = 0.0f, m = 0.0f;
    EXPECT_TRUE (LMT_FilterSpectralPlot::getLowBinWeight (10, k, m));
    EXPECT_FLOAT_EQ (k, 0.15f);
    EXPECT_FLOAT_EQ (m, 0.8f);
    EXPECT_FALSE (LMT_FilterSpectralPlot::getLowBinWeight (13, k, m));
}

TEST_F (PlotFixture, OnlyChangesThatMoveTheCurveAskTheEngineForARecompute)
{
    curve();
    // Counted after a first compute, so that requests from the set-up are not mistaken for answers
    // to the writes below.
    const auto before = owner.requests.size();

    set (EQ1_LOCK, 1.0f);
    set (EQ2_L_AUTOQ, 1.0f);
    EXPECT_EQ (owner.requests.size(), before) << "locks and auto-Q switches are not followed";

    set (EQ2_L_GAIN, 4.0f);
    EXPECT_GT (owner.requests.size(), before) << "a bypassed band's gain still changes its model";

    const auto afterGain = owner.requests.size();
    set (OUT_LEVEL_L, 1.0f);
    EXPECT_GT (owner.requests.size(), afterGain);

    const auto afterLevel = owner.requests.size();
    instance->getParams().setNonAutomatableParam (nullptr, ANALYSER_RESOLUTION, 9);
    // Exactly one request is demanded here, while the parameter writes above merely have to add at
    // least one.
    EXPECT_EQ (owner.requests.size(), afterLevel + 1);
}

TEST (TripleBuffer, TheReaderAlwaysSeesAWholeValue)
{
    // 64 equal integers make a torn read visible: a block mixed from two publications would hold
    // two different numbers.
    struct Block { int values[64]; };
    TripleBuffer<Block> exchange;
    std::atomic<bool> done { false };

    std::thread writer ([&]
    {
        for (int n = 1; n <= 200000; ++n)
        {
            // Fetched anew on each pass, because publish() gives the filled slot away.
            auto& slot = exchange.writeSlot();
            std::fill (std::begin (slot.values), std::end (slot.values), n);
            exchange.publish();
        }

        done = true;
    });

    auto last = 0, taken = 0;

    for (;;)
    {
        // Read before acquire(). If it was already true and acquire() still finds nothing, the
        // last block has been taken; read afterwards, it could hide a block published between the
        // two calls.
        const auto finished = done.load();

        if (! exchange.acquire())
        {
            if (finished)
                break;

            continue;
        }

        const auto& value = exchange.readSlot();
        ASSERT_TRUE (std::all_of (std::begin (value.values), std::end (value.values), [&] (int v) { return v == value.values[0]; }));
        // The reader may skip blocks that were overwritten before it looked, but it must never see
        // an older one again.
        ASSERT_GE (value.values[0], last);
        last = value.values[0];
        ++taken;
    }

    writer.join();
    EXPECT_GT (taken, 0);
}

//==============================================================================
TEST (LinkGainValueRanges, LockedGainsKeepEachOtherInsideTheTable)
{
    const GainValueRange range;

    struct Case
    {
        float left, right;
        bool locked;
        GainValueRange leftLimits, rightLimits;
    };

    const auto table = [] (int i) { return (float) eqGainStepsTenthDb[i] / 10.0f; };
    // Measures in table steps, not in decibels: each gain is turned into its nearest table index
    // and the indices are subtracted.
    const auto distance = [] (float a, float b)
    {
        return std::abs ((int) nearestStepIndex (eqGainStepsTenthDb, eqGainStepsTenthDbSize, juce::roundToInt (a * 10.0f))
                         - (int) nearestStepIndex (eqGainStepsTenthDb, eqGainStepsTenthDbSize, juce::roundToInt (b * 10.0f)));
    };

    // Linked gains keep their step distance. With 0 and 5 dB the left one may rise only to d1
    // steps short of index 250, where the right one reaches 15 dB, and the right one may fall only
    // to index d1.
    const auto d1 = distance (0.0f, 5.0f);
    // This distance can reach the full table, so the last case holds its indices within 0 to 250.
    const auto d2 = distance (15.0f, -15.0f);

    const Case cases[] =
    {
        { 2.0f, -4.0f, false, range, range },
        { 0.0f, 0.0f, true, { -15.0f, 15.0f }, { -15.0f, 15.0f } },
        { 0.0f, 5.0f, true, { -15.0f, table (250 - d1) }, { table (d1), 15.0f } },
        { 5.0f, 0.0f, true, { table (d1), 15.0f }, { -15.0f, table (250 - d1) } },
        { 15.0f, -15.0f, true, { table (juce::jmin (d2, 250)), 15.0f }, { -15.0f, d2 >= 250 ? table (0) : table (250 - d2) } },
    };

    for (const auto& c : cases)
    {
        GainValueRange left, right;
        linkGainValueRanges (range, c.left, range, c.right, c.locked, left, right);
        SCOPED_TRACE (juce::String (c.left) + " / " + juce::String (c.right));
        EXPECT_FLOAT_EQ (left.start, c.leftLimits.start);
        EXPECT_FLOAT_EQ (left.end, c.leftLimits.end);
        EXPECT_FLOAT_EQ (right.start, c.rightLimits.start);
        EXPECT_FLOAT_EQ (right.end, c.rightLimits.end);
    }
}
