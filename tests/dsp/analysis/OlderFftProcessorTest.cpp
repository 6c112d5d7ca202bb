/*
 * Feeds known sines into a KV_FFT_Processor and checks the spectra its worker thread makes of
 * them. Samples enter through pushBlock, from the test itself or from a producer thread, and
 * getSpectrum fetches a result or returns false when it has none to give. The worker must be
 * running before samples are pushed, and expected bin values follow from amplitude times N / 2.
 * Waits for a result give up after a minute, so a hang becomes a failure.
 */
#include "dsp/analysis/AnalyserResolution.h"
#include "dsp/analysis/KV_FFT_Processor.h"
#include "support/MessageLoop.h"
#include "tests/dsp/analysis/AnalysisSignals.h"
#include "tests/dsp/analysis/ThreadCpuTime.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
    /** Starts the worker the way the analyser does: enable, and the timer acts. */
    void enableAndWait (KV_FFT_Processor& p)
    {
        p.setEnabled (true);
        ASSERT_TRUE (lmt::test::pumpUntil ([&] { return p.isThreadRunning(); }, 60000));
    }

    /** A sine of an exact number of cycles per n samples, on every channel of both routes
        with the amplitudes given per route and channel.
    */
    struct Feeder
    {
        Feeder (KV_FFT_Processor& proc, int n, int bin, std::array<std::array<float, 2>, 2> amps)
            : p (proc), size (n), cycles (bin), amplitudes (amps) {}

        // Sends whole blocks of 512, so a count is rounded up: push (768) sends 1024 samples. The
        // worker must be running, since the wait for room ends when it takes samples out.
        void push (int samples)
        {
            std::array<juce::AudioBuffer<float>, 2> routes { juce::AudioBuffer<float> (2, 512), juce::AudioBuffer<float> (2, 512) };
            for (int done = 0; done < samples; done += 512)
            {
                // The phase comes from the running position, so the sine goes on without a jump
                // between blocks and between calls; a jump inside a transform would spread energy
                // into other bins.
                for (int r = 0; r < 2; ++r)
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < 512; ++i)
                            routes[(size_t) r].setSample (c, i, amplitudes[(size_t) r][(size_t) c]
                                * (float) std::sin (juce::MathConstants<double>::twoPi * cycles * (double) (position + i) / size));

                // A block goes in once at most 131071 - 512 = 130559 samples wait, which keeps the
                // backlog within 131071.
                while (p.getNumReady() > 131071 - 512)
                    juce::Thread::sleep (1);

                p.pushBlock (routes.data(), 512);
                position += 512;
            }
        }

        KV_FFT_Processor& p;
        int size, cycles;
        std::array<std::array<float, 2>, 2> amplitudes;
        juce::int64 position = 0;
    };

    bool waitForSpectrum (KV_FFT_Processor& p, std::vector<juce::AudioBuffer<float>>& out, int mode)
    {
        const auto end = juce::Time::getMillisecondCounter() + 60000;
        while (juce::Time::getMillisecondCounter() < end)
        {
            if (p.getSpectrum (out, mode))
                return true;
            juce::Thread::sleep (1);
        }
        return false;
    }
}

TEST (OlderFftProcessor, ABinCentredSineReadsHalfItsAmplitudeTimesNAtEverySize)
{
    KV_FFT_Processor p (0);
    p.setWindowIndex (0);
    ASSERT_TRUE (p.setOverlapFactor (1));
    enableAndWait (p);

    for (int index = 0; index <= 13; ++index)
    {
        const auto n = analyserFftSizeForResolution (index);
        SCOPED_TRACE (n);
        p.setFftSizeIndex (index);
        EXPECT_EQ (p.getFftSize(), n);

        // Bin n / 4 means four samples per cycle, so the sine runs 0, 0.5, 0, -0.5 whatever the
        // size.
        Feeder feeder (p, n, n / 4, { { { 0.5f, 0.0f }, { 0.5f, 0.0f } } });
        // The new size takes effect at some later moment, so blocks are pushed until the current
        // analysis reports it.
        ASSERT_TRUE (lmt::test::pumpUntil ([&] { feeder.push (512); return p.getCurrentAnalysis()->getSize() == n; }, 60000));
        feeder.push (2 * n + 1024);

        std::vector<juce::AudioBuffer<float>> spectra;
        p.getSpectrum (spectra, 1);    // drop one that may hold the switch
        feeder.push (n + 512);
        ASSERT_TRUE (waitForSpectrum (p, spectra, 1));
        ASSERT_EQ (spectra[0].getNumSamples(), n / 2);

        // For n = 256 this is 0.5 * 256 / 2 = 64, expected at bin 64.
        const auto expected = 0.5f * (float) n / 2.0f;
        EXPECT_NEAR (spectra[0].getSample (0, n / 4), expected, expected * 1.0e-3f);

        float leakage = 0.0f;
        for (int k = 0; k < n / 2; ++k)
            if (k != n / 4)
                leakage = std::max (leakage, spectra[0].getSample (0, k));
        EXPECT_LT (leakage, expected * 1.0e-3f);
    }
}

