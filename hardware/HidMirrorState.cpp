#include "hardware/HidMirrorState.h"

HidMirrorState::Received HidMirrorState::received (int raw, int memory) noexcept
{
    const auto forgot = forgetOtherMemory (memory);
    seen.exchange (wordOf (raw, memory));

    if (forgot)
    {
        // The plug-in's write went to the other memory (or never went out): this memory's
        // value is the unit's, whatever the mirror knew of the other one.
        currentRaw.exchange (raw);
        receivedRaw.exchange (raw);
        return Received::changed;
    }

    // Only this thread sets a sent value: what is left now is a write for this memory.
    auto s = sent.load();
    const auto sentRaw = rawOf (s);

    if (sentRaw != -1 && raw == sentRaw)
    {
        currentRaw.exchange (raw);
        sent.compare_exchange_strong (s, none);
        return Received::confirmed;
    }

    if (raw == currentRaw.load())
        return Received::ignored;

    if (sentRaw == -1)
    {
        currentRaw.exchange (raw);
        receivedRaw.exchange (raw);
        return Received::changed;
    }

    // The unit still shows something else while our value is on its way: ours wins. What it
    // shows is only noted (seen), for the confirmation timer.
    return Received::ignored;
}

void HidMirrorState::setPending (int raw, int memory) noexcept
{
    if (raw < 0)
        return;

    pending.exchange (wordOf (raw, memory));
    dirty.exchange (true);
}

bool HidMirrorState::clearPendingIfStill (Word word) noexcept
{
    dirty.exchange (false);

    // A newer value set meanwhile must still go out.
    if (pending.load() != word)
    {
        dirty.exchange (true);
        return false;
    }

    return true;
}

bool HidMirrorState::withdrawPending() noexcept
{
    if (! dirty.load())
        return false;

    return clearPendingIfStill (pending.load());
}

int HidMirrorState::takeForWrite (bool force, int memory) noexcept
{
    if (! force && ! dirty.load())
        return -1;

    const auto p = pending.load();
    const auto raw = rawOf (p);

    if (raw < 0)
    {
        clearPendingIfStill (p);
        return -1;
    }

    if (! isFor (memoryOf (p), memory))
        return -1;

    // Written into this memory's answer, it is this memory's write from now on.
    sent.exchange (wordOf (raw, memoryOf (p) == anyMemory ? memory : memoryOf (p)));
    clearPendingIfStill (p);
    return raw;
}

bool HidMirrorState::forgetOtherMemory (int memory) noexcept
{
    if (memory == anyMemory)
        return false;

    auto forgot = false;
    auto s = sent.load();

    if (rawOf (s) != -1 && ! isFor (memoryOf (s), memory) && sent.compare_exchange_strong (s, none))
        forgot = true;

    if (dirty.load())
    {
        const auto p = pending.load();

        if (rawOf (p) != -1 && ! isFor (memoryOf (p), memory) && clearPendingIfStill (p))
            forgot = true;
    }

    return forgot;
}

void HidMirrorState::adoptMemory (int memory) noexcept
{
    auto s = sent.load();

    if (rawOf (s) != -1 && memoryOf (s) != memory)
        sent.compare_exchange_strong (s, wordOf (rawOf (s), memory));

    // A value set meanwhile was set for the memory now active, the one being pushed into.
    auto p = pending.load();

    if (rawOf (p) != -1 && memoryOf (p) != memory)
        pending.compare_exchange_strong (p, wordOf (rawOf (p), memory));
}

HidMirrorState::Tick HidMirrorState::confirmationTick() noexcept
{
    auto s = sent.load();
    const auto sentRaw = rawOf (s);

    if (sentRaw < 0)
        return Tick::stop;

    // What the unit showed last, not what was last applied: a value it showed while ours was
    // on its way is not applied, and an older applied value that happens to equal ours would
    // pass for the echo and leave the two sides apart. Only the memory written to can show it.
    const auto shown = seen.load();

    if (rawOf (shown) == sentRaw && isFor (memoryOf (s), memoryOf (shown)))
    {
        // A newer write went out meanwhile, or the other memory's report forgot this one.
        if (! sent.compare_exchange_strong (s, none))
            return Tick::keepWaiting;

        currentRaw.exchange (sentRaw);

        if (const auto p = pending.load(); rawOf (p) == sentRaw && isFor (memoryOf (p), memoryOf (s)))
            dirty.exchange (false);

        return Tick::stop;
    }

    if (! dirty.load())
    {
        // Resend from the local copy, for the memory it was written to: the echo may have
        // confirmed the write meanwhile, and a confirmed write must not turn into a write of
        // "none". Should that memory no longer be active, the next report forgets it.
        pending.exchange (s);
        dirty.exchange (true);
    }

    return Tick::keepWaiting;
}

bool HidMirrorState::offerCurrentAgain() noexcept
{
    const auto current = currentRaw.load();

    if (current < 0)
        return false;

    receivedRaw.exchange (current);
    return true;
}
