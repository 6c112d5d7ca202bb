/*
 * Feeds known signals to the analyser engine and checks the sizes, levels, timing and thread
 * lifetimes that result. Most tests build an AnalyserRig, push a generated signal through it, and
 * read the outcome as decibels with level() or as a chart position with row(). A few use a bare
 * KvFftProcessor, which has no worker to drain its FIFO, so the sample counts are exact. Many
 * settings take effect later, on the message thread or the worker, so a test waits with settle()
 * or pumpUntil() before it relies on them. The display takes a published spectrum only through
 * deliverSpectrum(), which some tests call themselves to control when that happens.
 */
#include <gtest/gtest.h>

#include "AnalyserRig.h"
#include "dsp/analyser/KvDummyFilterSpectralPlot.h"
#include "dsp/analysis/AnalyserResolution.h"

#include <thread>

using lmt::test::AnalyserRig;
using lmt::test::pumpMessages;
using lmt::test::pumpUntil;

namespace
{
    // Expected values for one resolution setting, with the FFT size and the hop both in samples.
    struct ResolutionCase
    {
        int resolution;
        int fftSize;
        int hop;
    };

    // The hop is half the FFT size up to resolution 10. Above that the overlap grows steeply:
    // 16384 / 1024 is 16 hops per frame, and 32768 / 128 is 256.
    constexpr ResolutionCase resolutionTable[] =
    {
        { 6,  512,   256 },
        { 7,  1024,  512 },
        { 8,  2048,  1024 },
        { 9,  4096,  2048 },
        { 10, 8192,  4096 },
        { 11, 16384, 1024 },
        { 12, 32768, 128 },
    };

    /** Two stereo routes at 48 kHz, input and output, as the instance hands them over. */
    AnalyserRouteList stereoRoutes (int blockSize, bool inputActive = true, bool outputActive = true)
    {
        AnalyserRouteList list;
        // The order fixes the route indices used by isRouteActive() and setRouteVisible(): 0 is
        // the input, 1 the output.
        list.routes = { { 1, 2, (juce::uint8) inputActive }, { 0, 2, (juce::uint8) outputActive } };
        list.sampleRate = 48000;
        list.blockSize = blockSize;
        return list;
    }
}

TEST (AnalyserEngine, ResolutionsGiveTheTableOfSizesAndHops)
{
    for (const auto& c : resolutionTable)
    {
        SCOPED_TRACE (c.resolution);
        AnalyserRig rig (48000.0, c.resolution);
        EXPECT_EQ (rig.engine.getActiveFftSize(), c.fftSize);
        EXPECT_EQ (rig.engine.getHopSize(), c.hop);
        // The 512 keeps the FIFO from shrinking with a short hop: resolution 12 has a hop of 128
        // but still gets 1024 samples, while resolution 10 gets 2 * 4096 = 8192.
        EXPECT_EQ (rig.engine.getFifoSize(), 2 * juce::jmax (c.hop, 512));
    }

    // A resolution outside the table falls back to order 11, which is 2048 points, the same size
    // as resolution 8.
    EXPECT_EQ (analyserFftOrderForResolution (14), 11);
    EXPECT_EQ (analyserFftOrderForResolution (-1), 11);
    EXPECT_EQ (1 << analyserFftOrderForResolution (10), analyserFftSizeForResolution (10));
}

TEST (AnalyserEngine, AFullScaleSineOnABinCentreReadsZeroDbAtEveryResolution)
{
    for (const auto& c : resolutionTable)
    {
        SCOPED_TRACE (c.resolution);
        AnalyserRig rig (48000.0, c.resolution);
        // A whole bin number gives the sine a whole number of cycles per frame, so its peak is not
        // split between bins. With a sixteenth of the FFT size the frequency is 48000 / 16 = 3000
        // Hz at each resolution.
        const auto bin = c.fftSize / 16;
        // Two frames' worth of signal pushes the initial silence out of the history, so the last
        // spectrum comes from a completely filled frame.
        rig.feed (2 * c.fftSize, AnalyserRig::sine (bin * rig.binHz(), 48000.0));

        for (int route = 0; route < 2; ++route)
        {
            EXPECT_NEAR (rig.level (route, bin), 0.0f, 0.01f);
            // 0 dB is the top of the range: row originY.
            EXPECT_NEAR (rig.row (route, bin), 0.0f, 0.05f);
        }

        EXPECT_LT (rig.level (0, bin / 2), -60.0f) << "the window keeps the energy in its bin";
    }
}