TEST (OlderFftProcessor, EachDisplayModeCombinesTheChannelsOfAStereoPair)
{
    // Route 0 carries 0.5 / 0.25 on its channels, route 1 0.3 / 0.1, all at one bin; the
    // expected values are in units of the full-scale bin (N / 2).
    struct Case { int layout, mode; float route0, route1; };
    // With layout 0 both routes read their first channel, with layout 1 route 1 is a pair, with
    // layout 2 both are. For route 1 as a pair, modes 0 and 1 give the first channel's 0.3, which
    // is also the larger, mode 2 the second channel's 0.1, mode 3 the mean (0.3 + 0.1) / 2 = 0.2
    // and mode 4 half the difference, 0.1. A single channel has no difference, so mode 4 reads 0.
    const Case cases[] =
    {
        { 0, 0, 0.5f, 0.3f }, { 0, 1, 0.5f, 0.3f }, { 0, 2, 0.5f, 0.3f }, { 0, 3, 0.5f, 0.3f }, { 0, 4, 0.0f, 0.0f },
        { 1, 0, 0.5f, 0.3f }, { 1, 1, 0.5f, 0.3f }, { 1, 2, 0.5f, 0.1f }, { 1, 3, 0.5f, 0.2f }, { 1, 4, 0.0f, 0.1f },
        { 2, 0, 0.5f, 0.3f }, { 2, 1, 0.5f, 0.3f }, { 2, 2, 0.25f, 0.1f }, { 2, 3, 0.375f, 0.2f }, { 2, 4, 0.125f, 0.1f },
    };

    constexpr int n = 256, bin = 32;

    for (int layout = 0; layout < 3; ++layout)
    {
        KV_FFT_Processor p (layout);
        p.setWindowIndex (0);
        p.setOverlapFactor (1);
        p.setFftSizeIndex (5);
        enableAndWait (p);
        Feeder feeder (p, n, bin, { { { 0.5f, 0.25f }, { 0.3f, 0.1f } } });

        for (const auto& tc : cases)
        {
            if (tc.layout != layout)
                continue;

            SCOPED_TRACE ("layout " + juce::String (tc.layout) + " mode " + juce::String (tc.mode));
            std::vector<juce::AudioBuffer<float>> spectra;
            feeder.push (4 * n);
            ASSERT_TRUE (waitForSpectrum (p, spectra, tc.mode));
            EXPECT_NEAR (spectra[0].getSample (0, bin) / (n / 2), tc.route0, 1.0e-4f);
            EXPECT_NEAR (spectra[1].getSample (0, bin) / (n / 2), tc.route1, 1.0e-4f);
        }

        std::vector<juce::AudioBuffer<float>> spectra;
        feeder.push (4 * n);
        // Gives the worker time to finish a spectrum, so that the refusal concerns mode 5 and not
        // a lack of data.
        juce::Thread::sleep (20);
        EXPECT_FALSE (p.getSpectrum (spectra, 5));
    }
}

