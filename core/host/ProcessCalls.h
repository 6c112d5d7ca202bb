#pragma once

#include <atomic>
#include <cstdint>

/**
    The host's process calls into JUCE's VST3 wrapper, as the plug-in's guard in front of the
    wrapper's IAudioProcessor sees them: every call, the ones that only pass parameter values
    (no samples, no buses: the wrapper does not call processBlock then) included.

    The wrapper applies the host's input parameter changes at the start of a call, and writes
    what the plug-in handed it for the host into the call's output changes at its end. So a
    value that comes to a parameter on a thread while that thread is inside a call is the
    host's own (its automation or what it passes from its controls), and a value handed to the
    wrapper has left for the host once a call that started after it has ended. Counted, not
    timed: how long calls take, or how far apart they come, decides nothing.

    Whether processing runs is what the host has said: the processor prepared (the wrapper's
    setActive) and not stopped (setProcessing). Counts are 64-bit and do not wrap.

    Threads: Call on the thread the host processes on (no lock, no allocation, no clock: two
    plain stores); setActive and setProcessing on whichever thread the host calls them on; the
    rest on any thread. Lock-free.
*/
class ProcessCalls
{
public:
    /** One process call of the host's, for as long as it lives; made on the calling thread.
        Calls of one instance do not overlap (the host serialises them). */
    class Call
    {
    public:
        explicit Call (ProcessCalls& calls) noexcept;
        ~Call();

    private:
        ProcessCalls& calls;
        const ProcessCalls* const previous;

        Call (const Call&) = delete;
        Call& operator= (const Call&) = delete;
    };

    /** The calls that have started, and those that have ended, so far. */
    std::uint64_t started() const noexcept          { return startedCalls.load (std::memory_order_acquire); }
    std::uint64_t ended() const noexcept            { return endedCalls.load (std::memory_order_acquire); }

    /** Whether the calling thread is inside a process call of these calls' instance: what
        comes to a parameter now comes with the host's input changes. */
    bool isCallOnThisThread() const noexcept;

    /** The host's word on the processing: prepared (active) and processing. Returns whether
        processing runs now. */
    bool setActive (bool isActive) noexcept;
    bool setProcessing (bool isProcessing) noexcept;
    bool isRunning() const noexcept                 { return active.load() && processing.load(); }

private:
    std::atomic<std::uint64_t> startedCalls { 0 }, endedCalls { 0 };
    std::atomic<bool> active { false }, processing { true };

    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
};
