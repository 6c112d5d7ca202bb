/*
 * Checks the saved state from both ends: the tree and bytes an instance writes, and what another
 * instance holds after loading them. The loading tests fill a source instance, take its block,
 * hand it to a target and compare single values or the whole block byte for byte. A load is
 * finished by the message loop, so settle comes between the load and the checks of its result,
 * while checks placed before settle look at a state that still waits. Banks, settings, the
 * preset's changed mark and SNAPSHOT's gesture each have their own rules on loading, and the later
 * tests take them one at a time.
 */
#include "core/LumentropePluginInstance.h"
#include "core/AutoQSetter.h"
#include "core/StereoParameterLinker.h"
#include "core/ParameterTables.h"
#include "support/MessageLoop.h"
#include "support/StateBlocks.h"
#include <gtest/gtest.h>
#include <thread>

using namespace lmt::test;

namespace
{
    // These indices serve twice: as the parameter number given to the store and as the child
    // position inside a SNAPSHOT tree, which holds only because the layout test checks that child
    // i has PARAM_ID i.
    constexpr int eqMode = (int) AutomatableParamId::EQ_MODE;
    constexpr int eq1GainL = (int) AutomatableParamId::EQ1_L_GAIN;
    constexpr int eq1GainR = (int) AutomatableParamId::EQ1_R_GAIN;
    constexpr int eq2FreqL = (int) AutomatableParamId::EQ2_L_FREQUENCY;
    constexpr int eq2FreqR = (int) AutomatableParamId::EQ2_R_FREQUENCY;
    constexpr int snapshot = (int) AutomatableParamId::SNAPSHOT;
    constexpr int selectedChannel = (int) NonAutomatableParamId::SELECTED_CHANNEL;
    // The non-automatable ids are a numbering of their own and go only to the calls for
    // non-automatable parameters and settings; passed to an automatable call they would address
    // some other parameter.
    constexpr int scaleFactor = (int) NonAutomatableParamId::SCALE_FACTOR;
    constexpr int selectedPreset = (int) NonAutomatableParamId::SELECTED_PRESET;
    constexpr int serialNumber = (int) NonAutomatableParamId::CONNECTED_DEV_SN;
    constexpr int meterType = (int) NonAutomatableParamId::LEVEL_METER_TYPE;
    constexpr int analyserResolution = (int) NonAutomatableParamId::ANALYSER_RESOLUTION;

    // An instance with something in several banks and settings off their defaults.
    void makeDistinctive (LumentropePluginInstance& instance)
    {
        // The order matters: a value goes into the bank selected when it is written. Bank 5 is
        // chosen and applied first, so mode 2 and the gains 6.0 and -3.2 belong to bank 5, and the
        // frequency written after the change to bank 3 belongs to bank 3. Later tests rely on
        // exactly these places.
        auto& store = instance.getParams();
        store.setAutomatableParam (nullptr, snapshot, 5.0f);
        settle (store);
        // The mode is set before the two gains, so that left 6.0 and right -3.2 can stand side by
        // side as different values in this bank.
        store.setAutomatableParam (nullptr, eqMode, 2.0f);
        store.setAutomatableParam (nullptr, eq1GainL, 6.0f);
        store.setAutomatableParam (nullptr, eq1GainR, -3.2f);
        store.setAutomatableParam (nullptr, snapshot, 3.0f);
        settle (store);
        store.setAutomatableParam (nullptr, eq2FreqL, 1000.0f);
        // The settings are given as a double, a string and ints on purpose: the layout test
        // compares each saved setting with the store's by type as well as by value.
        store.setNonAutomatableParam (nullptr, scaleFactor, 1.5);
        store.setNonAutomatableParam (nullptr, selectedPreset, "Mix bus");
        store.setNonAutomatableParam (nullptr, serialNumber, 4242);
        store.setNonAutomatableParam (nullptr, meterType, 1);
        // Lets messages still on their way from these edits arrive, so that a block taken by the
        // caller does not change a moment later.
        settle (store);
    }

