/*
 * Finds the row of a constant table that carries a given index and returns its text as a
 * juce::String, or an empty string when no row does. One table serves the unit's controls, where a
 * row can answer for two indices; the other serves on-screen items, with one index per row. The
 * two index ranges overlap: 1 is ENGAGE in the first table and SELECTED CHANNEL in the second, so
 * a caller must pick the function that fits its index. Both lookups pass the row's text through
 * fromUtf8() and keep no state between calls.
 */
#include "widgets/HelpTexts.h"

namespace
{
    // Literals are UTF-8 (some texts hold "±" or an en dash).
    juce::String fromUtf8 (const char* text)
    {
        // The pointer type tells juce::String how to decode the bytes. Its plain const char*
        // constructor expects ASCII and would turn the two UTF-8 bytes of "±" into two wrong
        // characters. The string copies what it decodes, so the result does not depend on the
        // table afterwards. The text must end in a null, as the literals in the rows do.
        return juce::String (juce::CharPointer_UTF8 (text));
    }

    // One help text and the one or two indices that lead to it. Rows are plain brace lists, so
    // values follow the order of the members: swapping the two keys here would still compile and
    // would silently change what each row means.
    struct HardwareText
    {
        // A second key of -1 means none, and the lookup has to skip it, because -1 also arrives as
        // an index when the pointer leaves a control. In the table's pairs the second key is the
        // first plus one, for example 17 and 18, but the lookup does not count on that.
        int firstKey, secondKey;   // the two channels' indices; -1 for a control of both
        // Points to a string literal, which lives as long as the program, so a row owns nothing.
        // The u8 prefix fixes the bytes to UTF-8 whatever the compiler's own character set is.
        // From C++20 on such literals are char8_t by default and do not convert to this type.
        const char* text;
    };

