/*
 * Plain lookups that turn route lists and parameter values into the analyser's settings, with a
 * fallback for values out of range.
 */
#include "dsp/analyser/AnalyserRoute.h"

AnalyserChannelLayout computeAnalyserChannelLayout (const AnalyserRouteList& list) noexcept
{
    bool hasMono = false, hasStereo = false, hasOther = false;

    for (const auto& route : list.routes)
    {
        hasMono   |= route.numChannels == 1;
        hasStereo |= route.numChannels == 2;
        hasOther  |= route.numChannels < 1 || route.numChannels > 2;
    }

    // Tested first, so channel counts of 1, 2 and 6 give analyserOther and not analyserMixed. A
    // route's active flag plays no part.
    if (list.routes.empty() || hasOther)
        return analyserOther;

    if (hasMono && hasStereo)
        return analyserMixed;

    return hasStereo ? analyserStereo : analyserMono;
}

bool isAnalyserRouteShown (int routeId, bool inputRoute) noexcept
{
    if (routeId == 3)
        return false;

    return inputRoute ? routeId != 1 : routeId != 0;
}

int analyserFftOrderForResolution (int resolution) noexcept
{
    // Resolution 13 gives order 16, which is 65536 points; -1 or 14 gives 11.
    return juce::isPositiveAndNotGreaterThan (resolution, 13) ? resolution + 3 : 11;
}

int analyserOverlapOrderForResolution (int resolution) noexcept
{
    if (resolution < 11)
        return 1;

    return resolution == 11 ? 4 : 8;
}
