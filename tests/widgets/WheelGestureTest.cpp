/*
 * Steps a wheel gesture object by hand and lets real timers run through the pumped message loop.
 * The first signal() calls onBegin at once, further ones prolong the same gesture, and onEnd comes
 * from the timer or from finish(). A recorder keeps the time of each callback, so the tests can
 * compare counts and gaps.
 */
#include "support/MessageLoop.h"
#include "widgets/KvMouseWheelWaitableEvent.h"
#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    struct Recorder
    {
        // The callbacks hold this recorder's address, so it has to stay in place while the wheel
        // can still call them.
        explicit Recorder (KvMouseWheelWaitableEvent& e)
        {
            e.onBegin = [this] { begins.push_back (juce::Time::getMillisecondCounter()); };
            e.onEnd = [this] { ends.push_back (juce::Time::getMillisecondCounter()); };
        }

        std::vector<juce::uint32> begins, ends;
    };
}

TEST (WheelGesture, OneStepIsOneGestureEndingHalfToOneTimeoutLater)
{
    KvMouseWheelWaitableEvent wheel (1000);
    Recorder r (wheel);

    wheel.signal();
    EXPECT_TRUE (wheel.isGestureRunning());
    ASSERT_EQ (r.begins.size(), 1u);
    EXPECT_TRUE (r.ends.empty());

    ASSERT_TRUE (pumpUntil ([&] { return ! r.ends.empty(); }, 60000));
    // Timers never fire early: the end comes half a timeout after the step at the soonest. How
    // late it comes is the machine's load (the wait above is a hang bound).
    const auto gap = r.ends[0] - r.begins[0];
    // Half of 1000 is 500; 5 ms are allowed for the millisecond clock.
    EXPECT_GE (gap, 495u);
    EXPECT_FALSE (wheel.isGestureRunning());

    pumpMessages (600);
    EXPECT_EQ (r.begins.size(), 1u);
    EXPECT_EQ (r.ends.size(), 1u);
}

TEST (WheelGesture, StepsCloserThanHalfTheTimeoutKeepOneGesture)
{
    KvMouseWheelWaitableEvent wheel (1000);
    Recorder r (wheel);

    for (int i = 0; i < 8; ++i)
    {
        wheel.signal();
        // Each pause is under the half timeout of 500, yet the eight add up to 2400, well past the
        // timeout, so only prolonging keeps the gesture open.
        pumpMessages (300);
    }

    EXPECT_EQ (r.begins.size(), 1u);
    EXPECT_TRUE (r.ends.empty());
    EXPECT_TRUE (wheel.isGestureRunning());

    ASSERT_TRUE (pumpUntil ([&] { return ! r.ends.empty(); }, 60000));
    EXPECT_EQ (r.begins.size(), 1u);
}

TEST (WheelGesture, FinishEndsAtOnceAndTheNextStepBeginsAgain)
{
    KvMouseWheelWaitableEvent wheel (1400);
    Recorder r (wheel);

    wheel.signal();
    wheel.signal();
    wheel.finish();
    EXPECT_EQ (r.ends.size(), 1u);
    EXPECT_FALSE (wheel.isGestureRunning());

    wheel.signal();
    EXPECT_EQ (r.begins.size(), 2u);
    wheel.finishIfRunning();
    // Finds no gesture running, so the count of ends stays at 2.
    wheel.finishIfRunning();
    EXPECT_EQ (r.ends.size(), 2u);
}

TEST (WheelGesture, WithoutABeginCallbackStepsAreIgnoredAndDestructionCallsNothing)
{
    int ends = 0;
    {
        KvMouseWheelWaitableEvent wheel (1000);
        wheel.onBegin = nullptr;
        wheel.onEnd = [&] { ++ends; };
        wheel.signal();
        EXPECT_FALSE (wheel.isGestureRunning());
    }

    {
        KvMouseWheelWaitableEvent wheel (1000);
        wheel.onEnd = [&] { ++ends; };
        // The wheel is destroyed in the middle of this gesture, at the end of the block.
        wheel.signal();
        EXPECT_TRUE (wheel.isGestureRunning());
    }

    pumpMessages (1200);
    EXPECT_EQ (ends, 0);
}
