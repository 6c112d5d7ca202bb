#pragma once

#include <atomic>

/**
    The raw-value bookkeeping that both kinds of mirror share: what the unit holds, what
    came from it to be applied, what waits to be written and what was written and awaits
    the unit's echo.

    Raw values are the integers of the report fields; -1 means none.

    Threads: received() and takeForWrite() on the HID thread; setPending(), confirmationTick()
    and hasWriteUnderWay() on the message thread. Every field is an atomic; no lock is taken.
    A write records what it sent before it clears the pending mark, so the message thread
    never sees a write in flight as "nothing under way"; the timer confirms a write only if
    it is still the one it looked at.
*/
class HidMirrorState
{
public:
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

    /** A raw value read from the unit's report. While a write awaits its echo, other values
        are not applied, only noted as what the unit shows. */
    Received received (int raw) noexcept;

    /** Marks a raw value for the next answer; a value with no field (-1) never waits. */
    void setPending (int raw) noexcept;

    /** Clears the pending mark and returns the value to write, recording it as sent; -1 when
        nothing was pending (or, with force, when there has never been a value). */
    int takeForWrite (bool force) noexcept;

    /** Once a second while a write is unconfirmed: confirms it when the unit holds it,
        otherwise queues it again unless something newer is queued. */
    Tick confirmationTick() noexcept;

    /** The value received for applying is still what the unit holds: no write of ours has
        been confirmed since it came. */
    bool receivedIsCurrent() const noexcept     { return receivedRaw.load() == currentRaw.load(); }

    /** A value waits to be written or awaits its echo. */
    bool hasWriteUnderWay() const noexcept      { return dirty.load() || sentRaw.load() != -1; }

    int getReceived() const noexcept            { return receivedRaw.load(); }
    int getCurrent() const noexcept             { return currentRaw.load(); }
    int getPending() const noexcept             { return pendingRaw.load(); }
    int getSent() const noexcept                { return sentRaw.load(); }
    bool isDirty() const noexcept               { return dirty.load(); }

private:
    std::atomic<int> currentRaw { -1 };     // last applied or confirmed
    std::atomic<int> seenRaw { -1 };        // last shown by the unit, applied or not
    std::atomic<int> receivedRaw { -1 };
    std::atomic<int> pendingRaw { -1 };
    std::atomic<int> sentRaw { -1 };
    std::atomic<bool> dirty { false };
};
