/*
 * Turns parameter values into raw report steps and back, and builds the functions that place those
 * steps in report bytes. Each index is classified first, automatable ones through a table built
 * once and the others through a switch, and the three factories work from that same
 * classification, so both conversions and the writer agree on what a raw step means. Steps for bit
 * fields already sit at the field's bit position, because the writers mask but never shift. An
 * index without a conversion gets converters that return -1 and a writer that leaves the report
 * alone.
 */
#include "hardware/HidValueConverters.h"
#include "hardware/HidReportLayout.h"
#include "hardware/steps/HardwareStepTables.h"
#include "core/ParameterTables.h"
#include "core/ValueRanges.h"

#include <array>
#include <cmath>

namespace
{
    //==============================================================================
    // Automatable values

    enum class Conversion
    {
        none,           // no field: SNAPSHOT
        eqMode,         // the 2-bit code, M/S and DUAL swapped
        onOff,          // the field's bit
        outputLevel,    // step of the OUT LEVEL range
        steps,          // index into a step table
        hpfResonance,   // 155 + percent
        passiveAmount,  // tenths of a knob position
        hiCutAmount     // 228..255 over the knob's ten positions
    };

    // The unit a step table counts in, relative to the plain value.
    enum class TableUnit
    {
        plain,
        // A plain 2.5 is held as entry 25.
        tenths,
        // A plain 18000 is held as entry 18.
        kilo
    };

    // How one index converts. The table, count and unit matter only to Conversion::steps, where
    // count must be at least 1; a default-made entry converts nothing.
    struct AutomatableConversion
    {
        Conversion conversion = Conversion::none;
        const int* table = nullptr;
        int count = 0;
        TableUnit unit = TableUnit::plain;
    };

    using ConversionTable = std::array<AutomatableConversion, numAutomatableParams>;

    // Gives both channels the same conversion, relying on the right channel's index directly
    // following the left's.
    void setPair (ConversionTable& t, int leftIndex, AutomatableConversion c)
    {
        t[(size_t) leftIndex] = c;
        t[(size_t) leftIndex + 1] = c;
    }

    // The table is built on the first call and only read afterwards; initialisation of a local
    // static is thread-safe, so later callers share it without a lock.
    const ConversionTable& automatableConversions()
    {
        static const auto table = []
        {
            ConversionTable t {};

            const AutomatableConversion onOff { Conversion::onOff };
            // This pass has to come first: it marks every bit field as a switch, and the
            // assignments below replace that for fields that need something else. An index that
            // neither step touches stays at Conversion::none.
            for (int index = 0; index < numAutomatableParams; ++index)
                if (const auto field = HidReportLayout::automatableField (index); field.exists() && field.isBitField())
                    t[(size_t) index] = onOff;

            t[EQ_MODE] = { Conversion::eqMode };
            setPair (t, OUT_LEVEL_L, { Conversion::outputLevel });
            setPair (t, HPF_L_FREQUENCY, { Conversion::steps, hpfFrequencySteps, hpfFrequencyStepsSize });
            setPair (t, HPF_L_RESONANCE, { Conversion::hpfResonance });
            setPair (t, LPF_L_FREQUENCY, { Conversion::steps, lpfFrequencyStepsKHz, lpfFrequencyStepsKHzSize, TableUnit::kilo });

            const int* eqFrequencyTables[] = { eq1FrequencySteps, eq2FrequencySteps, eq3FrequencySteps, eq4FrequencySteps };
            const int eqFrequencyIndices[] = { EQ1_L_FREQUENCY, EQ2_L_FREQUENCY, EQ3_L_FREQUENCY, EQ4_L_FREQUENCY };

            // Each band's indices run frequency, gain, Q, with a left and right slot for each,
            // hence the offsets 2 and 4. Reordering the parameter indices would attach the wrong
            // tables here.
            for (int band = 0; band < 4; ++band)
            {
                const auto frequency = eqFrequencyIndices[band];
                // The count is fixed, so each of the four frequency tables must hold at least 256
                // entries; entryAt can read up to index 255.
                setPair (t, frequency, { Conversion::steps, eqFrequencyTables[band], 256 });
                setPair (t, frequency + 2, { Conversion::steps, eqGainStepsTenthDb, eqGainStepsTenthDbSize, TableUnit::tenths });
                setPair (t, frequency + 4, { Conversion::steps, eqQStepsTenths, eqQStepsTenthsSize, TableUnit::tenths });
            }

            for (auto amount : { PUL_L_LO_BOOST, PUL_L_LO_CUT, PUL_L_HI_BOOST })
                setPair (t, amount, { Conversion::passiveAmount });

            setPair (t, PUL_L_LO_FREQUENCY, { Conversion::steps, loFrequencySteps, loFrequencyStepsSize });
            setPair (t, PUL_L_HI_BOOST_BANDWIDTH, { Conversion::steps, hiBoostBandwidthStepsTenths, hiBoostBandwidthStepsTenthsSize, TableUnit::tenths });
            setPair (t, PUL_L_HI_BOOST_FREQUENCY, { Conversion::steps, hiBoostFrequencySteps, hiBoostFrequencyStepsSize });
            setPair (t, PUL_L_HI_CUT, { Conversion::hiCutAmount });
            setPair (t, PUL_L_HI_CUT_FREQUENCY, { Conversion::steps, hiCutFrequencySteps, hiCutFrequencyStepsSize });
            t[SNAPSHOT] = {};
            return t;
        }();

        return table;
    }

