#pragma once

#include <atomic>
#include <cstdint>

/**
    The raw-value bookkeeping that both kinds of mirror share: what the unit holds, what
    came from it to be applied, what waits to be written and what was written and awaits
    the unit's echo.

    Raw values are the integers of the report fields; -1 means none.

    A field of a memory report exists twice on the unit, once in memory A and once in memory
    B, and only the active one's reports come. So each memory has its own write: a value set
    for A goes out only in answers to A's reports and only A's echo confirms it; while B
    plays it waits (and is resent every second once A's reports come again), and B's own
    write, value and echo are kept apart from it. The store shows the values of the memory
    whose reports come: after a switch the new memory's own value, unless a value was set
    for it after the plug-in switched to it (that one wins, as within one memory); a write
    held from before the other memory played shows again once its memory has taken it.

    A value set while the plug-in knows no memory active (before the first push, during a
    whole-state change, or with a memory setting outside its steps) is for whichever memory
    is answered next; the newest value set wins when it joins that memory's own. Fields of
    the status report are the same whichever memory is active: they use that slot only.

    A value from the host gives way to a change made on the unit in the memory it waits for,
    which the host had not heard when it sent it; a value waiting for the other memory is
    not touched by it.

    Threads: received(), takeForWrite(), withdrawPending() and enterMemory() on the HID
    thread, the only one that sets a sent value or drops a pending one unsent (so nothing it
    has written is taken for withdrawn); setPending() on whichever thread set the parameter;
    confirmationTick(), mayApplyReceived() and receivedTakenUp() on the message thread. Every field is an
    atomic; no lock is taken. A value and the order it was set in share one atomic word. A
    write records what it sent before it clears the pending mark, so the message thread
    never sees a write in flight as "nothing under way"; the timer confirms a write only if
    it is still the one it looked at.
*/
class HidMirrorState
{
public:
    /** The memory of a status field's write, or of a value set while no memory is known. */
    static constexpr int anyMemory = -1;

    enum class Received
    {
        ignored,    // no news, or another value while a write awaits its echo
        changed,    // a value from the unit, to be applied
        confirmed   // the echo of the value written
    };

    enum class Tick
    {
        stop,       // nothing awaits confirmation any more
        keepWaiting // a write (or resend) is still under way
    };

    /** A raw value read from the unit's report of that memory (0 A, 1 B, or anyMemory for a
        status field). While a write for that memory awaits its echo, other values are not
        applied, only noted as what the unit shows, except for the first report of a memory
        after the other one's: then the memory's own value is applied unless the write was
        set after the plug-in switched to it. An echo offers the value to be applied again:
        after a switch back the store showed the memory's older value meanwhile. */
    Received received (int raw, int memory = anyMemory) noexcept;

    /** Whether a value set gives way to a change made on the unit that it was set without
        knowing of (the host's values: the host has not heard the change yet). */
    enum class Yield
    {
        never,
        toUnitChange
    };

    /** Marks a raw value for the next answer to that memory's report; a value with no field
        (-1) never waits. A value that yields to a unit change is not set at all while a
        change read from that memory's report waits to be applied with nothing set since,
        and is withdrawn when that memory's report shows a change before it has gone out. */
    void setPending (int raw, int memory = anyMemory, Yield yield = Yield::never) noexcept;

    /** Drops the value waiting to be written into that memory if it yields to a unit
        change, unless it has gone out already or a newer one was set meanwhile; true when it
        was dropped. A value waiting for the other memory stays. */
    bool withdrawPending (int memory) noexcept;

    /** The value received is being applied (message thread): a value set from now on was
        set knowing of it. */
    void receivedTakenUp() noexcept;

    /** Clears the pending mark and returns the value to write into an answer to that
        memory's report, recording it as sent there; -1 when nothing was pending for it (or,
        with force, when there has never been a value). */
    int takeForWrite (bool force, int memory = anyMemory) noexcept;

    /** A whole state pushed into that memory without reading its report: the store shows
        that memory from now on, and a value set for no memory in particular is for it.
        unitRaw is what the memory holds (from the report the push answers), or -1. */
    void enterMemory (int memory, int unitRaw = -1) noexcept;

    /** The memory (0 A, 1 B) whose own value the store shows for this field, or anyMemory
        when that is not known or a value has been set since for no memory in particular (a
        write while the unit was away, a whole state): what the next attachment's push may
        carry into no other memory. Before the first report, the memory the first value set
        is of (firstValueIsOf) while nothing has been set since. Once no report reaches this
        state any more. */
    int memoryOfValueShown() const noexcept;

    /** The value set first in this state (the store's, when the bridge is made) is that
        memory's own: the first push into the other memory writes back what that memory
        holds instead, and the store then shows it. Before the first report of this
        attachment. */
    void firstValueIsOf (int memory) noexcept;

    /** A write made for a memory (0 A, 1 B) that the store does not show, which that memory
        has not taken yet: what a mirror of the next attachment to the unit holds for it. */
    struct HeldWrite
    {
        int raw = -1;               // none
        bool givesWay = false;      // a host value, which gives way to a change made on the unit
    };

