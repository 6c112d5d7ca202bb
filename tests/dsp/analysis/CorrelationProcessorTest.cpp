#include "dsp/analysis/KvFftCorrelationProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
    /** An audio thread pushing a ramp (sample n of channel c holds n + c x 0.5, exact in
        float for this test's length) in blocks.
    */
    struct AudioSide
    {
        explicit AudioSide (KvFftCorrelationProcessor& p) : processor (p)
        {
            thread = std::thread ([this]
            {
                juce::AudioBuffer<float> block (2, 256);
                while (! stop.load())
                {
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < 256; ++i)
                            block.setSample (c, i, (float) (next + i) + 0.5f * (float) c);
                    next += 256;
                    processor.pushBlock (block);
                    std::this_thread::sleep_for (std::chrono::microseconds (500));
                }
            });
        }

        ~AudioSide()    { stop.store (true); thread.join(); }

        KvFftCorrelationProcessor& processor;
        std::atomic<bool> stop { false };
        juce::int64 next = 0;
        std::thread thread;
    };

    /** The display: requests frames on the message thread until the condition holds, or a
        hang bound of a minute. */
    bool requestUntil (KvFftCorrelationProcessor& p, const std::function<bool()>& condition, int timeoutMs = 60000)
    {
        return lmt::test::pumpUntil ([&] { p.requestFrame(); return condition(); }, timeoutMs);
    }
}

TEST (CorrelationProcessor, StartsDisabledAndReconfiguresOnceEveryPartyHasParked)
{
    KvFftCorrelationProcessor p;
    EXPECT_FALSE (p.isReconfigured());

    // The audio and display sides park at their first step; a stopped worker counts as parked.
    AudioSide audio (p);
    ASSERT_TRUE (requestUntil (p, [&] { return p.isReconfigured(); }));
    EXPECT_EQ (p.getFftSize(), 2048);
    EXPECT_EQ (p.getFftOrder(), 11);
    EXPECT_EQ (p.getHop(), 1024);
    EXPECT_EQ (p.getWindowTable().size(), 2048u);
    EXPECT_FALSE (p.isThreadRunning());
}

TEST (CorrelationProcessor, CollectsTheNewestCompleteFrameAndFlipsBetweenItsOutputs)
{
    KvFftCorrelationProcessor p;
    p.setFftSize (1024);
    p.setOverlapFrames (4);
    p.setEnabled (true);

    AudioSide audio (p);
    ASSERT_TRUE (requestUntil (p, [&] { return p.isReconfigured() && p.isThreadRunning(); }));
    EXPECT_EQ (p.getHop(), 256);

    const juce::AudioBuffer<float>* previous = nullptr;
    int rounds = 0, flips = 0, completeFrames = 0;

    // Six frames at least, and on until one the ramp filled without a gap: on a busy machine
    // the worker may be held up for several frames running. A minute bounds the wait.
    const auto end = juce::Time::getMillisecondCounterHiRes() + 60000.0;

    for (; rounds < 6 || (completeFrames == 0 && juce::Time::getMillisecondCounterHiRes() < end); ++rounds)
    {
        // Wait for a frame that the ramp has filled completely.
        ASSERT_TRUE (p.requestFrame());
        ASSERT_TRUE (lmt::test::pumpUntil ([&] { return p.isFramePublished(); }));

        const auto& frame = p.getPickedFrame();
        ASSERT_EQ (frame.getNumSamples(), 1024);

        // Oldest first on both channels. A FIFO that overflowed while the worker was held
        // up drops samples, so the ramp may jump ahead, never back.
        bool consecutive = frame.getSample (0, 0) > 0.0f;
        for (int i = 1; i < 1024; ++i)
        {
            const auto a = frame.getSample (0, i - 1), b = frame.getSample (0, i);
            ASSERT_FLOAT_EQ (frame.getSample (1, i), b == 0.0f ? 0.0f : b + 0.5f);
            if (a > 0.0f)
            {
                ASSERT_GT (b, a);
            }
            consecutive = consecutive && b == a + 1.0f;
        }
        completeFrames += consecutive ? 1 : 0;

        const auto* now = p.getPublished();
        ASSERT_NE (now, nullptr);
        if (previous != nullptr && now != previous)
            ++flips;
        previous = now;

        // The module leaves the outputs unfilled: they stay cleared, channels x 2N.
        EXPECT_EQ (now->getNumSamples(), 2048);
        EXPECT_EQ (now->getMagnitude (0, 2048), 0.0f);
    }

    EXPECT_EQ (flips, rounds - 1);
    EXPECT_GT (completeFrames, 0);
}

TEST (CorrelationProcessor, ChangesWhileAudioFlowsWaitForAllThreeSidesToPark)
{
    KvFftCorrelationProcessor p;
    p.setEnabled (true);
    AudioSide audio (p);
    ASSERT_TRUE (requestUntil (p, [&] { return p.isReconfigured() && p.isThreadRunning(); }));

    struct Change { int size, overlap; };
    for (auto change : { Change { 512, 2 }, Change { 8192, 16 }, Change { 256, 1 }, Change { 4096, 8 } })
    {
        p.setFftSize (change.size);
        p.setOverlapFrames (change.overlap);
        p.setWindowType (change.overlap % 8);
        EXPECT_FALSE (p.isReconfigured());
        ASSERT_TRUE (requestUntil (p, [&] { return p.isReconfigured(); }));
        EXPECT_EQ (p.getHop(), change.size / change.overlap);
        EXPECT_TRUE (p.isThreadRunning());
        ASSERT_TRUE (p.requestFrame());
        ASSERT_TRUE (lmt::test::pumpUntil ([&] { return p.isFramePublished(); }));
        EXPECT_EQ (p.getPickedFrame().getNumSamples(), change.size);
    }
}

TEST (CorrelationProcessor, SizesSnapToPowersOfTwoAndAHopIsNeverEmpty)
{
    KvFftCorrelationProcessor p;
    AudioSide audio (p);
    p.setFftSize (3000);            // nearest in log scale: 2048
    p.setOverlapFrames (100000);    // more frames than samples: one per sample at most
    ASSERT_TRUE (requestUntil (p, [&] { return p.isReconfigured(); }));
    EXPECT_EQ (p.getHop(), 1);

    p.setFftSize (1 << 20);
    p.setOverlapFrames (3);
    ASSERT_TRUE (requestUntil (p, [&] { return p.isReconfigured(); }));
    EXPECT_EQ (p.getHop(), 65536 / 4);
}

TEST (CorrelationProcessor, SwitchingOffStopsAndJoinsTheWorker)
{
    KvFftCorrelationProcessor p;
    p.setEnabled (true);
    AudioSide audio (p);
    ASSERT_TRUE (requestUntil (p, [&] { return p.isReconfigured() && p.isThreadRunning(); }));

    p.setEnabled (false);
    ASSERT_TRUE (requestUntil (p, [&] { return p.isReconfigured(); }));
    EXPECT_FALSE (p.isThreadRunning());

    // A later change is not held back by the stopped worker.
    p.setFftSize (512);
    EXPECT_TRUE (requestUntil (p, [&] { return p.isReconfigured(); }));
}
