#include "core/host/ParameterTraffic.h"
#include "core/FloatBits.h"
#include <algorithm>

namespace
{
    // Flags of the records.
    constexpr std::uint64_t cameBack = 1, withdrawn = 2;                // a value handed over
    constexpr std::uint64_t processCopyCame = 1, wasHeld = 2;           // a value through the controller
    constexpr std::uint64_t live = 1;                                   // the held value
    constexpr std::uint64_t ownRecord = std::uint64_t (1) << 24;        // what the held value matched

    constexpr std::uint64_t flagBits = 0xffff;
    constexpr std::uint64_t countLimit = (std::uint64_t (1) << 48) - 1;
    constexpr std::uint64_t never = countLimit;                         // a count no call reaches

    std::uint32_t valueBitsOf (std::uint64_t word) noexcept     { return (std::uint32_t) (word >> 32); }
    std::uint16_t tagOf (std::uint64_t word) noexcept           { return (std::uint16_t) (word >> 16); }
    std::uint16_t countTagOf (std::uint64_t word) noexcept      { return (std::uint16_t) word; }
    std::uint64_t countOf (std::uint64_t word) noexcept         { return word >> 16; }
    bool has (std::uint64_t word, std::uint64_t flag) noexcept  { return (word & flag) != 0; }

    std::uint64_t countWord (std::uint64_t count, std::uint16_t tag) noexcept
    {
        return (std::min (count, countLimit) << 16) | tag;
    }

    // The count recorded with a value word, when the two belong together.
    std::optional<std::uint64_t> countWith (std::uint64_t valueWord, const std::atomic<std::uint64_t>& counts) noexcept
    {
        const auto word = counts.load();

        if (countTagOf (word) != tagOf (valueWord))
            return std::nullopt;

        return countOf (word);
    }

    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
}

//==============================================================================
std::uint16_t ParameterTraffic::nextTag() noexcept
{
    // Never 0, so a record never written has no tag a written one shares.
    for (;;)
        if (const auto tag = (std::uint16_t) (tags.fetch_add (1) + 1); tag != 0)
            return tag;
}

void ParameterTraffic::write (Record& record, float value, std::uint16_t tag, std::uint64_t flags, std::uint64_t callCount) noexcept
{
    record.calls.store (countWord (callCount, tag));
    record.value.store ((std::uint64_t (floatBits (value)) << 32) | (std::uint64_t (tag) << 16) | (flags & flagBits));
}

bool ParameterTraffic::setFlag (Record& record, std::uint64_t& seen, std::uint64_t flag) noexcept
{
    return ! has (seen, flag) && record.value.compare_exchange_strong (seen, seen | flag);
}

bool ParameterTraffic::clearFlag (Record& record, std::uint64_t& seen, std::uint64_t flag) noexcept
{
    return has (seen, flag) && record.value.compare_exchange_strong (seen, seen & ~flag);
}

//==============================================================================
ParameterTraffic::Verdict ParameterTraffic::arriving (float value, Way way, ProcessCalls& calls) noexcept
{
    const auto bits = floatBits (value);

    if (way == Way::processCall)
    {
        // Inside the call: started() is its number.
        const auto call = calls.started();

        // A value held from the controller: a copy of it in this call makes it the host's
        // write (taken now, with this copy); another value in a call that started after it
        // is the host's newer one, and the held value goes.
        auto h = held.value.load();

        if (has (h, live))
        {
            const auto heldAt = countWith (h, held.calls);
            const auto before = heldAt.has_value() && *heldAt < call;
            const auto expired = before && call > *heldAt + 2;

            if (valueBitsOf (h) == bits && ! expired)
            {
                if (clearFlag (held, h, live))
                    if (auto* entry = controllerWriteTagged (tagOf (h)))
                    {
                        auto c = entry->value.load();
                        setFlag (*entry, c, processCopyCame);
                    }
            }
            else if (before && clearFlag (held, h, live) && expired)
            {
                wasACopy();
            }
        }

        // The first copy of a process call after writes through the controller closes them:
        // the same value as one of them is that write again, and goes; another is the host's
        // newer one.
        auto secondCopy = false;

        for (auto& entry : controllerWrites)
        {
            auto c = entry.value.load();

            if (c == 0 || has (c, processCopyCame))
                continue;

            const auto arrivedAt = countWith (c, entry.calls);

            if (arrivedAt.has_value() && call > *arrivedAt && setFlag (entry, c, processCopyCame)
                 && valueBitsOf (c) == bits && ! has (c, wasHeld) && call <= *arrivedAt + 2)
                secondCopy = true;
        }

        if (secondCopy)
            return Verdict::drop;

        // One per call: the wrapper passes on the last value of each call's changes.
        const auto newest = newestWrite.load();
        const auto next = newest < writesKept ? (newest + 1) % writesKept : 0;
        write (processCallWrites[next], value, nextTag(), 0, call);
        newestWrite.store (next);
        writes.fetch_add (1);
        return Verdict::take;
    }

    // Through the controller.
    const auto started = calls.started();
    const auto ended = calls.ended();
    expireHold (ended);

    const auto copyOf = mayBeCopy (bits, ended);
    const auto hold = copyOf != 0 && calls.isRunning();
    const auto tag = nextTag();

    const auto newestC = newestControllerWrite.load();
    const auto nextC = newestC < writesKept ? (newestC + 1) % writesKept : 0;
    write (controllerWrites[nextC], value, tag, hold ? wasHeld : 0, started);
    newestControllerWrite.store (nextC);

    if (hold)
    {
        held.left.store (copyOf);
        write (held, value, tag, live, started);

        // Stopped meanwhile: the stop may have looked before this was held, so it is taken
        // here, as the stop would have (unless the stop took it first).
        if (calls.isRunning())
            return Verdict::hold;

        auto h = held.value.load();

        if (tagOf (h) != tag || ! clearFlag (held, h, live))
            return Verdict::drop;

        notHeldAnyMore (tag);
    }
    else
    {
        // The host's newer value: whatever was held goes.
        auto h = held.value.load();
        clearFlag (held, h, live);
    }

    writes.fetch_add (1);
    return Verdict::take;
}

