/*
 * Drives the meter processors without a host: a test pushes blocks into a processor's FIFO, then
 * calls process until it returns false, reading the output window in between or afterwards. Ramps
 * show which samples a window holds and in what order, while sines check levels. The window cases
 * are shared by the layout test and the time-order test. The last test covers the threaded
 * variant, where a worker takes the blocks and the test waits for its counters.
 */
#include "dsp/analysis/KV_KMeterProcessor.h"
#include "dsp/analysis/KV_MeterProcessors.h"
#include "dsp/analysis/KV_MetersThread.h"
#include "dsp/analysis/KV_PeakProcessorStereo.h"
#include "tests/dsp/analysis/AnalysisSignals.h"

#include <gtest/gtest.h>
#include <atomic>
#include <memory>

namespace
{
    // Keeps the last format a processor announced and whether it has said goodbye, so a test can
    // check both callbacks after the fact.
    struct FormatRecorder  : public KV_DspProcessor::Consumer
    {
        void formatChanged (int rate, int block, int channels) override    { format = { rate, block, channels }; }
        void detached() override                                           { wasDetached = true; }
        std::array<int, 3> format {};
        bool wasDetached = false;
    };

    // One processor type at one rate with the layout expected of it. The factory gives each test a
    // fresh processor, so no FIFO content or write position carries over between cases.
    struct WindowCase
    {
        const char* name;
        std::function<std::unique_ptr<KV_DspProcessor>()> make;
        double rate;
        int hop, windowLength, windows, fifoBlocks;
    };

    // The hop is a sixtieth of a second (48000 / 60 = 800, 44100 / 60 = 735), and the window
    // length is the hop times the number of windows, as in 735 x 18 = 13230.
    const WindowCase windowCases[] =
    {
        { "vscope 48k",  [] { return std::make_unique<KV_VScopeProcessor>(); },  48000.0, 800, 2400, 3,  16 },
        { "rms 48k",     [] { return std::make_unique<KV_RmsProcessor>(); },     48000.0, 800, 14400, 18, 4 },
        { "kmeter 48k",  [] { return std::make_unique<KV_KMeterProcessor>(); },  48000.0, 800, 28800, 36, 4 },
        { "vscope 44k1", [] { return std::make_unique<KV_VScopeProcessor>(); },  44100.0, 735, 2205, 3,  16 },
        { "rms 44k1",    [] { return std::make_unique<KV_RmsProcessor>(); },     44100.0, 735, 13230, 18, 4 },
        { "kmeter 96k",  [] { return std::make_unique<KV_KMeterProcessor>(); },  96000.0, 1600, 57600, 36, 4 },
    };

    /** Pushes a ramp (sample n has value n) in blocks and runs process after each. */
    int pushRamp (KV_DspProcessor& p, int total, int block, int& next)
    {
        // The total is rounded up to whole blocks: 10400 samples in blocks of 480 become 22
        // blocks, or 10560 samples. The caller's counter therefore ends at what was really pushed,
        // and callers must work from it or from the frame count rather than from the total.
        int frames = 0;
        juce::AudioBuffer<float> buffer (p.getNumChannels(), block);
        for (int done = 0; done < total; done += block)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (c, i, (float) (next + i));
            next += block;
            p.push (buffer);
            // One push may complete several hops or none, so the FIFO is drained until process
            // finds less than a hop. Without this the backlog would grow and later pushes would
            // lose samples.
            while (p.process())
                ++frames;
        }
        return frames;
    }
}

TEST (MeterProcessors, HopsWindowsAndStaggeringFollowTheRate)
{
    for (const auto& tc : windowCases)
    {
        SCOPED_TRACE (tc.name);
        auto p = tc.make();
        FormatRecorder consumer;
        p->setConsumer (&consumer);
        p->prepare (tc.rate, 512, 2);

        EXPECT_EQ (p->getHop(), tc.hop);
        EXPECT_EQ (p->getWindowLength(), tc.windowLength);
        EXPECT_EQ (p->getWindows().getNumWindows(), tc.windows);
        // The FIFO is sized by the larger of host block and hop: at 48 kHz that is 800 rather than
        // 512, so four blocks make 3200 samples.
        EXPECT_EQ (p->getFifoSize(), tc.fifoBlocks * std::max (512, tc.hop));
        EXPECT_EQ (p->getOutput().getNumSamples(), tc.windowLength);
        EXPECT_EQ (consumer.format, (std::array<int, 3> { (int) tc.rate, 512, 2 }));

        // Starting the windows one hop apart makes one of them complete on each hop. With three
        // windows of 2400, the write positions are 0, 800 and 1600.
        for (int j = 0; j < tc.windows; ++j)
            EXPECT_EQ (p->getWindows().getWritePosition (j), j * tc.hop);
    }
}

