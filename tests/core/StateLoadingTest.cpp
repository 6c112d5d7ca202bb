/*
 * Loads saved states in the present tree format, the 2_0_0 tree format and the 0_9_0 XML format,
 * and checks which values reach the parameter store. Trees are built by hand or taken from a
 * source instance and edited, then written to a block and loaded into another instance. The target
 * is often given unusual values first, so that a value replaced, kept or reset can be told apart.
 * A block that cannot be read must change nothing, while a single bad entry costs only itself.
 * After either, no load may stay pending and host writes must still get through.
 */
#include "core/LumentropePluginInstance.h"
#include "core/AutoQSetter.h"
#include "core/StereoParameterLinker.h"
#include "core/ValueTreeStreamValidator.h"
#include "core/ParameterTables.h"
#include "support/MessageLoop.h"
#include "support/StateBlocks.h"
#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    // The store takes plain int indexes, hence the casts. eq1GainL also serves as a child position
    // inside a bank, which works because banks list their entries in index order.
    constexpr int eqMode = (int) AutomatableParamId::EQ_MODE;
    constexpr int eq1GainL = (int) AutomatableParamId::EQ1_L_GAIN;
    constexpr int eq2GainR = (int) AutomatableParamId::EQ2_R_GAIN;
    constexpr int hpfResonanceL = (int) AutomatableParamId::HPF_L_RESONANCE;
    constexpr int snapshot = (int) AutomatableParamId::SNAPSHOT;
    constexpr int selectedChannel = (int) NonAutomatableParamId::SELECTED_CHANNEL;
    constexpr int meterType = (int) NonAutomatableParamId::LEVEL_METER_TYPE;
    constexpr int analyserResolution = (int) NonAutomatableParamId::ANALYSER_RESOLUTION;
    constexpr int scaleFactor = (int) NonAutomatableParamId::SCALE_FACTOR;

    // NAME is filled with a placeholder because loading goes by PARAM_ID: the 2_0_0 test gets its
    // settings applied although no name matches.
    juce::ValueTree settingNode (int id, const juce::var& value)
    {
        juce::ValueTree s ("NA_PARAM");
        s.setProperty ("NAME", "x", nullptr);
        s.setProperty ("PARAM_ID", id, nullptr);
        s.setProperty ("VALUE", value, nullptr);
        return s;
    }

    juce::ValueTree paramNode (const juce::var& id, const juce::var& value)
    {
        juce::ValueTree p ("PARAM");
        p.setProperty ("PARAM_ID", id, nullptr);
        p.setProperty ("VALUE", value, nullptr);
        return p;
    }

    // The number is not checked here, so tests can build banks outside 0 to 31 as well.
    juce::ValueTree snapshotNode (const juce::var& number)
    {
        juce::ValueTree s ("SNAPSHOT");
        s.setProperty ("SNAP_NO", number, nullptr);
        return s;
    }

    juce::ValueTree currentStateOf (LumentropePluginInstance& instance)
    {
        return instance.getParams().createStateTree();
    }

    // Settles before returning, so the caller can read the new values at once. The result of
    // settle is dropped; tests that care ask isLoadPending themselves.
    void load (LumentropePluginInstance& instance, const juce::MemoryBlock& block)
    {
        instance.setStateInformation (block.getData(), (int) block.getSize());
        settle (instance.getParams());
    }

    // A host write through the host parameter, as automation arrives.
    bool hostWriteIsTaken (LumentropePluginInstance& instance, int index, float normalised)
    {
        // Success is seen as a change of the stored value, so the parameter must not already hold
        // what is written. Callers send 1.0f, the top of the range, to a gain that stands at 0 or
        // 3.
        const auto before = instance.getParams().getAutomatableParam (index);
        instance.getParameters()[index]->setValue (normalised);
        // The write may need the message loop to reach the store, so messages run before the
        // second reading.
        pumpMessages (30);
        return instance.getParams().getAutomatableParam (index) != before;
    }
}