TEST (OlderFftProcessor, AnInvalidOverlapFactorIsRefusedAndTheWorkerStaysIdle)
{
    KV_FFT_Processor p;
    enableAndWait (p);
    Feeder feeder (p, 2048, 16, { { { 0.5f, 0.5f }, { 0.5f, 0.5f } } });

    for (auto factor : { 0, 3, 5, 32, -2 })
    {
        EXPECT_FALSE (p.setOverlapFactor (factor)) << factor;
        EXPECT_EQ (p.getOverlapFactor(), 2);
    }

    // Samples waiting and a worker that must not spin: it works off what there is and then
    // sleeps on its event.
    feeder.push (8192);
    juce::Thread::sleep (100);
    const auto before = lmt::test::threadCpuSeconds (p);
    juce::Thread::sleep (1000);
    const auto used = lmt::test::threadCpuSeconds (p) - before;

    // threadCpuSeconds returns -1 when it cannot get the thread's clock; two such readings would
    // differ by 0 and pass the next check unnoticed.
    EXPECT_GE (before, 0.0);
    EXPECT_LT (used, 0.05) << "worker used " << used << " s of CPU in one second";
}

TEST (OlderFftProcessor, AReaderNeverSeesAHalfWrittenSpectrum)
{
    // Every frame holds two bin-centred sines of one amplitude, the amplitude changing from
    // frame to frame; a spectrum copied while the next transform was written would show
    // the two bins at different amplitudes.
    constexpr int n = 1024, low = 8, high = n / 2 - 8;
    KV_FFT_Processor p (0);
    p.setWindowIndex (0);
    p.setOverlapFactor (1);
    p.setFftSizeIndex (7);
    enableAndWait (p);

    std::atomic<bool> stop { false };
    std::thread producer ([&]
    {
        std::array<juce::AudioBuffer<float>, 2> routes { juce::AudioBuffer<float> (1, n), juce::AudioBuffer<float> (1, n) };
        for (int frame = 0; ! stop.load(); ++frame)
        {
            // Amplitudes step from 0.1 to 0.82 and start over. The neighbours closest in
            // proportion, 0.74 and 0.82, still differ by about a tenth, far beyond the reader's
            // tolerance of a thousandth.
            const auto a = 0.1f + 0.08f * (float) (frame % 10);
            for (auto& r : routes)
                for (int i = 0; i < n; ++i)
                    r.setSample (0, i, a * (float) (std::sin (juce::MathConstants<double>::twoPi * low * i / n)
                                                    + std::sin (juce::MathConstants<double>::twoPi * high * i / n)));

            // The stop flag is watched here too; otherwise a full buffer could hold up the
            // producer, and join with it, after the reader has finished.
            while (p.getNumReady() > 131071 - n && ! stop.load())
                std::this_thread::yield();
            p.pushBlock (routes.data(), n);
        }
    });

    // A hundred reads of new spectra, however long a busy machine takes for them (a minute
    // is a hang bound, not a speed).
    std::vector<juce::AudioBuffer<float>> spectra;
    int reads = 0, torn = 0;
    const auto hangBound = juce::Time::getMillisecondCounter() + 60000;
    while (reads < 100 && torn == 0 && juce::Time::getMillisecondCounter() < hangBound)
    {
        if (! p.getSpectrum (spectra, 0))
        {
            std::this_thread::yield();
            continue;
        }

        ++reads;
        const auto a = spectra[0].getSample (0, low), b = spectra[0].getSample (0, high);
        // An EXPECT and not an ASSERT: returning from here would destroy the producer thread
        // unjoined, which ends the program.
        EXPECT_NEAR (a, b, 1.0e-3f * a) << "read " << reads;
        torn += std::abs (a - b) > 1.0e-3f * a ? 1 : 0;
    }

    stop.store (true);
    producer.join();
    // A torn read has already failed above, so this reports a run cut short by the time bound.
    EXPECT_TRUE (torn > 0 || reads == 100) << "the reader stopped at the hang bound after " << reads << " reads";
}

TEST (OlderFftProcessor, SwitchingOffStopsTheWorkerByRequest)
{
    KV_FFT_Processor p;
    enableAndWait (p);
    p.setEnabled (false);
    EXPECT_TRUE (lmt::test::pumpUntil ([&] { return ! p.isThreadRunning(); }, 60000));

    std::vector<juce::AudioBuffer<float>> spectra;
    EXPECT_FALSE (p.getSpectrum (spectra, 0));
}