    // An index out of range gets the empty conversion, so it selects the same inert branches as
    // one without a conversion.
    AutomatableConversion conversionFor (int index)
    {
        return juce::isPositiveAndBelow (index, numAutomatableParams) ? automatableConversions()[(size_t) index]
                                                                       : AutomatableConversion {};
    }

    // Clamps the raw step to the table, so a byte of 200 against a 100-entry table reads entry 99.
    // The count must not be 0.
    int entryAt (const int* table, int count, int raw) noexcept
    {
        return table[juce::jlimit (0, count - 1, raw)];
    }

    // Rounds to the whole numbers the tables are written in: -1.3 in tenths becomes -13, and 17600
    // in kilo becomes 18.
    int valueInTableUnit (float value, TableUnit unit) noexcept
    {
        switch (unit)
        {
            case TableUnit::tenths: return HidValueConverters::roundStep (value * 10.0f);
            case TableUnit::kilo:   return HidValueConverters::roundStep (value / 1000.0f);
            case TableUnit::plain:
            default:                return HidValueConverters::roundStep (value);
        }
    }

    // The way back from a table entry: 25 in tenths gives 2.5, and 18 in kilo gives 18000.
    float entryInPlainUnit (int entry, TableUnit unit) noexcept
    {
        switch (unit)
        {
            case TableUnit::tenths: return (float) entry / 10.0f;
            case TableUnit::kilo:   return (float) entry * 1000.0f;
            case TableUnit::plain:
            default:                return (float) entry;
        }
    }

    // 100 percent lands on 255, the top of the byte.
    constexpr int hpfResonanceOffset = 155;
    // The span of 27 steps over ten knob positions is where the factors 2.7 per position and 0.27
    // per tenth come from; change them together.
    constexpr int hiCutLowest = 228;
    constexpr int hiCutHighest = 255;
    constexpr int outputLevelTopStep = outputLevelStepsTenthDbSize - 1;

    //==============================================================================
    // Non-automatable values

    enum class NonAutomatableConversion
    {
        none,
        selectedChannel,    // bool, bit 0x04 of memory byte 1
        channelFocus,       // int
        flag,               // bool as 0 or 1
        graphScale,         // int, bit 0x02 of status byte 63
        linkedEngage,       // bool, bit 0x04 of status byte 63
        level               // a level word in dB
    };

    // Levels are recognised by the report layout before the switch, so a level index needs no case
    // of its own. Anything unlisted converts to nothing.
    NonAutomatableConversion nonAutomatableConversionFor (int naIndex)
    {
        if (HidReportLayout::levelWordByte (naIndex) >= 0)
            return NonAutomatableConversion::level;

        switch (naIndex)
        {
            case SELECTED_CHANNEL:      return NonAutomatableConversion::selectedChannel;
            case CHANNEL_FOCUS:         return NonAutomatableConversion::channelFocus;
            case HARDWARE_AB:
            case LEVEL_METER_TYPE:
            case LEVEL_METER_PH_TIME:   return NonAutomatableConversion::flag;
            case GRAPH_SCALE:           return NonAutomatableConversion::graphScale;
            case LINKED_ENGAGE:         return NonAutomatableConversion::linkedEngage;
            default:                    return NonAutomatableConversion::none;
        }
    }

    //==============================================================================
    // Writers: the raw step goes into its field and nowhere else.