//==============================================================================
TEST (LegacyV200State, ValuesAreConvertedAndSettingsUseTheOldNumbering)
{
    // Bank values in this format are normalised and must come back in real units: 0.5 for EQ1 L
    // gain becomes 0.2, 1.0 for HPF L resonance becomes 100 and 1.0 for EQ2 R gain becomes 15.
    juce::ValueTree root ("L_UMENTROPE_2_0_0");
    auto bank = snapshotNode (0);
    bank.appendChild (paramNode (eq1GainL, 0.5), nullptr);
    bank.appendChild (paramNode (hpfResonanceL, 1.0), nullptr);
    // The snapshot is the exception to the conversion: 2.0 means bank 2 as it stands. That makes
    // bank 2 live, which is why EQ2 R gain can be read below as the current value.
    bank.appendChild (paramNode (snapshot, 2.0), nullptr);
    root.appendChild (bank, nullptr);
    auto bank2 = snapshotNode (2);
    bank2.appendChild (paramNode (eq2GainR, 1.0), nullptr);
    root.appendChild (bank2, nullptr);

    // Old numbers 11 and 34 move up by three while 1 stays. The last two entries must have no
    // effect: 57 has no counterpart in the old list, and 6 names a setting that is not saved.
    juce::ValueTree settings ("SETTINGS");
    settings.appendChild (settingNode (11, 1), nullptr);      // today's 14 LEVEL METER TYPE
    settings.appendChild (settingNode (34, 8), nullptr);      // today's 37 ANALYSER RESOLUTION
    settings.appendChild (settingNode (1, 1), nullptr);       // SELECTED CHANNEL, unchanged
    settings.appendChild (settingNode (57, 1), nullptr);      // beyond the old list
    settings.appendChild (settingNode (6, true), nullptr);    // CAN UNDO: never saved
    root.appendChild (settings, nullptr);

    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    const auto block = blockOf (root);
    // Calls the store directly because setStateInformation has no place for the third argument.
    store.loadState (block.getData(), (int) block.getSize(), true);   // settings count for presets too
    settle (store);

    EXPECT_EQ (store.getSnapshotBank().getCurrentBank(), 2);
    EXPECT_FLOAT_EQ (store.getSnapshotBank().getBankValue (eq1GainL, 0), 0.2f);
    EXPECT_FLOAT_EQ (store.getSnapshotBank().getBankValue (hpfResonanceL, 0), 100.0f);
    EXPECT_FLOAT_EQ (store.getAutomatableParam (eq2GainR), 15.0f);
    EXPECT_EQ ((int) store.getNonAutomatableParam (meterType), 1);
    EXPECT_EQ ((int) store.getNonAutomatableParam (analyserResolution), 8);
    EXPECT_EQ ((int) store.getNonAutomatableParam (selectedChannel), 1);
    EXPECT_FALSE ((bool) store.getNonAutomatableParam ((int) NonAutomatableParamId::CAN_UNDO));
    EXPECT_FALSE (store.isLoadPending());
}

//==============================================================================
namespace
{
    // One row: the text stored as paramNo_0, then the EQ mode and the selected channel that must
    // result from it.
    struct V090ModeCase
    {
        const char* paramNo0;
        float mode;
        int channel;
    };

    class LegacyV090Mode  : public ::testing::TestWithParam<V090ModeCase> {};

    // One number carries two settings. Above 1 the channel is 1 and 2 is taken off, so 2.6 leaves
    // 0.6 and 2.1 leaves 0.1; the rest picks the mode. Modes do not rise with the number: 0.1
    // gives 0, 0.5 and 0.6 give 2, and 0.9 gives 1.
    const V090ModeCase v090ModeCases[] =
    {
        { "2.6", 2.0f, 1 },     // above 1: the right channel, and 0.6 is DUAL MONO
        { "0.9", 1.0f, 0 },
        { "0.1", 0.0f, 0 },
        { "2.1", 0.0f, 1 },
        { "0.5", 2.0f, 0 },
    };
}