TEST (AnalyserEngine, SilenceClipsToTheFloorRow)
{
    AnalyserRig rig;
    rig.feedSilence (3 * 8192);
    const auto floorY = rig.builder->getFloorY();

    for (int route = 0; route < 2; ++route)
    {
        // The default rig uses an 8192-point FFT, so these are the 4096 bins below the Nyquist
        // frequency.
        for (int bin = 0; bin < 4096; ++bin)
            ASSERT_FLOAT_EQ (rig.row (route, bin), floorY) << "bin " << bin;

        // The level is not clipped to the chart's range as the row is, so it is compared with the
        // chain's own floor.
        EXPECT_FLOAT_EQ (rig.level (route, 100), AnalyserSpectrumChain::floorDb);
    }
}

TEST (AnalyserEngine, AStereoRouteShowsTheLouderChannelOfEachBin)
{
    AnalyserRig rig;
    const auto binA = 300, binB = 700;
    const auto hz = rig.binHz();

    // The two channels peak in bins 400 apart, so neither leaks noticeably into the other's bin.
    // The left sine has amplitude 1, or 0 dB, and the right one 0.1, or -20 dB. A mix of the
    // channels would lower both readings; taking the louder channel per bin keeps them.
    rig.feed (3 * 8192, [&] (int channel, juce::int64 i)
    {
        const auto t = (double) i / 48000.0;
        return channel == 0 ? (float) std::sin (juce::MathConstants<double>::twoPi * binA * hz * t)
                            : 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * binB * hz * t);
    });

    EXPECT_NEAR (rig.level (0, binA), 0.0f, 0.01f);
    EXPECT_NEAR (rig.level (0, binB), -20.0f, 0.01f);

    // The right channel alone would put bin A on the floor; the route shows the left one.
    const auto rows = rig.builder->getRowMapping();
    // The chart spans 90 dB from top to bottom, so -20 dB lies 20/90 of the way down: a height of
    // 300 would put it at row 66.7.
    EXPECT_NEAR (rig.row (0, binB), rows.height * 20.0f / 90.0f, 0.01f);
}

TEST (AnalyserEngine, AHiddenRouteIsNeitherPushedNorComputed)
{
    AnalyserRig rig;
    // Hiding a route reaches the engine at once, so the check below needs no settle().
    rig.builder->setRouteVisible (1, false);
    EXPECT_FALSE (rig.engine.isRouteActive (1));

    rig.feed (3 * 8192, AnalyserRig::sine (1000.0, 48000.0));
    const auto floorY = rig.builder->getFloorY();

    // The visible route shows that audio did flow. 1000 Hz falls at bin 170.67, between two
    // centres, so the nearest bin reads somewhat below 0 dB and the limit is loose.
    EXPECT_GT (rig.level (0, juce::roundToInt (1000.0 / rig.binHz())), -10.0f);

    for (int bin = 0; bin < 4096; ++bin)
        ASSERT_FLOAT_EQ (rig.row (1, bin), floorY) << "the output route keeps what it held";
}

TEST (AnalyserEngine, TwoOverlappingFramesOf8192At44100GiveASpectrumEvery4096Samples)
{
    AnalyserRig rig (44100.0, 10);
    ASSERT_EQ (rig.engine.getHopSize(), 4096);

    const auto before = rig.engine.getNumSpectraPublished();
    auto fed = 0;

    for (int k = 1; k <= 6; ++k)
    {
        // Stops one 512-sample block short of the hop: 3584 samples are seven blocks, and the
        // eighth completes 4096 and triggers the spectrum.
        rig.feed (4096 - 512, AnalyserRig::sine (440.0, 44100.0));
        EXPECT_EQ (rig.engine.getNumSpectraPublished() - before, k - 1) << "not before the hop is complete";
        rig.feed (512, AnalyserRig::sine (440.0, 44100.0));
        EXPECT_EQ (rig.engine.getNumSpectraPublished() - before, k);
        fed += 4096;
    }
}

TEST (AnalyserEngine, TheFirstSpectraAfterAResetComeFromPartlyFilledFrames)
{
    AnalyserRig rig (48000.0, 10);
    const auto bin = 512;
    rig.feed (4096, AnalyserRig::sine (bin * rig.binHz(), 48000.0));

    // Half a frame of a full-scale sine: half the amplitude, -6 dB.
    EXPECT_NEAR (rig.level (0, bin), -6.02f, 0.1f);

    // The second hop replaces the remaining zeros, so the frame is full and the level reaches 0
    // dB. Each hop holds 256 whole cycles of bin 512, so the two feeds join without a phase jump.
    rig.feed (4096, AnalyserRig::sine (bin * rig.binHz(), 48000.0));
    EXPECT_NEAR (rig.level (0, bin), 0.0f, 0.01f);
}

