/*
 * Checks the path from audio frames to drawn envelopes. A KvWaveformProcessor gathers a fixed
 * number of frames into one point, the peak magnitude of each series, and queues finished points
 * for a reader; KvWaveOutlineProcessor keeps a minimum for its third series instead. The queue
 * drops its oldest point when full and repeats the last one when empty, so a reader that counts
 * points looks at getFillCount first. A visualiser's worker thread builds envelopes from the
 * points while the view is visible, and paint draws them.
 */
#include "dsp/analysis/KvWaveOutlineVisualiser.h"
#include "support/MessageLoop.h"
#include "tests/dsp/analysis/AnalysisSignals.h"
#include "tests/dsp/analysis/ImageChecks.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
    void pushPoints (KvWaveformProcessor& p, int points, float value = 0.5f)
    {
        const float frame[3] = { value, -value, value };
        for (int i = 0; i < points * p.getSamplesPerPoint(); ++i)
            p.pushFrame (frame);
    }
}

TEST (WaveformProcessor, EachPointHoldsThePeakMagnitudeOfItsFrames)
{
    KvWaveformProcessor p (4);
    const float frames[][2] = { { 0.1f, -0.2f }, { -0.7f, 0.1f }, { 0.3f, 0.3f }, { 0.0f, -0.4f },
                                { 0.2f, 0.2f } };
    for (auto& f : frames)
        p.pushFrame (f);

    // Four frames make a point, so five leave one finished and one begun with 0.2.
    EXPECT_EQ (p.getFillCount(), 1);
    auto point = p.popOldestPoint();
    EXPECT_FLOAT_EQ (point[0], 0.7f);
    EXPECT_FLOAT_EQ (point[1], 0.4f);
    EXPECT_EQ (p.getFillCount(), 0);

    // Nothing complete: the last point again, not the half-made one.
    point = p.popOldestPoint();
    EXPECT_FLOAT_EQ (point[0], 0.7f);
    EXPECT_EQ (p.getFillCount(), 0);
}

TEST (WaveformProcessor, AtMost127PointsWaitAndTheOldestIsDropped)
{
    KvWaveformProcessor p (2);
    for (int i = 0; i < 130; ++i)
    {
        const float frame[2] = { (float) i / 1000.0f, 0.0f };
        p.pushFrame (frame);
        p.pushFrame (frame);
    }

    // Of points 0 to 129 the first three had to go, so the oldest left is point 3 with 0.003.
    EXPECT_EQ (p.getFillCount(), 127);
    EXPECT_FLOAT_EQ (p.popOldestPoint()[0], 0.003f);

    // Drops a point without returning it: after the pop above and this call points 3 and 4 are
    // gone, and 127 - 2 = 125 remain.
    p.consumePoint();
    EXPECT_EQ (p.getFillCount(), 125);
    EXPECT_FLOAT_EQ (p.popOldestPoint()[0], 0.005f);
}

TEST (WaveformProcessor, OutlineProcessorKeepsTheMinimumOfItsThirdSeries)
{
    KvWaveOutlineProcessor p (3);
    const float frames[][3] = { { 0.1f, 0.1f, 0.8f }, { 0.1f, 0.1f, -0.3f }, { 0.1f, 0.1f, 0.5f } };
    for (auto& f : frames)
        p.pushFrame (f);

    // Before any point completes, the third series reads 1.0 (its empty value).
    KvWaveOutlineProcessor fresh (3);
    EXPECT_FLOAT_EQ (fresh.popOldestPoint()[2], 1.0f);

    const auto point = p.popOldestPoint();
    ASSERT_EQ (point.size(), 3u);
    // The magnitudes are 0.8, 0.3 and 0.5, so the minimum is 0.3; a signed minimum would give
    // -0.3.
    EXPECT_FLOAT_EQ (point[2], 0.3f);

    // The next point starts at 1.0 again.
    const float frame[3] = { 0.0f, 0.0f, 0.9f };
    for (int i = 0; i < 3; ++i)
        p.pushFrame (frame);
    // A minimum carried over from the first point would read 0.3 here.
    EXPECT_FLOAT_EQ (p.popOldestPoint()[2], 0.9f);
}

TEST (WaveformProcessor, BecomingActiveRestartsEmpty)
{
    KvWaveformProcessor p (2);
    p.setActive (true);
    pushPoints (p, 10);
    const float half[2] = { 0.9f, 0.9f };
    p.pushFrame (half);
    EXPECT_EQ (p.getFillCount(), 10);

    p.setActive (false);
    p.setActive (true);
    EXPECT_EQ (p.getFillCount(), 0);

    // The half-made point was restarted too.
    const float small[2] = { 0.1f, 0.1f };
    p.pushFrame (small);
    p.pushFrame (small);
    // Had the frame of 0.9 survived the restart, the peak would be 0.9.
    EXPECT_FLOAT_EQ (p.popOldestPoint()[0], 0.1f);
}