    HidValueConverters::ReportWriter makeFieldWriter (HidReportField field, bool isLock, bool zeroOrOne)
    {
        if (! field.exists())
            return [] (juce::uint8*, int) {};

        // The field is captured by value, so the writer needs nothing from the factory once made.
        // It does not filter out -1, which would set every bit of the field; the converters that
        // return a constant -1 are therefore paired with writers that do nothing.
        return [field, isLock, zeroOrOne] (juce::uint8* report, int raw)
        {
            if (report == nullptr)
                return;

            auto& byte = report[field.byte];

            // The whole-byte switch is tested first and ignores the mask. A bit field keeps its
            // neighbours: with mask 0x04, byte 0x13 and raw 4 give 0x17, and raw 0 leaves 0x13.
            if (zeroOrOne)
                byte = (juce::uint8) (raw != 0 ? 1 : 0);
            else if (field.isBitField())
                byte = (juce::uint8) ((byte & ~field.mask) | (raw & field.mask));
            else
                byte = (juce::uint8) (raw & 0xff);

            // Marks in the same report that a lock was written; nothing here clears the mark
            // again.
            if (isLock)
                report[HidReportLayout::lockWrittenByte] = 1;
        };
    }
}

//==============================================================================
int HidValueConverters::roundStep (float value) noexcept
{
    // Must precede the clamp, which lets not-a-number through because every comparison with it is
    // false.
    if (std::isnan (value))
        return 0;

    // Far beyond every table, and still an int after rounding.
    return juce::roundToInt ((double) juce::jlimit (-1.0e9f, 1.0e9f, value));
}

HidValueConverters::AutomatableToHardware HidValueConverters::makeAutomatableToHardware (int index)
{
    const auto c = conversionFor (index);
    // An on/off step is the field's own mask rather than 1, so that the writer's masking keeps it.
    const auto bit = (int) HidReportLayout::automatableField (index).mask;

    switch (c.conversion)
    {
        case Conversion::eqMode:
            return [] (float value)
            {
                // The unit counts DUAL before M/S. A step beyond the three modes would not fit
                // the 2-bit field and never be echoed, so it is kept to the modes' range.
                const auto r = juce::jlimit (0, 2, roundStep (value));
                return r == 1 ? 2 : (r == 2 ? 1 : r);
            };

        case Conversion::onOff:
            return [bit] (float value) { return roundStep (value) != 0 ? bit : 0; };

        case Conversion::outputLevel:
        {
            // Looked up once, when the converter is made, and copied into it.
            const auto range = parameterRangeFor (index, false);
            return [range] (float value)
            {
                // The value is snapped to a legal one, turned into a 0..1 position and scaled to
                // the table's last index. The way back reads the table instead of the range, so
                // the two must describe the same steps for a value to survive the round trip.
                const auto position = (float) range.convertTo0to1 (range.snapToLegalValue ((double) value));
                return juce::jlimit (0, outputLevelTopStep, roundStep (position * (float) outputLevelTopStep));
            };
        }

        case Conversion::steps:
            return [c] (float value)
            {
                // The value is rounded to the table's unit before the search, so the nearest entry
                // is chosen among whole numbers.
                return (int) nearestStepIndex (c.table, c.count, valueInTableUnit (value, c.unit));
            };

        case Conversion::hpfResonance:
            // Kept within the field: a value beyond 100 % must not wrap round to a low byte.
            return [] (float value) { return juce::jlimit (hpfResonanceOffset, 255, roundStep (value + (float) hpfResonanceOffset)); };

        case Conversion::passiveAmount:
            return [] (float value) { return juce::jlimit (0, 100, roundStep (value * 10.0f)); };

        case Conversion::hiCutAmount:
            // Position 4 gives 10.8 + 228, rounded to 239; position 10 gives 255.
            return [] (float value) { return juce::jlimit (hiCutLowest, hiCutHighest, roundStep (value * 2.7f + (float) hiCutLowest)); };

        case Conversion::none:
        default:
            return [] (float) { return -1; };
    }
}