    // Together the rows cover 0 to 85 with no gap and no index twice. Six of them, those of 0, 69,
    // 74, 77, 80 and 85, stand for a control of both channels; the rest hold a pair. The search
    // compares keys and ignores position, so rows can change places freely, but if a key were
    // repeated, the later row would not be found by it. A new control needs a row here, or
    // hovering over it shows no text.
    const HardwareText hardwareTexts[] =
    {
        { 0, -1, u8"<b>EQ CHANNEL MODE:</b> Selects how the EQ processes the stereo signal: linked Stereo, Mid/Side, or Dual-Mono. <b>Tip:</b> Mid-Side mode helps tighten the centre or widen the field." },
        { 1, 2, u8"<b>ENGAGE:</b> Switches the channel's equaliser in or out on the unit; switched out, the channel passes none of its filter sections. <b>Tip:</b> Compare engaged and out with the output level matched, so that loudness does not decide for you." },
        { 3, 4, u8"<b>OUTPUT LEVEL:</b> Controls the plugin's final output gain. <b>Tip:</b> Match loudness when A/B comparing." },

        { 5, 6, u8"<b>HPF BYPASS:</b> Switches the high-pass filter in or out of the channel's signal path. <b>Tip:</b> Compare with the filter bypassed to make sure it removes only rumble, not weight." },
        { 7, 8, u8"<b>HPF FREQUENCY:</b> Sets the cutoff of the high-pass filter, from 10 Hz to 240 Hz in 39 steps. <b>Tip:</b> On a full mix start around 20 to 30 Hz and raise it only until the low end begins to thin." },
        { 9, 10, u8"<b>HPF RESONANCE:</b> Sets, from 0 to 100 %, how strongly the high-pass filter peaks just above its cutoff while HPF RESONANT ENGAGE is on. <b>Tip:</b> A little resonance keeps kick and bass solid while the filter clears the subsonic range below them." },
        { 11, 12, u8"<b>LPF BYPASS:</b> Switches the low-pass filter in or out of the channel's signal path. <b>Tip:</b> Keep it bypassed unless the top end needs taming, so the mix keeps all of its air." },
        { 13, 14, u8"<b>LPF FREQUENCY:</b> Sets the cutoff of the low-pass filter, from 2 kHz to 38 kHz in 31 steps. <b>Tip:</b> Settings above 20 kHz smooth harshness and ultrasonic content without audibly dulling the top." },

        { 15, 16, u8"<b>EQ1 BYPASS:</b> Switches the EQ1 band in or out of the signal path. <b>Tip:</b> Bypass a band now and then to check that its move still helps the mix." },
        { 17, 18, u8"<b>EQ1 FREQUENCY:</b> Sets the frequency of EQ1, the low band, from 22 Hz to 475 Hz in 256 steps; with EQ1 SHELF ENGAGE on it is the corner of a low shelf. <b>Tip:</b> Sweep with a generous boost to find the spot, then dial the gain back to what the mix needs." },
        { 19, 20, u8"<b>EQ1 GAIN:</b> Boosts or cuts EQ1 by up to 15 dB, in 0.1 dB steps within 10 dB of zero and 0.2 dB steps beyond. <b>Tip:</b> In mastering, moves of half a dB to 2 dB usually do more good than large ones." },
        { 21, 22, u8"<b>EQ1 Q:</b> Sets the width of EQ1 from WIDE (Q 0.1) to SHARP (Q 10) in 31 steps; while EQ1 AUTO Q is on, the gain sets it. <b>Tip:</b> Wide settings shape the tonal balance; keep narrow ones for taming single resonances." },
        { 23, 24, u8"<b>EQ2 BYPASS:</b> Switches the EQ2 band in or out of the signal path. <b>Tip:</b> Bypass a band now and then to check that its move still helps the mix." },
        { 25, 26, u8"<b>EQ2 FREQUENCY:</b> Sets the centre frequency of EQ2, the low-mid band, from 90 Hz to 2 kHz in 256 steps. <b>Tip:</b> Gentle cuts between 200 and 500 Hz often clear mud and let the low end breathe." },
        { 27, 28, u8"<b>EQ2 GAIN:</b> Boosts or cuts EQ2 by up to 15 dB, in 0.1 dB steps within 10 dB of zero and 0.2 dB steps beyond. <b>Tip:</b> Cutting where something is too much often works better than boosting everything else." },
        { 29, 30, u8"<b>EQ2 Q:</b> Sets the width of EQ2 from WIDE (Q 0.1) to SHARP (Q 10) in 31 steps; while EQ2 AUTO Q is on, the gain sets it. <b>Tip:</b> Wide settings shape the tonal balance; keep narrow ones for taming single resonances." },
        { 31, 32, u8"<b>EQ3 BYPASS:</b> Switches the EQ3 band in or out of the signal path. <b>Tip:</b> Bypass a band now and then to check that its move still helps the mix." },
        { 33, 34, u8"<b>EQ3 FREQUENCY:</b> Sets the centre frequency of EQ3, the high-mid band, from 460 Hz to 10.6 kHz in 256 steps. <b>Tip:</b> Presence and harshness sit around 2 to 5 kHz: small moves there change the whole character." },
        { 35, 36, u8"<b>EQ3 GAIN:</b> Boosts or cuts EQ3 by up to 15 dB, in 0.1 dB steps within 10 dB of zero and 0.2 dB steps beyond. <b>Tip:</b> Judge boosts at matched loudness: louder nearly always sounds better at first." },
        { 37, 38, u8"<b>EQ3 Q:</b> Sets the width of EQ3 from WIDE (Q 0.1) to SHARP (Q 10) in 31 steps; while EQ3 AUTO Q is on, the gain sets it. <b>Tip:</b> Wide settings shape the tonal balance; keep narrow ones for taming single resonances." },
        { 39, 40, u8"<b>EQ4 BYPASS:</b> Switches the EQ4 band in or out of the signal path. <b>Tip:</b> Bypass a band now and then to check that its move still helps the mix." },
        { 41, 42, u8"<b>EQ4 FREQUENCY:</b> Sets the frequency of EQ4, the high band, from 960 Hz to 23 kHz in 256 steps; with EQ4 SHELF ENGAGE on it is the corner of a high shelf. <b>Tip:</b> A broad lift around 10 to 16 kHz adds air without hardness." },
        { 43, 44, u8"<b>EQ4 GAIN:</b> Boosts or cuts EQ4 by up to 15 dB, in 0.1 dB steps within 10 dB of zero and 0.2 dB steps beyond. <b>Tip:</b> Check high boosts on the loudest passages, where brightness turns into harshness first." },
        { 45, 46, u8"<b>EQ4 Q:</b> Sets the width of EQ4 from WIDE (Q 0.1) to SHARP (Q 10) in 31 steps; while EQ4 AUTO Q is on, the gain sets it. <b>Tip:</b> Wide settings shape the tonal balance; keep narrow ones for taming single resonances." },

        { 47, 48, u8"<b>PASSIVE EQ BYPASS:</b> Switches the passive section (low boost and cut, high boost, high cut) in or out as a whole. <b>Tip:</b> Its curves are broad and gentle: compare in and out at matched loudness." },
        { 49, 50, u8"<b>PASSIVE EQ LO BOOST:</b> Boosts low frequencies using classic Pultec curves. <b>Tip:</b> Combine with lo cut for the Pultec low-end trick." },
        { 51, 52, u8"<b>PASSIVE EQ LO CUT:</b> Cuts low frequencies with the passive section's shelving attenuator, from 0 to 10 in steps of 0.1, at the frequency of PASSIVE EQ LO FREQUENCY. <b>Tip:</b> Used together with LO BOOST it leaves a firm low end with a slight dip just above the boost." },
        { 53, 54, u8"<b>PASSIVE EQ LO FREQUENCY:</b> Selects the frequency of the passive low section, 20, 30, 60 or 100 Hz, shared by LO BOOST and LO CUT. <b>Tip:</b> 30 or 60 Hz suits most full mixes; 100 Hz reaches into the body of the bass." },
        { 55, 56, u8"<b>PASSIVE EQ HI BOOST:</b> Boosts a band of high frequencies with the passive section, from 0 to 10 in steps of 0.1, at PASSIVE EQ HI BOOST FREQUENCY. <b>Tip:</b> The passive boost stays smooth even at larger settings: try 10 or 12 kHz for air." },
        { 57, 58, u8"<b>PASSIVE EQ HI BOOST bandwidth:</b> Sets the width of the passive high boost, from SHARP (0) to BROAD (10) in steps of 0.1. <b>Tip:</b> Broad settings open up the whole top; sharp ones bring out one presence region." },
        { 59, 60, u8"<b>PASSIVE EQ HI BOOST FREQUENCY:</b> Selects the frequency of the passive high boost: 3, 4, 5, 6, 8, 10, 12, 16, 20 or 28 kHz. <b>Tip:</b> 16 kHz and above lifts the air over the cymbals; 3 to 6 kHz brings voices forward." },
        { 61, 62, u8"<b>PASSIVE EQ HI CUT:</b> Cuts high frequencies with the passive section's shelving attenuator, from 0 to 10 in 28 steps, above PASSIVE EQ HI CUT FREQUENCY. <b>Tip:</b> A little cut at 20 kHz after a high boost keeps the added air from turning brittle." },
        { 63, 64, u8"<b>PASSIVE EQ HI CUT FREQUENCY:</b> Selects the corner of the passive high cut: 5, 10 or 20 kHz. <b>Tip:</b> 20 kHz polishes only the extreme top; 5 kHz darkens the mix noticeably." },

        { 65, 66, u8"<b>HPF SLOPE:</b> Selects the high-pass filter slope (12 dB/oct or 24 dB/oct). <b>Tip:</b> Use 24 dB/oct for steeper low-end removal." },
        { 67, 68, u8"<b>HPF RESONANT ENGAGE:</b> Switches the high-pass filter between NORMAL and RESONANT; RESONANT adds a peak just above the cutoff, set with HPF RESONANCE. <b>Tip:</b> Use it to clean up the low end without losing its punch." },

        { 69, -1, u8"<b>EQ1 CHANNEL GAIN LOCK:</b> Links gain changes across channels while preserving offset. <b>Tip:</b> Useful for balanced adjustments in Mid-Side or Dual-Mono." },
        { 70, 71, u8"<b>EQ1 AUTO Q:</b> Lets the gain set the Q of EQ1: close to 0 dB the band stays wide, and it narrows as the boost or cut grows, up to Q 10 at 15 dB. <b>Tip:</b> Proportional Q keeps gentle moves musical and large ones focused; switch it off to set Q by hand." },
        { 72, 73, u8"<b>EQ1 SHELF ENGAGE:</b> Turns EQ1 from a bell into a low shelf at EQ1 FREQUENCY. <b>Tip:</b> A shelf raises or lowers the whole bottom end evenly, where a bell works on one region." },
        { 74, -1, u8"<b>EQ2 CHANNEL GAIN LOCK:</b> Links the EQ2 gains of the two channels, so that they move together and keep their offset. <b>Tip:</b> Set the balance between the channels first, then lock and shape both at once." },
        { 75, 76, u8"<b>EQ2 AUTO Q:</b> Lets the gain set the Q of EQ2: close to 0 dB the band stays wide, and it narrows as the boost or cut grows, up to Q 10 at 15 dB. <b>Tip:</b> Proportional Q keeps gentle moves musical and large ones focused; switch it off to set Q by hand." },
        { 77, -1, u8"<b>EQ3 CHANNEL GAIN LOCK:</b> Links the EQ3 gains of the two channels, so that they move together and keep their offset. <b>Tip:</b> Set the balance between the channels first, then lock and shape both at once." },
        { 78, 79, u8"<b>EQ3 AUTO Q:</b> Lets the gain set the Q of EQ3: close to 0 dB the band stays wide, and it narrows as the boost or cut grows, up to Q 10 at 15 dB. <b>Tip:</b> Proportional Q keeps gentle moves musical and large ones focused; switch it off to set Q by hand." },
        { 80, -1, u8"<b>EQ4 CHANNEL GAIN LOCK:</b> Links the EQ4 gains of the two channels, so that they move together and keep their offset. <b>Tip:</b> Set the balance between the channels first, then lock and shape both at once." },
        { 81, 82, u8"<b>EQ4 AUTO Q:</b> Lets the gain set the Q of EQ4: close to 0 dB the band stays wide, and it narrows as the boost or cut grows, up to Q 10 at 15 dB. <b>Tip:</b> Proportional Q keeps gentle moves musical and large ones focused; switch it off to set Q by hand." },
        { 83, 84, u8"<b>EQ4 SHELF ENGAGE:</b> Turns EQ4 from a bell into a high shelf at EQ4 FREQUENCY. <b>Tip:</b> A shelf raises or lowers the whole top end evenly, where a bell works on one region." },

        { 85, -1, u8"<b>SNAPSHOTS:</b> Stores up to 32 complete sets of plugin parameters for instant recall and comparison. Works like an extended preset system inside each preset. <b>Tip:</b> Use snapshots to audition multiple EQ ideas without losing your previous settings." },
    };