TEST (WaveformProcessor, ProducerAndConsumerOnTwoThreadsSeeOnlyWholePointsInOrder)
{
    KvWaveformProcessor p (8);
    std::atomic<bool> stop { false };

    // Point n holds the value n in both series (exact in float for this run's length).
    struct Producer
    {
        // The thread starts inside the initialiser list, before stopFlag is bound, so the lambda
        // captures the constructor's arguments and not the members.
        Producer (KvWaveformProcessor& proc, std::atomic<bool>& s) : thread ([&proc, &s]
        {
            // Up to 2 to the 24th a float holds every whole number exactly; beyond it neighbouring
            // values would merge.
            for (int n = 1; ! s.load() && n < (1 << 24); ++n)
            {
                // Kept ahead of the consumer by half the points held, so that it never runs
                // out of points to read however the two threads are scheduled.
                while (proc.getFillCount() >= KvWaveformProcessor::capacity / 2 && ! s.load())
                    std::this_thread::yield();

                const float frame[2] = { (float) n, (float) n };
                for (int i = 0; i < 8; ++i)
                    proc.pushFrame (frame);
            }
        }), stopFlag (s) {}
        // Stops and joins on the early return of a failed ASSERT too; a std::thread destroyed
        // unjoined ends the program.
        ~Producer() { stopFlag.store (true); thread.join(); }
        std::thread thread;
        std::atomic<bool>& stopFlag;
    } producer (p, stop);

    // A thousand and one points, however long a busy machine takes for them (a minute is a
    // hang bound, not a speed).
    float last = 0.0f;
    int popped = 0;
    const auto hangBound = juce::Time::getMillisecondCounter() + 60000;
    while (popped <= 1000 && juce::Time::getMillisecondCounter() < hangBound)
    {
        // A pop from an empty queue would repeat the last point and be counted as a new one.
        if (p.getFillCount() == 0)
        {
            std::this_thread::yield();
            continue;
        }
        const auto point = p.popOldestPoint();
        ASSERT_FLOAT_EQ (point[0], point[1]);
        ASSERT_GE (point[0], last);
        last = point[0];
        ++popped;
    }

    EXPECT_GT (popped, 1000) << "the consumer stopped at the hang bound";
}

TEST (WaveformVisualiser, ItsWorkerBuildsScrollingEnvelopesThatPaintDraws)
{
    KvWaveformProcessor processor (64);
    double pointsPerSecond = 400.0;
    processor.setActive (true);

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        for (int b = 0; ! stop.load(); ++b)
        {
            processor.pushBlock (lmt::test::makeSine (2, 256, 200.0, 48000.0, 0.6f, b * 256));
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    const juce::Colour back (0xff101010);
    for (int kind = 0; kind < 2; ++kind)
    {
        SCOPED_TRACE (kind == 0 ? "linear" : "decibels");
        // Declared before the view, and so destroyed after it, because the view's worker may still
        // be reading when the loop body ends.
        KvWaveOutlineProcessor outlineSource (64);
        std::unique_ptr<KvWaveformVisualiser> view;
        if (kind == 0)
            view = std::make_unique<KvWaveformVisualiser> (processor, &pointsPerSecond);
        else
            view = std::make_unique<KvWaveOutlineVisualiser> (outlineSource, &pointsPerSecond);

        view->setSize (400, 200);
        EXPECT_EQ (view->getNumPoints(), 180);
        view->setVisible (true);
        EXPECT_TRUE (view->isThreadRunning());

        if (kind == 1)
        {
            // Becoming active empties the queue, so this has to come before the push.
            outlineSource.setActive (true);
            outlineSource.pushBlock (lmt::test::makeSine (3, 48000, 200.0, 48000.0, 0.6f));
        }

        ASSERT_TRUE (lmt::test::pumpUntil ([&] { return view->getNumPublishedSets() > 0; }, 60000));
        // At 400 points per second this gives time for about 160 more points, most of the 180 the
        // view holds.
        juce::Thread::sleep (400);

        juce::Image image (juce::Image::RGB, 400, 200, true);
        {
            juce::Graphics g (image);
            g.fillAll (back);
            view->paintEntireComponent (g, false);
        }

        // Envelopes across the plot, labels in the margin.
        EXPECT_GT (lmt::test::pixelsUnlike (image, back, { 60, 0, 340, 200 }), 4000);
        EXPECT_GT (lmt::test::pixelsUnlike (image, back, { 0, 0, 40, 200 }), 20);

        view->setVisible (false);
        EXPECT_FALSE (view->isThreadRunning());
        view->setVisible (true);
    }   // destroyed while its worker runs

    stop.store (true);
    audio.join();
}
