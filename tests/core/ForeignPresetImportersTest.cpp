#include "core/LumentropePluginInstance.h"
#include "core/LumentropePreset.h"
#include "core/ParameterTables.h"
#include "core/StateFormat.h"
#include "support/DamagedInputs.h"
#include "support/Mutation.h"
#include "support/PresetFixtures.h"
#include "support/RecordingPresetDialogs.h"
#include "support/StateBlocks.h"
#include "support/TemporaryHome.h"
#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    // A state with something of its own in several banks: live values set as the editor
    // would, other banks filled directly.
    juce::MemoryBlock variedState()
    {
        LumentropePluginInstance source;
        auto& store = source.getParams();
        store.setAutomatableParam (nullptr, EQ1_L_GAIN, 6.5f);
        store.setAutomatableParam (nullptr, HPF_L_FREQUENCY, 100.0f);
        store.setAutomatableParam (nullptr, EQ3_R_BANDWIDTH, 2.2f);
        store.setAutomatableParam (nullptr, EQ_MODE, 2.0f);
        settle (store);

        auto& banks = store.getSnapshotBank();
        banks.setBankValue (EQ2_L_GAIN, -4.5f, 3);
        banks.setBankValue (OUT_LEVEL_R, 1.7f, 17);
        banks.setBankValue (EQ4_R_FREQUENCY, 12000.0f, 31);

        // Named as a saved preset is, unchanged: a preset loads clean.
        store.setNonAutomatableParam (nullptr, SELECTED_PRESET, store.getNonAutomatableParam (SELECTED_PRESET));
        return stateOf (source);
    }

    // A whole default state under the given root type. The scanner finds the root's type
    // through its child count (33: the snapshots and the settings), so trees are whole.
    juce::MemoryBlock treeBlock (const juce::Identifier& rootType)
    {
        juce::ValueTree root (rootType);
        root.copyPropertiesAndChildrenFrom (StateFormat::createTree (StateFormat::defaultImage()), nullptr);
        return blockOf (root);
    }

    // The instance's state after loading a file as the preset menu does.
    juce::MemoryBlock stateAfterLoading (const juce::File& file, juce::Result* result = nullptr)
    {
        RecordingPresetDialogs dialogs;
        LumentropePluginInstance target;
        const auto r = target.getParams().openPresetFile (file);
        settle (target.getParams());

        if (result != nullptr)
            *result = r;

        return stateOf (target);
    }

    // The instance's state after loading a block with the store's own loader, as a preset.
    juce::MemoryBlock stateAfterLoadingBlock (const juce::MemoryBlock& block)
    {
        LumentropePluginInstance target;
        target.getParams().loadState (block.getData(), (int) block.getSize(), true);
        settle (target.getParams());
        return stateOf (target);
    }

    juce::ValueTree treeOf (const juce::MemoryBlock& block)
    {
        return StateFormat::readTree (block.getData(), block.getSize());
    }

    //==============================================================================
    struct WrappedFormat
    {
        const char* fileName;
        std::function<juce::MemoryBlock (const juce::MemoryBlock&)> wrap;
    };

    std::vector<WrappedFormat> wrappedFormats()
    {
        using namespace fixtures;

        return {
            { "p.aupreset",     [] (const auto& s) { return auPreset (s); } },
            { "p.aupreset",     [] (const auto& s) { return auPreset (s, 1000000); } },   // one line
            { "p.vstpreset",    [] (const auto& s) { return vstPreset (s); } },
            { "p.fxp",          [] (const auto& s) { return fxp (s); } },
            // A container byte before the tree that happens to be printable.
            { "p.FxP",          [] (const auto& s) { return fxp (s, textBlock ("\x07pad A")); } },
            { "p.tfx",          [] (const auto& s) { return tfx (s); } },
        };
    }

    class ForeignPresetFormats  : public ::testing::TestWithParam<size_t> {};
}

