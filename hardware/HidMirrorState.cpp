#include "hardware/HidMirrorState.h"

HidMirrorState::Received HidMirrorState::received (int raw) noexcept
{
    seenRaw.exchange (raw);
    auto sent = sentRaw.load();

    if (sent != -1 && raw == sent)
    {
        currentRaw.exchange (raw);
        sentRaw.compare_exchange_strong (sent, -1);
        return Received::confirmed;
    }

    if (raw == currentRaw.load())
        return Received::ignored;

    if (sent == -1)
    {
        currentRaw.exchange (raw);
        receivedRaw.exchange (raw);
        return Received::changed;
    }

    // The unit still shows something else while our value is on its way: ours wins. What it
    // shows is only noted (seenRaw), for the confirmation timer.
    return Received::ignored;
}

void HidMirrorState::setPending (int raw) noexcept
{
    if (raw < 0)
        return;

    pendingRaw.exchange (raw);
    dirty.exchange (true);
}

int HidMirrorState::takeForWrite (bool force) noexcept
{
    if (! force && ! dirty.load())
        return -1;

    const auto raw = pendingRaw.load();

    if (raw < 0)
    {
        dirty.exchange (false);
        return -1;
    }

    sentRaw.exchange (raw);
    dirty.exchange (false);

    // A newer value set while this one was taken must still go out.
    if (pendingRaw.load() != raw)
        dirty.exchange (true);

    return raw;
}

HidMirrorState::Tick HidMirrorState::confirmationTick() noexcept
{
    auto sent = sentRaw.load();

    if (sent < 0)
        return Tick::stop;

    // What the unit showed last, not what was last applied: a value it showed while ours was
    // on its way is not applied, and an older applied value that happens to equal ours would
    // pass for the echo and leave the two sides apart.
    if (sent == seenRaw.load())
    {
        // A newer write went out meanwhile: that one still waits.
        if (! sentRaw.compare_exchange_strong (sent, -1))
            return Tick::keepWaiting;

        currentRaw.exchange (sent);

        if (pendingRaw.load() == sent)
            dirty.exchange (false);

        return Tick::stop;
    }

    if (! dirty.load())
    {
        // Resend from the local copy: the echo may have confirmed the write meanwhile, and
        // a confirmed write must not turn into a write of "none".
        pendingRaw.exchange (sent);
        dirty.exchange (true);
    }

    return Tick::keepWaiting;
}
