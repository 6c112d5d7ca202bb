#include "core/host/ParameterTraffic.h"
#include "core/FloatBits.h"

namespace
{
    // An own word: value bits 32-63, tag 16-31, calls 2-15, a call under way 1, came back 0.
    constexpr std::uint64_t cameBackBit = 1;
    constexpr std::uint64_t callUnderWayBit = 2;
    constexpr std::uint32_t callMask = 0x3fff;

    // The host's last write: value bits 32-63, tag 16-31, calls 2-15, second copy come 1,
    // through a process call 0.
    constexpr std::uint64_t processCallBit = 1;
    constexpr std::uint64_t secondCopyBit = 2;

    std::uint32_t valueBitsOf (std::uint64_t word) noexcept     { return (std::uint32_t) (word >> 32); }
    std::uint16_t tagOf (std::uint64_t word) noexcept           { return (std::uint16_t) (word >> 16); }
    std::uint32_t callsOf (std::uint64_t word) noexcept         { return (std::uint32_t) (word >> 2) & callMask; }

    std::uint64_t inWrapperWord (float value, const ProcessCallClock& calls) noexcept
    {
        return (std::uint64_t (floatBits (value)) << 32) | calls.started();
    }

    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
}

//==============================================================================
void ParameterTraffic::hostWrote (float value, bool onProcessingThread, const ProcessCallClock* calls) noexcept
{
    writes.fetch_add (1);

    if (calls == nullptr)
        return;

    const auto tag = (std::uint16_t) (hostWriteTag.fetch_add (1) + 1);
    lastHostWriteTime.store ((std::uint64_t (tag) << 32) | ProcessCallClock::now());
    lastHostWrite.store ((std::uint64_t (floatBits (value)) << 32) | (std::uint64_t (tag) << 16)
                         | (std::uint64_t (calls->started() & callMask) << 2) | (onProcessingThread ? processCallBit : 0));
}

bool ParameterTraffic::isSecondCopyOfHostWrite (float value, bool onProcessingThread, const ProcessCallClock& calls) noexcept
{
    auto word = lastHostWrite.load();

    if (word == 0 || (word & secondCopyBit) != 0 || valueBitsOf (word) != floatBits (value)
         || ((word & processCallBit) != 0) == onProcessingThread)
        return false;

    if (onProcessingThread)
    {
        // The controller's copy came first: the process call's comes with the next call, or
        // the one after when a call was under way, however long the calls take to come.
        if (((calls.started() - callsOf (word)) & callMask) > 2)
            return false;
    }
    else
    {
        // The process call's came first: the controller's comes at the host's next turn.
        const auto time = lastHostWriteTime.load();

        if ((std::uint16_t) (time >> 32) != tagOf (word) || ProcessCallClock::now() - (std::uint32_t) time >= returnWindowMs)
            return false;
    }

    return lastHostWrite.compare_exchange_strong (word, word | secondCopyBit);
}

//==============================================================================
void ParameterTraffic::handingOver (float value, Origin origin, const ProcessCallClock& calls) noexcept
{
    inWrapperBefore = inWrapper.exchange (inWrapperWord (value, calls));
    lastOwn = nullptr;

    if (origin != Origin::plugin)
        return;

    // Calls counted before the value is in the wrapper: one that starts from here on may take
    // it out, and so may one already under way.
    const auto started = calls.started();
    const auto underWay = calls.isCallUnderWay();
    const auto tag = ++ownTag;
    auto& entry = own[nextOwn];
    nextOwn = (nextOwn + 1) % ownValuesKept;

    entry.time.store ((std::uint64_t (tag) << 32) | ProcessCallClock::now());
    entry.word.store ((std::uint64_t (floatBits (value)) << 32) | (std::uint64_t (tag) << 16)
                      | (std::uint64_t (started & callMask) << 2) | (underWay ? callUnderWayBit : 0));
    lastOwn = &entry;
}

void ParameterTraffic::handOverWithdrawn() noexcept
{
    inWrapper.store (inWrapperBefore);

    if (lastOwn != nullptr)
        lastOwn->word.fetch_or (cameBackBit);
}

void ParameterTraffic::handedOver (float value, const ProcessCallClock& calls) noexcept
{
    inWrapper.store (inWrapperWord (value, calls));
}

std::optional<float> ParameterTraffic::valueStillInWrapper (const ProcessCallClock& calls) const noexcept
{
    const auto word = inWrapper.load();

    if (word == nothingInWrapper)
        return std::nullopt;

    // Handed over after call n had started, it left with call n + 1 at the latest, before
    // call n + 2 starts. While no call comes it waits there.
    if (calls.started() - (std::uint32_t) word >= 2)
        return std::nullopt;

    return floatFromBits (valueBitsOf (word));
}

//==============================================================================
bool ParameterTraffic::isOwnValueComingBack (float value, bool onProcessingThread, const ProcessCallClock& calls) noexcept
{
    // Any of the recent ones: a host passes back each value a call took out, and an older one
    // may come after a newer one was handed over.
    for (auto& entry : own)
        if (cameBack (entry, value, onProcessingThread, calls))
            return true;

    return false;
}

bool ParameterTraffic::cameBack (Own& entry, float value, bool onProcessingThread, const ProcessCallClock& calls) noexcept
{
    auto word = entry.word.load();

    if (word == 0 || (word & cameBackBit) != 0 || valueBitsOf (word) != floatBits (value))
        return false;

    const auto time = entry.time.load();

    if ((std::uint16_t) (time >> 32) != tagOf (word))
        return false;

    // Not one call has started since it was handed over and none was under way then: it is
    // still in the wrapper, and what comes now is the host's.
    const auto callsSince = (calls.started() - callsOf (word)) & callMask;
    const auto underWay = (word & callUnderWayBit) != 0;

    if (callsSince == 0 && ! underWay)
        return false;

    // It left when the first call after it ended (or the one under way then); the host can
    // hold it for a while from the start of that call.
    auto leftAt = (std::uint32_t) time;

    if (! underWay)
        if (const auto start = calls.startTimeOf (calls.started() - callsSince + 1))
            leftAt = *start;

    if (ProcessCallClock::now() - leftAt >= returnWindowMs)
        return false;

    if (onProcessingThread && callsSince >= 2)
        return false;

    // Once only: another thread that met the copy first leaves this one to the host.
    return entry.word.compare_exchange_strong (word, word | cameBackBit);
}