    // An on-screen item has one index, so there is no second key and no -1 for the search to skip:
    // all keys are 0 or more, and a lookup of -1 matches no row.
    struct UiItemText
    {
        int key;
        // The bold tags must be written in lower case, without spaces or attributes, because the
        // plain form is made by removing exactly those two strings. Any other tag, or a bold one
        // spelt differently, would stay visible in a tooltip.
        const char* text;
    };

    // The keys have gaps: 6 to 13, 16 to 33, 36, 45, 46 and 48 to 50 have no row. Position and key
    // therefore part ways after key 5, where the next row has key 14. Using the key as an array
    // index would give wrong texts or run past the 20 rows, so the table has to be searched.
    const UiItemText uiItemTexts[] =
    {
        { 0,  u8"<b>IS CONNECTED:</b> Indicates whether the plugin is currently connected to the analog hardware via USB. If disconnected, verify the hardware cable and device power." },
        { 1,  u8"<b>SELECTED CHANNEL:</b> Chooses which channel (Mid/Side or Left/Right) is currently being edited when not in Stereo mode. Switch channels to adjust them independently." },
        { 2,  u8"<b>CHANNEL FOCUS:</b> Solos the selected channel and mutes the other one in Mid/Side or Dual-Mono modes. <b>Tip:</b> Use it to fine-tune each channel without stereo distraction." },
        { 3,  u8"<b>A/B BUTTON:</b> Toggles between two independent states of the plugin for fast comparison. <b>Tip:</b> Use A/B to check whether changes truly improve the mix." },
        { 4,  u8"<b>PLUGIN SCALE FACTOR:</b> Adjusts the visual scaling of the plugin interface. Increase scale for high-resolution displays." },
        { 5,  u8"<b>SNAPSHOT VISIBLE:</b> Shows or hides the snapshot panel. Hide the panel for a cleaner workspace." },
        { 14, u8"<b>LEVEL METER TYPE:</b> Selects the meter mode: Peak or RMS. <b>Tip:</b> Use RMS for perceived loudness and Peak for transient monitoring." },
        { 15, u8"<b>LEVEL METER PEAK HOLD TIME:</b> Sets the peak-hold behaviour to Fast or Infinity. <b>Tip:</b> Infinity helps track maximum levels during longer sessions." },
        { 34, u8"<b>CHART GRAPH SCALE:</b> Defines the vertical dB range of the EQ graph (±6 dB or ±15 dB). Use ±6 dB for precision, ±15 dB for broader adjustments." },
        { 35, u8"<b>LINKED ENGAGE:</b> Links the ENGAGE parameter across channels so enabling/disabling EQ on one channel affects the other. Use it to keep both channels activated consistently." },
        { 37, u8"<b>ANALYSER RESOLUTION:</b> Sets the FFT resolution for the spectrum analyser. <b>Tip:</b> Higher resolution gives more detail but increases CPU load." },
        { 38, u8"<b>ANALYSER SPEED:</b> Controls the decay rate of the analyser display; higher resolution (larger FFT sizes) may also slow the visual falloff. <b>Tip:</b> Use faster decay for real-time responsiveness and slower decay for a more stable spectrum view." },
        { 39, u8"<b>ANALYSER SLOPE:</b> Adjusts spectral tilt compensation from –6 dB/oct to +6 dB/oct. <b>Tip:</b> Raise the slope to emphasise highs, lower it to highlight lows." },
        { 40, u8"<b>ANALYSER ZOOM:</b> Adjusts the vertical dB range of the analyser from a wide 120 dB view to a close-up 30 dB view." },
        { 41, u8"<b>ANALYSER FREEZE:</b> Holds the current analyser display until released. <b>Tip:</b> Freeze to inspect transient or fast-moving spectral events." },
        { 42, u8"<b>ANALYSER ON/OFF:</b> Enables or disables the spectrum analyser. <b>Tip:</b> Turn it off to save CPU when not needed." },
        { 43, u8"<b>ANALYSER I/O ROUTE ID:</b> Selects whether the analyser displays Input, Output, or both simultaneously." },
        { 44, u8"<b>ANALYSER SETTINGS WINDOW OPEN:</b> Opens the analyser settings window. Access advanced visual options here." },
        { 47, u8"<b>AUDITING OPTION:</b> Enables automatic filter audition when moving EQ bands on the graph. <b>Tip:</b> Helps quickly locate problematic or target frequencies." },
        { 51, u8"<b>PRESETS MANAGER:</b> Opens the preset management panel for loading, saving, and organising presets. <b>Tip:</b> Save frequently used setups as presets for faster workflow." },
    };
}