// Each format, written around a real state, loads like that state: the state taken after
// the load is the wrapped one byte for byte.
TEST_P (ForeignPresetFormats, LoadLikeTheStateTheyWrap)
{
    const TemporaryHome home;
    const auto format = wrappedFormats()[GetParam()];
    const auto state = variedState();
    const auto file = fixtures::write (home.folder.getChildFile (format.fileName), format.wrap (state));

    juce::Result result = juce::Result::ok();
    const auto loaded = stateAfterLoading (file, &result);

    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_TRUE (loaded == state) << format.fileName;
}

INSTANTIATE_TEST_SUITE_P (Fixtures, ForeignPresetFormats, ::testing::Range ((size_t) 0, wrappedFormats().size()));

//==============================================================================
namespace
{
    // Every value of the oldest format given, none at its default.
    juce::StringPairArray allLegacyValues()
    {
        juce::StringPairArray values;

        for (int i = 0; i < numAutomatableParams; ++i)
            values.set ("paramNo_" + juce::String (i), juce::String (0.005 + 0.011 * i));

        return values;
    }

    // A preset format whose file holds XML text, written around that text.
    struct XmlPresetFormat
    {
        const char* fileName;
        std::function<juce::String()> text;     // well-formed, as the format's writer leaves it
        const char* inner;                      // the start tag of an element inside the document element
        std::function<juce::MemoryBlock (const juce::String&)> file;
    };

    std::vector<XmlPresetFormat> xmlPresetFormats()
    {
        using namespace fixtures;
        const auto plist = []
        {
            const auto bytes = auPreset (variedState());
            return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
        };
        const auto legacy = [] { return legacyXml (allLegacyValues()); };

        return {
            { "p.aupreset", plist, "<dict>", [] (const auto& t) { return textBlock (t); } },
            { "p.tfx", legacy, "<Preset presetNo=\"0\">", [] (const auto& t) { return tfx (textBlock (t)); } },
            { "p.kvrp", legacy, "<Preset presetNo=\"0\">", [] (const auto& t) { return legacyXmlBlock (t); } },
        };
    }

    class WellFormedXmlPresets  : public ::testing::TestWithParam<size_t> {};
}

// Presets of the formats that hold XML, with what other programs put into well-formed XML
// (a byte order mark, instructions in comments, in character data and after the document,
// a bare '&' in comments and character data, an instruction before an element), each alone
// and all together: opened as the preset menu opens them, each loads every value the text
// without them loads.
TEST_P (WellFormedXmlPresets, LoadWholeWithWhatOtherProgramsPutIntoThem)
{
    const TemporaryHome home;
    const auto format = xmlPresetFormats()[GetParam()];
    const auto plainText = format.text();
    const auto plain = fixtures::write (home.folder.getChildFile (format.fileName), format.file (plainText));
    const auto expected = stateAfterLoading (plain);

    // The text as it is loads, and what it loads is no default state.
    {
        LumentropePluginInstance fresh;
        ASSERT_FALSE (expected == stateOf (fresh));
    }

    for (const auto& additions : fixtures::wellFormedAdditionCases())
    {
        SCOPED_TRACE (juce::String (format.fileName) + " with " + fixtures::describe (additions));
        const auto text = fixtures::withAdditions (plainText, additions, format.inner);
        ASSERT_NE (text, plainText);
        const auto file = fixtures::write (home.folder.getChildFile (juce::String ("added-") + format.fileName), format.file (text));

        juce::Result result = juce::Result::ok();
        const auto loaded = stateAfterLoading (file, &result);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_TRUE (loaded == expected);
    }
}

INSTANTIATE_TEST_SUITE_P (Fixtures, WellFormedXmlPresets, ::testing::Range ((size_t) 0, xmlPresetFormats().size()),
                          [] (const auto& testParam) { return juce::File (xmlPresetFormats()[testParam.param].fileName)
                                                      .getFileExtension().substring (1).toStdString(); });