TEST (MeterProcessors, EveryHopDeliversTheNewestCompleteWindowInTimeOrder)
{
    for (const auto& tc : windowCases)
    {
        SCOPED_TRACE (tc.name);
        auto p = tc.make();
        p->prepare (tc.rate, 480, 1);

        int next = 0;
        // Enough for the first window to complete, then a few more hops.
        const auto frames = pushRamp (*p, tc.windowLength + 10 * tc.hop, 480, next);
        const auto consumed = frames * tc.hop;
        // A frame is counted for each hop from the very first, before any window has been filled
        // with real samples.
        EXPECT_EQ (frames, next / tc.hop);

        const auto& out = p->getOutput();
        // For the first case 13 frames consume 10400 samples, so the window must start at 10400 -
        // 2400 = 8000. A step of 97 shares no factor with the hops, so the probes fall at varying
        // places within them.
        for (int i = 0; i < tc.windowLength; i += 97)
            ASSERT_EQ (out.getSample (0, i), (float) (consumed - tc.windowLength + i)) << "sample " << i;
    }
}

TEST (MeterProcessors, AWindowThatIsNoWholeNumberOfHopsWrapsInsteadOfOverrunning)
{
    // 22.05 kHz: hop 368, a 50 ms window of 1102 samples.
    KV_VScopeProcessor p;
    p.prepare (22050.0, 256, 1);
    ASSERT_EQ (p.getHop(), 368);
    ASSERT_EQ (p.getWindowLength(), 1102);
    // Three hops make 1104 samples, two more than the window holds, so a hop has to be split at
    // the window's end.
    ASSERT_NE (p.getWindowLength() % p.getHop(), 0);

    int next = 0;
    const auto frames = pushRamp (p, 40 * 368, 256, next);
    const auto consumed = frames * 368;
    const auto& out = p.getOutput();

    // The newest complete window ends at or before the last hop read, oldest first.
    const auto first = out.getSample (0, 0);
    // Order is checked relative to the first sample, because the wrap shifts where a window ends
    // within a hop; the bounds below then limit how old it may be. With 14720 samples consumed,
    // the last value must lie between 14351 and 14719.
    for (int i = 1; i < 1102; ++i)
        ASSERT_EQ (out.getSample (0, i), first + (float) i);
    EXPECT_LE (first + 1101.0f, (float) (consumed - 1));
    EXPECT_GE (first + 1101.0f, (float) (consumed - 1 - 368));
}

TEST (MeterProcessors, ASineReadsItsRmsThreeDecibelsBelowItsPeak)
{
    constexpr double rate = 48000.0;
    KV_RmsProcessor rmsMeter;
    KV_PeakProcessorStereo peakMeter;
    rmsMeter.prepare (rate, 480, 2);
    peakMeter.prepare (rate, 480, 2);

    double peak = 0.0;
    for (int b = 0; b < 100; ++b)
    {
        // A block holds exactly ten cycles of 1 kHz, and the start offset continues the sine from
        // block to block.
        const auto block = lmt::test::makeSine (2, 480, 1000.0, rate, 0.5f, b * 480);
        rmsMeter.push (block);
        peakMeter.push (block);
        while (rmsMeter.process()) {}
        // The peak output covers just one hop, so the maximum has to be gathered on each frame;
        // the RMS window can be read once at the end.
        while (peakMeter.process())
            for (int c = 0; c < 2; ++c)
                peak = std::max (peak, (double) peakMeter.getOutput().getMagnitude (c, 0, peakMeter.getHop()));
    }

    const auto& window = rmsMeter.getOutput();
    const auto rmsDb = 20.0 * std::log10 (lmt::test::rms (window.getReadPointer (1), window.getNumSamples()));
    const auto peakDb = 20.0 * std::log10 (peak);
    EXPECT_NEAR (peakDb, 20.0 * std::log10 (0.5), 0.01);
    // The RMS of a sine is its peak divided by the square root of two, and 20 log10 of that root
    // is 3.0103 dB. The 14400-sample window spans 300 whole cycles, so no partial cycle disturbs
    // it.
    EXPECT_NEAR (peakDb - rmsDb, 3.0103, 0.01);
}

TEST (MeterProcessors, APushLongerThanTheFreeSpaceKeepsOnlyWhatFits)
{
    KV_RmsProcessor p;
    p.prepare (48000.0, 512, 1);
    // One slot of the ring stays unused, so that full and empty can be told apart: a size of 3200
    // takes 3199 samples.
    const auto capacity = p.getFifoSize() - 1;

    int next = 0;
    juce::AudioBuffer<float> big (1, capacity + 1000);
    for (int i = 0; i < big.getNumSamples(); ++i)
        big.setSample (0, i, (float) next++);

    p.push (big);
    EXPECT_EQ (p.getNumReady(), capacity);

    // What was kept is the head of the block, in order.
    int hops = 0;
    while (p.process())
        ++hops;
    // 3199 kept samples give three hops of 800 and leave 799 waiting; the small push then brings
    // the count to 899.
    EXPECT_EQ (hops, capacity / p.getHop());

    // The next push continues at the write index.
    juce::AudioBuffer<float> small (1, 100);
    small.clear();
    p.push (small);
    EXPECT_EQ (p.getNumReady(), capacity - hops * p.getHop() + 100);
}