TEST_P (LegacyV090Mode, TheModeAndTheSelectedChannelComeFromParamNo0)
{
    const auto& c = GetParam();
    juce::StringPairArray values;
    values.set ("paramNo_0", c.paramNo0);

    LumentropePluginInstance instance;
    load (instance, legacyXmlBlock (legacyXml (values)));

    EXPECT_EQ (instance.getParams().getAutomatableParam (eqMode), c.mode);
    EXPECT_EQ ((int) instance.getParams().getNonAutomatableParam (selectedChannel), c.channel);
}

// TEST_P runs nothing until it is instantiated. Rows added to the table are picked up here without
// further changes.
INSTANTIATE_TEST_SUITE_P (Cases, LegacyV090Mode, ::testing::ValuesIn (v090ModeCases));

TEST (LegacyV090State, FillsEveryBankAlikeAndTakesTheSnapshotUnconverted)
{
    juce::StringPairArray values;
    // The same 0.5 is given to two parameters with different results, 0.2 for the gain and 0 for
    // the resonance, so a conversion applied to the wrong index shows.
    values.set ("paramNo_19", "0.5");
    values.set ("paramNo_9", "0.5");
    // Taken as it stands, 0.7 falls in bank 0. Scaled across 32 banks it would land above 20, and
    // the check on the current bank would fail.
    values.set ("paramNo_85", "0.7");

    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    // Starts in bank 4, so ending in bank 0 proves that the load moved the selection.
    store.setAutomatableParam (nullptr, snapshot, 4.0f);
    settle (store);
    load (instance, legacyXmlBlock (legacyXml (values)));

    EXPECT_EQ (store.getSnapshotBank().getCurrentBank(), 0);
    EXPECT_FLOAT_EQ (store.getAutomatableParam (eq1GainL), 0.2f);
    EXPECT_FLOAT_EQ (store.getAutomatableParam (hpfResonanceL), 0.0f);

    // The XML holds one set of values and no banks, so the loader has to write that set into all
    // 32.
    for (int bank = 0; bank < 32; ++bank)
    {
        EXPECT_FLOAT_EQ (store.getSnapshotBank().getBankValue (eq1GainL, bank), 0.2f);
        EXPECT_FLOAT_EQ (store.getSnapshotBank().getBankValue (eq2GainR, bank), 0.0f);   // missing: the legacy default
    }

    EXPECT_FALSE (store.isLoadPending());
}

TEST (LegacyV090State, AHugeDeclaredLengthReadsOnlyTheBlock)
{
    juce::StringPairArray values;
    values.set ("paramNo_19", "1.0");

    LumentropePluginInstance instance;
    // The declared length is close to the largest int while the block holds a short text. The
    // reader must limit itself to the real size and still load the value: 1.0 becomes 15.
    load (instance, legacyXmlBlock (legacyXml (values), 0x7ffffff0));
    EXPECT_FLOAT_EQ (instance.getParams().getAutomatableParam (eq1GainL), 15.0f);
}

TEST (LegacyV090State, APresetWithoutValuesAppliesNothingAndLeavesHostAutomationAlone)
{
    LumentropePluginInstance instance;
    const auto before = stateOf (instance);
    // A proper root and preset element, but no Values element inside.
    const auto block = legacyXmlBlock ("<KorvalinderEqV_0_9_0><P presetNo=\"0\"/></KorvalinderEqV_0_9_0>");
    // True here means that the format was recognised, not that anything was applied.
    EXPECT_TRUE (instance.getParams().loadLegacyV090State (block.getData(), (int) block.getSize()));

    EXPECT_FALSE (instance.getParams().isLoadPending());
    // With nothing to apply, the load must not leave the store waiting, or this host write would
    // be refused. The comparison after it shows that the write also reaches the saved state.
    EXPECT_TRUE (hostWriteIsTaken (instance, eq1GainL, 1.0f));
    EXPECT_FALSE (stateOf (instance) == before);
}

