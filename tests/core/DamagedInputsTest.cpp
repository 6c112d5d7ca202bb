// Damaged host states and presets through a real instance, the ways a broken session or an
// unlucky file reaches it: whatever is loaded ends inside its setting's domain, one bad value
// is left out on its own, and what is refused leaves the state as it was.

#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "support/DamagedInputs.h"
#include "support/MessageLoop.h"
#include "support/PresetFixtures.h"
#include "support/RecordingPresetDialogs.h"
#include "support/StateBlocks.h"
#include "support/TemporaryHome.h"
#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    //==============================================================================
    // The source of every block: EQ1 L gain +3 dB in the live bank, DUAL MONO.
    juce::ValueTree sourceTree()
    {
        // Each call builds an instance of its own, so neither the instance under test nor an
        // earlier row affects the block. The instance under test starts at previousGain, so a gain
        // of 3 after a load proves that the block was applied.
        LumentropePluginInstance source;
        // Mode 2 is DUAL MONO, which the row "SELECTED CHANNEL 0.5 in DUAL" needs: its expected
        // channel 0 is stated for that mode.
        source.getParams().setAutomatableParam (nullptr, EQ_MODE, 2.0f);
        source.getParams().setAutomatableParam (nullptr, EQ1_L_GAIN, 3.0f);
        return source.getParams().createStateTree();
    }

    // The test turns this into one of three entry points: setStateInformation, openPresetFile or
    // loadStateFile. Of these calls, the test reads a result back from loadStateFile alone, but a
    // refusal on either file route must raise a dialog.
    enum class Via { hostState, presetFile, stateFile };      // stateFile: "Load a saved state..."

    // One row of the table: how to make the bytes, how they arrive, and what must hold afterwards.
    // A refused row is judged by comparing the whole state, so its index stays -1 and its gain is
    // previousGain. A row that loads may also expect previousGain, when the gain itself was the
    // bad value.
    struct DamagedInput
    {
        const char* what;
        Via via;
        const char* fileName;                               // preset and state files only
        // A plain function pointer, so a lambda in the table may not capture anything. The bytes
        // are built when the test runs, not while the static table is initialised, which matters
        // because many makers create a plug-in instance.
        juce::MemoryBlock (*make)();
        bool refused;                                       // nothing may change
        int index;                                          // the setting to look at, or -1
        // The type counts as much as the value: a row expecting true fails on the int 1, and one
        // expecting 1.0 fails on the text "1.0".
        juce::var expected;                                 // its value (with its type) after the load
        // Compared exactly, without a tolerance. This works because 3, 2.5, 0 and -3 all have an
        // exact float form; a value such as 0.1 would need more care.
        float eq1GainLeft;                                  // EQ1 L gain after the load
    };

    // Puts one bad value into an otherwise sound state. Rows made this way expect a gain of 3 as
    // well, which shows that the rest of the block still loaded around the bad setting.
    juce::MemoryBlock settingBlock (int index, const juce::var& value)
    {
        return blockOf (damaged::withSetting (sourceTree(), index, value));
    }

    // Must differ from each gain a load can leave, here 3, 2.5 and 0. Otherwise a refused load
    // could not be told from one that was applied or that reset the gain.
    constexpr float previousGain = -3.0f;                   // what the instance held before

    // A block of the oldest format whose text holds bytes that are no UTF-8: the framework
    // decodes a stray 0xbc as '<' and 0xbe as '>', so these read as 100,000 nested elements.
    juce::MemoryBlock v090OfStrayBytes()
    {
        // A std::string keeps the stray bytes as they are, since nothing on the way to the block
        // decodes or re-encodes them.
        std::string text = "<KorvalinderEqV_0_9_0>";

        // The literals stay separate because a hex escape takes in all the hex digits after it:
        // written together, "\xbca" would be a single escape too large for a char. Each round adds
        // 3 bytes and nothing is ever closed, so the text is 22 + 300,000 = 300,022 bytes long.
        for (int i = 0; i < 100000; ++i)
            text += "\xbc" "a" "\xbe";

        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        // The length includes the zero byte written last, so 300,022 bytes of text give 300,023
        // here. Changing one without the other would make the block wrong in its wrapping too, and
        // it could then be refused for that instead of for its text.
        out.writeInt ((int) text.size() + 1);
        out.write (text.data(), text.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    // These two are named functions because host state, preset file and saved state rows share
    // them, so the same bytes are tried through all three routes.
    juce::MemoryBlock v090WithInstructionBeforeText()   { return legacyXmlBlock (damaged::v090WithInstructionBeforeText()); }
    juce::MemoryBlock instructionBeforeTextInV090Wrapping() { return legacyXmlBlock (damaged::instructionBeforeText); }

    // Rows that load come first. A number outside its range goes to the nearest end, as HARDWARE
    // AB 2 gives 1 and -1 gives 0, while a value of the wrong type may give something else
    // entirely, as an int in SELECTED PRESET gives "Default". Text that holds a number is read as
    // one, so "1.0" becomes the double 1.0. The limit 1.15 is written as a float widened to
    // double, which is not the same double as 1.15 and would fail the exact comparison if written
    // plainly.
    const DamagedInput damagedInputs[] =
    {
        { "HARDWARE AB 2",                 Via::hostState, "", [] { return settingBlock (HARDWARE_AB, 2); },           false, HARDWARE_AB, 1, 3.0f },
        { "HARDWARE AB 0.5",               Via::hostState, "", [] { return settingBlock (HARDWARE_AB, 0.5); },         false, HARDWARE_AB, 0, 3.0f },
        { "HARDWARE AB -1",                Via::hostState, "", [] { return settingBlock (HARDWARE_AB, -1); },          false, HARDWARE_AB, 0, 3.0f },
        { "HARDWARE AB 2 in a 2_0_0 preset", Via::presetFile, "old.kvrp", [] { return blockOf (damaged::v200WithSetting (HARDWARE_AB, 2)); },
                                                                                                                      false, HARDWARE_AB, 1, 0.0f },
        { "SCALE FACTOR false",            Via::hostState, "", [] { return settingBlock (SCALE_FACTOR, false); },      false, SCALE_FACTOR, 0.5, 3.0f },
        { "SELECTED CHANNEL 0.5 in DUAL",  Via::hostState, "", [] { return settingBlock (SELECTED_CHANNEL, 0.5); },    false, SELECTED_CHANNEL, 0, 3.0f },
        { "CHANNEL FOCUS 5",               Via::hostState, "", [] { return settingBlock (CHANNEL_FOCUS, 5); },         false, CHANNEL_FOCUS, 1, 3.0f },
        { "ANALYSER ZOOM false",           Via::hostState, "", [] { return settingBlock (ANALYSER_ZOOM, false); },     false, ANALYSER_ZOOM, -30.0, 3.0f },
        { "ANALYSER I/O ROUTE ID 99",      Via::hostState, "", [] { return settingBlock (ANALYSER_I_O_ROUTE_ID, 99); }, false, ANALYSER_I_O_ROUTE_ID, 3, 3.0f },
        { "LEVEL METER TYPE 9",            Via::hostState, "", [] { return settingBlock (LEVEL_METER_TYPE, 9); },      false, LEVEL_METER_TYPE, 1, 3.0f },
        { "a switch holding 0.75",         Via::hostState, "", [] { return settingBlock (HINTS_VISIBLE, 0.75); },      false, HINTS_VISIBLE, true, 3.0f },
        { "ANALYSER RESOLUTION true",      Via::hostState, "", [] { return settingBlock (ANALYSER_RESOLUTION, true); }, false, ANALYSER_RESOLUTION, 6, 3.0f },
        { "CONNECTED DEV SN 2^40",         Via::hostState, "", [] { return settingBlock (CONNECTED_DEV_SN, (juce::int64) 1 << 40); },
                                                                                                                      false, CONNECTED_DEV_SN, 65535, 3.0f },
        { "SELECTED PRESET as an int",     Via::hostState, "", [] { return settingBlock (SELECTED_PRESET, 7); },       false, SELECTED_PRESET, "Default", 3.0f },
        { "SCALE FACTOR as \"1.0\"",       Via::hostState, "", [] { return settingBlock (SCALE_FACTOR, "1.0"); },      false, SCALE_FACTOR, 1.0, 3.0f },
        { "SCALE FACTOR as \"1e4294967297\"", Via::hostState, "", [] { return settingBlock (SCALE_FACTOR, "1e4294967297"); },
                                                                                                                      false, SCALE_FACTOR, juce::var ((double) 1.15f), 3.0f },
        { "a PARAM VALUE \"2.5\"",         Via::hostState, "", [] { return blockOf (damaged::withBankValue (sourceTree(), 0, EQ1_L_GAIN, "2.5")); },
                                                                                                                      false, -1, {}, 2.5f },
        { "0.9.0 paramNo_19=\"1e4294967297\"", Via::hostState, "", [] { juce::StringPairArray v; v.set ("paramNo_19", "1e4294967297"); v.set ("paramNo_0", "0.6");
                                                                        // The number is too large for a double. The row is
                                                                        // not a refusal, yet the gain must stay at -3: the
                                                                        // bad value is dropped rather than clamped, unlike
                                                                        // the same text in SCALE FACTOR, which ends at 1.15.
                                                                        return legacyXmlBlock (legacyXml (v)); },
                                                                                                                      false, -1, {}, previousGain },
        { "0.9.0 paramNo_19=\"1e400\"",    Via::hostState, "", [] { juce::StringPairArray v; v.set ("paramNo_19", "1e400"); return legacyXmlBlock (legacyXml (v)); },
                                                                                                                      false, -1, {}, previousGain },
        { "0.9.0 with 2000 distinct attribute names", Via::hostState, "", [] { return legacyXmlBlock (damaged::v090WithDistinctAttributes (2000)); },
                                                                                                                      true, -1, {}, previousGain },
        { "0.9.0 preset file with 2000 distinct attribute names", Via::presetFile, "many.kvrp",
                                                        [] { return legacyXmlBlock (damaged::v090WithDistinctAttributes (2000)); },
                                                                                                                      true, -1, {}, previousGain },
        { ".aupreset with 2000 attributes", Via::presetFile, "many.aupreset",
                                                        [] { return damaged::auPresetWithAttributes (blockOf (sourceTree()), 2000); },
                                                                                                                      true, -1, {}, previousGain },
        { "0.9.0 of bytes that are no UTF-8", Via::hostState, "", v090OfStrayBytes,                                       true, -1, {}, previousGain },
        { "0.9.0 preset file of bytes that are no UTF-8", Via::presetFile, "stray.kvrp", v090OfStrayBytes,                true, -1, {}, previousGain },
        { ".tfx with 2000 distinct attribute names", Via::presetFile, "many.tfx",
                                                        [] { return fixtures::tfx (fixtures::textBlock (damaged::v090WithDistinctAttributes (2000))); },
                                                                                                                      true, -1, {}, previousGain },

        // The framework's parser never returns from an instruction followed by text in an element.
        { "0.9.0 with an instruction followed by text", Via::hostState, "", v090WithInstructionBeforeText,             true, -1, {}, previousGain },
        { "the 13 bytes in the 0.9.0 wrapping", Via::hostState, "", instructionBeforeTextInV090Wrapping,               true, -1, {}, previousGain },
        { "0.9.0 preset file with an instruction followed by text", Via::presetFile, "instruction.kvrp", v090WithInstructionBeforeText,
                                                                                                                      true, -1, {}, previousGain },
        { "preset file of the 13 bytes in the 0.9.0 wrapping", Via::presetFile, "bytes13.kvrp", instructionBeforeTextInV090Wrapping,
                                                                                                                      true, -1, {}, previousGain },
        { ".aupreset with an instruction followed by text", Via::presetFile, "instruction.aupreset",
                                                        [] { return damaged::auPresetWithInstructionBeforeText (blockOf (sourceTree())); },
                                                                                                                      true, -1, {}, previousGain },
        { ".tfx of 0.9.0 with an instruction followed by text", Via::presetFile, "instruction.tfx",
                                                        [] { return fixtures::tfx (fixtures::textBlock (damaged::v090WithInstructionBeforeText())); },
                                                                                                                      true, -1, {}, previousGain },
        { ".tfx of the 13 bytes", Via::presetFile, "bytes13.tfx",
                                                        [] { return fixtures::tfx (fixtures::textBlock (damaged::instructionBeforeText)); },
                                                                                                                      true, -1, {}, previousGain },
        { "saved state of 0.9.0 with an instruction followed by text", Via::stateFile, "instruction.state", v090WithInstructionBeforeText,
                                                                                                                      true, -1, {}, previousGain },
        { "saved state of the 13 bytes in the 0.9.0 wrapping", Via::stateFile, "bytes13.state", instructionBeforeTextInV090Wrapping,
                                                                                                                      true, -1, {}, previousGain },
    };

    // GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
    // DamagedInput. Without it a failing row would be printed as the raw bytes of the struct.
    void PrintTo (const DamagedInput& input, std::ostream* os)     { *os << input.what; }

    // Used by the TEST_P alone, whose suite is registered as Cases/DamagedInputs. The plain TESTs
    // further down share the name but form a separate suite and do not derive from this class.
    class DamagedInputs  : public ::testing::TestWithParam<DamagedInput> {};
}

// Takes a snapshot of a settled instance, loads the damaged input by the row's route, lets the
// load finish and then compares. Refused rows are held against the snapshot, the others against
// the row's expected value and the domain of the settings.
TEST_P (DamagedInputs, LoadIntoTheirDomainOrChangeNothing)
{
    const auto& c = GetParam();
    // The home and the dialogs are declared before the instance, so they are in place when it is
    // constructed and, as destruction runs in reverse, are still there when it goes.
    const TemporaryHome home;
    RecordingPresetDialogs dialogs;
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    store.setAutomatableParam (nullptr, EQ1_L_GAIN, previousGain);
    // Settling before the snapshot keeps work left over from the gain change from showing up later
    // as a difference made by the load.
    settle (store);
    const auto before = stateOf (instance);
    const auto input = c.make();

    if (c.via == Via::hostState)
        instance.setStateInformation (input.getData(), (int) input.getSize());
    else if (c.via == Via::presetFile)
        store.openPresetFile (fixtures::write (home.folder.getChildFile (c.fileName), input));
    else
    {
        const auto loaded = instance.loadStateFile (fixtures::write (home.folder.getChildFile (c.fileName), input));
        EXPECT_EQ (loaded.wasOk(), ! c.refused) << c.what;
    }

    // Fatal on purpose: if the store does not settle, the checks below would look at a
    // half-finished load and report misleading failures.
    ASSERT_TRUE (settle (store)) << c.what;

    if (c.refused)
    {
        // Compares the serialised state byte for byte, so a change to any saved value counts, not
        // just to the gain. EXPECT_TRUE is used so that a failure names the row instead of dumping
        // two blocks.
        EXPECT_TRUE (stateOf (instance) == before) << c.what;

        // A file the user chose that loads nothing says so.
        if (c.via != Via::hostState)
        {
            // Exactly one box: a second message for the same file fails as well as silence does.
            EXPECT_EQ (dialogs.boxes.size(), (size_t) 1) << c.what;
        }
    }
    else
    {
        // Looks beyond the setting the row damaged, so a repair that pushes another setting out of
        // its domain is caught too. The result is empty when all is well and is printed otherwise.
        EXPECT_TRUE (damaged::settingsOutsideTheirDomain (store).isEmpty()) << c.what << ": " << damaged::settingsOutsideTheirDomain (store);

        if (c.index >= 0)
        {
            // The framework's == would let true pass for 1, so the type is compared as well.
            EXPECT_TRUE (store.getNonAutomatableParam (c.index).equalsWithSameType (c.expected))
                << c.what << ": " << store.getNonAutomatableParam (c.index).toString();
        }
    }

    // Checked for both outcomes: previousGain after a refusal, and after a load the gain from the
    // block, or previousGain where that value was left out.
    EXPECT_EQ (store.getAutomatableParam (EQ1_L_GAIN), c.eq1GainLeft) << c.what;
    // A load still waiting could change the state after the checks above had passed.
    EXPECT_FALSE (store.isLoadPending()) << c.what;
}

// No name generator is given, so tests are numbered by row from 0. Inserting a row in the middle
// renumbers those after it, which matters to anyone filtering by test name.
INSTANTIATE_TEST_SUITE_P (Cases, DamagedInputs, ::testing::ValuesIn (damagedInputs));

// The framework counts a bool equal to any number of the same truth: a bool that an older
// load left in a numeric setting must still give way to a sound state's number.
TEST (DamagedInputs, ASoundStateReplacesABoolLeftInANumericSetting)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    // Written straight into the store to stand for what an older load left behind.
    store.setNonAutomatableParam (nullptr, ANALYSER_RESOLUTION, true);
    store.setNonAutomatableParam (nullptr, SCALE_FACTOR, true);

    // Both numbers are non-zero, so the framework finds them equal to true. A load that skipped
    // settings comparing equal to the new value would leave both bools in place.
    const auto sound = blockOf (damaged::withSetting (damaged::withSetting (sourceTree(), ANALYSER_RESOLUTION, 10), SCALE_FACTOR, 1.0));
    instance.setStateInformation (sound.getData(), (int) sound.getSize());
    settle (store);

    // A plain == would pass here even with the bool still stored; only the typed comparison shows
    // that it was replaced.
    EXPECT_TRUE (store.getNonAutomatableParam (ANALYSER_RESOLUTION).equalsWithSameType (10));
    EXPECT_TRUE (store.getNonAutomatableParam (SCALE_FACTOR).equalsWithSameType (1.0));
}