std::uint64_t ParameterTraffic::mayBeCopy (std::uint32_t bits, std::uint64_t ended) noexcept
{
    // Which record it may be a copy of, as a word: the record's tag (0-15), its place (16-23)
    // and whether it is the plug-in's own (24).
    auto recordOf = [] (std::uint64_t word, size_t place, bool ownValue)
    {
        return (std::uint64_t) tagOf (word) | (std::uint64_t (place) << 16) | (ownValue ? ownRecord : 0);
    };

    // The plug-in's own, newest first: one that may have left with a call and has not come
    // back yet.
    const auto newest = newestOwn.load();

    if (newest < ownValuesKept)
    {
        for (size_t i = 0; i < ownValuesKept; ++i)
        {
            const auto place = (newest + ownValuesKept - i) % ownValuesKept;
            const auto word = own[place].value.load();

            if (word == 0 || valueBitsOf (word) != bits || has (word, cameBack | withdrawn))
                continue;

            if (const auto mayLeaveFrom = countWith (word, own[place].calls); mayLeaveFrom.has_value() && ended >= *mayLeaveFrom)
                return recordOf (word, place, true);
        }
    }

    // The controller's copy of a recent write that came with a process call, which may come
    // however late, or may have come already (JUCE's hosting hands the controller a write
    // made off its UI thread at its next tick, after whatever came since).
    for (size_t place = 0; place < writesKept; ++place)
    {
        const auto word = processCallWrites[place].value.load();

        if (word != 0 && valueBitsOf (word) == bits)
            return recordOf (word, place, false);
    }

    return 0;
}

void ParameterTraffic::wasACopy() noexcept
{
    // Two calls went by without a copy of the held value. A value of the plug-in's own it
    // matched has come back (a host passes each back once), or the host took it as its own
    // and then wrote it again, unseen (the wrapper passes on no value equal to the plug-in's):
    // either way it is not one to come back any more.
    // A write of the host's that came with a process call stays: the value may have been the
    // host's newer write, replaced before a call took it by one the wrapper kept from the
    // plug-in (equal to what it showed), and the copy of the older one may still come.
    const auto copyOf = held.left.load();

    if (copyOf == 0 || (copyOf & ownRecord) == 0)
        return;

    const auto place = (size_t) ((copyOf >> 16) & 0xff);

    if (place >= ownValuesKept)
        return;

    auto word = own[place].value.load();

    if (tagOf (word) == (std::uint16_t) copyOf)
        setFlag (own[place], word, cameBack);
}

void ParameterTraffic::expireHold (std::uint64_t ended) noexcept
{
    auto h = held.value.load();

    if (! has (h, live))
        return;

    // Two calls that started after it have ended and neither brought a copy: it was a copy
    // itself, of a value the host already had.
    const auto heldAt = countWith (h, held.calls);

    if (heldAt.has_value() && ended >= *heldAt + 2 && clearFlag (held, h, live))
        wasACopy();
}