//==============================================================================
TEST (StateLoading, EntriesOutsideTheBanksAreLeftOut)
{
    LumentropePluginInstance source;
    auto tree = currentStateOf (source);
    // Both stray banks are inserted at the front, so the loader meets -1 and then 40 before any
    // real bank. If it stopped at the first bad number, the 3.0 in bank 1 would not arrive.
    auto stray = snapshotNode (40);
    stray.appendChild (paramNode (eq1GainL, 9.0), nullptr);
    tree.addChild (stray, 0, nullptr);
    auto negative = snapshotNode (-1);
    negative.appendChild (paramNode (eq1GainL, 9.0), nullptr);
    tree.addChild (negative, 0, nullptr);
    auto bank1 = tree.getChildWithProperty ("SNAP_NO", 1);
    // Three entries with indexes just past the end, below zero and far beyond the end. They must
    // be skipped without costing bank 1 its good entries.
    bank1.appendChild (paramNode (86, 9.0), nullptr);
    bank1.appendChild (paramNode (-5, 9.0), nullptr);
    bank1.appendChild (paramNode (1000000, 9.0), nullptr);
    // Addresses the entry by position, not by PARAM_ID, so it depends on createStateTree writing a
    // bank in index order.
    bank1.getChild (eq1GainL).setProperty ("VALUE", 3.0, nullptr);

    LumentropePluginInstance target;
    load (target, blockOf (tree));

    auto& bank = target.getParams().getSnapshotBank();
    EXPECT_EQ (bank.getBankValue (eq1GainL, 1), 3.0f);

    // None of the 9.0 values may turn up in another bank, as could happen if a bad number were
    // wrapped or clamped.
    for (int b = 0; b < 32; ++b)
    {
        if (b != 1)
        {
            EXPECT_EQ (bank.getBankValue (eq1GainL, b), 0.0f) << b;
        }
    }
}

TEST (StateLoading, MissingPropertiesTakeTheDefaults)
{
    juce::ValueTree root ("L_UMENTROPE_1_3_0");
    juce::ValueTree bank ("SNAPSHOT");   // no SNAP_NO: bank 0
    juce::ValueTree first ("PARAM");     // no PARAM_ID: index 0; no VALUE: the default of position 0
    bank.appendChild (first, nullptr);
    root.appendChild (bank, nullptr);

    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    // Moves the mode away from its default first; otherwise the 0 expected below would prove
    // nothing.
    store.setAutomatableParam (nullptr, eqMode, 1.0f);
    load (instance, blockOf (root));
    EXPECT_EQ (store.getAutomatableParam (eqMode), 0.0f);
}

TEST (StateLoading, SettingsKeepTheirRange)
{
    LumentropePluginInstance source;
    auto tree = currentStateOf (source);
    auto settings = tree.getChildWithName ("SETTINGS");
    // The lookups return handles to nodes inside tree, so these edits end up in the block. A
    // readable number out of range is pulled in, not dropped: 99 becomes 12 and 0.01 becomes 0.5.
    settings.getChildWithProperty ("PARAM_ID", analyserResolution).setProperty ("VALUE", 99, nullptr);
    settings.getChildWithProperty ("PARAM_ID", scaleFactor).setProperty ("VALUE", 0.01, nullptr);

    LumentropePluginInstance target;
    load (target, blockOf (tree));
    EXPECT_EQ ((int) target.getParams().getNonAutomatableParam (analyserResolution), 12);
    EXPECT_EQ ((double) target.getParams().getNonAutomatableParam (scaleFactor), 0.5);
}

