/*
 * Maps a section mask to its band's colour, bypass switch, passive channel and drag message
 * layout. The lookups first reduce the mask with singleChannelBand to one channel's bits plus a
 * channel number, so one switch serves both channels. A mask that cannot be reduced yields empty
 * bits and falls through to each function's "no band" result.
 */
#include "chart/BandIdentities.h"
#include "core/ParameterTables.h"

namespace
{
    constexpr int channelBits = SectionMasks::channelBits (0);

    struct SingleBand
    {
        int bits = 0;      // the band's bits within one channel
        int channel = 0;   // 1 or 2; 0 when the mask is no band of one channel
    };

    // Combinations within one channel pass: 192 gives { 192, 1 }. EQ1 of the second channel, 4096,
    // has no left bits and shifts down to { 4, 2 }.
    SingleBand singleChannelBand (int mask)
    {
        // Bits above both channels disqualify the mask, which includes none: 4194304 >> 20 is 4.
        if (mask <= 0 || (mask >> (2 * SectionMasks::rightShift)) != 0)
            return {};

        const int left = mask & channelBits;
        const int right = (mask >> SectionMasks::rightShift) & channelBits;

        if (left != 0 && right != 0)
            return {};

        return left != 0 ? SingleBand { left, 1 } : SingleBand { right, 2 };
    }

    bool isSingleBand (int bits)
    {
        // Clearing the lowest set bit leaves zero only for a single bit: 64 & 63 is 0, but 192 &
        // 191 is 128.
        return bits != 0 && (bits & (bits - 1)) == 0;
    }
}

juce::Colour bandColourFor (int mask)
{
    const auto band = singleChannelBand (mask);

    switch (band.bits)
    {
        case SectionMasks::hpf:     return juce::Colour (BandColours::hpf);
        case SectionMasks::lpf:     return juce::Colour (BandColours::lpf);
        case SectionMasks::eq1:     return juce::Colour (BandColours::eq1);
        case SectionMasks::eq2:     return juce::Colour (BandColours::eq2);
        case SectionMasks::eq3:     return juce::Colour (BandColours::eq3);
        case SectionMasks::eq4:     return juce::Colour (BandColours::eq4);
        case SectionMasks::loBoost:
        case SectionMasks::loCut:
        case SectionMasks::hiBoost:
        case SectionMasks::hiCut:   return juce::Colour (BandColours::passive);
        default:                    return juce::Colour();
    }
}

int bypassParameterForSection (int mask)
{
    // Answered first, since singleChannelBand rejects this mask and it would end at -1.
    if (mask == SectionMasks::none)
        return numAutomatableParams;

    // A mask over both channels comes back empty. 4100 (4 and 4 << 10) has equal halves and is
    // rebuilt below as { 4, 1 }; 2052 (4 and 2 << 10) stays empty and ends at -1.
    auto band = singleChannelBand (mask);

    // The same band named on both channels counts as the first channel's.
    if (band.channel == 0 && mask > 0 && (mask >> (2 * SectionMasks::rightShift)) == 0
         && (mask & channelBits) == ((mask >> SectionMasks::rightShift) & channelBits))
        band = { mask & channelBits, 1 };

    const bool left = band.channel == 1;

    switch (band.bits)
    {
        case SectionMasks::hpf:     return left ? HPF_L_BYPASS : HPF_R_BYPASS;
        case SectionMasks::lpf:     return left ? LPF_L_BYPASS : LPF_R_BYPASS;
        case SectionMasks::eq1:     return left ? EQ1_L_BYPASS : EQ1_R_BYPASS;
        case SectionMasks::eq2:     return left ? EQ2_L_BYPASS : EQ2_R_BYPASS;
        case SectionMasks::eq3:     return left ? EQ3_L_BYPASS : EQ3_R_BYPASS;
        case SectionMasks::eq4:     return left ? EQ4_L_BYPASS : EQ4_R_BYPASS;
        default:                    break;
    }

    // Passive bits share one switch per channel, so combinations count too: 320 (64 + 256) passes,
    // while 65 keeps the HPF bit and gives -1.
    if (band.bits != 0 && (band.bits & ~SectionMasks::passive) == 0)
        return left ? PUL_L_BYPASS : PUL_R_BYPASS;

    return -1;
}

int passiveChannelForSection (int mask)
{
    // Only the listed values match, so a combination such as 320 gives 0 here although it has a
    // bypass switch.
    const auto band = singleChannelBand (mask);

    switch (band.bits)
    {
        case SectionMasks::loBoost:
        case SectionMasks::loCut:
        case SectionMasks::loFrequency:
        case SectionMasks::hiBoost:
        case SectionMasks::hiCut:   return band.channel;
        default:                    return 0;
    }
}

juce::var makeHandleDragMessage (int mask, float a, float b, float c)
{
    return juce::Array<juce::var> { mask, (double) a, (double) b, (double) c };
}

juce::var makeHandleDragMessage (int mask, float a, float b)
{
    return juce::Array<juce::var> { mask, (double) a, (double) b };
}

juce::var makeHandleDragMessage (int mask, float a)
{
    return juce::Array<juce::var> { mask, (double) a };
}

// The sizes must agree with the makeHandleDragMessage overload used for the band: three floats
// make 4 elements, two make 3, one makes 2.
int handleDragMessageSizeFor (int mask)
{
    const auto band = singleChannelBand (mask);

    if (! isSingleBand (band.bits))
        return 0;

    switch (band.bits)
    {
        case SectionMasks::eq1:
        case SectionMasks::eq2:
        case SectionMasks::eq3:
        case SectionMasks::eq4:
        case SectionMasks::hiBoost: return 4;
        case SectionMasks::hpf:
        case SectionMasks::loBoost:
        case SectionMasks::loCut:
        case SectionMasks::hiCut:   return 3;
        case SectionMasks::lpf:     return 2;
        default:                    return 0;
    }
}

bool isHandleDragMessageFor (const juce::var& message, int mask)
{
    const auto* elements = message.getArray();
    const int size = handleDragMessageSizeFor (mask);

    // The size > 0 test keeps an empty array from matching a mask without a band. Element 0 must
    // be stored as an int; a double of equal value is refused.
    return elements != nullptr && size > 0 && elements->size() == size
        && (*elements)[0].isInt() && (int) (*elements)[0] == mask;
}