// What the plain texts above load is every value they hold: the oldest format's 86 values,
// the property list's whole state.
TEST (ForeignPresetImporters, TheWellFormedFixturesHoldEveryValue)
{
    const auto values = allLegacyValues();
    const auto block = legacyXmlBlock (legacyXml (values));
    const auto state = StateFormat::decode (block.getData(), block.getSize(), true);
    ASSERT_EQ (state->format, StateFormat::LoadedState::Format::legacyV090);

    for (int i = 0; i < numAutomatableParams; ++i)
        EXPECT_EQ (state->banks[7][(size_t) i], convertLegacyValue (i, (float) values["paramNo_" + juce::String (i)].getDoubleValue())) << i;

    const TemporaryHome home;
    const auto wrapped = variedState();
    EXPECT_TRUE (stateAfterLoading (fixtures::write (home.folder.getChildFile ("p.aupreset"), fixtures::auPreset (wrapped))) == wrapped);
}

TEST (ForeignPresetImporters, TheReaderFollowsTheEndingInAnyCase)
{
    using I = LumentropePreset::Importer;
    const std::pair<const char*, I> cases[] =
    {
        { "a.aupreset", I::auPreset }, { "a.AUPRESET", I::auPreset }, { "a.vstpreset", I::vstPreset },
        { "a.VstPreset", I::vstPreset }, { "a.fxp", I::vstPreset }, { "a.FxP", I::vstPreset },
        { "a.tfx", I::tfxPreset }, { "a.TFX", I::tfxPreset }, { "a.kvrp", I::none }, { "a.fxb", I::none },
        { "fxp", I::none }, { "a.fxp.txt", I::none },
    };

    for (const auto& [name, importer] : cases)
        EXPECT_EQ (LumentropePreset::importerFor (name), importer) << name;
}

TEST (ForeignPresetImporters, TheScannerRebuildsTheTreeWithTheNamesOfThisBuild)
{
    auto tree = treeOf (treeBlock (StateFormat::currentRootType));
    auto param = tree.getChild (1).getChild (19);
    param.setProperty ("NAME", "a name from another build", nullptr);
    param.setProperty ("VALUE", 7.5, nullptr);

    const auto rebuilt = treeOf (LumentropePreset::parseVstPreset (fixtures::vstPreset (blockOf (tree))));

    ASSERT_TRUE (rebuilt.isValid());
    EXPECT_EQ (rebuilt.getType(), StateFormat::currentRootType);
    EXPECT_EQ (rebuilt.getChild (1).getChild (19)["NAME"].toString(), automatableParamName (19));
    EXPECT_EQ ((double) rebuilt.getChild (1).getChild (19)["VALUE"], 7.5);
    EXPECT_EQ (rebuilt.getChild (32).getType().toString(), "SETTINGS");
    EXPECT_EQ (rebuilt.getChild (32).getNumChildren(), tree.getChild (32).getNumChildren());
}

TEST (ForeignPresetImporters, AVParamNodeIsReadAsParam)
{
    auto tree = treeOf (treeBlock (StateFormat::currentRootType));
    auto snapshot = tree.getChild (0);
    juce::ValueTree vparam ("VPARAM");
    vparam.setProperty ("NAME", "x", nullptr);
    vparam.setProperty ("PARAM_ID", 19, nullptr);
    vparam.setProperty ("VALUE", -3.5, nullptr);
    snapshot.removeChild (19, nullptr);
    snapshot.addChild (vparam, 19, nullptr);

    const auto rebuilt = treeOf (LumentropePreset::parseVstPreset (fixtures::vstPreset (blockOf (tree))));

    ASSERT_TRUE (rebuilt.isValid());
    const auto param = rebuilt.getChild (0).getChildWithProperty ("PARAM_ID", 19);
    EXPECT_EQ (param.getType().toString(), "PARAM");
    EXPECT_EQ ((double) param["VALUE"], -3.5);
}