TEST (StateLoading, ResetWritesTheDefaultsIntoTheLiveBankOnly)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    store.setAutomatableParam (nullptr, snapshot, 2.0f);
    // The switch to bank 2 has to be complete before the next writes, which are meant for that
    // bank.
    settle (store);
    store.setAutomatableParam (nullptr, eq1GainL, 5.0f);
    store.setAutomatableParam (nullptr, eqMode, 2.0f);
    // A value in a bank that is not live, which the reset must leave alone.
    store.getSnapshotBank().setBankValue (eq1GainL, 7.0f, 4);

    store.resetToDefaults();

    // Stops short of the snapshot parameter, because a reset keeps the selected bank. The lines
    // after the loop check that it is still 2.
    for (int i = 0; i < snapshot; ++i)
        EXPECT_EQ (store.getAutomatableParam (i), defaultValueFor (i)) << i;

    EXPECT_EQ (store.getAutomatableParam (snapshot), 2.0f);
    EXPECT_EQ (store.getSnapshotBank().getBankValue (eq1GainL, 2), 0.0f);
    EXPECT_EQ (store.getSnapshotBank().getBankValue (eq1GainL, 4), 7.0f);
    // This store still has bank 2 selected and 7.0 in bank 4, yet its default tree must equal that
    // of a new instance, so the tree cannot depend on current values.
    EXPECT_TRUE (store.createDefaultStateTree().isEquivalentTo (LumentropePluginInstance().getParams().createStateTree()));
}

//==============================================================================
namespace
{
    // One kind of unreadable block. make receives a good block and its tree, so a row can cut or
    // patch real data or ignore both and build its own.
    struct BadBlock
    {
        const char* what;
        std::function<juce::MemoryBlock (const juce::MemoryBlock& good, const juce::ValueTree& goodTree)> make;
    };

    // The seed fixes the bytes, so a failing block can be produced again.
    juce::MemoryBlock randomBytes (int size, juce::int64 seed)
    {
        juce::Random random (seed);
        juce::MemoryBlock block ((size_t) size);

        for (size_t i = 0; i < block.getSize(); ++i)
            block[i] = (char) random.nextInt (256);

        return block;
    }

    // Overwrites bytes in a copy and keeps the size. Indexing into the block is not
    // bounds-checked, so offset plus the number of bytes must stay within it.
    juce::MemoryBlock patched (const juce::MemoryBlock& good, size_t offset, std::initializer_list<juce::uint8> bytes)
    {
        juce::MemoryBlock block (good);

        for (auto b : bytes)
            block[offset++] = (char) b;

        return block;
    }

    // 17 characters, the terminating zero and one byte for a property count of 0 make 19. The
    // offset shifts if the root type changes length or the root gains properties.
    const size_t rootChildCountOffset = 19;   // after "L_UMENTROPE_1_3_0\0" and the property count

