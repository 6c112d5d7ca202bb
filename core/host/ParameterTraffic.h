#pragma once

#include "core/host/ProcessCallClock.h"
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

/**
    One parameter's values between the host and the plug-in: the host's writes as they arrive,
    and what the plug-in handed to JUCE's VST3 wrapper to go out to the host with the processing
    (the route of values made off the wrapper's message thread). It alone decides whether a
    value coming from the host is a new write of the host's, a copy of the plug-in's own value
    coming back, or the second copy of a write of the host's that has arrived already.

    A value handed to the wrapper waits there until a process call takes it to the host, with
    the call's output changes. A host that passes those back (JUCE's hosting does, on its
    message thread soon after the call) gives it to the controller, and so to the parameter,
    after whatever the host itself wrote meanwhile: such a copy must not replace the host's
    write. Each of the plug-in's recent values is taken for its copy coming back once, and only
    while the host can still hold it: from the first call that may have taken it out, for two
    calls on a thread that processes (a host that passes it on within the call) and for
    returnWindowMs on any other thread, whether the processing goes on or not. A value still
    waiting in the wrapper has not reached the host and cannot come back from it; a host that
    never passes values back is never waited for beyond that window.

    A write of the host's reaches the plug-in twice: through the controller (on the host's UI
    thread, or at JUCE's hosting's next flush) and through the next process call's parameter
    changes, and either may come first. The second copy, on the other way, is the same write:
    it comes with one of the next two process calls, or within returnWindowMs through the
    controller. When the plug-in has shown a newer value of its own in between (the unit
    switched memories, say), the second copy must not replace it.

    What the wrapper may still hold for the host (the plug-in's own values and the host's
    values the plug-in repeats after them) is known to the host parameter, which follows it
    with the host's newer write.

    Threads: the host's side on any thread, the audio thread included (no lock, no allocation);
    handingOver, handOverWithdrawn and handedOver on the one thread that hands values to the
    wrapper.
*/
class ParameterTraffic
{
public:
    /** How long a host may take, after a process call took a value out, to pass it back; and
        how long the controller's copy of a host write may come after the process call's. */
    static constexpr std::uint32_t returnWindowMs = 500;

    /** Whose value is handed over: the plug-in's own, or the host's write repeated after one
        of the plug-in's that may reach the host later (the host has that value already). */
    enum class Origin { plugin, hostRepeated };

    //==============================================================================
    /** The host has written the parameter: the write was taken (onProcessingThread: it came
        with a process call). Without a clock (no host), no second copy is looked for. */
    void hostWrote (float value, bool onProcessingThread, const ProcessCallClock* calls) noexcept;

    std::uint32_t hostWritesSoFar() const noexcept      { return writes.load(); }

    /** Whether a value coming from the host is a copy of the plug-in's own coming back. A
        copy is recognised once: the next value, equal or not, is the host's. */
    bool isOwnValueComingBack (float value, bool onProcessingThread, const ProcessCallClock& calls) noexcept;

    /** Whether a value coming from the host is the second copy of the host's last write, on
        the other way. Recognised once. */
    bool isSecondCopyOfHostWrite (float value, bool onProcessingThread, const ProcessCallClock& calls) noexcept;

    //==============================================================================
    /** Right before the value is handed to the wrapper: from here on it may reach the host. */
    void handingOver (float value, Origin origin, const ProcessCallClock& calls) noexcept;

    /** Right after, when it was not handed over after all (the host wrote meanwhile). */
    void handOverWithdrawn() noexcept;

    /** Right after it was: the wrapper holds it until the end of the next process call that
        starts. */
    void handedOver (float value, const ProcessCallClock& calls) noexcept;

    /** The last value handed to the wrapper while it may still be waiting there for a process
        call: it reaches the host after whatever the host has done since. */
    std::optional<float> valueStillInWrapper (const ProcessCallClock& calls) const noexcept;

private:
    std::atomic<std::uint32_t> writes { 0 };

    // The host's last write taken: its bits, a tag, the calls started then (low bits), whether
    // its second copy has come and whether it came through a process call; its time in a second
    // word with the same tag, written first.
    std::atomic<std::uint64_t> lastHostWrite { 0 };
    std::atomic<std::uint64_t> lastHostWriteTime { 0 };
    std::atomic<std::uint16_t> hostWriteTag { 0 };

    // The last value handed to the wrapper: its bits above, the calls started when it was
    // handed over below.
    static constexpr std::uint64_t nothingInWrapper = ~std::uint64_t (0);
    std::atomic<std::uint64_t> inWrapper { nothingInWrapper };
    std::uint64_t inWrapperBefore = nothingInWrapper;       // the handing-over thread's

    // The plug-in's recent values handed over, while they may come back: each its bits, a tag,
    // the calls started then (low bits), whether a call was under way then, and whether it
    // has come back. Its time goes in a second word with the same tag, written first; a reader
    // that finds two tags has met a newer value and takes neither.
    struct Own
    {
        std::atomic<std::uint64_t> word { 0 };
        std::atomic<std::uint64_t> time { 0 };
    };

    static constexpr size_t ownValuesKept = 8;
    std::array<Own, ownValuesKept> own;
    size_t nextOwn = 0;                                     // the handing-over thread's
    std::uint16_t ownTag = 0;                               // the handing-over thread's
    Own* lastOwn = nullptr;                                 // the handing-over thread's

    bool cameBack (Own& entry, float value, bool onProcessingThread, const ProcessCallClock& calls) noexcept;
};