// The older layout rebuilt keeps its root type and is converted by the loader.
TEST (ForeignPresetImporters, AnOlderLayoutInAVstPresetLoadsAsTheLoaderReadsIt)
{
    const TemporaryHome home;
    auto tree = treeOf (treeBlock (StateFormat::legacyV200RootType));
    tree.getChild (0).getChild (19).setProperty ("VALUE", 0.8, nullptr);
    tree.getChild (4).getChild (7).setProperty ("VALUE", 0.3, nullptr);
    tree.getChildWithName ("SETTINGS").removeAllChildren (nullptr);
    const auto block = blockOf (tree);

    const auto file = fixtures::write (home.folder.getChildFile ("old.vstpreset"), fixtures::vstPreset (block));
    EXPECT_TRUE (stateAfterLoading (file) == stateAfterLoadingBlock (block));
}

TEST (ForeignPresetImporters, ATfxWithOldXmlLoadsLikeTheOldBlock)
{
    const TemporaryHome home;
    juce::StringPairArray values;
    values.set ("paramNo_19", "0.9");
    values.set ("paramNo_7", "0.3");
    const auto xml = legacyXml (values);

    const auto file = fixtures::write (home.folder.getChildFile ("old.tfx"), fixtures::tfx (fixtures::textBlock (xml)));
    const auto block = LumentropePreset::parseTfxPreset (file);

    ASSERT_GT (block.getSize(), 8u);
    EXPECT_EQ (std::memcmp (block.getData(), "VC2!", 4), 0);
    EXPECT_TRUE (stateAfterLoading (file) == stateAfterLoadingBlock (legacyXmlBlock (xml)));
}

// The framework's single-line XML writer writes a null line break for an element that follows
// text once its attributes pass the wrap length; the reader must not use it.
TEST (ForeignPresetImporters, ATfxWithTextBeforeALongElementIsReadSafely)
{
    juce::String attributes;

    for (int i = 0; i < 86; ++i)
        attributes << " paramNo_" << i << "=\"0.25\"";

    const auto xml = "<KorvalinderEqV_0_9_0>text first<Preset presetNo=\"0\">more text<Values" + attributes
                   + "/></Preset></KorvalinderEqV_0_9_0>";
    const auto block = LumentropePreset::parseTfxPreset (fixtures::tfx (fixtures::textBlock (xml)));

    ASSERT_GT (block.getSize(), 8u);
    const auto state = StateFormat::decode (block.getData(), block.getSize(), true);
    EXPECT_EQ (state->format, StateFormat::LoadedState::Format::legacyV090);
    EXPECT_EQ (state->banks[0][EQ1_L_GAIN], convertLegacyValue (EQ1_L_GAIN, 0.25f));
}

// Offsets that point outside the file, or a chunk without XML, go to the byte scanner.
TEST (ForeignPresetImporters, ATfxWithoutUsableXmlIsScanned)
{
    const auto state = treeBlock (StateFormat::currentRootType);
    const auto scanned = LumentropePreset::parseVstPreset (state);
    ASSERT_FALSE (scanned.isEmpty());

    auto outside = fixtures::tfx (state);
    const auto putBigEndian = [] (juce::MemoryBlock& b, size_t at, juce::uint32 v)
    {
        for (size_t i = 0; i < 4; ++i)
            b[at + i] = (char) (v >> (24 - 8 * i));
    };

    putBigEndian (outside, 0, 0xfffffff0u);       // the chunk lies beyond the end
    auto shortChunk = fixtures::tfx (fixtures::textBlock ("<KorvalinderEqV_0_9_0/>"));
    shortChunk.append (state.getData(), state.getSize());
    putBigEndian (shortChunk, 20, 4);             // the chunk ends before its "<"

    for (const auto& file : { fixtures::tfx (state), outside, shortChunk })
        EXPECT_TRUE (LumentropePreset::parseTfxPreset (file) == LumentropePreset::parseVstPreset (file));

    EXPECT_TRUE (LumentropePreset::parseTfxPreset (fixtures::tfx (state)) == scanned);
}