TEST (AnalyserEngine, AFreshEngineIgnoresBlocksUntilPreparedAndReconfigured)
{
    KvFftProcessor engine;
    std::vector<juce::AudioBuffer<float>> blocks (2, juce::AudioBuffer<float> (2, 512));
    engine.pushBlock (blocks, 512);
    EXPECT_EQ (engine.getNumSamplesWaiting(), 0);
    EXPECT_TRUE (engine.isAudioParked());

    // prepare() only requests the reconfiguration. Until the message thread has carried it out,
    // pushBlock() drops its input instead of touching buffers that are about to change.
    engine.prepare (48000.0, stereoRoutes (512, true, false), blocks);
    engine.pushBlock (blocks, 512);
    EXPECT_EQ (engine.getNumSamplesWaiting(), 0) << "parked until the timer has run";

    // Pumping lets the engine's timer fire; without it the request would stay pending, since this
    // test occupies the message thread.
    ASSERT_TRUE (pumpUntil ([&] { return ! engine.isReconfigurationPending(); }));
    EXPECT_TRUE (engine.isRouteActive (0) && ! engine.isRouteActive (1)) << "a route hidden before the host prepares stays hidden";
    engine.pushBlock (blocks, 512);
    // With no worker reading, the pushed block is still waiting in full.
    EXPECT_EQ (engine.getNumSamplesWaiting(), 512);
    EXPECT_FALSE (engine.isWorkerRunning()) << "no chart builder, no worker";
}

TEST (AnalyserEngine, ABlockLargerThanTheFreeFifoSpaceLosesItsTail)
{
    KvFftProcessor engine;
    std::vector<juce::AudioBuffer<float>> blocks;
    engine.prepare (48000.0, stereoRoutes (512), blocks);
    ASSERT_EQ (blocks.size(), 2u);
    ASSERT_TRUE (pumpUntil ([&] { return ! engine.isReconfigurationPending(); }));

    // One slot of the FIFO stays unused, so it holds one sample less than its size.
    const auto capacity = engine.getFifoSize() - 1;

    // Nothing drains the FIFO here, so 40 * 512 = 20480 samples meet a fixed space. A block that
    // fits only in part is stored in part: with a capacity of 8191, fifteen blocks take 7680 and
    // the sixteenth keeps 511 samples.
    for (int i = 0; i < 40; ++i)
        engine.pushBlock (blocks, 512);

    EXPECT_EQ (engine.getNumSamplesWaiting(), capacity);
}

TEST (AnalyserEngine, AtTheSmallestSizesTheFifoHoldsFourOfTheWorkersWaits)
{
    // The audio thread never wakes the worker; it looks at least once a millisecond, so
    // an 8-point FFT fed 16-sample blocks still needs room for four milliseconds.
    KvFftProcessor engine;
    std::vector<juce::AudioBuffer<float>> blocks;
    engine.setFftOrder (KvFftProcessor::minFftOrder);
    engine.prepare (48000.0, stereoRoutes (16), blocks);
    ASSERT_TRUE (pumpUntil ([&] { return ! engine.isReconfigurationPending(); }));

    EXPECT_EQ (engine.getActiveFftSize(), 8);
    // One millisecond at 48 kHz is 48 samples, so four make 192. Sizing by the 16-sample block or
    // the small hop alone would give far less.
    EXPECT_EQ (engine.getFifoSize(), 4 * 48);
}

