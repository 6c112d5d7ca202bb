#include "hardware/HeldWritesByUnit.h"

#include <algorithm>

void HeldWritesByUnit::keepFrom (const LumentropeHidBridge& gone)
{
    const auto unit = gone.getUnitSerialNumber();

    if (unit == 0)
        return;

    // Also from a bridge lost before the unit's reports reached it: it still holds what it
    // was handed, and nothing was written of it.
    auto writes = gone.getHeldWrites();

    if (holdsAnything (writes))
        byUnit[unit] = std::move (writes);
    else
        byUnit.erase (unit);
}

void HeldWritesByUnit::handTo (LumentropeHidBridge& next, int pushedInto) const
{
    const auto kept = byUnit.find (next.getUnitSerialNumber());

    if (next.getUnitSerialNumber() == 0 || kept == byUnit.end())
        return;

    auto writes = kept->second;

    if (pushedInto == 0 || pushedInto == 1)
    {
        writes.selectedChannel[(size_t) pushedInto] = {};

        for (auto& perMemory : writes.automatable)
            perMemory[(size_t) pushedInto] = {};
    }

    next.holdWrites (writes);
}

void HeldWritesByUnit::attached (const LumentropeHidBridge& bridge)
{
    byUnit.erase (bridge.getUnitSerialNumber());

    // The store will show this unit's memories: what it showed of another unit's is no
    // longer that unit's own value when that unit is attached again.
    for (auto kept = byUnit.begin(); kept != byUnit.end();)
    {
        auto& writes = kept->second;
        std::fill (writes.automatableShown.begin(), writes.automatableShown.end(), HidMirrorState::anyMemory);
        writes.selectedChannelShown = HidMirrorState::anyMemory;

        if (holdsAnything (writes))
            ++kept;
        else
            kept = byUnit.erase (kept);
    }
}

bool HeldWritesByUnit::holdsAnything (const LumentropeHidBridge::HeldWrites& writes)
{
    const auto holds = [] (const LumentropeHidBridge::HeldWrites::PerMemory& perMemory)
    {
        return perMemory[0].raw >= 0 || perMemory[1].raw >= 0;
    };

    const auto shows = [] (int memory) { return memory != HidMirrorState::anyMemory; };

    return holds (writes.selectedChannel) || shows (writes.selectedChannelShown)
        || std::any_of (writes.automatable.begin(), writes.automatable.end(), holds)
        || std::any_of (writes.automatableShown.begin(), writes.automatableShown.end(), shows);
}