    /** The write held for that memory, or none: none for the memory the store shows, whose
        value the next attachment's push carries. Once no report reaches this state any more. */
    HeldWrite heldFor (int memory) const noexcept;

    /** Holds a write for that memory that a mirror of an earlier attachment held: it goes out
        once that memory plays, after the store has shown the memory's own value, as a write
        held while the other memory played does. Before the first report of this attachment. */
    void holdFor (int memory, HeldWrite write) noexcept;

    /** Once a second while a write is unconfirmed: confirms it when its memory shows it,
        otherwise queues it again for its memory unless something newer is queued. */
    Tick confirmationTick() noexcept;

    /** The value received is a change made on the unit (a knob turned), not a memory's value
        shown again (after a switch, or the echo of a write). */
    bool isReceivedAUnitChange() const noexcept     { return turnFrom.load() != noTurn; }

    /** The value received may be applied to the store: no value has been set in the plug-in
        since it came, which would be the newer one and go to the unit. */
    bool mayApplyReceived() const noexcept      { return receivedStamp.load() == setCount.load(); }

    /** A value waits to be written or awaits its echo, for any memory. */
    bool hasWriteUnderWay() const noexcept;

    /** A value waits to be written into that memory or awaits its echo from it. */
    bool hasWriteUnderWayFor (int memory) const noexcept;

    /** A written value awaits its echo, from any memory. */
    bool hasSentUnderWay() const noexcept;

    int getReceived() const noexcept                        { return receivedRaw.load(); }
    int getCurrent (int memory = anyMemory) const noexcept  { return slot (memory).current.load(); }
    int getPending (int memory = anyMemory) const noexcept  { return rawOf (slot (memory).pending.load()); }
    int getSent (int memory = anyMemory) const noexcept     { return rawOf (slot (memory).sent.load()); }
    bool isDirty (int memory = anyMemory) const noexcept    { return slot (memory).dirty.load(); }

private:
    // A raw value and when it was set (a count of values set) in one word.
    using Word = std::uint64_t;

    static Word wordOf (int raw, std::uint32_t order) noexcept
    {
        return ((Word) order << 32) | (Word) (std::uint32_t) raw;
    }

    static int rawOf (Word w) noexcept                  { return (int) (std::uint32_t) (w & 0xffffffffu); }
    static std::uint32_t orderOf (Word w) noexcept      { return (std::uint32_t) (w >> 32); }

    /** The first was set after the second (the count may wrap). */
    static bool setAfter (std::uint32_t a, std::uint32_t b) noexcept   { return (std::int32_t) (a - b) > 0; }

    static constexpr Word none = (Word) (std::uint32_t) -1;
    static constexpr int noMemoryShown = -2;
    static constexpr int noTurn = -3;

    struct Slot
    {
        std::atomic<Word> pending { none };
        std::atomic<bool> dirty { false };
        std::atomic<Word> sent { none };
        std::atomic<int> current { -1 };        // what the memory holds: last applied or confirmed
        std::atomic<int> seen { -1 };           // last shown by the memory, applied or not
        std::atomic<std::uint32_t> leftAt { 0 };// the count of values set when the store last stopped showing it
        std::atomic<Word> givingWay { none };   // the last value set that yields to a unit change

        bool hasWriteUnderWay() const noexcept  { return dirty.load() || rawOf (sent.load()) != -1; }
    };

    Slot& slot (int memory) noexcept                { return slots[memory == 0 ? 1 : memory == 1 ? 2 : 0]; }
    const Slot& slot (int memory) const noexcept    { return slots[memory == 0 ? 1 : memory == 1 ? 2 : 0]; }

    /** Clears the pending mark of that word, unless a newer value has been set meanwhile. */
    static bool clearPendingIfStill (Slot& s, Word word) noexcept;

    /** A value set for no memory in particular joins that memory's, unless a newer one was
        set for the memory itself. */
    void joinMemory (int memory) noexcept;

    /** The store is to show that memory's values from now on; true when it showed another's. */
    bool showMemory (int memory) noexcept;

    /** Offers a value to be applied to the store; turnedIn is the memory whose report showed
        it changed on the unit, or noTurn for a value shown after a switch or an echo. */
    void offer (int raw, int turnedIn) noexcept;

    Slot slots[3];                                  // any memory (and status fields), A, B
    std::atomic<std::uint32_t> setCount { 0 };
    std::atomic<int> receivedRaw { -1 };
    std::atomic<std::uint32_t> receivedStamp { 0 };
    std::atomic<int> shown { noMemoryShown };       // HID thread: the memory whose values the store shows
    std::atomic<int> turnFrom { noTurn };           // the memory of a unit change offered and not taken up yet
    std::atomic<int> firstValueMemory { anyMemory };// the memory the first value set is a setting of
    std::atomic<Word> firstValueWord { none };
};