TEST (AnalyserEngine, TheWorkerRunsOnlyWhileOnAndABuilderIsAttached)
{
    AnalyserRig rig;
    auto& engine = rig.engine;
    EXPECT_TRUE (engine.isWorkerRunning());

    // Switching on or off is applied by a reconfiguration, hence the settle() calls. Attaching or
    // detaching a builder acts on the worker directly, so those checks follow without a wait.
    engine.setEnabled (false);
    ASSERT_TRUE (rig.settle());
    EXPECT_FALSE (engine.isWorkerRunning()) << "switched off";

    engine.setEnabled (true);
    ASSERT_TRUE (rig.settle());
    EXPECT_TRUE (engine.isWorkerRunning()) << "switched on again";

    rig.builder.reset();
    EXPECT_FALSE (engine.isWorkerRunning()) << "builder detached";

    rig.builder = std::make_unique<KvFftChartBuilder> (engine);
    rig.builder->setFrequencyRange (6.0f, 50000.0f);
    rig.builder->setSize (800, 300);
    EXPECT_TRUE (engine.isWorkerRunning()) << "attached again while on";
    ASSERT_TRUE (rig.settle());

    rig.feed (3 * 8192, AnalyserRig::sine (1000.0, 48000.0));
    EXPECT_GT (rig.level (0, juce::roundToInt (1000.0 / rig.binHz())), -10.0f) << "the display runs again";

    rig.instance->releaseResources();
    EXPECT_FALSE (engine.isWorkerRunning()) << "released";

    rig.instance->prepareToPlay (48000.0, 512);
    ASSERT_TRUE (rig.settle());
    EXPECT_TRUE (engine.isWorkerRunning()) << "prepared again";
}

TEST (AnalyserEngine, AResolutionChangedWhileOffTakesEffectWhenSwitchedOn)
{
    AnalyserRig rig;
    rig.engine.setEnabled (false);
    ASSERT_TRUE (rig.settle());

    // The new size stays a request while the engine is off. Switching on applies it, and
    // resolution 8 then gives 2048 points.
    rig.setResolution (8);
    rig.feedSilence (2048);
    EXPECT_EQ (rig.engine.getActiveFftSize(), 8192) << "nothing applied while the display and worker are off";

    rig.engine.setEnabled (true);
    ASSERT_TRUE (rig.settle());
    EXPECT_EQ (rig.engine.getActiveFftSize(), 2048);
    EXPECT_TRUE (rig.engine.isWorkerRunning());
}

TEST (AnalyserEngine, AResolutionChangeWhileRunningShowsTheFloorUntilTheFirstNewSpectrum)
{
    AnalyserRig rig;
    rig.feed (3 * 8192, AnalyserRig::sine (1000.0, 48000.0));

    rig.setResolution (9);
    ASSERT_TRUE (rig.settle());
    // No audio has been fed since the change, so this refresh finds no new spectrum and the chart
    // must show the reset state, not rows from the old size.
    rig.engine.deliverSpectrum();

    const auto floorY = rig.builder->getFloorY();
    // A 4096-point FFT has 4096 / 2 + 1 = 2049 bins including DC and Nyquist; the capacity is one
    // more, 2050.
    EXPECT_EQ (rig.builder->getColumnCapacity(), 4096 / 2 + 2) << "the builder was prepared for the new size";

    for (int bin = 0; bin < 2048; ++bin)
        ASSERT_FLOAT_EQ (rig.row (0, bin), floorY);

    rig.feed (2 * 4096, AnalyserRig::sine (1000.0, 48000.0));
    EXPECT_GT (rig.level (0, juce::roundToInt (1000.0 / rig.binHz())), -10.0f);
}

TEST (AnalyserEngine, TwelveRefreshesWithoutASpectrumResetTheAnalysisOnce)
{
    AnalyserRig rig;
    rig.feed (3 * 8192, AnalyserRig::sine (1000.0, 48000.0));
    const auto floorY = rig.builder->getFloorY();
    const auto bin = juce::roundToInt (1000.0 / rig.binHz());
    ASSERT_LT (rig.row (0, bin), floorY);

    // Audio stops: the display keeps refreshing.
    for (int frame = 0; frame < 11; ++frame)
        rig.engine.deliverSpectrum();

    EXPECT_LT (rig.row (0, bin), floorY) << "still the last spectrum after eleven refreshes";

    // Eleven refreshes in a row without a new spectrum are tolerated, so a short gap in the audio
    // does not blank the display.
    rig.engine.deliverSpectrum();
    EXPECT_FLOAT_EQ (rig.row (0, bin), floorY) << "the twelfth resets";

    // The history went too: a hop of silence shows nothing of the old sine.
    rig.feedSilence (8192);
    // The chart would clip a faint remnant of the sine to its floor row, so the level is checked
    // instead, far below the chart's range.
    EXPECT_LE (rig.level (0, bin), -300.0f);
}

TEST (AnalyserEngine, AFilterPlotBeyondTheRoutesIsFreedUntaken)
{
    AnalyserRig rig;

    struct CountingPlot : KvDummyFilterSpectralPlot
    {
        explicit CountingPlot (int& count) : deleted (count) {}
        ~CountingPlot() override { ++deleted; }
        int& deleted;
    };

    auto deleted = 0;
    // Only plots 0 and 1 exist. The engine owns whatever it is passed, so it must delete a plot
    // for index 2 itself, before the call returns.
    rig.engine.setFilterPlot (std::make_unique<CountingPlot> (deleted), 2);
    EXPECT_EQ (deleted, 1);
    EXPECT_EQ (rig.engine.getNumPlots(), 2);
}

