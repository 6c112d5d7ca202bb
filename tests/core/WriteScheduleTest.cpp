// When changes that keep coming are written (the Standalone's settings file): at most once per
// interval, never later than the delay after the first change not written, and a moment after
// a single change. Driven by a clock the test keeps, a millisecond at a time.

#include "core/WriteSchedule.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{
    constexpr WriteSchedule::Timing timing {};     // as the Standalone's settings use it

    // Changes at the given times; the schedule is asked every millisecond until nothing waits
    // any more, and every write it asks for is made at once.
    std::vector<juce::int64> writesFor (const std::vector<juce::int64>& changes)
    {
        WriteSchedule schedule (timing);
        std::vector<juce::int64> writes;
        size_t next = 0;

        for (juce::int64 now = 0; next < changes.size() || schedule.due().has_value(); ++now)
        {
            for (; next < changes.size() && changes[next] == now; ++next)
                schedule.changed (now);

            if (schedule.isDue (now))
            {
                writes.push_back (now);
                schedule.wrote (now);
            }
        }

        return writes;
    }

    std::vector<juce::int64> every (int intervalMs, int forMs, int startingAt = 0)
    {
        std::vector<juce::int64> times;

        for (int t = startingAt; t < startingAt + forMs; t += intervalMs)
            times.push_back (t);

        return times;
    }

    struct ChangePattern
    {
        const char* what;
        std::vector<juce::int64> changes;
        size_t minWrites;
    };

    void PrintTo (const ChangePattern& p, std::ostream* os)     { *os << p.what; }

    class ChangesThatKeepComing  : public ::testing::TestWithParam<ChangePattern> {};

    std::vector<juce::int64> joined (std::vector<juce::int64> a, const std::vector<juce::int64>& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    }

    const ChangePattern changePatterns[] =
    {
        // A 10 s drag, as the pointer moves (every frame) and as the Standalone's window copies
        // the state into its settings (every second).
        { "a 10 s drag, a change every 16 ms", every (16, 10000), 5 },
        { "a 10 s drag, a change every 300 ms", every (300, 10000), 5 },
        { "a 10 s drag, a change every second", every (1000, 10000), 10 },
        { "a change every 2.5 s", every (2500, 10000), 4 },
        { "bursts of 20 changes a second apart", joined (every (10, 200), joined (every (10, 200, 1000), every (10, 200, 2000))), 2 },
        { "a drag of 34 s", every (50, 34000), 17 },
    };
}

// While changes keep coming, the file is written at least every two seconds and never more
// than once a second; every change is on disk at most two seconds after it was made, and
// nothing waits once the last one is written.
TEST_P (ChangesThatKeepComing, AreWrittenAtMostOnceASecondAndAtLeastEveryTwoSeconds)
{
    const auto& pattern = GetParam();
    const auto writes = writesFor (pattern.changes);

    ASSERT_GE (writes.size(), pattern.minWrites);

    for (size_t i = 1; i < writes.size(); ++i)
        EXPECT_GE (writes[i] - writes[i - 1], timing.minIntervalMilliseconds) << "write " << i << " at " << writes[i];

    for (auto change : pattern.changes)
    {
        const auto firstWriteAfter = std::lower_bound (writes.begin(), writes.end(), change);
        ASSERT_NE (firstWriteAfter, writes.end()) << "the change at " << change << " is never written";
        EXPECT_LE (*firstWriteAfter - change, timing.maxDelayMilliseconds) << "the change at " << change;
    }

    EXPECT_GE (writes.back(), pattern.changes.back());
}

INSTANTIATE_TEST_SUITE_P (Cases, ChangesThatKeepComing, ::testing::ValuesIn (changePatterns));

// A single change waits a moment for others, as a burst of them does (one write for all); the
// quiet moment restarts at each change, but not beyond the delay.
TEST (WriteSchedule, ASingleChangeIsWrittenAMomentAfterItWasMade)
{
    EXPECT_EQ (writesFor ({ 100 }), (std::vector<juce::int64> { 100 + timing.quietMilliseconds }));
    EXPECT_EQ (writesFor ({ 100, 120, 400 }), (std::vector<juce::int64> { 400 + timing.quietMilliseconds }));
    EXPECT_EQ (writesFor (every (400, 3000, 100)), (std::vector<juce::int64> { 100 + timing.maxDelayMilliseconds, 2900 + timing.quietMilliseconds }));

    // A change just after a write waits for the interval.
    EXPECT_EQ (writesFor ({ 0, 600 }), (std::vector<juce::int64> { timing.quietMilliseconds, timing.quietMilliseconds + timing.minIntervalMilliseconds }));
}

// Nothing waits before the first change or after a write took everything; a write made by
// other means (the close button's) takes what waited, and the interval counts from it.
TEST (WriteSchedule, AWriteTakesEverythingThatWaited)
{
    WriteSchedule schedule (timing);
    EXPECT_FALSE (schedule.due().has_value());
    EXPECT_FALSE (schedule.isDue (1000000));

    schedule.changed (10);
    EXPECT_EQ (schedule.due(), 10 + timing.quietMilliseconds);
    EXPECT_FALSE (schedule.isDue (10 + timing.quietMilliseconds - 1));
    EXPECT_TRUE (schedule.isDue (10 + timing.quietMilliseconds));

    schedule.wrote (20);
    EXPECT_FALSE (schedule.due().has_value());

    schedule.changed (30);
    EXPECT_EQ (schedule.due(), 20 + timing.minIntervalMilliseconds);
}
