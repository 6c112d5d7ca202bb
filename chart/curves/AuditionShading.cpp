/*
 * Works out which part of the spectrum to darken for an audition code, as edge frequencies plus an
 * offset in pixels. forCode reads all it needs from the parameters, forDrag takes the values from
 * a handle's message, and forChange combines one new value with stored ones. An empty result means
 * that the input doesn't concern the code, so the caller can keep its region. buildPaths later
 * maps the edges to pixels and applies the offset, so its width must be the one the region was
 * made with.
 */
#include "chart/curves/AuditionShading.h"

#include "chart/BandIdentities.h"
#include "core/ParameterTables.h"
#include "core/ValueRanges.h"
#include "dsp/audition/AuditionBand.h"
#include <cmath>

namespace
{
    using Shade = AuditionShading;
    // The step from one EQ band's parameters to the next; it relies on the four bands being laid
    // out alike and evenly spaced.
    constexpr int parametersPerBand = EQ2_L_BYPASS - EQ1_L_BYPASS;

    float snap (int index, float value)
    {
        return (float) parameterRangeFor (index).snapToLegalValue ((double) value);
    }

    Shade above (float edge, float offset)      { Shade s; s.highEdge = edge; s.shadeAbove = true; s.offset = offset; return s; }
    Shade below (float edge, float offset)      { Shade s; s.lowEdge = edge; s.shadeBelow = true; s.offset = offset; return s; }
    // Both edges are the same frequency; the offset alone opens the clear gap, reaching equally
    // far to the left and right of it.
    Shade around (float edge, float offset)     { Shade s; s.lowEdge = s.highEdge = edge; s.shadeBelow = s.shadeAbove = true; s.offset = offset; return s; }

    // The EQ band (0-3) of a code that auditions one, else -1.
    int eqBandOf (int code) noexcept
    {
        switch (code)
        {
            case AuditionBand::eq1LowShelf: case AuditionBand::eq1Bell:     return 0;
            case AuditionBand::eq2Bell:                                     return 1;
            case AuditionBand::eq3Bell:                                     return 2;
            case AuditionBand::eq4Bell: case AuditionBand::eq4HighShelf:    return 3;
            default:                                                        return -1;
        }
    }

    // Relies on the four bell codes being consecutive, from eq1Bell to eq4Bell.
    bool isBell (int code) noexcept     { return code >= AuditionBand::eq1Bell && code <= AuditionBand::eq4Bell; }

    // Grows linearly: a bandwidth of 0 gives 1 and 10 gives 2, so the half-width of the gap goes
    // from an eighth to a quarter of the chart.
    float hiBoostSpread (float bandwidth) noexcept  { return bandwidth / 10.0f + 1.0f; }

    // The left mask of the band a code auditions (the passive low bands: lo boost); 0 for none.
    int bandMaskOf (int code) noexcept
    {
        switch (code)
        {
            case AuditionBand::hpf:                 return SectionMasks::hpf;
            case AuditionBand::eq1LowShelf:         return SectionMasks::eq1;
            case AuditionBand::eq4HighShelf:        return SectionMasks::eq4;
            case AuditionBand::passiveLowBoost:     return SectionMasks::loBoost;
            case AuditionBand::passiveLowCut:       return SectionMasks::loCut;
            case AuditionBand::passiveHighBoost:    return SectionMasks::hiBoost;
            case AuditionBand::passiveHighCut:      return SectionMasks::hiCut;
            case AuditionBand::lpf:                 return SectionMasks::lpf;
            // The EQ masks must be successive bits: eq3Bell is band 2 and gives eq1 << 2.
            default:                                return isBell (code) ? SectionMasks::eq1 << eqBandOf (code) : 0;
        }
    }
}

float AuditionShading::bellSpread (float q) noexcept
{
    // Falls with the logarithm of Q, which is clamped to 0.1 to 10: Q 0.1 gives 2.1, Q 1 gives
    // 1.1375 and Q 10 gives 0.175. On a chart 800 wide, where an eighth is 100, the gap then
    // reaches 210, 113.75 or 17.5 pixels to each side.
    return (1.0f - std::log10 (10.0f * juce::jlimit (0.1f, 10.0f, q)) / 2.0f) * 1.925f + 0.175f;
}

bool AuditionShading::needsShownChannel (int code) noexcept
{
    // True for every code except the four passive ones, unknown codes included.
    return code != AuditionBand::passiveLowBoost && code != AuditionBand::passiveLowCut
        && code != AuditionBand::passiveHighBoost && code != AuditionBand::passiveHighCut;
}

