#include "chart/handles/PassiveAmountCurves.h"

#include <algorithm>
#include <cmath>

namespace
{
    // The fits below give knob values in tenths of a turn.
    constexpr float tenth = 0.1f;
}

float PassiveAmountCurves::loBoostKnob (float c) noexcept
{
    const float c2 = c * c, c3 = c2 * c, c4 = c3 * c, c5 = c4 * c;

    if (c <= 10.495f)
        return (2.70344e-4f * c5 - 0.00231583f * c4 + 0.018768f * c3 + 0.197506f * c2 + 2.77105f * c - 0.0659709f) * tenth;

    return (0.0174244f * c5 - 1.08019f * c4 + 26.7611f * c3 - 330.733f * c2 + 2041.49f * c - 4967.06f) * tenth;
}

float PassiveAmountCurves::loCutKnob (float c) noexcept
{
    const float c2 = c * c, c3 = c2 * c, c4 = c3 * c, c5 = c4 * c;

    if (c <= 10.822f)
        return (0.00198664f * c4 - 5.22798e-5f * c5 - 0.00760372f * c3 + 0.276758f * c2 + 3.39323f * c + 0.153589f) * tenth;

    return (0.138451f * c4 - 0.00192271f * c5 - 3.94324f * c3 + 55.5949f * c2 - 385.29f * c + 1121.87f) * tenth;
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
