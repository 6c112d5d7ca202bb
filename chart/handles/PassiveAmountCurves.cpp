#include "chart/handles/PassiveAmountCurves.h"

#include <algorithm>
#include <cmath>

namespace
{
    // The fits give knob values in tenths of a turn. They are evaluated in double: their
    // large terms nearly cancel, which single precision would not survive.
    constexpr double tenth = (double) 0.1f;
}

float PassiveAmountCurves::loBoostKnob (float boostDb) noexcept
{
    const double c = boostDb, c2 = c * c, c3 = c2 * c, c4 = c3 * c, c5 = c4 * c;

    if (boostDb <= 10.495f)
        return (float) ((2.70344e-4 * c5 - 0.00231583 * c4 + 0.018768 * c3 + 0.197506 * c2 + 2.77105 * c - 0.0659709) * tenth);

    return (float) ((0.0174244 * c5 - 1.08019 * c4 + 26.7611 * c3 - 330.733 * c2 + 2041.49 * c - 4967.06) * tenth);
}

float PassiveAmountCurves::loCutKnob (float cutDb) noexcept
{
    const double c = cutDb, c2 = c * c, c3 = c2 * c, c4 = c3 * c, c5 = c4 * c;

    if (cutDb <= 10.822f)
        return (float) ((0.00198664 * c4 - 5.22798e-5 * c5 - 0.00760372 * c3 + 0.276758 * c2 + 3.39323 * c + 0.153589) * tenth);

    return (float) ((0.138451 * c4 - 0.00192271 * c5 - 3.94324 * c3 + 55.5949 * c2 - 385.29 * c + 1121.87) * tenth);
}

float PassiveAmountCurves::hiCutKnob (float c) noexcept
{
    // Linear near 0, where the logarithmic fit would fall below the knob's start.
    if (c < 0.1f)
        return 6.38f * c;

    return 10.7845f * std::log10 ((c + 2.24253f) * 0.48628100752830505f);
}

float PassiveAmountCurves::hiBoostKnob (float v, float b) noexcept
{
    // The knob's resistance k (0..255 steps) that gives v dB at bandwidth b, solved from
    // the network's gain at the boost frequency; no real solution means no boost.
    const float bandwidthTerm = (b * 167.0f / 10.0f) * 78.0f + 1.0f + 100.0f;
    const float e = 175.0f / std::pow (10.0f, (v - 41.958f) / 20.0f) - 1925.0f - 20002.0f;
    const float d = (e - 4.0f * bandwidthTerm) * e;

    if (d < 0.0f)
        return 0.0f;

    const float k = ((e - std::sqrt (d)) * -0.5f - 1.0f) / 78.0f;
    return (k < 0.0f ? 0.0f : std::min (k, 255.0f)) * 10.0f / 255.0f;
}