    juce::ValueTree treeOf (LumentropePluginInstance& instance)
    {
        // Reads the block with JUCE's own reader, not with StateFormat::readTree, so the layout
        // checks do not depend on the plug-in's reader agreeing with its writer.
        const auto block = stateOf (instance);
        return juce::ValueTree::readFromData (block.getData(), block.getSize());
    }
}

//==============================================================================
TEST (StateFormat, TheTreeHolds32SnapshotsOf86ValuesThenThe21Settings)
{
    LumentropePluginInstance instance;
    makeDistinctive (instance);
    const auto tree = treeOf (instance);

    ASSERT_TRUE (tree.hasType ("L_UMENTROPE_1_3_0"));
    EXPECT_EQ (tree.getNumProperties(), 0);
    ASSERT_EQ (tree.getNumChildren(), 33);

    for (int n = 0; n < 32; ++n)
    {
        const auto snap = tree.getChild (n);
        ASSERT_TRUE (snap.hasType ("SNAPSHOT"));
        ASSERT_EQ (snap.getNumProperties(), 1);
        // The type is checked apart from the number because a var converts freely: the string "5"
        // would also pass as 5 in the comparison below.
        EXPECT_TRUE (snap["SNAP_NO"].isInt());
        EXPECT_EQ ((int) snap["SNAP_NO"], n);
        ASSERT_EQ (snap.getNumChildren(), 86);

        for (int i = 0; i < 86; ++i)
        {
            const auto p = snap.getChild (i);
            ASSERT_TRUE (p.hasType ("PARAM"));
            ASSERT_EQ (p.getNumProperties(), 3);
            // The position of each property is part of the format, since the stream writes
            // properties in order and other tests compare blocks byte for byte.
            EXPECT_EQ (p.getPropertyName (0).toString(), "NAME");
            EXPECT_EQ (p.getPropertyName (1).toString(), "PARAM_ID");
            EXPECT_EQ (p.getPropertyName (2).toString(), "VALUE");
            EXPECT_EQ (p["NAME"].toString(), automatableParamName (i));
            EXPECT_TRUE (p["PARAM_ID"].isInt());
            EXPECT_EQ ((int) p["PARAM_ID"], i);
            // The tree holds doubles and the banks floats. Widening a float is exact, so narrowing
            // brings back the same one: -3.2f is written as roughly -3.2000000477 and reads as
            // -3.2f again. Comparing as doubles against the literal -3.2 would fail.
            EXPECT_TRUE (p["VALUE"].isDouble());
            EXPECT_EQ ((float) (double) p["VALUE"], instance.getParams().getSnapshotBank().getBankValue (i, n));
        }
    }

    // The gain written while bank 5 was selected is in bank 5 and has not spread to bank 3. The
    // SNAPSHOT value inside bank 0 is 3, not 0: it tells which bank is selected, while SNAP_NO
    // tells which bank the tree describes.
    EXPECT_DOUBLE_EQ ((double) tree.getChild (5).getChild (eq1GainL)["VALUE"], 6.0);
    EXPECT_DOUBLE_EQ ((double) tree.getChild (3).getChild (eq1GainL)["VALUE"], 0.0);
    EXPECT_DOUBLE_EQ ((double) tree.getChild (0).getChild (snapshot)["VALUE"], 3.0);

    const auto settings = tree.getChild (32);
    ASSERT_TRUE (settings.hasType ("SETTINGS"));
    ASSERT_EQ (settings.getNumChildren(), 21);
    // Starts below the lowest id so that an id of 0 passes the strict comparison. Strictly rising
    // ids also rule out duplicates, so 21 children are 21 different settings; gaps are allowed,
    // for ids that are not saved.
    int previous = -1;

    for (const auto& s : settings)
    {
        const int k = s["PARAM_ID"];
        EXPECT_TRUE (s.hasType ("NA_PARAM"));
        EXPECT_GT (k, previous);
        EXPECT_TRUE (isSavedNonAutomatableParam (k));
        EXPECT_EQ (s["NAME"].toString(), nonAutomatableParamName (k));
        EXPECT_TRUE (s["VALUE"].equalsWithSameType (instance.getParams().getNonAutomatableParam (k))) << k;
        previous = k;
    }
}