std::optional<float> ParameterTraffic::processingStopped (ProcessCalls& calls) noexcept
{
    expireHold (calls.ended());

    auto h = held.value.load();

    if (! clearFlag (held, h, live))
        return std::nullopt;

    notHeldAnyMore (tagOf (h));
    writes.fetch_add (1);
    return floatFromBits (valueBitsOf (h));
}

void ParameterTraffic::dropHeld() noexcept
{
    auto h = held.value.load();

    if (! clearFlag (held, h, live))
        return;

    // The write it may have been came before the change: its copy with a process call is that
    // older write, not a newer one.
    notHeldAnyMore (tagOf (h));
}

ParameterTraffic::Record* ParameterTraffic::controllerWriteTagged (std::uint16_t tag) noexcept
{
    for (auto& entry : controllerWrites)
        if (tagOf (entry.value.load()) == tag)
            return &entry;

    return nullptr;
}

void ParameterTraffic::notHeldAnyMore (std::uint16_t tag) noexcept
{
    if (auto* entry = controllerWriteTagged (tag))
    {
        auto c = entry->value.load();
        clearFlag (*entry, c, wasHeld);
    }
}

bool ParameterTraffic::isHolding() const noexcept
{
    return has (held.value.load(), live);
}

//==============================================================================
void ParameterTraffic::handingOver (float value, const ProcessCalls& calls) noexcept
{
    // Counted before the value is in the wrapper: a call that starts from here on may take it
    // out, and so may one under way now.
    const auto started = calls.started();
    const auto underWay = calls.ended() < started;
    const auto newest = newestOwn.load();

    // The wrapper keeps one value: one that no call has started to take out since it was
    // handed over is replaced there and never reaches the host, so its record goes too. So
    // the records kept are of values that may have left, one per call at most.
    auto next = (newest + 1) % ownValuesKept;

    if (newest < ownValuesKept)
        if (const auto mayLeaveFrom = countWith (own[newest].value.load(), own[newest].calls); mayLeaveFrom.has_value() && started < *mayLeaveFrom)
            next = newest;

    auto& entry = own[next];
    const auto tag = nextTag();

    entry.left.store (countWord (never, tag));
    write (entry, value, tag, 0, underWay ? started : started + 1);
    newestOwn.store (next);
}

void ParameterTraffic::handOverWithdrawn() noexcept
{
    const auto newest = newestOwn.load();

    if (newest < ownValuesKept)
        own[newest].value.fetch_or (withdrawn);
}

void ParameterTraffic::handedOver (const ProcessCalls& calls) noexcept
{
    const auto newest = newestOwn.load();

    if (newest >= ownValuesKept)
        return;

    // In the wrapper from now on: the first call that starts from here takes it out.
    auto& entry = own[newest];
    entry.left.store (countWord (calls.started() + 1, tagOf (entry.value.load())));
}

std::optional<float> ParameterTraffic::valueStillInWrapper (const ProcessCalls& calls) const noexcept
{
    const auto newest = newestOwn.load();

    if (newest >= ownValuesKept)
        return std::nullopt;

    // The wrapper keeps the last value it was given: the newest one handed over.
    for (size_t i = 0; i < ownValuesKept; ++i)
    {
        const auto& entry = own[(newest + ownValuesKept - i) % ownValuesKept];
        const auto word = entry.value.load();

        if (word == 0)
            return std::nullopt;

        if (has (word, withdrawn))
            continue;

        const auto leftFrom = countWith (word, entry.left);

        if (leftFrom.has_value() && calls.ended() >= *leftFrom)
            return std::nullopt;

        return floatFromBits (valueBitsOf (word));
    }

    return std::nullopt;
}

//==============================================================================
void ParameterTraffic::loadShown() noexcept
{
    // Counted first: a write counted after this came after the load.
    hostWritesBeforeLoad.store (writes.load());
    loadWaiting.store (true);
}

void ParameterTraffic::loadHoldEnded (bool hostWriteOnItsWay) noexcept
{
    if (! loadWaiting.exchange (false))
        return;

    const auto count = writes.load();

    if (count != hostWritesBeforeLoad.load() && hostWriteOnItsWay)
        hostWriteDuringStateChange.store (count);
}

void ParameterTraffic::tookWriteDuringStateChange() noexcept
{
    hostWriteDuringStateChange.store (writes.load());
}

bool ParameterTraffic::isWriteAfterUnfinishedState (bool valuesHeld, bool stateChangeUnderWay) const noexcept
{
    if (! (valuesHeld || stateChangeUnderWay))
        return false;

    const auto count = writes.load();
    return (loadWaiting.load() && count != hostWritesBeforeLoad.load()) || (count != 0 && count == hostWriteDuringStateChange.load());
}
