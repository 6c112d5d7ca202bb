#pragma once

#include "core/host/ProcessCalls.h"
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

/**
    One parameter's values between the host and the plug-in: what the plug-in handed to JUCE's
    VST3 wrapper for the host, what came from the host and which way, and whether what comes is
    taken. The host parameter asks it about every value the host sets, and tells it every value
    it hands over; nothing else decides.

    A value comes one of two ways, and the way decides, never how long ago anything happened:
    - with a process call (the wrapper applies the host's input changes inside the call): the
      host's own, and taken. Hosts never put the plug-in's output values there. One exception:
      the second copy of a write whose first copy came through the controller, in one of the
      two calls that start after it (the host reads its inputs when a call starts), is that
      write again; taken, it could undo a newer value the plug-in showed in between (the unit's
      A/B switch), so it is dropped.
    - through the controller (setParamNormalized, on any thread outside a process call). It may
      be a copy: of a value the plug-in handed over and that may have left with a call (JUCE's
      hosting passes each back to the controller at its next tick, after whatever the host
      wrote meanwhile), or the controller's copy of a write that came with a process call
      first. While processing runs, such a value is held, not taken: a write of the host's
      comes with the next process calls too, so a copy of the same value with one of the two
      calls that start after it makes it the host's, and it is taken then; two calls ending
      without one show it was a copy, and it is dropped. When processing stops first, the stop
      takes it. Any other value through the controller is taken at once, and while processing
      does not run every value is: no call will come to tell a copy from a write then.

    What is handed over waits in the wrapper until a call that starts after it has ended
    (earlier, maybe, when one was under way); the wrapper keeps one value per parameter, so a
    newer one takes the place of one that has not left. A host write that comes while the
    plug-in's value may still be waiting there reaches the host before it: the host parameter
    follows with the host's value, whatever the host (one that takes the plug-in's values as
    its own needs it; for one that passes them back, the repeat is one more value handed over,
    and its copy is told apart as any other's).

    Every value handed over is recorded, whatever made the plug-in hand it over. Counts are
    64-bit (48 of them kept beside a value: that many process calls take thousands of years).

    Threads: arriving() on any thread the host uses, the audio thread included; handingOver,
    handOverWithdrawn and handedOver on the one thread that hands values to the wrapper; the
    rest on any thread. No lock, no allocation, no clock.
*/
class ParameterTraffic
{
public:
    enum class Way { processCall, controller };

    enum class Verdict
    {
        take,       // the host's write
        drop,       // a copy of a value the host or the plug-in set before
        hold        // not decided yet: the next process calls, or the processing's stop, decide
    };

    //==============================================================================
    /** A value from the host, the way it came. take counts it as a write of the host's. */
    Verdict arriving (float value, Way way, ProcessCalls& calls) noexcept;

    /** The processing has stopped: a held value is taken (returned) unless the calls since
        have shown it to be a copy. */
    std::optional<float> processingStopped (ProcessCalls& calls) noexcept;

    /** A whole-state change has replaced what the host wrote before it: a held value is
        dropped, and its copy with a process call is taken for the same, older, write. */
    void dropHeld() noexcept;

    /** A value is held, waiting for the process calls to decide. */
    bool isHolding() const noexcept;

    /** The host writes taken so far. */
    std::uint64_t hostWritesSoFar() const noexcept  { return writes.load(); }

    //==============================================================================
    /** Right before the value is handed to the wrapper: from here on it may reach the host. */
    void handingOver (float value, const ProcessCalls& calls) noexcept;

    /** Right after, when it was not handed over after all (the host wrote meanwhile). */
    void handOverWithdrawn() noexcept;

    /** Right after it was: the wrapper holds it until a call that starts from now on has ended. */
    void handedOver (const ProcessCalls& calls) noexcept;

    /** The last value handed to the wrapper while it may still be waiting there for a call to
        take it out: it reaches the host after whatever the host does now. */
    std::optional<float> valueStillInWrapper (const ProcessCalls& calls) const noexcept;

    //==============================================================================
    // Host writes and whole states that reach the store on another thread than the one they
    // were made on: a write made after a state that has not written everything yet is applied
    // after it, and one made before it never after it.

    /** A state decoded on another thread has shown its values in place of the host's. */
    void loadShown() noexcept;

    /** Every load that showed its values has been applied; hostWriteOnItsWay: a host write has
        not reached the store yet. */
    void loadHoldEnded (bool hostWriteOnItsWay) noexcept;

    /** A host write was taken while a whole-state change was under way. */
    void tookWriteDuringStateChange() noexcept;

    /** Whether the host write on its way came after a state that has not written everything
        yet (valuesHeld: the store holds a decoded state back; stateChangeUnderWay: a whole-state
        change has begun and not ended). */
    bool isWriteAfterUnfinishedState (bool valuesHeld, bool stateChangeUnderWay) const noexcept;

private:
    // A value and what goes with it in two words: the value's bits (32-63), a tag (16-31) and
    // flags (0-15); a call count (16-63) and the same tag (0-15). A writer stores the count
    // first: a reader that finds two tags has met a newer record and takes neither.
    struct Record
    {
        std::atomic<std::uint64_t> value { 0 };
        std::atomic<std::uint64_t> calls { 0 };
        std::atomic<std::uint64_t> left { 0 };      // own values: from which ended count they have left;
                                                    // the held value: the record it matched
    };

    static constexpr size_t ownValuesKept = 8;

    std::uint16_t nextTag() noexcept;
    static void write (Record&, float value, std::uint16_t tag, std::uint64_t flags, std::uint64_t callCount) noexcept;
    static bool setFlag (Record&, std::uint64_t& seen, std::uint64_t flag) noexcept;
    static bool clearFlag (Record&, std::uint64_t& seen, std::uint64_t flag) noexcept;

    // The record of which a copy may come back through the controller with this value (a value
    // handed over that may have left, or a recent write that came with a process call), or 0.
    std::uint64_t mayBeCopy (std::uint32_t bits, std::uint64_t ended) noexcept;

    // Two calls ended without a copy of the held value (dropped): the value of the plug-in's it
    // matched is not one to come back any more.
    void wasACopy() noexcept;
    void expireHold (std::uint64_t ended) noexcept;

    std::atomic<std::uint64_t> writes { 0 };
    std::atomic<std::uint32_t> tags { 0 };

    std::array<Record, ownValuesKept> own;
    std::atomic<size_t> newestOwn { ownValuesKept };      // none yet

    // The host's recent writes through process calls (written on the processing thread only)
    // and through the controller; and the value held.
    static constexpr size_t writesKept = 8;
    std::array<Record, writesKept> processCallWrites, controllerWrites;
    std::atomic<size_t> newestWrite { writesKept }, newestControllerWrite { writesKept };
    Record held;

    Record* controllerWriteTagged (std::uint16_t tag) noexcept;
    void notHeldAnyMore (std::uint16_t tag) noexcept;

    // Loads shown on another thread and whole-state changes, against the count of host writes.
    std::atomic<bool> loadWaiting { false };
    std::atomic<std::uint64_t> hostWritesBeforeLoad { 0 };
    std::atomic<std::uint64_t> hostWriteDuringStateChange { 0 };
};
