#pragma once

#include <utility>

/*
    The band codes of FILTER AUDITION (LEFT)/(RIGHT) and, per code, which parameters of
    each channel the audition region is derived from and how. Constant tables: any thread.
*/

/** The code of FILTER AUDITION (LEFT)/(RIGHT); a plain int in the store. */
struct AuditionBand
{
    enum Code : int
    {
        none = 0,
        hpf,
        eq1LowShelf,
        eq1Bell,
        eq2Bell,
        eq3Bell,
        eq4Bell,
        eq4HighShelf,
        passiveLowBoost,
        passiveLowCut,
        passiveHighBoost,
        passiveHighCut,
        lpf,
        numCodes
    };
};

/** How the two filter sections are set from a band's frequency and second parameter. */
enum class AuditionRegion
{
    none,
    belowCorner,            // low-pass at the frequency
    belowCornerPlus50,      // low-pass at the frequency + 50 Hz
    aboveCorner,            // high-pass at the frequency
    aboveCornerMinus200,    // high-pass at the frequency - 200 Hz
    bellEdges,              // both sections at the band edges from frequency and bandwidth
    highBoostEdges          // both sections around the passive hi boost frequency and bandwidth
};

struct AuditionBandRule
{
    AuditionRegion region;
    int frequency[2];       // parameter index, left and right
    int second[2];          // bandwidth or slope, -1 when the region needs none
    int stages;             // stages of each filtering section; 0: from the HPF slope
};

/** The rule of a band code 1..12; null for 0 and codes outside the table. */
const AuditionBandRule* auditionBandRuleFor (int code) noexcept;

/** The lower and upper edge in Hz of a bell of the given frequency and bandwidth (0.1..10). */
std::pair<float, float> auditionBandEdges (float frequencyHz, float bandwidth) noexcept;

/** Passive hi boost corners in Hz for its frequency and bandwidth (0..10). */
std::pair<double, double> auditionHighBoostCorners (double frequencyHz, double bandwidth) noexcept;
