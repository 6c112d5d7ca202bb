#pragma once

#include <juce_core/juce_core.h>

/**
    The gain lock of an EQ band outside STEREO: the two channels' gains are kept apart by
    their offset in the unit's 251-step gain table, so that moving both by the same number
    of steps keeps each within -15..+15 dB. With an offset of d steps the lower gain may
    rise at most to the step d below the top, the higher one fall at most to the step d
    above the bottom.

    Pure: any thread.
*/
struct GainLockLimits
{
    juce::Range<float> left, right;
};

/** The limits (in dB) for the current left and right gains, each within its own range
    (start, end); equal gains count the right one as the higher. The locked case of
    linkGainValueRanges, in the editor's range type. */
GainLockLimits gainLockLimits (float leftDb, float rightDb, juce::Range<float> leftRange, juce::Range<float> rightRange);