// The result keeps its bold tags, as there is no plain form like the one the other lookup offers;
// a caller that shows plain text has to strip them itself. Any int may be passed: one without a
// row costs a full pass over the table.
juce::String getHardwareControlHelpText (int automatableIndex)
{
    // The test of secondKey against 0 keeps -1 from matching the rows with a single key. Without
    // it, -1 would equal the second key of the very first row and return the EQ CHANNEL MODE text,
    // so leaving a control would not clear the hint. For 18, the row of 15 and 16 fails and the
    // next one matches on its second key, which gives the EQ1 FREQUENCY text.
    for (const auto& row : hardwareTexts)
        if (automatableIndex == row.firstKey || (row.secondKey >= 0 && automatableIndex == row.secondKey))
            return fromUtf8 (row.text);

    // HintBar writes this empty string like any other text, which is how the previous hint goes
    // away.
    return {};
}

// HintBar passes true, so the tags reach its display. False drops the tags alone: the title and
// the tip keep their words.
juce::String getUiItemHelpText (int nonAutomatableIndex, bool fullText)
{
    for (const auto& row : uiItemTexts)
    {
        if (row.key != nonAutomatableIndex)
            continue;

        const auto text = fromUtf8 (row.text);
        // replace() takes out every occurrence, so the tags around the title and those around the
        // tip's label both go. For key 3 the text then starts "A/B BUTTON: Toggles between" and
        // its last sentence starts "Tip: Use A/B". The spaces stand outside the tags, so the words
        // stay one space apart.
        return fullText ? text : text.replace ("<b>", {}).replace ("</b>", {});
    }

    // An index without a row gives the same empty result in both forms, so a caller can test for
    // it before showing a tooltip.
    return {};
}