TEST (ForeignPresetImporters, SettingsOfKindsTheScanDoesNotReadKeepTheCurrentValue)
{
    auto tree = treeOf (treeBlock (StateFormat::legacyV200RootType));
    auto settings = tree.getChildWithName ("SETTINGS");
    settings.removeAllChildren (nullptr);

    const std::pair<int, juce::var> entries[] = { { 11, juce::var ((juce::int64) 1) }, { 3, juce::var (true) }, { 1, juce::var (1) } };

    for (const auto& [id, value] : entries)
    {
        juce::ValueTree setting ("NA_PARAM");
        setting.setProperty ("NAME", "x", nullptr);
        setting.setProperty ("PARAM_ID", id, nullptr);
        setting.setProperty ("VALUE", value, nullptr);
        settings.appendChild (setting, nullptr);
    }

    const auto rebuilt = treeOf (LumentropePreset::parseVstPreset (fixtures::vstPreset (blockOf (tree))));
    ASSERT_TRUE (rebuilt.isValid());
    const auto rebuiltSettings = rebuilt.getChildWithName ("SETTINGS");
    ASSERT_EQ (rebuiltSettings.getNumChildren(), 3);
    EXPECT_FALSE (rebuiltSettings.getChildWithProperty ("PARAM_ID", 11).hasProperty ("VALUE"));
    EXPECT_FALSE (rebuiltSettings.getChildWithProperty ("PARAM_ID", 3).hasProperty ("VALUE"));
    EXPECT_EQ (rebuiltSettings.getChildWithProperty ("PARAM_ID", 1)["VALUE"], juce::var (1));

    // The loader takes the rest of the block: the right channel is selected.
    LumentropePluginInstance target;
    const auto block = blockOf (rebuilt);
    target.getParams().loadState (block.getData(), (int) block.getSize(), true);
    settle (target.getParams());
    EXPECT_EQ ((int) target.getParams().getNonAutomatableParam (SELECTED_CHANNEL), 1);
}

// A value longer than 255 bytes has a two-byte size: a long preset path must not make the
// whole file unreadable.
TEST (ForeignPresetImporters, LongTextValuesAreRead)
{
    auto tree = treeOf (treeBlock (StateFormat::legacyV200RootType));
    const auto path = "/" + juce::String::repeatedString ("long folder name/", 30) + "p.kvrp";
    auto settings = tree.getChildWithName ("SETTINGS");
    settings.removeAllChildren (nullptr);
    juce::ValueTree setting ("NA_PARAM");
    setting.setProperty ("NAME", "SELECTED PRESET", nullptr);
    setting.setProperty ("PARAM_ID", 48, nullptr);
    setting.setProperty ("VALUE", path, nullptr);
    settings.appendChild (setting, nullptr);

    const auto rebuilt = treeOf (LumentropePreset::parseVstPreset (blockOf (tree)));
    ASSERT_TRUE (rebuilt.isValid());
    EXPECT_EQ (rebuilt.getChildWithName ("SETTINGS").getChild (0)["VALUE"].toString(), path);
}