    // The patched counts use JUCE's compressed integers: a size byte, then the value with its
    // lowest byte first. { 4, 0, 0xca, 0x9a, 0x3b } is 0x3b9aca00, a billion. The top bit of the
    // size byte is the sign, so { 0x81, 1 } is -1, and a size of 5 exceeds the four bytes allowed.
    const BadBlock badBlocks[] =
    {
        { "an empty block",           [] (auto&, auto&) { return juce::MemoryBlock(); } },
        { "one zero byte",            [] (auto&, auto&) { return juce::MemoryBlock (1, true); } },
        { "random bytes",             [] (auto&, auto&) { return randomBytes (4096, 1); } },
        { "more random bytes",        [] (auto&, auto&) { return randomBytes (100000, 2); } },
        { "a block cut in half",      [] (auto& good, auto&) { return juce::MemoryBlock (good.getData(), good.getSize() / 2); } },
        { "a block short of its last byte", [] (auto& good, auto&) { return juce::MemoryBlock (good.getData(), good.getSize() - 1); } },
        { "the root type alone",      [] (auto& good, auto&) { return juce::MemoryBlock (good.getData(), 18); } },
        { "a billion children",       [] (auto& good, auto&) { return patched (good, rootChildCountOffset, { 4, 0, 0xca, 0x9a, 0x3b }); } },
        { "a negative child count",   [] (auto& good, auto&) { return patched (good, rootChildCountOffset, { 0x81, 1 }); } },
        { "a count of five bytes",    [] (auto& good, auto&) { return patched (good, rootChildCountOffset, { 5, 1 }); } },
        { "another root type",        [] (auto&, auto&) { return blockOf (juce::ValueTree ("SOMETHING_ELSE")); } },
        { "a huge XML length over nothing",
                                      [] (auto&, auto&) { return legacyXmlBlock ("", 0x7fffffff); } },
        { "a huge XML length over cut text",
                                      [] (auto&, auto&) { auto b = legacyXmlBlock ("<KorvalinderEqV_0_9_0><P presetNo=\"0\"><Values paramNo_19=\"1\"/></P></KorvalinderEqV_0_9_0>", 0x7fffffff);
                                                          // The two closing tags take 27 characters, so losing
                                                          // 30 bytes leaves the root element open while the
                                                          // declared length stays huge.
                                                          b.setSize (b.getSize() - 30); return b; } },
        { "XML nested a thousand deep",
                                      [] (auto&, auto&) { return legacyXmlBlock ("<KorvalinderEqV_0_9_0>" + juce::String::repeatedString ("<a>", 1000)); } },
        { "XML entities that expand themselves",
                                      [] (auto&, auto&) { return legacyXmlBlock ("<!DOCTYPE x [<!ENTITY a \"&a;&a;\">]><KorvalinderEqV_0_9_0 v=\"&a;\"><P presetNo=\"0\"/></KorvalinderEqV_0_9_0>"); } },
        { "XML ending in an unfinished character reference",
                                      [] (auto&, auto&) { return legacyXmlBlock ("<KorvalinderEqV_0_9_0><P presetNo=\"0\"><Values paramNo_19=\"1\"/></P>&#x"); } },
        { "XML with an unfinished reference in a value",
                                      [] (auto&, auto&) { return legacyXmlBlock ("<KorvalinderEqV_0_9_0><P presetNo=\"0\"><Values paramNo_19=\"&#x"); } },
        { "XML of another root",      [] (auto&, auto&) { return legacyXmlBlock ("<Other><P presetNo=\"0\"><Values paramNo_19=\"1\"/></P></Other>"); } },
    };

    class BadStateBlocks  : public ::testing::TestWithParam<BadBlock> {};
}

TEST_P (BadStateBlocks, ChangeNothingAndLeaveHostAutomationAlone)
{
    const auto& c = GetParam();
    LumentropePluginInstance source;
    // Makes the good block differ from the target, so a block that is partly applied would be
    // noticed.
    source.getParams().setAutomatableParam (nullptr, eq1GainL, 3.0f);
    const auto good = stateOf (source);
    const auto goodTree = source.getParams().createStateTree();
    const auto bad = c.make (good, goodTree);

    LumentropePluginInstance instance;
    // The target leaves its defaults in one parameter and one setting, so falling back to defaults
    // would also count as a change.
    instance.getParams().setAutomatableParam (nullptr, eq2GainR, -1.0f);
    instance.getParams().setNonAutomatableParam (nullptr, meterType, 1);
    settle (instance.getParams());
    const auto before = stateOf (instance);

    instance.setStateInformation (bad.getData(), (int) bad.getSize());
    // Gives any work the load may have put off time to run before the states are compared.
    pumpMessages (30);

    EXPECT_TRUE (stateOf (instance) == before) << c.what;
    EXPECT_FALSE (instance.getParams().isLoadPending()) << c.what;
    // Comes last because it alters the instance that the earlier checks compare with before.
    EXPECT_TRUE (hostWriteIsTaken (instance, eq1GainL, 1.0f)) << c.what;
}

INSTANTIATE_TEST_SUITE_P (Cases, BadStateBlocks, ::testing::ValuesIn (badBlocks));

