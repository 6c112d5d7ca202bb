/*
 * Compares the help texts with titles and sentences written out here, so a swapped or missing text
 * fails. hardwareTitles covers the automatable parameters and uiTitles the on-screen items; both
 * go row by row through expectPattern, which checks the markup. Further checks fix the empty
 * string for keys without a text, the exact characters of some texts, and the form without bold
 * tags.
 */
#include "core/ParameterTables.h"
#include "widgets/HelpTexts.h"
#include <gtest/gtest.h>
#include <set>

namespace
{
    // The plain const char* constructor of juce::String expects ASCII, so texts with a plus-minus
    // sign or a long dash have to come in through CharPointer_UTF8.
    juce::String utf8 (const char* text)    { return juce::String (juce::CharPointer_UTF8 (text)); }

    // The title of every control of the unit; a pair shares one text.
    struct HardwareTitle
    {
        // Parameter indices of the two channels; second is -1 for a control with a single
        // parameter.
        int first, second;
        const char* title;
    };

    // 40 pairs and 6 single controls make 46 rows, which cover the indices 0 to 85 once each.
    const HardwareTitle hardwareTitles[] =
    {
        { 0, -1, "EQ CHANNEL MODE" }, { 1, 2, "ENGAGE" }, { 3, 4, "OUTPUT LEVEL" },
        { 5, 6, "HPF BYPASS" }, { 7, 8, "HPF FREQUENCY" }, { 9, 10, "HPF RESONANCE" },
        { 11, 12, "LPF BYPASS" }, { 13, 14, "LPF FREQUENCY" },
        { 15, 16, "EQ1 BYPASS" }, { 17, 18, "EQ1 FREQUENCY" }, { 19, 20, "EQ1 GAIN" }, { 21, 22, "EQ1 Q" },
        { 23, 24, "EQ2 BYPASS" }, { 25, 26, "EQ2 FREQUENCY" }, { 27, 28, "EQ2 GAIN" }, { 29, 30, "EQ2 Q" },
        { 31, 32, "EQ3 BYPASS" }, { 33, 34, "EQ3 FREQUENCY" }, { 35, 36, "EQ3 GAIN" }, { 37, 38, "EQ3 Q" },
        { 39, 40, "EQ4 BYPASS" }, { 41, 42, "EQ4 FREQUENCY" }, { 43, 44, "EQ4 GAIN" }, { 45, 46, "EQ4 Q" },
        { 47, 48, "PASSIVE EQ BYPASS" }, { 49, 50, "PASSIVE EQ LO BOOST" }, { 51, 52, "PASSIVE EQ LO CUT" },
        { 53, 54, "PASSIVE EQ LO FREQUENCY" }, { 55, 56, "PASSIVE EQ HI BOOST" },
        { 57, 58, "PASSIVE EQ HI BOOST bandwidth" }, { 59, 60, "PASSIVE EQ HI BOOST FREQUENCY" },
        { 61, 62, "PASSIVE EQ HI CUT" }, { 63, 64, "PASSIVE EQ HI CUT FREQUENCY" },
        { 65, 66, "HPF SLOPE" }, { 67, 68, "HPF RESONANT ENGAGE" },
        { 69, -1, "EQ1 CHANNEL GAIN LOCK" }, { 70, 71, "EQ1 AUTO Q" }, { 72, 73, "EQ1 SHELF ENGAGE" },
        { 74, -1, "EQ2 CHANNEL GAIN LOCK" }, { 75, 76, "EQ2 AUTO Q" },
        { 77, -1, "EQ3 CHANNEL GAIN LOCK" }, { 78, 79, "EQ3 AUTO Q" },
        { 80, -1, "EQ4 CHANNEL GAIN LOCK" }, { 81, 82, "EQ4 AUTO Q" }, { 83, 84, "EQ4 SHELF ENGAGE" },
        { 85, -1, "SNAPSHOTS" },
    };

    // Keys absent from this list are items without help; the test of the on-screen items relies on
    // the gaps and demands an empty string for them.
    const std::pair<int, const char*> uiTitles[] =
    {
        { 0, "IS CONNECTED" }, { 1, "SELECTED CHANNEL" }, { 2, "CHANNEL FOCUS" }, { 3, "A/B BUTTON" },
        { 4, "PLUGIN SCALE FACTOR" }, { 5, "SNAPSHOT VISIBLE" }, { 14, "LEVEL METER TYPE" },
        { 15, "LEVEL METER PEAK HOLD TIME" }, { 34, "CHART GRAPH SCALE" }, { 35, "LINKED ENGAGE" },
        { 37, "ANALYSER RESOLUTION" }, { 38, "ANALYSER SPEED" }, { 39, "ANALYSER SLOPE" },
        { 40, "ANALYSER ZOOM" }, { 41, "ANALYSER FREEZE" }, { 42, "ANALYSER ON/OFF" },
        { 43, "ANALYSER I/O ROUTE ID" }, { 44, "ANALYSER SETTINGS WINDOW OPEN" },
        { 47, "AUDITING OPTION" }, { 51, "PRESETS MANAGER" },
    };