// One malformed field after a recognised tag empties the whole result; patterns that are
// missing contribute nothing.
TEST (ForeignPresetImporters, TheScanIsAllOrNothing)
{
    const auto good = treeBlock (StateFormat::currentRootType);
    const auto* bytes = static_cast<const char*> (good.getData());
    const auto find = [&] (const char* pattern, size_t from = 0)
    {
        const auto n = std::strlen (pattern) + 1;
        const auto* end = bytes + good.getSize();
        return (size_t) (std::search (bytes + from, end, pattern, pattern + n) - bytes);
    };

    auto wrongType = good;   // a PARAM_ID stored as a double
    wrongType[find ("PARAM_ID", find ("SNAPSHOT", 100)) + 11] = 4;
    EXPECT_TRUE (LumentropePreset::parseVstPreset (wrongType).isEmpty());

    auto cutShort = good;    // the last NA_PARAM's VALUE runs past the end
    cutShort.setSize (cutShort.getSize() - 6);
    EXPECT_TRUE (LumentropePreset::parseVstPreset (cutShort).isEmpty());

    // The settings' place taken by a node the scanner does not know.
    auto noSettings = treeOf (good);
    const auto settingsAt = noSettings.indexOf (noSettings.getChildWithName ("SETTINGS"));
    noSettings.removeChild (settingsAt, nullptr);
    noSettings.addChild (juce::ValueTree ("OTHER"), settingsAt, nullptr);
    const auto rebuilt = treeOf (LumentropePreset::parseVstPreset (blockOf (noSettings)));
    ASSERT_TRUE (rebuilt.isValid());
    EXPECT_EQ (rebuilt.getNumChildren(), 33);
    EXPECT_EQ (rebuilt.getChildWithName ("SETTINGS").getNumChildren(), 0);
}

TEST (ForeignPresetImporters, WhatCannotHoldAStateGivesNothing)
{
    const auto state = treeBlock (StateFormat::currentRootType);

    // Fewer than 16 bytes, from every reader.
    const juce::MemoryBlock tiny ("L_UMENTROPE!SNAP", 15);

    for (auto importer : { LumentropePreset::Importer::auPreset, LumentropePreset::Importer::vstPreset,
                           LumentropePreset::Importer::tfxPreset })
    {
        EXPECT_TRUE (LumentropePreset::parse (importer, tiny).isEmpty());
        EXPECT_TRUE (LumentropePreset::parse (importer, {}).isEmpty());
    }

    // "!SNAPSHOT" at the very start: no room for a root type before it.
    juce::MemoryBlock atStart ("!", 1);
    atStart.append (static_cast<const char*> (state.getData()) + 21, state.getSize() - 21);
    ASSERT_EQ (std::memcmp (atStart.getData(), "!SNAPSHOT", 9), 0);
    EXPECT_TRUE (LumentropePreset::parseVstPreset (atStart).isEmpty());

    // Another plug-in's tree.
    auto other = treeOf (state);
    juce::ValueTree foreign ("SOME_OTHER_PLUGIN");
    foreign.copyPropertiesAndChildrenFrom (other, nullptr);
    EXPECT_TRUE (LumentropePreset::parseVstPreset (blockOf (foreign)).isEmpty());

    // A property list without the key, with a key and nothing after it, with broken Base64,
    // with an internal subset that could define entities.
    const auto plist = [] (const juce::String& dict, const juce::String& doctype = {})
    {
        return fixtures::textBlock ("<?xml version=\"1.0\"?>" + doctype + "<plist><dict>" + dict + "</dict></plist>");
    };
    EXPECT_TRUE (LumentropePreset::parseAuPreset (plist ("<key>name</key><string>x</string>")).isEmpty());
    EXPECT_TRUE (LumentropePreset::parseAuPreset (plist ("<key>jucePluginState</key>")).isEmpty());
    EXPECT_TRUE (LumentropePreset::parseAuPreset (plist ("<key>jucePluginState</key><data>AB*D</data>")).isEmpty());
    const auto encoded = juce::Base64::toBase64 (state.getData(), state.getSize());
    EXPECT_FALSE (LumentropePreset::parseAuPreset (plist ("<key>jucePluginState</key><data>" + encoded + "</data>")).isEmpty());
    EXPECT_TRUE (LumentropePreset::parseAuPreset (plist ("<key>jucePluginState</key><data>" + encoded + "</data>",
                                                         "<!DOCTYPE plist [<!ENTITY a \"b\">]>")).isEmpty());
}

//==============================================================================
namespace
{
    struct FuzzedImporter
    {
        const char* name;
        LumentropePreset::Importer importer;
        std::function<juce::MemoryBlock (const juce::MemoryBlock&)> wrap;
    };

