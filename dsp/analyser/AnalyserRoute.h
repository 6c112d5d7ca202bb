#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One stream the analyser is fed with: the plug-in's input (route 0) or its output. */
struct AnalyserRoute
{
    juce::uint8 isInput = 0;
    juce::int32 numChannels = 0;
    juce::uint8 active = 0;
};

/** What the instance hands the analyser when it prepares: the routes in order, the
    sample rate truncated to an integer and the largest block the host will pass.
*/
struct AnalyserRouteList
{
    std::vector<AnalyserRoute> routes;
    juce::int32 sampleRate = 0;
    juce::int32 blockSize = 0;
};

/** How the routes' channel counts combine; it picks the spectrum function. */
enum AnalyserChannelLayout : juce::int32
{
    analyserMono = 0,       // every route has one channel
    analyserStereo = 1,     // every route has two
    analyserMixed = 2,      // routes of one and of two channels
    analyserOther = 3       // a route of none or more than two, or no routes
};

AnalyserChannelLayout computeAnalyserChannelLayout (const AnalyserRouteList& routes) noexcept;

/** Whether ANALYSER I/O ROUTE ID shows the input route (or the output route): 0 shows the
    input only, 1 the output only, 3 neither, any other value (2 is the default) both.
*/
bool isAnalyserRouteShown (int routeId, bool inputRoute) noexcept;

/** ANALYSER RESOLUTION r to the FFT order: r + 3 for r in 0..13, else 11 (the size
    itself, for the older analyser, is analyserFftSizeForResolution of the analysis
    module).
*/
int analyserFftOrderForResolution (int resolution) noexcept;

/** ANALYSER RESOLUTION r to the overlap order: 1 below 11, 4 at 11, 8 from 12. */
int analyserOverlapOrderForResolution (int resolution) noexcept;