TEST (AnalyserEngine, APlotReplacedWhileTheWorkerRunsIsDeletedOnTheMessageThread)
{
    AnalyserRig rig;

    struct ThreadRecordingPlot : KvDummyFilterSpectralPlot
    {
        // The state is 0 while the plot lives, then 1 if the message thread deleted it or 2 if
        // another thread did. It is atomic because the destructor could run on either.
        explicit ThreadRecordingPlot (std::atomic<int>& state) : result (state) {}

        ~ThreadRecordingPlot() override
        {
            result = juce::MessageManager::getInstance()->isThisTheMessageThread() ? 1 : 2;
        }

        std::atomic<int>& result;
    };

    std::atomic<int> result { 0 };
    rig.engine.setFilterPlot (std::make_unique<ThreadRecordingPlot> (result), 0);
    // The worker takes over an offered plot while it processes audio, so a few hops are fed to
    // give it the chance.
    rig.feedSilence (3 * 4096);
    ASSERT_EQ (result.load(), 0);
    EXPECT_NE (dynamic_cast<ThreadRecordingPlot*> (rig.engine.getFilterPlot (0)), nullptr) << "swapped in by the worker";

    rig.engine.setFilterPlot (nullptr, 0);
    rig.feedSilence (3 * 4096);
    // The worker hands the old plot back instead of deleting it, so messages must be pumped before
    // the deletion can be seen. After this wait no plot refers to result, which goes out of scope
    // before the rig does.
    ASSERT_TRUE (pumpUntil ([&] { return result.load() != 0; }));
    EXPECT_EQ (result.load(), 1);
}

TEST (AnalyserEngine, TheModulesOtherProcessingModesTakeOneChannelASumADifferenceOrTheCrossSpectrum)
{
    AnalyserRig rig;
    const auto bin = 300;
    const auto hz = bin * rig.binHz();
    const auto leftOnly = AnalyserRig::sine (hz, 48000.0, 1.0f, 0);
    const auto both = AnalyserRig::sine (hz, 48000.0);

    struct Case
    {
        int mode;
        bool leftOnlySignal;
        float expectedDb;
    };

    // The cases run on one rig, so each also checks a change from the previous mode. In mode 3 two
    // equal full-scale channels give 0.5 + 0.5 = 1, or 0 dB.
    const Case cases[] =
    {
        { 1, true,  0.0f },      // first channel
        { 2, true,  -400.0f },   // second channel: silent
        { 3, false, 0.0f },      // sum at 1/N of two equal channels
        { 4, false, -400.0f },   // their difference is nothing
        { 0, true,  0.0f },      // back to the louder channel
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        rig.engine.setMode (c.mode);
        ASSERT_TRUE (rig.settle());
        rig.feed (3 * 8192, c.leftOnlySignal ? leftOnly : both);
        EXPECT_NEAR (rig.level (0, bin), c.expectedDb, 0.01f);
    }

    // Cross spectrum, shown as the correlation of the two channels per column.
    rig.builder->setMode (KvFftChartBuilder::correlationMode);
    rig.engine.setMode (5);
    ASSERT_TRUE (rig.settle());
    rig.feed (40 * 4096, both);

    const auto& correlation = rig.builder->getCorrelation (0);
    const auto& columns = rig.builder->getColumns (0);
    auto column = -1, binIndex = 0;

    // Finds the column that holds the bin by summing the bins of the columns before it. With
    // counts 2, 2 and 3 the columns start at bins 0, 2 and 4, so bin 5 lies in the third. A column
    // with no bins cannot match.
    for (int c = rig.builder->getFirstColumn(); c < rig.builder->getNumColumns(); ++c)
    {
        if (binIndex <= bin && bin < binIndex + rig.builder->getBinsPerColumn()[(size_t) c])
            column = c;

        binIndex += rig.builder->getBinsPerColumn()[(size_t) c];
    }

    ASSERT_GE (column, 0);
    EXPECT_GT (correlation[(size_t) column], 0.9f) << "equal channels correlate";
    EXPECT_LT (columns[(size_t) column].y, 0.1f * rig.builder->getHeight()) << "drawn near the top";
}