TEST (StateFormat, TheBlockIsTheTreeInTheFrameworksStreamForm)
{
    LumentropePluginInstance instance;
    const auto block = stateOf (instance);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    const juce::String root ("L_UMENTROPE_1_3_0");

    // Guards the raw reads below, which reach 30 bytes into the block: 17 characters of root name
    // and its terminator, three count bytes, and nine bytes of the first child's name.
    ASSERT_GT (block.getSize(), 100u);
    EXPECT_EQ (std::memcmp (bytes, root.toRawUTF8(), (size_t) root.length() + 1), 0);
    const auto* p = bytes + root.length() + 1;
    // Counts are in JUCE's compressed form: a byte telling how many bytes follow, then the number.
    // Zero is therefore the single byte 0, while 33 takes two bytes, 1 and 33, and the first child
    // starts at p + 3.
    EXPECT_EQ (p[0], 0);        // no properties
    EXPECT_EQ (p[1], 1);        // one byte of child count
    EXPECT_EQ (p[2], 33);       // 32 snapshots and the settings
    EXPECT_EQ (std::memcmp (p + 3, "SNAPSHOT\0", 9), 0);
    // Equality of the whole block shows that nothing is put before or after the serialised tree.
    EXPECT_TRUE (block == blockOf (instance.getParams().createStateTree()));
}