TEST (MeterProcessors, PeakProcessorFeedsEveryChannelFromAMonoSourceAndStopsAtAnEmptyChannel)
{
    KV_PeakProcessorStereo p;
    p.prepare (48000.0, 800, 2);
    EXPECT_EQ (p.getHop(), 800);

    auto mono = lmt::test::makeSine (1, 800, 100.0, 48000.0, 0.25f);
    p.push (mono);
    ASSERT_TRUE (p.process());
    EXPECT_FLOAT_EQ (p.getOutput().getMagnitude (0, 0, 800), p.getOutput().getMagnitude (1, 0, 800));
    EXPECT_NEAR (p.getOutput().getMagnitude (1, 0, 800), 0.25f, 1.0e-3f);

    // Only the left channel gets a hop: process takes it and then stops at the right.
    p.pushChannel (mono, 0);
    // A false result does not mean that nothing was read: the left hop is already gone when the
    // empty right channel ends the call.
    EXPECT_FALSE (p.process());
    EXPECT_EQ (p.getNumReady (0), 0);
    EXPECT_EQ (p.getNumReady (1), 0);
}

TEST (MeterProcessors, KMeterWeightsItsSecondWindowOnlyWhileKWeightingIsOn)
{
    KV_KMeterProcessor p;
    p.prepare (48000.0, 480, 2);

    for (int b = 0; b < 100; ++b)
    {
        p.push (lmt::test::makeSine (2, 480, 10000.0, 48000.0, 0.5f, b * 480));
        while (p.process()) {}
    }
    EXPECT_GT (p.getOutput().getRMSLevel (0, 0, 28800), 0.3f);
    // With weighting off the second window is not written at all, hence an exact zero, although
    // the plain window is already full.
    EXPECT_EQ (p.getWeightedOutput().getRMSLevel (0, 0, 28800), 0.0f);

    p.setKWeighting (true);

    // 10 kHz is lifted by the shelf (about +4 dB), so the weighted window reads louder.
    for (int b = 0; b < 200; ++b)
    {
        // 200 blocks are 96000 samples, over three times the 28800-sample window, so unweighted
        // content and the filter's settling have left it before the levels are compared.
        p.push (lmt::test::makeSine (2, 480, 10000.0, 48000.0, 0.5f, b * 480));
        while (p.process()) {}
    }

    const auto plain = p.getOutput().getRMSLevel (0, 0, 28800);
    const auto weighted = p.getWeightedOutput().getRMSLevel (0, 0, 28800);
    EXPECT_NEAR (20.0 * std::log10 (weighted / plain), 4.04, 0.05);
}

TEST (MeterProcessors, GainReductionProcessorTellsItsConsumerWhenItGoes)
{
    // The consumer is declared outside the inner scope because the processor calls it from its
    // destructor.
    FormatRecorder consumer;
    {
        KV_GainReductionProcessor p;
        p.setConsumer (&consumer);
        p.prepare (44100.0, 256, 1);
        EXPECT_EQ (p.getHop(), 735);
        EXPECT_EQ (p.getOutput().getNumSamples(), 735);
    }
    EXPECT_TRUE (consumer.wasDetached);
}

namespace
{
    struct CountingMeter  : public KV_MetersThread
    {
        // The thread must end before this class's counters are destroyed and its override
        // disappears; a stop in the base destructor would come too late.
        ~CountingMeter() override    { stop(); }
        void processMeterBlock (const juce::AudioBuffer<float>& block) override
        {
            sum.store (sum.load() + block.getSample (0, 0));
            // Counted after the sum is stored, so a test that sees ten blocks also sees the sum of
            // all ten.
            blocks.fetch_add (1);
        }
        std::atomic<int> blocks { 0 };
        std::atomic<float> sum { 0.0f };
    };
}

TEST (MeterProcessors, MetersThreadHandsEveryCompleteBlockToItsSubclassAndStopsOnRequest)
{
    CountingMeter meter;
    // The 2560 samples pushed below stay under 4096, so a worker that starts late still finds them
    // all.
    meter.prepare (2, 256, 4096);
    meter.start();

    juce::AudioBuffer<float> block (2, 128);
    for (int b = 0; b < 20; ++b)
    {
        block.clear();
        block.setSample (0, 0, 1.0f);
        meter.push (block);
    }

    // 20 x 128 samples = 10 blocks of 256; each block's first sample is 1.
    const auto end = juce::Time::getMillisecondCounter() + 5000;
    while (meter.blocks.load() < 10 && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (2);

    EXPECT_EQ (meter.blocks.load(), 10);
    // Ones sit at the start of each 128-sample push, so a block that began anywhere but on a push
    // boundary would add 0 and lower the sum.
    EXPECT_EQ (meter.sum.load(), 10.0f);
    meter.stop();
    EXPECT_FALSE (meter.isThreadRunning());
}
