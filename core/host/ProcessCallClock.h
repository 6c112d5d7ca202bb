#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

/**
    The host's process calls as the plug-in counts them: how many have started, whether one
    is under way, and when the recent ones started. JUCE's VST3 wrapper hands the host what
    the plug-in passed it for the host at the end of the next call, so these tell when a value
    may have left it.

    Threads: callStarting and callEnded on the audio thread (no lock, no allocation); the rest
    on any thread. Lock-free.
*/
class ProcessCallClock
{
public:
    /** At the start and the end of each process call. */
    void callStarting() noexcept;
    void callEnded() noexcept;

    /** The number of calls started so far (wraps). */
    std::uint32_t started() const noexcept                 { return startedCalls.load(); }

    /** Whether a call has started and not ended. */
    bool isCallUnderWay() const noexcept                    { return startedCalls.load() != endedCalls.load(); }

    /** When call number n (counted as started() counts) started, while it is one of the
        latest calls; empty for an older one or one that has not started. */
    std::optional<std::uint32_t> startTimeOf (std::uint32_t n) const noexcept;

    /** The clock the times are given in, in milliseconds (wraps). */
    static std::uint32_t now() noexcept;

private:
    static constexpr std::uint32_t remembered = 64;

    std::atomic<std::uint32_t> startedCalls { 0 }, endedCalls { 0 };

    // Per call, its number in the upper half and its start time in the lower half.
    std::array<std::atomic<std::uint64_t>, remembered> startTimes {};
};
