#pragma once

/** The {start, end} of a gain parameter's range, in dB. */
struct GainValueRange
{
    float start = -15.0f;
    float end = 15.0f;
};

/**
    The gain-lock rule: while a band's gain lock is on (and the mode is not STEREO), the
    two channels' gains move together, so each side's range is narrowed by the two
    gains' distance in the unit's 251-step gain table, keeping both within the table.
    Unlocked, each side keeps its own range.

    Pure function: any thread.
*/
void linkGainValueRanges (GainValueRange leftRange, float leftGainDb,
                          GainValueRange rightRange, float rightGainDb, bool locked,
                          GainValueRange& leftLimits, GainValueRange& rightLimits) noexcept;