const std::vector<int>& AuditionShading::getFollowedParameters()
{
    // Left-channel indices, to which callers add the channel. A parameter that forChange handles
    // must be listed here, or its changes won't reach a node that listens by this list.
    static const std::vector<int> indices { HPF_L_FREQUENCY, HPF_L_SLOPE, LPF_L_FREQUENCY,
                                            EQ1_L_FREQUENCY, EQ2_L_FREQUENCY, EQ3_L_FREQUENCY, EQ4_L_FREQUENCY,
                                            EQ1_L_BANDWIDTH, EQ2_L_BANDWIDTH, EQ3_L_BANDWIDTH, EQ4_L_BANDWIDTH,
                                            PUL_L_LO_FREQUENCY, PUL_L_HI_BOOST_BANDWIDTH, PUL_L_HI_BOOST_FREQUENCY,
                                            PUL_L_HI_CUT_FREQUENCY };
    return indices;
}

std::optional<AuditionShading> AuditionShading::forCode (int code, int ch, const Reader& read, float w)
{
    // Takes a left index and reads the given channel, which relies on each right parameter
    // directly following its left one.
    const auto value = [&read, ch] (int leftIndex) { return read (leftIndex + ch); };
    const auto eighth = w / 8.0f;

    switch (code)
    {
        // The shade covers what the band doesn't work on: for a high-pass filter, everything above
        // its frequency.
        case AuditionBand::hpf:                 return above (value (HPF_L_FREQUENCY), 0.0f);
        case AuditionBand::eq1LowShelf:         return above (value (EQ1_L_FREQUENCY), 0.0f);
        case AuditionBand::eq4HighShelf:        return below (value (EQ4_L_FREQUENCY), 0.0f);
        case AuditionBand::passiveLowBoost:
        // The passive frequencies are snapped to a legal value, so the edge sits on a step the
        // parameter can take.
        case AuditionBand::passiveLowCut:       return above (snap (PUL_L_LO_FREQUENCY + ch, value (PUL_L_LO_FREQUENCY)), eighth);
        case AuditionBand::passiveHighBoost:    return around (snap (PUL_L_HI_BOOST_FREQUENCY + ch, value (PUL_L_HI_BOOST_FREQUENCY)),
                                                           eighth * hiBoostSpread (value (PUL_L_HI_BOOST_BANDWIDTH)));
        case AuditionBand::passiveHighCut:      return below (snap (PUL_L_HI_CUT_FREQUENCY + ch, value (PUL_L_HI_CUT_FREQUENCY)), eighth);
        case AuditionBand::lpf:                 return below (value (LPF_L_FREQUENCY), 0.0f);
        default:                                break;
    }

    // Code none and unknown codes end here.
    if (! isBell (code))
        return std::nullopt;

    // For eq3Bell the offset is two bands' worth of parameters, turning the EQ1 indices into those
    // of EQ3.
    const auto offset = parametersPerBand * eqBandOf (code);
    return around (value (EQ1_L_FREQUENCY + offset), eighth * bellSpread (value (EQ1_L_BANDWIDTH + offset)));
}

std::optional<AuditionShading> AuditionShading::forDrag (int code, const juce::var& message, float w)
{
    const auto eighth = w / 8.0f;
    // A message for either channel's handle is accepted; the caller names only the left mask.
    const auto isFor = [&message] (int leftMask)
    {
        return isHandleDragMessageFor (message, leftMask) || isHandleDragMessageFor (message, SectionMasks::right (leftMask));
    };

    // Either low band moves the shared lo frequency.
    if (code == AuditionBand::passiveLowBoost || code == AuditionBand::passiveLowCut)
        return isFor (SectionMasks::loBoost) || isFor (SectionMasks::loCut)
                 ? std::optional<AuditionShading> (above ((float) (double) message[1], eighth)) : std::nullopt;

    const auto leftMask = bandMaskOf (code);

    // Mask 0 means that the code has no band; otherwise the message must come from the handle of
    // the auditioned band.
    if (leftMask == 0 || ! isFor (leftMask))
        return std::nullopt;

    // Element 1 of the message is used as the frequency and element 3 as the bandwidth or Q.
    const auto element = [&message] (int i) { return (float) (double) message[i]; };

    switch (code)
    {
        case AuditionBand::hpf:
        case AuditionBand::eq1LowShelf:         return above (element (1), 0.0f);
        case AuditionBand::eq4HighShelf:        return below (element (1), 0.0f);
        case AuditionBand::passiveHighBoost:    return around (element (1), eighth * hiBoostSpread (element (3)));
        case AuditionBand::passiveHighCut:      return below (element (1), eighth);
        case AuditionBand::lpf:                 return below (element (1), 0.0f);
        // Only bells get this far: the mask test has already turned away codes without a band.
        default:                                return around (element (1), eighth * bellSpread (element (3)));
    }
}