    std::vector<FuzzedImporter> fuzzedImporters()
    {
        using I = LumentropePreset::Importer;
        using namespace fixtures;

        return {
            { "aupreset", I::auPreset, [] (const auto& s) { return auPreset (s); } },
            { "vstpreset", I::vstPreset, [] (const auto& s) { return vstPreset (s); } },
            { "tfx", I::tfxPreset, [] (const auto& s) { return tfx (s); } },
            { "tfx-xml", I::tfxPreset, [] (const auto&)
                {
                    juce::StringPairArray values;
                    for (int i = 0; i < 86; i += 3)
                        values.set ("paramNo_" + juce::String (i), juce::String (0.013 * i));
                    return tfx (textBlock (legacyXml (values)));
                } },
        };
    }

    class ImporterFuzz  : public ::testing::TestWithParam<size_t> {};
}

// Mutated fixtures of each format: whatever the reader returns is empty or a block the
// loader reads with every value finite and every setting one that is saved; through a real
// instance, a refused file leaves the state exactly as it was.
TEST_P (ImporterFuzz, MutatedFilesNeverBreakTheReaderOrTheState)
{
    const TemporaryHome home;
    const auto fuzzed = fuzzedImporters()[GetParam()];

    const std::vector<juce::MemoryBlock> seeds
    {
        fuzzed.wrap (treeBlock (StateFormat::currentRootType)),
        fuzzed.wrap (treeBlock (StateFormat::legacyV200RootType)),
        fuzzed.wrap (variedState()),
    };

    const auto inputs = fuzzInputs (1500);
    juce::Random random (4242 + (juce::int64) GetParam());
    int loadable = 0;

    for (int n = 0; n < inputs; ++n)
    {
        const auto& seed = seeds[(size_t) (n % 8 == 7 ? 2 : n % 2)];
        const auto file = mutate (seed, random);
        const auto block = LumentropePreset::parse (fuzzed.importer, file);

        if (block.isEmpty())
            continue;

        const auto state = StateFormat::decode (block.getData(), block.getSize(), true);

        if (! state->appliesAnything())
            continue;

        ++loadable;

        for (const auto& bank : state->banks)
            for (auto v : bank)
                ASSERT_TRUE (std::isfinite (v));

        for (const auto& s : state->settings)
            ASSERT_TRUE (damaged::isInDomain (s.index, s.value)) << nonAutomatableParamName (s.index) << " = " << s.value.toString();
    }

    // Through an instance, a sample of them as files.
    RecordingPresetDialogs dialogs;
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    const auto extension = juce::String (".") + (fuzzed.importer == LumentropePreset::Importer::auPreset ? "aupreset"
                                                : fuzzed.importer == LumentropePreset::Importer::tfxPreset ? "tfx" : "vstpreset");
    const auto file = home.folder.getChildFile ("fuzzed" + extension);

    for (int n = 0; n < juce::jmax (10, inputs / 30); ++n)
    {
        const auto before = stateOf (instance);
        fixtures::write (file, mutate (seeds[(size_t) (n % 2)], random));
        const auto boxes = dialogs.boxes.size();
        const auto result = store.openPresetFile (file);
        ASSERT_TRUE (settle (store));

        if (result.failed())
        {
            ASSERT_EQ (dialogs.boxes.size(), boxes + 1);
            ASSERT_FALSE (store.isPresetLoading());
            ASSERT_TRUE (stateOf (instance) == before) << result.getErrorMessage();
        }
    }

    std::cout << "[ importer fuzz ] " << fuzzed.name << ": " << inputs << " mutated files, "
              << loadable << " still loadable" << std::endl;
}

INSTANTIATE_TEST_SUITE_P (Importers, ImporterFuzz, ::testing::Range ((size_t) 0, fuzzedImporters().size()),
                          [] (const auto& testParam) { return juce::String (fuzzedImporters()[testParam.param].name)
                                                      .replaceCharacter ('-', '_').toStdString(); });