HidValueConverters::AutomatableFromHardware HidValueConverters::makeAutomatableFromHardware (int index)
{
    const auto c = conversionFor (index);

    switch (c.conversion)
    {
        case Conversion::eqMode:
            // Undoes the swap of the two modes; the unused code 3 reads as mode 0.
            return [] (int raw) { return raw == 1 ? 2.0f : (raw == 2 ? 1.0f : 0.0f); };

        case Conversion::onOff:
            return [] (int raw) { return raw != 0 ? 1.0f : 0.0f; };

        case Conversion::outputLevel:
            return [] (int raw) { return (float) entryAt (outputLevelStepsTenthDb, outputLevelStepsTenthDbSize, raw) / 10.0f; };

        case Conversion::steps:
            return [c] (int raw) { return entryInPlainUnit (entryAt (c.table, c.count, raw), c.unit); };

        case Conversion::hpfResonance:
            // Raw 180 reads as 25 percent.
            return [] (int raw) { return (float) (raw - hpfResonanceOffset); };

        case Conversion::passiveAmount:
            return [] (int raw) { return juce::jlimit (0.0f, 10.0f, (float) raw / 10.0f); };

        case Conversion::hiCutAmount:
            return [] (int raw)
            {
                // There are fewer raw steps than tenths, so a value may return slightly changed:
                // 4.0 is sent as 239, and 11 / 0.27 rounds to 41 tenths, or 4.1. That encodes to
                // 239 again, so it does not drift further.
                const auto tenths = roundStep ((float) (raw - hiCutLowest) / 0.27f);
                return juce::jlimit (0.0f, 10.0f, (float) tenths / 10.0f);
            };

        case Conversion::none:
        default:
            return [] (int) { return -1.0f; };
    }
}

HidValueConverters::ReportWriter HidValueConverters::makeAutomatableWriter (int index)
{
    // Checked on the conversion, not the field, so an index whose converter returns -1 can never
    // write.
    if (conversionFor (index).conversion == Conversion::none)
        return [] (juce::uint8*, int) {};

    return makeFieldWriter (HidReportLayout::automatableField (index), HidReportLayout::isLockIndex (index), false);
}

HidValueConverters::NonAutomatableToHardware HidValueConverters::makeNonAutomatableToHardware (int naIndex)
{
    switch (nonAutomatableConversionFor (naIndex))
    {
        // 4 is the bit's value within its byte, as the masking writer expects.
        case NonAutomatableConversion::selectedChannel: return [] (const juce::var& v) { return (bool) v ? 4 : 0; };
        case NonAutomatableConversion::channelFocus:    return [] (const juce::var& v) { return (int) v; };
        case NonAutomatableConversion::flag:            return [] (const juce::var& v) { return (bool) v ? 1 : 0; };
        case NonAutomatableConversion::graphScale:      return [] (const juce::var& v) { return (int) v != 0 ? 2 : 0; };
        case NonAutomatableConversion::linkedEngage:    return [] (const juce::var& v) { return (bool) v ? 4 : 0; };
        // Levels travel only from the unit to the plug-in, so they have no raw step to send.
        case NonAutomatableConversion::level:
        case NonAutomatableConversion::none:
        default:                                        return [] (const juce::var&) { return -1; };
    }
}

HidValueConverters::NonAutomatableFromHardware HidValueConverters::makeNonAutomatableFromHardware (int naIndex)
{
    switch (nonAutomatableConversionFor (naIndex))
    {
        case NonAutomatableConversion::selectedChannel:
        case NonAutomatableConversion::flag:
        // Any set bit counts, so a raw 4 or 2 comes back as the integer 1.
        case NonAutomatableConversion::graphScale:      return [] (int raw) { return juce::var (raw != 0 ? 1 : 0); };
        // The byte passes through unchanged; the bridge wraps this converter and limits the result
        // to 0..1.
        case NonAutomatableConversion::channelFocus:    return [] (int raw) { return juce::var (raw); };
        case NonAutomatableConversion::linkedEngage:    return [] (int raw) { return juce::var (raw != 0); };
        case NonAutomatableConversion::level:           return [] (int raw) { return juce::var (HidReportLayout::levelWordToDecibels (raw)); };
        case NonAutomatableConversion::none:
        default:                                        return [] (int) { return juce::var (-1); };
    }
}

HidValueConverters::ReportWriter HidValueConverters::makeNonAutomatableWriter (int naIndex)
{
    const auto field = HidReportLayout::nonAutomatableField (naIndex);

    switch (nonAutomatableConversionFor (naIndex))
    {
        case NonAutomatableConversion::channelFocus:
            // Tests for above zero, not for non-zero, so a negative setting is written as 0. The
            // whole byte is replaced.
            return [field] (juce::uint8* report, int raw)
            {
                if (report != nullptr)
                    report[field.byte] = (juce::uint8) (raw > 0 ? 1 : 0);
            };

        case NonAutomatableConversion::flag:
            // Status bytes 56 and 57 are whole-byte switches; HARDWARE AB is one bit.
            return makeFieldWriter (field, false, ! field.isBitField());

        case NonAutomatableConversion::selectedChannel:
        case NonAutomatableConversion::graphScale:
        case NonAutomatableConversion::linkedEngage:
            return makeFieldWriter (field, false, false);

        case NonAutomatableConversion::level:
        case NonAutomatableConversion::none:
        default:
            return [] (juce::uint8*, int) {};
    }
}