//==============================================================================
// An entry that holds nothing readable is left out on its own: the rest of the block loads
// and that one value stays as it was. The bad entry is EQ1 L gain of bank 7, the whole of
// bank 7, or LEVEL METER TYPE.
namespace
{
    // damage edits the tree in place and is a plain function pointer, so the lambdas in the table
    // cannot capture anything. inBankSeven says which of the two places was damaged and so which
    // old value has to survive.
    struct UnreadableEntry
    {
        const char* what;
        void (*damage) (juce::ValueTree& tree);
        bool inBankSeven;
    };

    // Returns a handle, so setting a property on it changes the tree itself. The bank is found by
    // SNAP_NO but the gain by its position in the bank.
    juce::ValueTree bankSevenGain (juce::ValueTree& tree)   { return tree.getChildWithProperty ("SNAP_NO", 7).getChild (eq1GainL); }
    juce::ValueTree meterTypeSetting (juce::ValueTree& tree)  { return tree.getChildWithName ("SETTINGS").getChildWithProperty ("PARAM_ID", meterType); }

    // The row with a binary SNAP_NO loses the whole of bank 7. It shares the expectation of the
    // other bank rows because EQ1 L gain is part of that bank.
    const UnreadableEntry unreadableEntries[] =
    {
        { "a VALUE that is text",       [] (auto& t) { bankSevenGain (t).setProperty ("VALUE", "loud", nullptr); }, true },
        { "a VALUE that is NaN",        [] (auto& t) { bankSevenGain (t).setProperty ("VALUE", std::numeric_limits<double>::quiet_NaN(), nullptr); }, true },
        { "a VALUE that is infinite",   [] (auto& t) { bankSevenGain (t).setProperty ("VALUE", std::numeric_limits<double>::infinity(), nullptr); }, true },
        { "a VALUE that is an array",   [] (auto& t) { bankSevenGain (t).setProperty ("VALUE", juce::Array<juce::var> { 1, 2 }, nullptr); }, true },
        { "a VALUE of no value",        [] (auto& t) { bankSevenGain (t).setProperty ("VALUE", juce::var(), nullptr); }, true },
        { "a PARAM_ID that is binary",  [] (auto& t) { bankSevenGain (t).setProperty ("PARAM_ID", juce::MemoryBlock (4, true), nullptr); }, true },
        { "a PARAM_ID that is a word",  [] (auto& t) { bankSevenGain (t).setProperty ("PARAM_ID", "nineteen", nullptr); }, true },
        { "a SNAP_NO that is binary",   [] (auto& t) { t.getChildWithProperty ("SNAP_NO", 7).setProperty ("SNAP_NO", juce::MemoryBlock (8, true), nullptr); }, true },
        { "a setting that is text where a number belongs", [] (auto& t) { meterTypeSetting (t).setProperty ("VALUE", "one", nullptr); }, false },
        { "a setting that is an array", [] (auto& t) { meterTypeSetting (t).setProperty ("VALUE", juce::Array<juce::var> { 1 }, nullptr); }, false },
        { "a setting that is NaN",      [] (auto& t) { meterTypeSetting (t).setProperty ("VALUE", std::numeric_limits<double>::quiet_NaN(), nullptr); }, false },
    };

    // GoogleTest finds this through the namespace of the type and prints the description instead
    // of the raw bytes of the row.
    void PrintTo (const UnreadableEntry& entry, std::ostream* os)   { *os << entry.what; }

    class UnreadableEntries  : public ::testing::TestWithParam<UnreadableEntry> {};
}

