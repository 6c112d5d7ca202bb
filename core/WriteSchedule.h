#pragma once

#include <juce_core/juce_core.h>
#include <optional>

/**
    When changes that keep coming are written: a change waits a moment for the ones that
    follow it, but never longer than a set delay after the first change not yet written, and
    a write never comes sooner than a set interval after the one before. So a drag that
    changes something every fraction of a second is written at least once per delay and at
    most once per interval, and the file never falls further behind than the delay; a
    single change is written a moment after it was made.

    Times are milliseconds on any clock that does not go back; the caller tells the schedule
    what happened and when, and asks when the next write is due.

    Threads: one at a time (the caller's).
*/
class WriteSchedule
{
public:
    struct Timing
    {
        int quietMilliseconds = 500;        // a change waits this long for the next one ...
        int maxDelayMilliseconds = 2000;    // ... but no longer than this after the first one not written
        int minIntervalMilliseconds = 1000; // and no write comes sooner than this after the last
    };

    explicit WriteSchedule (Timing timingToUse) noexcept  : timing (timingToUse) {}

    /** A change was made at that time. */
    void changed (juce::int64 now) noexcept;

    /** A write was tried at that time (whether or not it succeeded), or nothing was left to
        write: every change made until then is done with. */
    void wrote (juce::int64 now) noexcept;

    /** When the changes not yet written are due; nothing when there are none. */
    std::optional<juce::int64> due() const noexcept;

    /** Whether changes are waiting and due at that time. */
    bool isDue (juce::int64 now) const noexcept       { const auto d = due(); return d.has_value() && *d <= now; }

    const Timing& getTiming() const noexcept            { return timing; }

private:
    Timing timing;
    std::optional<juce::int64> firstUnwritten, lastChange, lastWrite;
};