    // "<b>TITLE:</b> description", optionally followed by " <b>Tip:</b> tip", and no other tag.
    void expectPattern (const juce::String& text, const juce::String& title, const juce::String& key)
    {
        SCOPED_TRACE (key.toStdString());
        const auto head = "<b>" + title + ":</b> ";
        // A failing ASSERT leaves only this function, so the code below can count on the head
        // being there while the caller goes on with its next row.
        ASSERT_TRUE (text.startsWith (head)) << text;

        auto rest = text.substring (head.length());
        const auto tip = rest.indexOf (" <b>Tip:</b> ");

        if (tip >= 0)
        {
            EXPECT_TRUE (rest.substring (tip + 13).trim().isNotEmpty()) << "empty tip";
            rest = rest.substring (0, tip);
        }

        EXPECT_TRUE (rest.trim().isNotEmpty()) << "empty description";
        EXPECT_FALSE (rest.contains ("<")) << "stray markup";
        // Searching from 1 skips the title's tag, so the next bold tag has to be the tip's, one
        // past the leading space of the 13-character marker. For HPF SLOPE the head is 18 long and
        // the tip marker is at 60 in the rest, so the tag is expected at 18 + 60 + 1 = 79.
        EXPECT_EQ (text.indexOf (1, "<b>"), tip < 0 ? -1 : head.length() + tip + 1);
    }
}

TEST (HelpTexts, EveryControlOfTheUnitHasATitledTextSharedByItsTwoChannels)
{
    std::set<int> keys;
    std::set<juce::String> distinct;

    for (const auto& row : hardwareTitles)
    {
        const auto text = getHardwareControlHelpText (row.first);
        expectPattern (text, row.title, "key " + juce::String (row.first));
        keys.insert (row.first);
        distinct.insert (text);

        if (row.second >= 0)
        {
            EXPECT_EQ (getHardwareControlHelpText (row.second), text) << "key " << row.second;
            keys.insert (row.second);
        }
    }

    // As many keys as parameters, with 0 the lowest and the last index the highest, leave no gap,
    // so a parameter added without a row here fails.
    EXPECT_EQ ((int) keys.size(), numAutomatableParams);
    EXPECT_EQ (*keys.begin(), 0);
    EXPECT_EQ (*keys.rbegin(), numAutomatableParams - 1);
    EXPECT_EQ (distinct.size(), std::size (hardwareTitles));   // one text per control, 46

    // 86 is the first index past the end; the smallest int would expose arithmetic done on the
    // index before its range is checked.
    for (int outside : { -1, 86, 1000, std::numeric_limits<int>::min() })
        EXPECT_EQ (getHardwareControlHelpText (outside), juce::String()) << outside;
}

TEST (HelpTexts, EveryOnScreenItemWithAHelpHasATitledTextAndNoOtherItemHasOne)
{
    std::set<int> withText;

    for (const auto& [key, title] : uiTitles)
    {
        expectPattern (getUiItemHelpText (key, true), title, "item " + juce::String (key));
        withText.insert (key);
    }

    // Starts one below the first key and ends one past the last, so both sides of the range are
    // covered.
    for (int key = -1; key <= numNonAutomatableParams; ++key)
    {
        if (withText.count (key) != 0)
            continue;

        EXPECT_EQ (getUiItemHelpText (key, true), juce::String()) << key;
        EXPECT_EQ (getUiItemHelpText (key, false), juce::String()) << key;
    }
}

TEST (HelpTexts, QuotedTextsAreExactToTheCharacter)
{
    // Indices 4 and 66 are the second of their pairs, so these two texts are read through the
    // other channel.
    EXPECT_EQ (getHardwareControlHelpText (4),
               "<b>OUTPUT LEVEL:</b> Controls the plugin's final output gain. <b>Tip:</b> Match loudness when A/B comparing.");
    EXPECT_EQ (getHardwareControlHelpText (66),
               "<b>HPF SLOPE:</b> Selects the high-pass filter slope (12 dB/oct or 24 dB/oct). <b>Tip:</b> Use 24 dB/oct for steeper low-end removal.");
    EXPECT_EQ (getHardwareControlHelpText (69),
               "<b>EQ1 CHANNEL GAIN LOCK:</b> Links gain changes across channels while preserving offset. <b>Tip:</b> Useful for balanced adjustments in Mid-Side or Dual-Mono.");
    EXPECT_EQ (getUiItemHelpText (34, true),
               utf8 (u8"<b>CHART GRAPH SCALE:</b> Defines the vertical dB range of the EQ graph (\u00b16 dB or \u00b115 dB). Use \u00b16 dB for precision, \u00b115 dB for broader adjustments."));
    EXPECT_EQ (getUiItemHelpText (39, true),
               utf8 (u8"<b>ANALYSER SLOPE:</b> Adjusts spectral tilt compensation from \u2013" "6 dB/oct to +6 dB/oct. <b>Tip:</b> Raise the slope to emphasise highs, lower it to highlight lows."));
    // The text has four plus-minus signs of two UTF-8 bytes each, so counting bytes would give
    // 151.
    EXPECT_EQ (getUiItemHelpText (34, true).length(), 147);   // each "±" one character, not two bytes
}

TEST (HelpTexts, ThePlainFormDropsOnlyTheBoldTags)
{
    const auto plain = getUiItemHelpText (42, false);
    EXPECT_TRUE (plain.startsWith ("ANALYSER ON/OFF: Enables or disables")) << plain;
    EXPECT_TRUE (plain.contains ("Tip:"));
    EXPECT_FALSE (plain.contains ("<"));
    // Stripping the tags from the marked-up form must give the plain one, so the two cannot differ
    // in wording.
    EXPECT_EQ (plain, getUiItemHelpText (42, true).replace ("<b>", "").replace ("</b>", ""));

    EXPECT_EQ (getUiItemHelpText (6, true), juce::String());   // CAN UNDO has none
}
