/*
 * Converts band values to read-out text and typed text back to values, with the format choosing
 * unit, decimals and special words. onChange() serves parameter changes, afterEntry() the moment
 * after typing, and readTyped() turns an entry into a legal value or nothing.
 */
#include "chart/readouts/ReadoutTexts.h"

#include "core/ValueRanges.h"
#include "panels/ValueTextParser.h"
#include <cmath>

juce::String ReadoutTexts::withDecimals (float value, int decimals)
{
    const auto scale = std::pow (10.0, (double) decimals);
    auto rounded = std::round ((double) value * scale) / scale;

    // Negative zero compares equal to 0.0 and is replaced by plain zero, so -0.04 with one decimal
    // does not keep a minus sign.
    if (rounded == 0.0)
        rounded = 0.0;

    return juce::String (rounded, decimals);
}

juce::String ReadoutTexts::onChange (Format format, float v)
{
    switch (format)
    {
        case Format::hertz:
        case Format::hpfHertz:          return juce::String (juce::roundToInt (v)) + " Hz";
        case Format::kilohertzFine:     return fineKilohertzText (v);   // as the parameter panel shows it
        // Whole kilohertz only: 3400 shows as 3 kHz.
        case Format::kilohertz:         return juce::String (juce::roundToInt (v / 1000.0f)) + " kHz";
        case Format::gain:              return withDecimals (v, 1) + " dB";
        case Format::bandwidth:         return withDecimals (v, 1) + " BW";
        case Format::percent:           return juce::String (juce::roundToInt (v)) + " %";
        case Format::knob:              return withDecimals (v, 1);

        case Format::hiBoostBandwidth:
        default:
        {
            // The words depend on the rounded tenths, so 0.04 already reads SHARP and 9.96 BROAD.
            const auto tenths = juce::roundToInt (10.0f * v);
            return tenths == 0 ? juce::String ("SHARP") : tenths == 100 ? juce::String ("BROAD") : withDecimals (v, 1) + " BW";
        }
    }
}

juce::String ReadoutTexts::afterEntry (Format format, float v)
{
    // The gain and the bandwidth show the bare number until the next change.
    if (format == Format::gain || format == Format::bandwidth)
        return withDecimals (v, 1);

    return onChange (format, v);
}

juce::String ReadoutTexts::unitOf (Format format)
{
    switch (format)
    {
        case Format::hertz:
        case Format::kilohertzFine:
        // The value itself is in hertz, which onChange() divides by 1000 only for display.
        case Format::kilohertz:
        case Format::hpfHertz:          return "Hz";
        case Format::bandwidth:         return "BW";
        case Format::percent:           return "%";
        case Format::gain:
        case Format::knob:
        case Format::hiBoostBandwidth:
        default:                        return {};
    }
}

std::optional<float> ReadoutTexts::readTyped (Format format, const juce::String& typed,
                                              const juce::NormalisableRange<double>& range,
                                              std::optional<juce::Range<float>> limits)
{
    auto text = format == Format::percent ? typed.trim() : typed;
    double number = 0.0;

    // Reads back the two words onChange() can show, as the ends 0 and 10. The match is exact,
    // including capitals.
    if (format == Format::hiBoostBandwidth && (text == "SHARP" || text == "BROAD"))
        number = text == "SHARP" ? 0.0 : 10.0;
    else if (parseValueText (text, unitOf (format)))
        number = text.getDoubleValue();
    else
        return std::nullopt;

    // Snapped to the parameter's range first and clipped after, so the limits have the last word
    // over the steps: with limits of -6 to 6, a typed 8 becomes 6.
    auto v = (float) range.snapToLegalValue (number);

    if (limits)
        v = limits->clipValue (v);

    // These two formats display whole numbers, so the stored value is made whole too: 49.6 becomes
    // 50.
    if (format == Format::hpfHertz || format == Format::percent)
        v = (float) juce::roundToInt (v);

    return v;
}
