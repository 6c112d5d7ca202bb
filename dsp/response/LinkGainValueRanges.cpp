/*
 * Turns the two gains of a linked band into table positions and narrows each side's limits so that
 * moving them together stays inside the table. The gap between the positions, not the gap in dB,
 * decides how much each side loses.
 */
#include "dsp/response/LinkGainValueRanges.h"

#include "hardware/steps/HardwareStepTables.h"

#include <juce_core/juce_core.h>

namespace
{
    constexpr int lastStep = eqGainStepsTenthDbSize - 1;

    float stepDb (int step) noexcept     { return (float) eqGainStepsTenthDb[step] / 10.0f; }

    int stepOf (float gainDb) noexcept
    {
        // Rounds to tenths of a dB before the lookup, so 1.26 dB is looked up as 13.
        return (int) nearestStepIndex (eqGainStepsTenthDb, eqGainStepsTenthDbSize, juce::roundToInt (gainDb * 10.0f));
    }
}

void linkGainValueRanges (GainValueRange leftRange, float leftGainDb,
                          GainValueRange rightRange, float rightGainDb, bool locked,
                          GainValueRange& leftLimits, GainValueRange& rightLimits) noexcept
{
    if (! locked)
    {
        leftLimits = leftRange;
        rightLimits = rightRange;
        return;
    }

    const auto leftStep = stepOf (leftGainDb);
    const auto rightStep = stepOf (rightGainDb);
    const auto distance = std::abs (leftStep - rightStep);

    // The side further up the table can go down only as far as the other side's
    // distance allows; the other side can go up only as far.
    const auto rightIsHigher = rightStep >= leftStep;
    const auto& higherRange = rightIsHigher ? rightRange : leftRange;
    const auto& lowerRange = rightIsHigher ? leftRange : rightRange;

    GainValueRange higher, lower;
    // With steps 100 and 130 of 251 the distance is 30: the higher side may fall to entry 30, the
    // lower rise to entry 220. The jmax calls keep start from passing end.
    higher.start = stepDb (juce::jmin (distance, lastStep));
    higher.end = juce::jmax (higherRange.end, higher.start);
    lower.start = lowerRange.start;
    lower.end = juce::jmax (distance >= lastStep ? stepDb (0) : stepDb (lastStep - distance), lower.start);

    leftLimits = rightIsHigher ? lower : higher;
    rightLimits = rightIsHigher ? higher : lower;
}