std::optional<AuditionShading> AuditionShading::forChange (int code, int ch, int index, float v, const Reader& read, float w)
{
    const auto value = [&read, ch] (int leftIndex) { return read (leftIndex + ch); };
    // Matches the changed index on this channel only, so the same parameter of the other channel
    // gives no region.
    const auto is = [index, ch] (int leftIndex) { return index == leftIndex + ch; };
    const auto eighth = w / 8.0f;

    switch (code)
    {
        case AuditionBand::hpf:
            if (is (HPF_L_FREQUENCY))   return above (v, 0.0f);
            // The slope doesn't move the edge, so the region is made again from the stored
            // frequency.
            if (is (HPF_L_SLOPE))       return above (value (HPF_L_FREQUENCY), 0.0f);
            return std::nullopt;

        case AuditionBand::lpf:
            return is (LPF_L_FREQUENCY) ? std::optional<AuditionShading> (below (v, 0.0f)) : std::nullopt;

        case AuditionBand::passiveLowBoost:
        case AuditionBand::passiveLowCut:
            return is (PUL_L_LO_FREQUENCY) ? std::optional<AuditionShading> (above (snap (index, v), eighth)) : std::nullopt;

        case AuditionBand::passiveHighBoost:
            // Frequency and bandwidth both shape this region: the changed one arrives as v and the
            // other is read from the parameters.
            if (is (PUL_L_HI_BOOST_BANDWIDTH))
                return around (snap (PUL_L_HI_BOOST_FREQUENCY + ch, value (PUL_L_HI_BOOST_FREQUENCY)), eighth * hiBoostSpread (v));
            if (is (PUL_L_HI_BOOST_FREQUENCY))
                return around (snap (index, v), eighth * hiBoostSpread (value (PUL_L_HI_BOOST_BANDWIDTH)));
            return std::nullopt;

        case AuditionBand::passiveHighCut:
            return is (PUL_L_HI_CUT_FREQUENCY) ? std::optional<AuditionShading> (below (snap (index, v), eighth)) : std::nullopt;

        default:
            break;
    }

    const auto band = eqBandOf (code);

    // Covers none and unknown codes, since the other codes without an EQ band have returned above.
    if (band < 0)
        return std::nullopt;

    const auto frequency = EQ1_L_FREQUENCY + parametersPerBand * band, q = EQ1_L_BANDWIDTH + parametersPerBand * band;

    if (is (frequency))
    {
        const auto f = snap (index, v);

        if (code == AuditionBand::eq1LowShelf)     return above (f, 0.0f);
        if (code == AuditionBand::eq4HighShelf)    return below (f, 0.0f);
        return around (f, eighth * bellSpread (value (q)));
    }

    // The Q of a shelf has no effect here, as shelf regions have no offset.
    if (is (q) && isBell (code))
        return around (value (frequency), eighth * bellSpread (v));

    return std::nullopt;
}

void AuditionShading::buildPaths (const std::function<float (float)>& xOf, int w, int h, juce::Path& area, juce::Path& outline) const
{
    area.clear();
    outline.clear();
    const auto fw = (float) w, fh = (float) h;

    if (shadeBelow)
    {
        // The offset moves the edge outwards, then the cast drops the fraction. With the frequency
        // at pixel 400 and an offset of 113.75, the lower edge is 286 and the upper one 513; on a
        // width of 800 the shade covers 0 to 286 and 513 to 800.
        const auto x = (float) (int) (xOf (lowEdge) - offset);
        outline.addRectangle (x - 1.0f, 0.0f, 2.0f, fh);

        // An edge at or beyond the left border leaves nothing to darken on that side, and the test
        // avoids a rectangle of negative width.
        if (x > 0.0f)
            area.addRectangle (0.0f, 0.0f, x, fh);
    }

    if (shadeAbove)
    {
        const auto x = (float) (int) (xOf (highEdge) + offset);
        outline.addRectangle (x - 1.0f, -1.0f, 2.0f, fh);

        // The same guard for an edge at or beyond the right border.
        if (x < fw)
            area.addRectangle (x, 0.0f, fw - x, fh);
    }
}
