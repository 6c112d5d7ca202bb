/*
 * Wraps the shared range calculation for the editor: JUCE ranges go in as start and end pairs, the
 * lock argument is fixed to true, and the two results come back as JUCE ranges.
 */
#include "chart/GainLock.h"
#include "dsp/response/LinkGainValueRanges.h"

GainLockLimits gainLockLimits (float leftDb, float rightDb, juce::Range<float> leftRange, juce::Range<float> rightRange)
{
    GainValueRange left, right;
    linkGainValueRanges ({ leftRange.getStart(), leftRange.getEnd() }, leftDb,
                         { rightRange.getStart(), rightRange.getEnd() }, rightDb, true, left, right);

    return { { left.start, left.end }, { right.start, right.end } };
}
