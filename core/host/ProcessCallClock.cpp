/*
 * Counts process calls as they start and end, and keeps recent start times in a ring, each packed
 * with its call's number in one atomic word.
 */
#include "core/host/ProcessCallClock.h"
#include <juce_core/juce_core.h>

static_assert (std::atomic<std::uint64_t>::is_always_lock_free);

void ProcessCallClock::callStarting() noexcept
{
    // A separate load and store, so calls must start one at a time: two at once would share a
    // number.
    const auto n = startedCalls.load() + 1;

    // The time goes in before the count: whoever sees call n counted finds its time.
    startTimes[n % remembered].store ((std::uint64_t (n) << 32) | now());
    startedCalls.store (n);
}

void ProcessCallClock::callEnded() noexcept
{
    endedCalls.store (startedCalls.load());
}

std::optional<std::uint32_t> ProcessCallClock::startTimeOf (std::uint32_t n) const noexcept
{
    const auto entry = startTimes[n % remembered].load();

    // A later call may have reused the slot; for a call not counted yet the unsigned difference
    // wraps round and is refused too.
    if ((std::uint32_t) (entry >> 32) != n || startedCalls.load() - n >= remembered)
        return std::nullopt;

    return (std::uint32_t) entry;
}

std::uint32_t ProcessCallClock::now() noexcept
{
    return juce::Time::getMillisecondCounter();
}
