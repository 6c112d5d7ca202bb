#include "hardware/HidMirrorState.h"

HidMirrorState::Received HidMirrorState::received (int raw, int memory) noexcept
{
    auto switched = false;

    if (memory != anyMemory)
    {
        joinMemory (memory);
        switched = showMemory (memory);
    }

    auto& s = slot (memory);
    s.seen.exchange (raw);

    // Only this thread sets a sent value.
    auto sentWord = s.sent.load();
    const auto sentRaw = rawOf (sentWord);
    const auto isEcho = sentRaw != -1 && raw == sentRaw;

    if (isEcho)
    {
        s.current.exchange (raw);
        s.sent.compare_exchange_strong (sentWord, none);
        sentWord = none;

        // A resend queued for it (or the same value set again) has nothing left to do.
        if (const auto p = s.pending.load(); s.dirty.load() && rawOf (p) == raw)
            clearPendingIfStill (s, p);
    }

    if (switched)
    {
        s.current.exchange (raw);
        const auto under = s.dirty.load() ? s.pending.load() : sentWord;

        // Set for this memory after the plug-in had switched to it: it wins over the
        // memory's old value, and the store holds it already.
        if (rawOf (under) != -1 && setAfter (orderOf (under), s.leftAt.load()))
            return isEcho ? Received::confirmed : Received::ignored;

        // A write held while the other memory played: the memory does not hold it, so it
        // goes out with the answer to this report instead of at the next tick.
        if (rawOf (sentWord) != -1 && ! s.dirty.load() && s.pending.load() == sentWord)
            s.dirty.exchange (true);

        // The store shows what this memory holds until it has taken what waits for it.
        offer (raw, noTurn);
        return isEcho ? Received::confirmed : Received::changed;
    }

    if (isEcho)
    {
        // The store shows the memory's older value if it came back from the other memory
        // while this write was held; a newer value waiting to go out shows already.
        if (memory != anyMemory && ! s.dirty.load())
            offer (raw, noTurn);

        return Received::confirmed;
    }

    if (raw == s.current.load())
        return Received::ignored;

    // A change made on the unit: a host value for this memory that has not gone out gives
    // way to it (the host has not heard it; in Touch it records the turn instead of
    // overwriting it). A value held for the other memory stays.
    withdrawPending (memory);

    // The unit still shows something else while our value is on its way: ours wins. What it
    // shows is only noted (seen), for the confirmation timer.
    if (s.hasWriteUnderWay())
        return Received::ignored;

    s.current.exchange (raw);
    offer (raw, memory);
    return Received::changed;
}

void HidMirrorState::offer (int raw, int turnedIn) noexcept
{
    turnFrom.exchange (turnedIn);
    receivedRaw.exchange (raw);
    receivedStamp.exchange (setCount.load());
}

void HidMirrorState::setPending (int raw, int memory, Yield yield) noexcept
{
    if (raw < 0)
        return;

    // A change read from this memory's report waits to be applied and nothing was set since:
    // the host sent this value without hearing it, and hears the unit's value instead.
    if (yield == Yield::toUnitChange && turnFrom.load() == memory && mayApplyReceived())
        return;

    auto& s = slot (memory);
    const auto word = wordOf (raw, ++setCount);

    if (yield == Yield::toUnitChange)
        s.givingWay.exchange (word);

    s.pending.exchange (word);
    s.dirty.exchange (true);
}

void HidMirrorState::receivedTakenUp() noexcept
{
    turnFrom.exchange (noTurn);
}

bool HidMirrorState::clearPendingIfStill (Slot& s, Word word) noexcept
{
    s.dirty.exchange (false);

    // A newer value set meanwhile must still go out.
    if (s.pending.load() != word)
    {
        s.dirty.exchange (true);
        return false;
    }

    return true;
}

bool HidMirrorState::withdrawPending (int memory) noexcept
{
    auto& s = slot (memory);

    // Once written, the value is the unit's to confirm; only a value that gives way is dropped.
    if (! s.dirty.load() || rawOf (s.sent.load()) != -1)
        return false;

    const auto p = s.pending.load();

    if (p != s.givingWay.load())
        return false;

    return clearPendingIfStill (s, p);
}

void HidMirrorState::joinMemory (int memory) noexcept
{
    auto& any = slot (anyMemory);

    if (! any.dirty.load())
        return;

    const auto p = any.pending.load();

    if (rawOf (p) != -1)
    {
        auto& s = slot (memory);
        auto own = s.pending.load();

        // A host value keeps giving way in the memory it joins.
        if (any.givingWay.load() == p)
            s.givingWay.exchange (p);

        // A value set for the memory itself after this one wins, written already or not; one
        // set meanwhile on another thread makes the exchange fail and wins as well.
        if (! setAfter (orderOf (own), orderOf (p)) && s.pending.compare_exchange_strong (own, p))
            s.dirty.exchange (true);
    }

    clearPendingIfStill (any, p);
}

bool HidMirrorState::showMemory (int memory) noexcept
{
    const auto before = shown.exchange (memory);

    if (before == memory)
        return false;

    // Writes set for the memory left from now on were set after the plug-in left it.
    if (before != noMemoryShown)
        slot (before).leftAt.exchange (setCount.load());

    return true;
}