TEST (AnalyserEngine, TheChartBuildersOtherModesDrawBarsDotsAndPoints)
{
    AnalyserRig rig;
    rig.feed (3 * 8192, AnalyserRig::sine (1000.0, 48000.0));

    for (auto mode : { KvFftChartBuilder::barsMode, KvFftChartBuilder::dotsMode, KvFftChartBuilder::pointsMode })
    {
        SCOPED_TRACE (mode);
        rig.builder->setMode (mode);
        rig.feed (2 * 4096, AnalyserRig::sine (1000.0, 48000.0));

        const auto& points = rig.builder->getDisplayPoints (0);
        // The frequency axis is logarithmic and starts at 6 Hz: ln(1000 / 6) is about 5.116, so
        // 100 pixels per neper would put 1 kHz at x = 512.
        const auto x1k = juce::roundToInt (std::log (1000.0f / 6.0f) * rig.builder->getPixelsPerNeper());
        auto loudest = points.front();

        for (const auto& p : points)
        {
            // A NaN would fail the comparison below and slip through the search unnoticed. As y
            // grows downwards, the smallest y is the loudest point.
            ASSERT_TRUE (std::isfinite (p.y));
            if (p.y < loudest.y)
                loudest = p;
        }

        EXPECT_NEAR (loudest.x, (float) x1k, 3.0f) << "the peak sits at 1 kHz";
        // Points mode draws from the points alone and leaves the path empty; bars and dots fill
        // it.
        EXPECT_EQ (rig.builder->getPath (0).isEmpty(), mode == KvFftChartBuilder::pointsMode);
    }
}

// The plain and the cross spectra are double-buffered with one flag for the set the worker
// writes next. Whatever was published before a mode change, the worker must write the set
// that is not on screen: the display's set keeps what it was given until the display takes
// the next one. Two and one spectra before the change put the flag both ways round.
TEST (AnalyserEngine, AfterAModeChangeTheWorkerNeverWritesTheSetOnScreen)
{
    // Noise makes successive spectra differ. A steady sine could write the same values again, and
    // an overwritten set would look untouched.
    juce::Random random (11);
    const AnalyserRig::Generator noise = [&] (int, juce::int64) { return random.nextFloat() * 2.0f - 1.0f; };

    for (const int publishedBefore : { 1, 2 })
    {
        SCOPED_TRACE (publishedBefore);
        AnalyserRig rig;
        rig.builder->setMode (KvFftChartBuilder::correlationMode);

        // Feeds noise until the worker has published one more spectrum than given, without the
        // display taking it.
        const auto publishOne = [&]
        {
            const auto before = rig.engine.getNumSpectraPublished();

            // Feeding block by block stops at the first new spectrum. The limit of 64 blocks ends
            // the loop if none arrives, and the caller then gets false.
            for (int block = 0; block < 64 && rig.engine.getNumSpectraPublished() == before; ++block)
                rig.feed (rig.blockSize, noise, false);

            return rig.engine.getNumSpectraPublished() == before + 1;
        };

        // Copies the values of each buffer into one vector, so that the comparison does not read
        // the memory under test twice.
        const auto copyOf = [] (const KvFftProcessor::SpectrumSet& set)
        {
            std::vector<float> values;

            for (const auto& buffer : set)
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    values.insert (values.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + buffer.getNumSamples());

            return values;
        };

        for (int i = 0; i < publishedBefore; ++i)
        {
            // The display catches up before each publication, so the last spectrum is still
            // untaken when the mode changes.
            rig.engine.deliverSpectrum();
            ASSERT_TRUE (publishOne());
        }

        for (const int mode : { 5, 0 })
        {
            SCOPED_TRACE (mode);
            rig.engine.setMode (mode);
            ASSERT_TRUE (rig.settle());

            // Three steps take the display through both halves of the double buffer and back to
            // the first.
            for (int step = 0; step < 3; ++step)
            {
                rig.engine.deliverSpectrum();
                const auto& front = mode == 5 ? rig.engine.getFrontCrossSpectra (0) : rig.engine.getFrontSpectra();
                const auto shown = copyOf (front);
                ASSERT_FALSE (shown.empty());
                ASSERT_TRUE (publishOne());
                // The display has taken nothing since the copy, so the front set must hold exactly
                // the same values; no tolerance is needed.
                EXPECT_TRUE (copyOf (mode == 5 ? rig.engine.getFrontCrossSpectra (0) : rig.engine.getFrontSpectra()) == shown)
                    << "the worker wrote the set on screen (step " << step << ")";
            }
        }
    }
}