TEST_P (UnreadableEntries, AreLeftOutAndTheRestOfTheBlockLoads)
{
    const auto& c = GetParam();
    LumentropePluginInstance source;
    source.getParams().setAutomatableParam (nullptr, eq1GainL, 3.0f);
    auto tree = source.getParams().createStateTree();
    c.damage (tree);

    LumentropePluginInstance target;
    auto& store = target.getParams();
    // These values differ from what the source holds: -1 against 0, meter type 1 against 0, and 5
    // against 0 in bank 7. Afterwards each shows whether it was loaded or left as it was.
    store.setAutomatableParam (nullptr, eq2GainR, -1.0f);
    store.setNonAutomatableParam (nullptr, meterType, 1);
    store.getSnapshotBank().setBankValue (eq1GainL, 5.0f, 7);
    settle (store);

    load (target, blockOf (tree));

    EXPECT_EQ (store.getAutomatableParam (eq1GainL), 3.0f) << c.what;
    EXPECT_EQ (store.getAutomatableParam (eq2GainR), 0.0f) << c.what;
    // With damage in bank 7 the gain keeps its 5 and the meter type loads as 0. With a damaged
    // setting it is the other way round: the gain loads as 0 and the meter type stays at 1.
    EXPECT_EQ (store.getSnapshotBank().getBankValue (eq1GainL, 7), c.inBankSeven ? 5.0f : 0.0f) << c.what;
    EXPECT_EQ ((int) store.getNonAutomatableParam (meterType), c.inBankSeven ? 0 : 1) << c.what;
    EXPECT_FALSE (store.isLoadPending()) << c.what;
    EXPECT_TRUE (hostWriteIsTaken (target, eq1GainL, 1.0f)) << c.what;
}

INSTANTIATE_TEST_SUITE_P (Cases, UnreadableEntries, ::testing::ValuesIn (unreadableEntries));

TEST (StateLoading, ANullBlockOrNegativeSizeChangesNothing)
{
    LumentropePluginInstance instance;
    const auto before = stateOf (instance);
    instance.setStateInformation (nullptr, 100);
    // The pointer is good here and only the size is wrong, so a null test alone would not stop
    // this call.
    instance.setStateInformation (before.getData(), -5);
    pumpMessages (20);
    EXPECT_TRUE (stateOf (instance) == before);
    EXPECT_FALSE (instance.getParams().isLoadPending());
}

TEST (StateLoading, TheValidatorTakesTheFrameworksOwnTreesAndMeasuresThem)
{
    LumentropePluginInstance instance;
    auto block = stateOf (instance);
    EXPECT_EQ (ValueTreeStreamValidator::measure (block.getData(), block.getSize()), (juce::int64) block.getSize());

    // Adds eight characters without a terminator. measure must report where the tree ends, not the
    // size of the block, hence the 8 taken off below.
    block.append ("trailing", 8);
    EXPECT_EQ (ValueTreeStreamValidator::measure (block.getData(), block.getSize()), (juce::int64) block.getSize() - 8);

    // One property for each kind of value, including a number too large for 32 bits and an array
    // inside an array, so that measuring covers their different encodings.
    juce::ValueTree tree ("T");
    tree.setProperty ("i", 1, nullptr);
    tree.setProperty ("l", (juce::int64) 1 << 40, nullptr);
    tree.setProperty ("d", 0.5, nullptr);
    tree.setProperty ("b", true, nullptr);
    tree.setProperty ("s", "text", nullptr);
    tree.setProperty ("a", juce::Array<juce::var> { 1, "x", juce::Array<juce::var> { 2.0 } }, nullptr);
    tree.setProperty ("m", juce::MemoryBlock (16, true), nullptr);
    tree.appendChild (juce::ValueTree ("C"), nullptr);
    const auto small = blockOf (tree);
    EXPECT_EQ (ValueTreeStreamValidator::measure (small.getData(), small.getSize()), (juce::int64) small.getSize());

    ValueTreeStreamValidator::Limits tight;
    // The root and its child C make two nodes, one over this limit. The same block was measured in
    // full just before, so the -1 comes from the limit alone.
    tight.maxNodes = 1;
    EXPECT_EQ (ValueTreeStreamValidator::measure (small.getData(), small.getSize(), tight), -1);
}