// A state the plug-in saved loads back exactly: bringing settings into their domain leaves
// sound values and their types alone.
TEST (DamagedInputs, ASoundStateWithEverySettingOffItsDefaultLoadsBackByteForByte)
{
    LumentropePluginInstance source;
    auto& store = source.getParams();
    // The values cover int, int64, double, bool and text, because a load could keep a value and
    // still change its type. Each must lie inside its domain, as 0.85 does between the 0.5 and
    // 1.15 seen in the table, or the load would rightly alter it. A value left at its default
    // would prove nothing, since the target starts with that already.
    const std::pair<int, juce::var> settings[] =
    {
        { SELECTED_CHANNEL, 1 }, { CHANNEL_FOCUS, 1 }, { HARDWARE_AB, 1 }, { SCALE_FACTOR, 0.85 }, { SNAPSHOT_VISIBLE, true },
        { LEVEL_METER_TYPE, 1 }, { LEVEL_METER_PH_TIME, 1 }, { CONNECTED_DEV_SN, (juce::int64) 4660 }, { SHOULD_BE_CONNECTED, false },
        { GRAPH_SCALE, 1 }, { LINKED_ENGAGE, true }, { ANALYSER_RESOLUTION, 12 }, { ANALYSER_SPEED, 0.3 }, { ANALYSER_SLOPE, -4.5 },
        { ANALYSER_ZOOM, -60.0 }, { ANALYSER_FREEZE, true }, { ANALYSER_ON_OFF, false }, { ANALYSER_I_O_ROUTE_ID, 1 },
        { AUDITING_OPTION, true }, { SELECTED_PRESET, "/presets/Mix bus.kvrp" }, { HINTS_VISIBLE, true },
    };

    for (const auto& [index, value] : settings)
        store.setNonAutomatableParam (nullptr, index, value);

    settle (store);
    const auto block = stateOf (source);

    // A fresh instance, so a setting that the load misses stays at its default and shows up below.
    LumentropePluginInstance target;
    target.setStateInformation (block.getData(), (int) block.getSize());
    settle (target.getParams());

    // Covers the whole block, including parts the list does not name, but cannot say which part
    // differs.
    EXPECT_TRUE (stateOf (target) == block);

    // Names the setting that went wrong, and compares with the values first written. That also
    // catches one the source had already altered before saving, where both blocks would still
    // match.
    for (const auto& [index, value] : settings)
        EXPECT_TRUE (target.getParams().getNonAutomatableParam (index).equalsWithSameType (value)) << nonAutomatableParamName (index);
}
