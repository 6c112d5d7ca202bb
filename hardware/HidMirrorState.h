#pragma once

#include <atomic>
#include <cstdint>

/**
    The raw-value bookkeeping that both kinds of mirror share: what the unit holds, what
    came from it to be applied, what waits to be written and what was written and awaits
    the unit's echo.

    Raw values are the integers of the report fields; -1 means none.

    A field of a memory report exists twice on the unit, once in memory A and once in memory
    B, and only the active one's reports are read. So a write carries the memory it is for:
    it goes out only in an answer to that memory and is confirmed only by that memory's echo.
    A report of the other memory forgets it instead (the memory that took it keeps it, the
    other one never receives it) and its value is applied as the unit's. Fields of the
    status report are the same whichever memory is active: their writes are for any memory.

    Threads: received(), takeForWrite(), forgetOtherMemory() and adoptMemory() on the HID
    thread; setPending() on whichever thread set the parameter; confirmationTick() and
    hasWriteUnderWay() on the message thread. Every field is an atomic; no lock is taken.
    A value and its memory share one atomic word, so no thread ever sees one without the
    other. A write records what it sent before it clears the pending mark, so the message
    thread never sees a write in flight as "nothing under way"; the timer confirms a write
    only if it is still the one it looked at.
*/
class HidMirrorState
{
public:
    /** The memory of a status field's write, or of a report that is not a memory report. */
    static constexpr int anyMemory = -1;

    enum class Received
    {
        ignored,    // no news, or another value while a write awaits its echo
        changed,    // a new value from the unit, to be applied
        confirmed   // the echo of the value written
    };

    enum class Tick
    {
        stop,       // nothing awaits confirmation any more
        keepWaiting // a write (or resend) is still under way
    };

    /** A raw value read from the unit's report of that memory (0 A, 1 B, or anyMemory).
        While a write for that memory awaits its echo, other values are not applied, only
        noted as what the unit shows. A write for the other memory is forgotten first, and
        the value is then applied whatever it is. */
    Received received (int raw, int memory = anyMemory) noexcept;

    /** Marks a raw value for the next answer to that memory's report; a value with no field
        (-1) never waits. */
    void setPending (int raw, int memory = anyMemory) noexcept;

    /** Drops the value waiting to be written, unless it has gone out already or a newer one
        was set meanwhile; true when it was dropped. */
    bool withdrawPending() noexcept;

    /** Clears the pending mark and returns the value to write into an answer to that
        memory's report, recording it as sent there; -1 when nothing was pending for it (or,
        with force, when there has never been a value). */
    int takeForWrite (bool force, int memory = anyMemory) noexcept;

    /** Forgets a write, waiting or awaiting its echo, that is for another memory than this
        one; true when there was one. With anyMemory, nothing. */
    bool forgetOtherMemory (int memory) noexcept;

    /** Makes every write under way one for that memory: a whole state pushed into it. */
    void adoptMemory (int memory) noexcept;

    /** Once a second while a write is unconfirmed: confirms it when the unit holds it,
        otherwise queues it again unless something newer is queued. */
    Tick confirmationTick() noexcept;

    /** Offers what the unit is known to hold to be applied again, after a write of the
        plug-in's that it would have replaced was forgotten; false when nothing is known. */
    bool offerCurrentAgain() noexcept;

    /** The value received for applying is still what the unit holds: no write of ours has
        been confirmed since it came. */
    bool receivedIsCurrent() const noexcept     { return receivedRaw.load() == currentRaw.load(); }

    /** A value waits to be written or awaits its echo. */
    bool hasWriteUnderWay() const noexcept      { return dirty.load() || rawOf (sent.load()) != -1; }

    int getReceived() const noexcept            { return receivedRaw.load(); }
    int getCurrent() const noexcept             { return currentRaw.load(); }
    int getPending() const noexcept             { return rawOf (pending.load()); }
    int getPendingMemory() const noexcept       { return memoryOf (pending.load()); }
    int getSent() const noexcept                { return rawOf (sent.load()); }
    int getSentMemory() const noexcept          { return memoryOf (sent.load()); }
    bool isDirty() const noexcept               { return dirty.load(); }

    /** A write for the first memory may go into (or be confirmed by) a report of the second. */
    static bool isFor (int writeMemory, int reportMemory) noexcept
    {
        return writeMemory == anyMemory || reportMemory == anyMemory || writeMemory == reportMemory;
    }

private:
    // A raw value and its memory in one word.
    using Word = std::uint64_t;

    static Word wordOf (int raw, int memory) noexcept
    {
        return ((Word) (std::uint32_t) memory << 32) | (Word) (std::uint32_t) raw;
    }

    static int rawOf (Word w) noexcept          { return (int) (std::uint32_t) (w & 0xffffffffu); }
    static int memoryOf (Word w) noexcept       { return (int) (std::uint32_t) (w >> 32); }

    static constexpr Word none = ((Word) (std::uint32_t) anyMemory << 32) | (Word) (std::uint32_t) -1;

    /** Clears the pending mark of that word, unless a newer value has been set meanwhile. */
    bool clearPendingIfStill (Word word) noexcept;

    std::atomic<int> currentRaw { -1 };     // last applied or confirmed
    std::atomic<Word> seen { none };        // last shown by the unit, applied or not, and from which memory
    std::atomic<int> receivedRaw { -1 };
    std::atomic<Word> pending { none };
    std::atomic<Word> sent { none };
    std::atomic<bool> dirty { false };
};
