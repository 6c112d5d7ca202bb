/*
 * Checks what the chart's value fields show, accept and do when dragged, and which part of the
 * chart is shaded while a band is auditioned. ReadoutTexts turns a value into text in two forms,
 * on a change and after an entry, and reads typed text back through the parameter's range.
 * ValueFieldDrag turns pointer positions into values held between its limits. AuditionShading gets
 * its region either from a band code and a value reader or from a drag message, and buildPaths
 * then turns that region into shapes to draw. The tests call these rules directly, without a
 * plug-in instance or a message loop.
 */
#include "chart/curves/AuditionShading.h"
#include "chart/readouts/HandleValueTextBox.h"
#include "chart/readouts/ReadoutTexts.h"
#include "chart/readouts/ValueFieldDrag.h"
#include "core/ParameterTables.h"
#include "core/ValueRanges.h"
#include "hardware/steps/HardwareStepTables.h"
#include "dsp/audition/AuditionBand.h"
#include <gtest/gtest.h>
#include <map>

using Format = ReadoutTexts::Format;

TEST (ReadoutTexts, EveryFieldShowsItsParameterInItsFormat)
{
    // The two texts differ for gain and bandwidth, which drop their unit after an entry, while the
    // hi boost bandwidth keeps BW. In the fine kilohertz rows 2018 becomes 2013 and reads 2.01,
    // and 2020 becomes 2015 and rounds up to 2.02. A gain of -0.04 rounds to zero and must not
    // keep its minus sign.
    const struct { Format format; float value; const char* onChange; const char* afterEntry; } cases[] {
        { Format::hertz, 132.4f, "132 Hz", "132 Hz" },
        { Format::kilohertzFine, 2018.0f, "2.01 kHz", "2.01 kHz" },     // 5 Hz lower, after an entry too
        { Format::kilohertzFine, 7026.0f, "7.02 kHz", "7.02 kHz" },
        { Format::kilohertzFine, 2020.0f, "2.02 kHz", "2.02 kHz" },     // exactly on the half: up
        { Format::kilohertzFine, 2024.0f, "2.02 kHz", "2.02 kHz" },
        { Format::kilohertz, 12000.0f, "12 kHz", "12 kHz" },
        { Format::gain, 3.0f, "3.0 dB", "3.0" },
        { Format::gain, -0.04f, "0.0 dB", "0.0" },
        { Format::bandwidth, 1.6f, "1.6 BW", "1.6" },
        { Format::hpfHertz, 40.0f, "40 Hz", "40 Hz" },
        { Format::percent, 55.0f, "55 %", "55 %" },
        { Format::knob, 4.25f, "4.3", "4.3" },
        { Format::hiBoostBandwidth, 0.0f, "SHARP", "SHARP" },
        { Format::hiBoostBandwidth, 0.04f, "SHARP", "SHARP" },
        { Format::hiBoostBandwidth, 10.0f, "BROAD", "BROAD" },
        { Format::hiBoostBandwidth, 4.0f, "4.0 BW", "4.0 BW" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (ReadoutTexts::onChange (c.format, c.value), c.onChange) << (int) c.format << " " << c.value;
        EXPECT_EQ (ReadoutTexts::afterEntry (c.format, c.value), c.afterEntry) << (int) c.format << " " << c.value;
    }
}

TEST (ReadoutTexts, EveryEq3AndEq4FrequencyReadsAsInTheParameterPanel)
{
    // One left and one right parameter, each with the whole table of frequencies it can take.
    const struct { int index; const int* steps; int size; } tables[] {
        { EQ3_L_FREQUENCY, eq3FrequencySteps, eq3FrequencyStepsSize },
        { EQ4_R_FREQUENCY, eq4FrequencySteps, eq4FrequencyStepsSize },
    };

    for (const auto& t : tables)
    {
        // The panel's own text function supplies the expected text, so the chart and the panel
        // cannot drift apart for the same value.
        const auto panelText = parameterTextFunctionFor (t.index);

        for (int i = 0; i < t.size; ++i)
        {
            const auto v = (float) t.steps[i];
            EXPECT_EQ (ReadoutTexts::onChange (Format::kilohertzFine, v), panelText (v)) << v;
            EXPECT_EQ (ReadoutTexts::afterEntry (Format::kilohertzFine, v), panelText (v)) << v;
        }
    }
}

TEST (ReadoutTexts, TypedTextIsReadInTheFieldsUnitAndSnappedOrRefused)
{
    // An empty optional means the text is refused and no value results, which is why empty text
    // gives nothing rather than 0. Units are accepted in lower case and with spaces around them,
    // unlike the words SHARP and BROAD. Typed values beyond the range are held: 250 percent
    // becomes 100.
    const struct { Format format; int index; const char* text; std::optional<float> value; } cases[] {
        { Format::hertz, EQ2_L_FREQUENCY, "1 kHz", 998.0f },         // the nearest of the unit's steps
        { Format::hertz, EQ2_L_FREQUENCY, "537 Hz", 537.0f },
        { Format::kilohertzFine, EQ3_L_FREQUENCY, "2.018 khz", std::nullopt },   // filled below: the nearest step
        { Format::bandwidth, EQ2_L_BANDWIDTH, "2.5 bw", 2.5f },
        { Format::percent, HPF_L_RESONANCE, " 40.4 % ", 40.0f },
        { Format::percent, HPF_L_RESONANCE, "250", 100.0f },
        { Format::knob, PUL_L_LO_BOOST, "4.5", 4.5f },
        { Format::hiBoostBandwidth, PUL_L_HI_BOOST_BANDWIDTH, "BROAD", 10.0f },
        { Format::hiBoostBandwidth, PUL_L_HI_BOOST_BANDWIDTH, "SHARP", 0.0f },
        { Format::hiBoostBandwidth, PUL_L_HI_BOOST_BANDWIDTH, "broad", std::nullopt },   // the words are exact
        { Format::hertz, EQ2_L_FREQUENCY, "abc", std::nullopt },
        { Format::gain, EQ2_L_GAIN, "", std::nullopt },
    };

    for (const auto& c : cases)
    {
        const auto range = parameterRangeFor (c.index);
        auto expected = c.value;

        // The expected step is worked out from the range instead of being written in the table.
        // This goes by format, so another fine kilohertz row with a different text would need its
        // own expected value here.
        if (c.format == Format::kilohertzFine)
            expected = (float) range.snapToLegalValue (2018.0);

        EXPECT_EQ (ReadoutTexts::readTyped (c.format, c.text, range), expected) << c.text;
    }

    // The gain lock's limits hold a typed gain.
    EXPECT_EQ (ReadoutTexts::readTyped (Format::gain, "12", parameterRangeFor (EQ2_L_GAIN), juce::Range<float> (-15.0f, 7.5f)), 7.5f);
}

TEST (ValueFieldDrag, TwoHundredFiftyPixelsSpanTheRangeAndAModifierChangeNeverJumps)
{
    const auto range = parameterRangeFor (EQ2_L_BANDWIDTH, true);
    // The limits start as the whole range; setLimits narrows them further down.
    ValueFieldDrag drag (range, (float) range.start, (float) range.end);

    drag.begin ((float) range.start, { 10.0f, 300.0f });
    // Upwards raises the value: 125 of 250 pixels is half the travel. The half is taken in the
    // range's 0 to 1 position, not in the value, so a skewed range still gives the right result.
    EXPECT_FLOAT_EQ (drag.dragTo ({ 10.0f, 175.0f }, false), (float) range.convertFrom0to1 (0.5));
    EXPECT_FLOAT_EQ (drag.dragTo ({ 10.0f, 50.0f }, false), (float) range.end);
    EXPECT_FLOAT_EQ (drag.dragTo ({ 10.0f, -400.0f }, false), (float) range.end);     // held at the top
    // The value follows the distance from the starting point, so the 450 pixels of overshoot do
    // not have to be dragged back first.
    EXPECT_FLOAT_EQ (drag.dragTo ({ 10.0f, 300.0f }, false), (float) range.start);

    // Fine: the same 250 pixels move a tenth as far.
    EXPECT_FLOAT_EQ (drag.dragTo ({ 10.0f, 50.0f }, true), (float) range.convertFrom0to1 (0.1));

    // The modifier released mid-drag: the drag goes on from where it is.
    const auto before = drag.getValue();
    // Rebasing makes the current value and position the new start. Without it the 250 pixels
    // already travelled would count at full speed, and the value would jump from a tenth of the
    // range to its end.
    drag.rebase (drag.getLastPosition());
    EXPECT_FLOAT_EQ (drag.dragTo ({ 10.0f, 50.0f }, false), before);
    // Another 25 pixels at full speed add a tenth of the travel to the tenth already reached.
    EXPECT_GT (drag.dragTo ({ 10.0f, 25.0f }, false), before);

    // The gain lock's limits hold a dragged value.
    drag.setLimits (1.0f, 2.0f);
    EXPECT_EQ (drag.dragTo ({ 10.0f, -1000.0f }, false), 2.0f);
}

TEST (ValueFieldText, BypassDimmingAndDisablingSetTheTextsOpacity)
{
    // Being disabled outweighs the rest: the row that is also bypassed and dimmed has the same 0.3
    // as the plain disabled one. Bypass gives 0.4 even with a base of 0.75, not the product of the
    // two.
    const struct { bool bypassed, dimmed, active; float base; bool enabled; float factor; } cases[] {
        { false, false, true, 1.0f, true, 1.0f },
        { false, false, false, 1.0f, true, 0.7f },
        { false, false, true, 0.75f, true, 0.75f },      // a passive frequency between two steps
        { false, true, false, 0.75f, true, 0.35f },
        { true, false, true, 0.75f, true, 0.4f },
        { true, true, true, 1.0f, false, 0.3f },
        { false, false, true, 1.0f, false, 0.3f },        // AUTO Q sets the bandwidth
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (HandleValueTextBox::textAlphaFactor (c.bypassed, c.dimmed, c.active, c.base, c.enabled), c.factor);
}

TEST (AuditionShadingRegions, EachBandCodeShadesWhatItsBandDoesNotLetThrough)
{
    std::map<int, float> values { { EQ2_L_FREQUENCY, 500.0f }, { EQ2_L_BANDWIDTH, 0.1f }, { EQ3_R_FREQUENCY, 2000.0f },
                                  { EQ3_R_BANDWIDTH, 10.0f }, { HPF_L_FREQUENCY, 80.0f }, { LPF_L_FREQUENCY, 12000.0f },
                                  { PUL_L_LO_FREQUENCY, 60.0f }, { PUL_L_HI_BOOST_FREQUENCY, 8000.0f },
                                  { PUL_L_HI_BOOST_BANDWIDTH, 5.0f }, { PUL_L_HI_CUT_FREQUENCY, 10000.0f },
                                  { EQ1_L_FREQUENCY, 100.0f }, { EQ4_L_FREQUENCY, 9000.0f } };
    // An index that is not in the map reads as 0, so a lookup of the wrong parameter shows up as a
    // wrong edge or offset. The count check also keeps the map's operator[] from adding entries.
    const AuditionShading::Reader read = [&values] (int i) { return values.count (i) ? values[i] : 0.0f; };
    // Offsets are measured in eighths of the chart's width, here 100 pixels.
    const float w = 800.0f, e = w / 8.0f;

    // The spread shrinks as Q grows and stops shrinking at 10, so a Q of 50 gives the same width.
    EXPECT_NEAR (AuditionShading::bellSpread (0.1f), 2.1f, 1.0e-5f);
    EXPECT_NEAR (AuditionShading::bellSpread (10.0f), 0.175f, 1.0e-5f);
    EXPECT_NEAR (AuditionShading::bellSpread (50.0f), 0.175f, 1.0e-5f);

    // The passive bands' edges are expected on the parameter's legal steps, so those rows snap the
    // value; the others expect it just as the reader returns it.
    const auto snapped = [] (int index, float v) { return (float) parameterRangeFor (index).snapToLegalValue (v); };
    // An edge of -1 means that side has none. The bells and the passive high boost put one
    // frequency in both edges, and the offset opens the clear gap around it: at bandwidth 5 the
    // boost clears 150 pixels to each side.
    const struct { int code, channel; float low, high; bool below, above; float offset; } cases[] {
        { AuditionBand::hpf, 0, -1.0f, 80.0f, false, true, 0.0f },
        { AuditionBand::eq1LowShelf, 0, -1.0f, 100.0f, false, true, 0.0f },
        { AuditionBand::eq2Bell, 0, 500.0f, 500.0f, true, true, e * 2.1f },
        { AuditionBand::eq3Bell, 1, 2000.0f, 2000.0f, true, true, e * 0.175f },
        { AuditionBand::eq4HighShelf, 0, 9000.0f, -1.0f, true, false, 0.0f },
        { AuditionBand::passiveLowBoost, 0, -1.0f, snapped (PUL_L_LO_FREQUENCY, 60.0f), false, true, e },
        { AuditionBand::passiveLowCut, 0, -1.0f, snapped (PUL_L_LO_FREQUENCY, 60.0f), false, true, e },
        { AuditionBand::passiveHighBoost, 0, snapped (PUL_L_HI_BOOST_FREQUENCY, 8000.0f), snapped (PUL_L_HI_BOOST_FREQUENCY, 8000.0f), true, true, e * 1.5f },
        { AuditionBand::passiveHighCut, 0, snapped (PUL_L_HI_CUT_FREQUENCY, 10000.0f), -1.0f, true, false, e },
        { AuditionBand::lpf, 0, 12000.0f, -1.0f, true, false, 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto region = AuditionShading::forCode (c.code, c.channel, read, w);
        // ASSERT rather than EXPECT, because the lines below dereference the optional.
        ASSERT_TRUE (region.has_value()) << c.code;
        EXPECT_EQ (region->shadeBelow, c.below) << c.code;
        EXPECT_EQ (region->shadeAbove, c.above) << c.code;
        EXPECT_NEAR (region->offset, c.offset, 1.0e-3f) << c.code;

        EXPECT_EQ (region->lowEdge, c.low) << c.code;
        EXPECT_EQ (region->highEdge, c.high) << c.code;
    }

    EXPECT_FALSE (AuditionShading::forCode (AuditionBand::none, 0, read, w));
    EXPECT_FALSE (AuditionShading::forCode (13, 0, read, w));
}

TEST (AuditionShadingRegions, DragsOfTheAuditionedBandMoveItAndOthersAreIgnored)
{
    const float w = 800.0f;
    // A drag message is an array: the number of the dragged handle, then its frequency, then
    // further values that depend on the band.
    const auto drag = [] (std::initializer_list<juce::var> elements) { return juce::var (juce::Array<juce::var> (elements)); };

    const auto eq2 = AuditionShading::forDrag (AuditionBand::eq2Bell, drag ({ 8192, 700.0, 3.0, 10.0 }), w);
    ASSERT_TRUE (eq2);
    EXPECT_EQ (eq2->lowEdge, 700.0f);
    // The fourth element, 10, is the bell's Q, so the offset uses the narrowest spread.
    EXPECT_NEAR (eq2->offset, w / 8.0f * 0.175f, 1.0e-3f);

    // The lo cut's drag moves the lo boost's audition too: they share the frequency.
    const auto low = AuditionShading::forDrag (AuditionBand::passiveLowBoost, drag ({ 128, 45.0, 3.0 }), w);
    ASSERT_TRUE (low);
    EXPECT_EQ (low->highEdge, 45.0f);

    EXPECT_FALSE (AuditionShading::forDrag (AuditionBand::eq2Bell, drag ({ 16, 700.0, 3.0, 1.0 }), w));    // EQ3
    EXPECT_FALSE (AuditionShading::forDrag (AuditionBand::eq2Bell, drag ({ 8, 700.0, 3.0 }), w));          // short
    // A plain number is not an array and is ignored. The low-pass drag below needs just two
    // elements, as its region has no width to work out.
    EXPECT_FALSE (AuditionShading::forDrag (AuditionBand::lpf, juce::var (2), w));
    EXPECT_TRUE (AuditionShading::forDrag (AuditionBand::lpf, drag ({ 2048, 9000.0 }), w));
}

TEST (AuditionShadingRegions, ABellAtQTenLeavesANarrowGapAndItsEdgesAreDrawnAsLines)
{
    AuditionShading bell;
    bell.lowEdge = bell.highEdge = 1000.0f;
    bell.shadeBelow = bell.shadeAbove = true;
    bell.offset = 1000.0f / 8.0f * AuditionShading::bellSpread (10.0f);

    juce::Path area, outline;
    // The mapping puts each frequency at x = 500, so the gap comes from the offset alone: 1000 / 8
    // * 0.175 = 21.875 pixels to each side.
    bell.buildPaths ([] (float) { return 500.0f; }, 1000, 300, area, outline);

    // Clear from 500 - 21.875 to 500 + 21.875 (whole pixels); the right line starts a pixel up.
    EXPECT_EQ (area.getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 1000.0f, 300.0f));
    // The points lie within two pixels of the gap's edges at 478.125 and 521.875. They are needed
    // because the bounds above cover the whole chart whether or not there is a gap.
    EXPECT_TRUE (area.contains (477.0f, 150.0f));
    EXPECT_FALSE (area.contains (479.0f, 150.0f));
    EXPECT_FALSE (area.contains (520.0f, 150.0f));
    EXPECT_TRUE (area.contains (522.0f, 150.0f));
    // The outline reaches from x = 477 to 522 and from one pixel above the chart down to its
    // bottom.
    EXPECT_EQ (outline.getBounds(), juce::Rectangle<float> (477.0f, -1.0f, 45.0f, 301.0f));
}