// The state's reader builds the tree the framework's own reader builds from the same bytes:
// this plug-in's states of both formats, and trees with names and values it does not know.
TEST (StateFormat, ABlockReadsAsTheFrameworkReadsIt)
{
    LumentropePluginInstance fresh, edited;
    edited.getParams().setAutomatableParam (nullptr, eq1GainL, 4.5f);
    // The name carries characters that are special in XML; in the binary stream they are plain
    // text and must come back unchanged.
    edited.getParams().setNonAutomatableParam (nullptr, (int) NonAutomatableParamId::SELECTED_PRESET, "Mix <v2> & master");
    pumpMessages (20);

    juce::ValueTree legacy ("L_UMENTROPE_2_0_0");
    // Inside this test the name snapshot means this tree and hides the parameter index of the same
    // name declared above.
    juce::ValueTree snapshot ("SNAPSHOT");
    snapshot.setProperty ("SNAP_NO", 0, nullptr);
    snapshot.appendChild (juce::ValueTree ("PARAM", { { "PARAM_ID", 19 }, { "VALUE", 0.75 } }), nullptr);
    legacy.appendChild (snapshot, nullptr);

    // Covers the value types a reader may meet: int, string, bool, double, and in the nested child
    // a binary block and an array of mixed types, with a further child below that.
    juce::ValueTree foreign ("SOMETHING_ELSE", { { "a", 1 }, { "b", "text" }, { "c", true }, { "d", 2.5 } });
    juce::ValueTree child ("NESTED", { { "blob", juce::var (juce::MemoryBlock ("xyz", 3)) }, { "list", juce::Array<juce::var> { 1, "two" } } });
    child.appendChild (juce::ValueTree ("PARAM", { { "VALUE", -1 } }), nullptr);
    foreign.appendChild (child, nullptr);

    const struct { const char* name; juce::MemoryBlock block; } cases[] =
    {
        { "a fresh instance's state", stateOf (fresh) },
        { "an edited state", stateOf (edited) },
        { "the older tree format", blockOf (legacy) },
        { "a tree of names it does not know", blockOf (foreign) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto read = StateFormat::readTree (c.block.getData(), c.block.getSize());
        const auto framework = juce::ValueTree::readFromData (c.block.getData(), c.block.getSize());

        ASSERT_TRUE (read.isValid());
        EXPECT_TRUE (read.isEquivalentTo (framework)) << read.toXmlString() << "\n" << framework.toXmlString();
        // Writing the tree back is the stricter check: the bytes also depend on each value's type
        // and on the order of the properties.
        EXPECT_TRUE (blockOf (read) == c.block);
    }
}

TEST (StateFormat, TakingTheStateReplacesWhatTheBlockHeld)
{
    LumentropePluginInstance instance;
    // Starts with 1,048,576 zeroed bytes, so a state that was appended, or copied in without
    // setting the block's size, would not compare equal.
    juce::MemoryBlock block (1 << 20, true);
    instance.getStateInformation (block);
    EXPECT_TRUE (block == stateOf (instance));
}

TEST (StateFormat, AStateLoadedIntoAFreshInstanceIsTakenAgainByteForByte)
{
    LumentropePluginInstance source;
    makeDistinctive (source);
    const auto block = stateOf (source);

    LumentropePluginInstance target;
    target.setStateInformation (block.getData(), (int) block.getSize());
    // The rest of the test is pointless if the load has not finished, hence the ASSERT.
    ASSERT_TRUE (settle (target.getParams()));

    auto& store = target.getParams();
    EXPECT_TRUE (stateOf (target) == block);
    EXPECT_EQ (store.getSnapshotBank().getCurrentBank(), 3);
    EXPECT_EQ (store.getAutomatableParam (snapshot), 3.0f);
    EXPECT_EQ (store.getAutomatableParam (eq2FreqL), source.getParams().getAutomatableParam (eq2FreqL));
    // Bank 3 is the selected one here, so this shows that banks which are not playing are restored
    // too.
    EXPECT_EQ (store.getSnapshotBank().getBankValue (eq1GainR, 5), -3.2f);
    EXPECT_EQ (store.getNonAutomatableParam (selectedPreset).toString(), "Mix bus");
    EXPECT_EQ ((int) store.getNonAutomatableParam (serialNumber), 4242);
    EXPECT_EQ ((double) store.getNonAutomatableParam (scaleFactor), 1.5);

    // Whether linkers and AUTO Q setters are armed is not part of the saved block, so the byte
    // comparison above cannot show it and each one is asked.
    for (int i = 0; i < store.getNumLinkers(); ++i)
        EXPECT_TRUE (store.getLinker (i)->isArmed());

    for (int i = 0; i < store.getNumAutoQSetters(); ++i)
        EXPECT_TRUE (store.getAutoQSetter (i)->isArmed());

    // Selecting another bank after the load shows that bank's loaded values.
    store.setAutomatableParam (nullptr, snapshot, 5.0f);
    settle (store);
    // The two channels come up as different values, 6.0 and -3.2, so applying the bank has not
    // repeated the left gain on the right.
    EXPECT_EQ (store.getAutomatableParam (eq1GainL), 6.0f);
    EXPECT_EQ (store.getAutomatableParam (eq1GainR), -3.2f);
}

TEST (StateFormat, ThePresetFormOfALoadRestoresTheBanksButNotTheSettings)
{
    LumentropePluginInstance source;
    makeDistinctive (source);
    const auto block = stateOf (source);

    LumentropePluginInstance target;
    // The last argument asks for the preset form. The banks arrive, as the 6.0 in bank 5 shows,
    // while the name stays "Default" and does not become "Mix bus".
    target.getParams().loadState (block.getData(), (int) block.getSize(), true);
    settle (target.getParams());

    EXPECT_EQ (target.getParams().getSnapshotBank().getBankValue (eq1GainL, 5), 6.0f);
    EXPECT_EQ (target.getParams().getNonAutomatableParam (selectedPreset).toString(), "Default");
    // The default is a float held as a double, so the expected value is widened the same way; the
    // double literal 1.15 is a slightly different number.
    EXPECT_EQ ((double) target.getParams().getNonAutomatableParam (scaleFactor), (double) 1.15f);
}

TEST (StateFormat, ASavedSerialNumberNeverReplacesAChosenUnit)
{
    LumentropePluginInstance source;
    makeDistinctive (source);
    const auto block = stateOf (source);

    LumentropePluginInstance target;
    // A unit is chosen before the load, unlike in the fresh instance above, which takes 4242 from
    // the block. Here 77 has to stay, and the meter type of 1 shows that the other settings were
    // still loaded.
    target.getParams().setNonAutomatableParam (nullptr, serialNumber, 77);
    target.setStateInformation (block.getData(), (int) block.getSize());
    settle (target.getParams());

    EXPECT_EQ ((int) target.getParams().getNonAutomatableParam (serialNumber), 77);
    EXPECT_EQ ((int) target.getParams().getNonAutomatableParam (meterType), 1);
}

TEST (StateFormat, LoadingAStereoStateOverDualMonoKeepsTheLoadedRightChannel)
{
    LumentropePluginInstance source;
    auto& s = source.getParams();
    s.setAutomatableParam (nullptr, eq1GainL, 4.0f);
    s.setAutomatableParam (nullptr, eq1GainR, -2.0f);   // the editor would link them; a host need not
    // Taken in the same turn as the two writes, so the block holds left 4.0 and right -2.0 with
    // mode 0.
    const auto block = stateOf (source);

    LumentropePluginInstance target;
    auto& t = target.getParams();
    // The target starts in another mode with a left gain of its own, so the load changes mode and
    // gains together. A repeat set off by the change to mode 0 would leave the right channel at
    // 4.0 or 9.0, not at the loaded -2.0.
    t.setAutomatableParam (nullptr, eqMode, 2.0f);
    t.setAutomatableParam (nullptr, eq1GainL, 9.0f);
    target.setStateInformation (block.getData(), (int) block.getSize());
    settle (t);

    EXPECT_EQ (t.getAutomatableParam (eqMode), 0.0f);
    EXPECT_EQ (t.getAutomatableParam (eq1GainL), 4.0f);
    EXPECT_EQ (t.getAutomatableParam (eq1GainR), -2.0f);
    EXPECT_TRUE (stateOf (target) == block);
}

//==============================================================================
TEST (StateFormat, AStateSetOnAnotherThreadIsAppliedOnTheMessageThread)
{
    LumentropePluginInstance source;
    makeDistinctive (source);
    const auto block = stateOf (source);

    LumentropePluginInstance target;
    auto& store = target.getParams();
    std::thread host ([&] { target.setStateInformation (block.getData(), (int) block.getSize()); });
    // Once joined, setStateInformation has returned, yet the message loop has not run, because
    // this test occupies the message thread. The checks up to settle see exactly that gap.
    host.join();

    // Nothing has touched the store yet, but host writes already wait.
    EXPECT_TRUE (store.hasPendingStateLoads());
    EXPECT_TRUE (store.isLoadPending());
    EXPECT_EQ (store.getAutomatableParam (snapshot), 0.0f);

    // A state taken on another thread meanwhile already holds the load.
    juce::MemoryBlock takenElsewhere;
    // The state is asked for while the store still holds its old values, so the answer has to come
    // from the waiting load; otherwise a host saving right after loading would store the old
    // state.
    std::thread saver ([&] { target.getStateInformation (takenElsewhere); });
    saver.join();
    EXPECT_TRUE (takenElsewhere == block);

    ASSERT_TRUE (settle (store));
    EXPECT_EQ (store.getAutomatableParam (snapshot), 3.0f);
    EXPECT_TRUE (stateOf (target) == block);
}

TEST (StateFormat, ManyStatesSetFromOtherThreadsEndWithTheLastOne)
{
    LumentropePluginInstance a, b, target;
    makeDistinctive (b);
    const auto first = stateOf (a), second = stateOf (b);

    std::vector<std::thread> hosts;

    for (int t = 0; t < 4; ++t)
        hosts.emplace_back ([&]
        {
            // Four threads with five loads each make 20 loads of the fresh state, with no turn of
            // the message loop before the last load.
            for (int i = 0; i < 5; ++i)
                target.setStateInformation (first.getData(), (int) first.getSize());
        });

    for (auto& h : hosts)
        h.join();

    // This load must win over any of the 20 that still wait. If one of them were applied after it,
    // the target would end as a fresh instance and not as b.
    target.setStateInformation (second.getData(), (int) second.getSize());   // message thread: after the others
    ASSERT_TRUE (settle (target.getParams()));
    EXPECT_TRUE (stateOf (target) == second);
}

// In the store a load opens SNAPSHOT's gesture once, however many loads come before the bank
// application, and the bank application closes it. The host hears neither: JUCE's wrapper
// passes no gesture on while it hands the plug-in a state, so the start would be lost and the
// end alone would reach the host (Ardour heard an end on SNAPSHOT with no begin on every
// session reopen).
TEST (StateFormat, ALoadSelectsTheSnapshotGestureOnceAndClosesIt)
{
    LumentropePluginInstance source, target;
    makeDistinctive (source);
    const auto block = stateOf (source);

    // One listener sits on both the host's parameter and the store, with separate counts, because
    // the same load must show one pair in the store and none at the host.
    struct GestureCounter  : public juce::AudioProcessorParameter::Listener,
                             public KvParamsManager::AutomatableParamListener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override              { (starting ? hostBegins : hostEnds)++; }
        void automatableParamGestureChanged (int, bool starting) override       { (starting ? storeBegins : storeEnds)++; }
        int hostBegins = 0, hostEnds = 0, storeBegins = 0, storeEnds = 0;
    } counter;

    auto* param = target.getParameters()[snapshot];
    param->addListener (&counter);
    target.getParams().addAutomatableListener (&counter, snapshot, true);
    target.setStateInformation (block.getData(), (int) block.getSize());
    // The second load comes before the message loop has run, while the gesture opened by the first
    // is still open; the store must not open it again.
    target.setStateInformation (block.getData(), (int) block.getSize());
    settle (target.getParams());
    // The counter is declared after the target and so is destroyed before it; without the removal
    // both would keep a pointer to a dead listener.
    target.getParams().removeAutomatableListener (&counter, snapshot);
    param->removeListener (&counter);

    EXPECT_EQ (counter.storeBegins, 1);
    EXPECT_EQ (counter.storeEnds, 1);
    EXPECT_FALSE (target.getParams().isGestureOpen (snapshot));
    EXPECT_EQ (counter.hostBegins, 0);
    EXPECT_EQ (counter.hostEnds, 0);
}

