#pragma once

/*
    The passive bands' handles show their amount in dB on the chart, but the unit's controls
    are knobs (0..10): these curves turn a dragged dB value into the knob value that gives it.
    The cut bands take their cut as a positive number of dB. Values outside the knob's range
    come out as computed; the handle snaps them when the drag ends.

    Pure: any thread.
*/
namespace PassiveAmountCurves
{
    /** Lo boost, 0..15 dB. */
    float loBoostKnob (float boostDb) noexcept;

    /** Lo cut, 0..20 dB of cut. */
    float loCutKnob (float cutDb) noexcept;

    /** Hi cut, 0..15 dB of cut. */
    float hiCutKnob (float cutDb) noexcept;

    /** Hi boost, 0..20 dB, at the given bandwidth knob value (0 sharp .. 10 broad). */
    float hiBoostKnob (float boostDb, float bandwidth) noexcept;
}
