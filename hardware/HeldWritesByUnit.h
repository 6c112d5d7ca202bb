#pragma once

#include "hardware/LumentropeHidBridge.h"

#include <map>

/**
    What bridges that lost their unit held for a memory that did not play, kept for the unit
    each was lent, until a bridge attached to that same unit takes it over. A write held for
    one unit's memory never reaches another unit: choosing, unplugging or plugging in other
    units meanwhile only keeps more units apart.

    One set is kept per unit, replaced whenever a bridge of that unit goes, and dropped once
    a bridge attached to the unit has taken it; a unit whose bridge held nothing has no set.
    Which memory's own values the store shows is part of a unit's set only until a bridge of
    another unit is attached: from then on the store shows that unit's memories.

    Threads: message thread only, and only with bridges that no report reaches any more
    (detached) or none yet (not attached).
*/
class HeldWritesByUnit
{
public:
    /** Keeps what a bridge that no longer reaches its unit holds, for that unit, in place of
        what was kept for it before. A bridge never lent a unit leaves nothing. */
    void keepFrom (const LumentropeHidBridge& gone);

    /** Hands what is kept for the unit this bridge is lent over to it, before it is attached:
        every write except those for the memory its push goes into (pushedInto, 0 A or 1 B),
        which takes what the store shows. What is kept stays until the bridge is attached. */
    void handTo (LumentropeHidBridge& next, int pushedInto) const;

    /** The bridge is attached to its unit: what was kept for that unit is its own now, and
        the store is about to show that unit's memories, not any other unit's. */
    void attached (const LumentropeHidBridge& bridge);

    /** Whether anything is kept for that unit. */
    bool holdsFor (juce::int64 serialNumber) const      { return byUnit.count (serialNumber) != 0; }

    /** How many units something is kept for. */
    int getNumUnits() const noexcept                    { return (int) byUnit.size(); }

private:
    static bool holdsAnything (const LumentropeHidBridge::HeldWrites& writes);

    std::map<juce::int64, LumentropeHidBridge::HeldWrites> byUnit;
};