//==============================================================================
// The preset's changed mark travels with the state, as a property of SETTINGS that a reader
// which does not know it passes by: the root, the snapshots and the 21 settings keep their form.
TEST (StateFormat, ThePresetsMarkTravelsWithTheStateAndLeavesTheLayoutAsItWas)
{
    const auto presetChanged = juce::Identifier ("PRESET_CHANGED");

    struct Case { const char* what; bool editAfterNaming; int savedMark; };

    const Case cases[] =
    {
        { "named, then nothing changed", false, 0 },
        { "named, then a value changed", true,  1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LumentropePluginInstance source;
        // This already names the preset, but a frequency edit precedes the naming in the same
        // turn, and its repeat on the other channel arrives afterwards and counts as a change.
        // Naming it once more after settling gives a known unchanged start.
        makeDistinctive (source);

        // Named once the channel repeats of its last changes have arrived.
        source.getParams().setNonAutomatableParam (nullptr, selectedPreset, "Mix bus");
        settle (source.getParams());

        if (c.editAfterNaming)
        {
            source.getParams().setAutomatableParam (nullptr, eq1GainL, -1.5f);
            settle (source.getParams());
        }

        EXPECT_EQ (source.getParams().isPresetModified(), c.editAfterNaming);
        const auto tree = treeOf (source);
        EXPECT_EQ (tree.getNumProperties(), 0);
        ASSERT_EQ (tree.getNumChildren(), 33);
        const auto settings = tree.getChild (32);
        // The mark is the only property on SETTINGS, and it is an int, 0 or 1. The loop below
        // checks that the entries themselves have gained nothing.
        ASSERT_EQ (settings.getNumProperties(), 1);
        EXPECT_TRUE (settings[presetChanged].isInt());
        EXPECT_EQ ((int) settings[presetChanged], c.savedMark);
        EXPECT_EQ (settings.getNumChildren(), 21);

        for (const auto& s : settings)
            EXPECT_EQ (s.getNumProperties(), 3);

        // Loaded as the host's state it comes back with that mark and that name; as a preset
        // the mark is the preset's own (clean once named).
        const auto block = stateOf (source);
        // The last argument chooses between host state and preset. As a preset the same block
        // decodes to false even when its saved mark is 1. The comparison with an optional holding
        // false matters, since an empty optional would mean that the block does not tell.
        auto decoded = StateFormat::decode (block.getData(), block.getSize(), false);
        ASSERT_TRUE (decoded->presetChanged.has_value());
        EXPECT_EQ (*decoded->presetChanged, c.editAfterNaming);
        EXPECT_EQ (StateFormat::decode (block.getData(), block.getSize(), true)->presetChanged, std::optional<bool> (false));

        for (auto fromThread : { false, true })
        {
            SCOPED_TRACE (fromThread ? "from another thread" : "on the message thread");
            LumentropePluginInstance target;

            // A changed mark before the load must not survive it either way.
            target.getParams().setAutomatableParam (nullptr, eq2FreqL, 2000.0f);
            // Makes sure the target really starts as changed; otherwise an unchanged result in the
            // first case would prove nothing about the load.
            ASSERT_TRUE (target.getParams().isPresetModified());

            if (fromThread)
            {
                std::thread host ([&] { target.setStateInformation (block.getData(), (int) block.getSize()); });
                host.join();

                // Taken on another thread before the message thread has applied it: the mark
                // it will have.
                juce::ValueTree early;
                std::thread saver ([&] { early = treeOf (target); });
                saver.join();
                // Asked after the state was taken: saving from another thread has read the waiting
                // load without applying it.
                ASSERT_TRUE (target.getParams().hasPendingStateLoads());
                EXPECT_EQ ((int) early.getChild (32)[presetChanged], c.savedMark);
            }
            else
            {
                target.setStateInformation (block.getData(), (int) block.getSize());
            }

            ASSERT_TRUE (settle (target.getParams()));
            EXPECT_EQ (target.getParams().isPresetModified(), c.editAfterNaming);
            EXPECT_EQ (target.getParams().getNonAutomatableParam (selectedPreset).toString(), "Mix bus");
            EXPECT_TRUE (stateOf (target) == block);
        }
    }
}

// A state saved before the mark was kept cannot tell: its values count as changes, as they
// always did. A mark that holds no number tells nothing either.
TEST (StateFormat, AStateThatDoesNotTellItsMarkCountsItsValuesAsChanges)
{
    LumentropePluginInstance source;
    makeDistinctive (source);
    const auto tree = treeOf (source);

    // The void entry stands for a block with no such property at all; the other two have the
    // property, with a string and an array in it.
    for (auto mark : { juce::var(), juce::var ("yes"), juce::var (juce::Array<juce::var> { 1 }) })
    {
        SCOPED_TRACE (mark.toString().toStdString());
        // A ValueTree is a handle to shared data, so a plain assignment would edit the common tree
        // and carry one round's mark into the next.
        auto older = tree.createCopy();

        if (mark.isVoid())
            older.getChildWithName ("SETTINGS").removeProperty ("PRESET_CHANGED", nullptr);
        else
            older.getChildWithName ("SETTINGS").setProperty ("PRESET_CHANGED", mark, nullptr);

        const auto block = blockOf (older);
        EXPECT_FALSE (StateFormat::decode (block.getData(), block.getSize(), false)->presetChanged.has_value());

        LumentropePluginInstance target;
        target.setStateInformation (block.getData(), (int) block.getSize());
        ASSERT_TRUE (settle (target.getParams()));
        EXPECT_TRUE (target.getParams().isPresetModified());
        EXPECT_EQ (target.getParams().getNonAutomatableParam (selectedPreset).toString(), "Mix bus");
        // Only the mark is unknown; the name and the values are loaded as usual.
        EXPECT_EQ (target.getParams().getAutomatableParam (eq2FreqL), source.getParams().getAutomatableParam (eq2FreqL));
    }

    // The default state is a fresh instance's: "Default", clean.
    LumentropePluginInstance target;
    // Edited first, so that the clean mark at the end can only come from loading the default
    // state, and so that the default state is asked of an instance that no longer holds default
    // values itself.
    target.getParams().setAutomatableParam (nullptr, eq2FreqL, 2000.0f);
    juce::MemoryBlock defaults;
    target.getDefaultStateInformation (defaults);
    target.setStateInformation (defaults.getData(), (int) defaults.getSize());
    ASSERT_TRUE (settle (target.getParams()));
    EXPECT_FALSE (target.getParams().isPresetModified());
    EXPECT_EQ (target.getParams().getNonAutomatableParam (selectedPreset).toString(), "Default");
}