void HidMirrorState::enterMemory (int memory, int unitRaw) noexcept
{
    if (memory == anyMemory)
        return;

    // The store still shows the other memory's own value, and nothing was set since: that
    // memory's setting must not be carried into this one, which keeps what it holds.
    const auto of = firstValueMemory.exchange (anyMemory);
    auto& any = slot (anyMemory);

    if (of != anyMemory && of != memory && unitRaw >= 0 && any.dirty.load())
    {
        auto first = firstValueWord.load();

        if (any.pending.compare_exchange_strong (first, wordOf (unitRaw, ++setCount)))
            any.dirty.exchange (true);
    }

    joinMemory (memory);
    showMemory (memory);
}

int HidMirrorState::memoryOfValueShown() const noexcept
{
    const auto memory = shown.load();

    // No report has reached this state: the store shows what it showed when the state was
    // made, unless a value has been set since.
    if (memory == noMemoryShown)
        return slot (anyMemory).pending.load() == firstValueWord.load() ? firstValueMemory.load() : anyMemory;

    if ((memory != 0 && memory != 1) || slot (anyMemory).dirty.load())
        return anyMemory;

    // A value set for the other memory after the store last left it is what the store shows
    // (the plug-in switched, and the other memory's report has not come yet). One set before
    // is held for it, and the store shows this memory's own.
    const auto other = 1 - memory;
    const auto& o = slot (other);
    const auto word = o.dirty.load() ? o.pending.load() : o.sent.load();

    if (rawOf (word) != -1 && setAfter (orderOf (word), o.leftAt.load()))
        return other;

    return memory;
}

void HidMirrorState::firstValueIsOf (int memory) noexcept
{
    if (memory != 0 && memory != 1)
        return;

    firstValueWord.exchange (slot (anyMemory).pending.load());
    firstValueMemory.exchange (memory);
}

HidMirrorState::HeldWrite HidMirrorState::heldFor (int memory) const noexcept
{
    if (memory == anyMemory || memory == shown.load())
        return {};

    const auto& s = slot (memory);
    const auto word = s.dirty.load() ? s.pending.load() : s.sent.load();
    const auto raw = rawOf (word);

    if (raw < 0)
        return {};

    return { raw, s.givingWay.load() == word };
}

void HidMirrorState::holdFor (int memory, HeldWrite write) noexcept
{
    if (memory == anyMemory || write.raw < 0)
        return;

    auto& s = slot (memory);
    const auto order = ++setCount;
    const auto word = wordOf (write.raw, order);

    if (write.givesWay)
        s.givingWay.exchange (word);

    s.pending.exchange (word);
    s.dirty.exchange (true);

    // Made before the plug-in last left that memory.
    s.leftAt.exchange (order);
}

int HidMirrorState::takeForWrite (bool force, int memory) noexcept
{
    if (memory != anyMemory)
        joinMemory (memory);

    auto& s = slot (memory);

    if (! force && ! s.dirty.load())
        return -1;

    const auto p = s.pending.load();
    const auto raw = rawOf (p);

    if (raw < 0)
    {
        clearPendingIfStill (s, p);
        return -1;
    }

    s.sent.exchange (p);
    clearPendingIfStill (s, p);
    return raw;
}

HidMirrorState::Tick HidMirrorState::confirmationTick() noexcept
{
    auto waiting = false;

    for (auto& s : slots)
    {
        auto sentWord = s.sent.load();
        const auto sentRaw = rawOf (sentWord);

        if (sentRaw < 0)
            continue;

        // What the memory showed last, not what was last applied: a value it showed while
        // ours was on its way is not applied, and an older applied value that happens to
        // equal ours would pass for the echo and leave the two sides apart.
        if (s.seen.load() == sentRaw)
        {
            // A newer write went out meanwhile: it waits for its own echo.
            if (! s.sent.compare_exchange_strong (sentWord, none))
            {
                waiting = true;
                continue;
            }

            s.current.exchange (sentRaw);

            // A resend queued for it (or the same value set again) has nothing left to do.
            if (const auto p = s.pending.load(); s.dirty.load() && rawOf (p) == sentRaw)
                clearPendingIfStill (s, p);

            continue;
        }

        // Resend from the local copy, in its own memory's next answer however long the other
        // memory plays meanwhile; only when nothing newer was set since it went out (a value
        // set meanwhile goes out instead, and a confirmed write never turns into "none").
        if (! s.dirty.load() && s.pending.load() == sentWord)
            s.dirty.exchange (true);

        waiting = true;
    }

    return waiting ? Tick::keepWaiting : Tick::stop;
}

bool HidMirrorState::hasWriteUnderWay() const noexcept
{
    for (auto& s : slots)
        if (s.hasWriteUnderWay())
            return true;

    return false;
}

bool HidMirrorState::hasWriteUnderWayFor (int memory) const noexcept
{
    return slot (memory).hasWriteUnderWay() || (memory != anyMemory && slot (anyMemory).dirty.load());
}

bool HidMirrorState::hasSentUnderWay() const noexcept
{
    for (auto& s : slots)
        if (rawOf (s.sent.load()) != -1)
            return true;

    return false;
}
