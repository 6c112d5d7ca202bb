/*
 * Maps a band code to the recipe for auditioning it and works out the corner frequencies of the
 * two regions that need a formula. A constant table, indexed by code less one, gives the region
 * kind and the left and right parameter indices. The two edge functions turn a frequency and
 * bandwidth into a lower and an upper corner, for bellEdges and highBoostEdges. Nothing here keeps
 * state.
 */
#include "dsp/audition/AuditionBand.h"
#include "core/ParameterTables.h"

#include <cmath>
#include <iterator>

namespace
{
    using P = AutomatableParamId;

    // One row per code 1..12. A shelf is heard through one stage: the region on the
    // shelf's side of its frequency, falling gently like the shelf itself.
    const AuditionBandRule rules[] =
    {
        { AuditionRegion::belowCorner,         { P::HPF_L_FREQUENCY, P::HPF_R_FREQUENCY },                   { P::HPF_L_SLOPE, P::HPF_R_SLOPE },                 0 },
        { AuditionRegion::belowCorner,         { P::EQ1_L_FREQUENCY, P::EQ1_R_FREQUENCY },                   { -1, -1 },                                         1 },
        { AuditionRegion::bellEdges,           { P::EQ1_L_FREQUENCY, P::EQ1_R_FREQUENCY },                   { P::EQ1_L_BANDWIDTH, P::EQ1_R_BANDWIDTH },         2 },
        { AuditionRegion::bellEdges,           { P::EQ2_L_FREQUENCY, P::EQ2_R_FREQUENCY },                   { P::EQ2_L_BANDWIDTH, P::EQ2_R_BANDWIDTH },         2 },
        { AuditionRegion::bellEdges,           { P::EQ3_L_FREQUENCY, P::EQ3_R_FREQUENCY },                   { P::EQ3_L_BANDWIDTH, P::EQ3_R_BANDWIDTH },         2 },
        { AuditionRegion::bellEdges,           { P::EQ4_L_FREQUENCY, P::EQ4_R_FREQUENCY },                   { P::EQ4_L_BANDWIDTH, P::EQ4_R_BANDWIDTH },         2 },
        { AuditionRegion::aboveCorner,         { P::EQ4_L_FREQUENCY, P::EQ4_R_FREQUENCY },                   { -1, -1 },                                         1 },
        { AuditionRegion::belowCornerPlus50,   { P::PUL_L_LO_FREQUENCY, P::PUL_R_LO_FREQUENCY },             { -1, -1 },                                         1 },
        { AuditionRegion::belowCornerPlus50,   { P::PUL_L_LO_FREQUENCY, P::PUL_R_LO_FREQUENCY },             { -1, -1 },                                         1 },
        { AuditionRegion::highBoostEdges,      { P::PUL_L_HI_BOOST_FREQUENCY, P::PUL_R_HI_BOOST_FREQUENCY }, { P::PUL_L_HI_BOOST_BANDWIDTH, P::PUL_R_HI_BOOST_BANDWIDTH }, 2 },
        { AuditionRegion::aboveCornerMinus200, { P::PUL_L_HI_CUT_FREQUENCY, P::PUL_R_HI_CUT_FREQUENCY },     { -1, -1 },                                         1 },
        { AuditionRegion::aboveCorner,         { P::LPF_L_FREQUENCY, P::LPF_R_FREQUENCY },                   { -1, -1 },                                         1 },
    };

    // The enum counts none as 0, so its 13 codes need 12 rows. Only the number of rows is checked:
    // a misplaced row still compiles, so the rows must follow the order of the enum.
    static_assert (std::size (rules) == AuditionBand::numCodes - 1);
}

const AuditionBandRule* auditionBandRuleFor (int code) noexcept
{
    if (code < 1 || code >= AuditionBand::numCodes)
        return nullptr;

    // Code 1 is row 0 and code 12 is row 11; the pointer refers to static storage and stays valid.
    return &rules[code - 1];
}

// The edges lie a bandwidth-dependent distance either side of the frequency on a
// logarithmic axis from 6 Hz to 50 kHz measured in percent.
std::pair<float, float> auditionBandEdges (float frequencyHz, float bandwidth) noexcept
{
    const auto q = juce::jlimit (0.1f, 10.0f, bandwidth);
    const auto lowest = std::log10 (6.0f);
    const auto decades = std::log10 (50000.0f) - lowest;
    const auto p = (std::log10 (frequencyHz) - lowest) * 100.0f / decades;
    // Half the width in percent of the axis, shrinking as the bandwidth value grows: 26.25 at 0.1,
    // about 14.2 at 1 and 2.1875 at 10. A 1000 Hz bell at 10 has edges near 821 and 1218 Hz.
    const auto d = ((1.0f - 0.5f * std::log10 (10.0f * q)) * 1.925f + 0.175f) * 12.5f;

    return { std::pow (10.0f, (p - d) * decades / 100.0f + lowest),
             std::pow (10.0f, (p + d) * decades / 100.0f + lowest) };
}

std::pair<double, double> auditionHighBoostCorners (double f, double b) noexcept
{
    const auto w = (0.5345455 * f + 32.727264) * (1.0 + 0.75 * b / 10.0);
    // The region reaches further up than down. With f = 1000 and b = 0, w is about 567 and the
    // corners are near 580 and 1993 Hz; b = 10 scales w by 1.75, for about 265 and 2737 Hz.
    return { f - w / 1.35, f + 1.75 * w };
}
