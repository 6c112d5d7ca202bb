#pragma once

#include <juce_core/juce_core.h>
#include <optional>

/*
    The texts of the chart's value fields: what a field shows when its parameter changes,
    which unit typed text is read in, which value a typed number becomes, and what the
    field shows after the entry. One format per kind of field.

    Pure: any thread (the read-outs call them on the message thread).
*/
namespace ReadoutTexts
{
    enum class Format
    {
        hertz,              // EQ1, EQ2 and the lo frequency: "120 Hz"
        kilohertzFine,      // EQ3 and EQ4 frequency, 5 Hz lower: 2018 Hz is "2.01 kHz"
        kilohertz,          // LPF, hi boost and hi cut frequency: "12 kHz"
        gain,               // EQ gain: "3.5 dB"
        bandwidth,          // EQ bandwidth: "1.6 BW"
        hpfHertz,           // HPF frequency: whole hertz
        percent,            // HPF resonance: "40 %"
        knob,               // passive amounts: "4.5"
        hiBoostBandwidth    // "SHARP", "BROAD" or "4.0 BW"
    };

    /** The text of a parameter change. */
    juce::String onChange (Format, float value);

    /** The text after a typed entry was accepted (some drop their unit until the next change;
        the frequencies read as they do on a change, so one value has one text). */
    juce::String afterEntry (Format, float value);

    /** The unit typed text is read in ("Hz", "BW", "%", or none). */
    juce::String unitOf (Format);

    /** The value a typed text sets: parsed in the field's unit, snapped to the parameter's
        values, held in `limits` (the gain lock) and, for whole-number fields, rounded;
        nothing for text that is no number. "SHARP" and "BROAD" (exactly) are the ends of
        the hi boost bandwidth. */
    std::optional<float> readTyped (Format, const juce::String& text, const juce::NormalisableRange<double>& range,
                                    std::optional<juce::Range<float>> limits = std::nullopt);

    /** A value with that many decimals, rounded half away from zero, never "-0.0". */
    juce::String withDecimals (float value, int decimals);
}
