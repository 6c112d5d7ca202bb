#include "core/LumentropePluginInstance.h"
#include "core/StereoParameterLinker.h"
#include "core/ParameterTables.h"
#include "core/constants/CommandIds.h"
#include "support/MessageLoop.h"
#include "support/StateBlocks.h"
#include "support/TemporaryHome.h"
#include <gtest/gtest.h>
#include <thread>

using namespace lmt::test;

namespace
{
    constexpr int eqMode = (int) AutomatableParamId::EQ_MODE;
    constexpr int eq1GainL = (int) AutomatableParamId::EQ1_L_GAIN;
    constexpr int eq1GainR = (int) AutomatableParamId::EQ1_R_GAIN;
    constexpr int eq3FreqL = (int) AutomatableParamId::EQ3_L_FREQUENCY;
    constexpr int snapshot = (int) AutomatableParamId::SNAPSHOT;
    constexpr int canUndo = (int) NonAutomatableParamId::CAN_UNDO;
    constexpr int canRedo = (int) NonAutomatableParamId::CAN_REDO;

    // The user at the editor, with a clock the test moves by hand.
    struct Session
    {
        Session()
        {
            store.getUndoManager().setClock ([this] { return clock; });
        }

        void wait (juce::uint32 ms)     { clock += ms; }

        void beginKnob (int index)      { store.beginAutomatableGesture (&knob, index); }
        void endKnob (int index)        { store.endAutomatableGesture (&knob, index); }

        void turn (int index, float value)
        {
            beginKnob (index);
            store.setAutomatableParam (&knob, index, value);
            endKnob (index);
        }

        bool command (const juce::Identifier& name)
        {
            return store.commandReceived (KvCommand (name));
        }

        bool published (int index)      { return (bool) store.getNonAutomatableParam (index); }

        // EQ1 L gain turned to 3 and then to 5, a second apart, and the second turn undone:
        // a redo step waits.
        void turnTwiceAndUndoOnce()
        {
            wait (1000);
            turn (eq1GainL, 3.0f);
            wait (1000);
            turn (eq1GainL, 5.0f);
            command (CommandIds::undo);
        }

        LumentropePluginInstance instance;
        LumentropeParamsManager& store { instance.getParams() };
        juce::uint32 clock = 1000000;
        int knob = 0;
    };
}

TEST (UndoHistory, ThirtyFourSpacedEditsKeepThirtyThreeEntries)
{
    Session s;
    std::vector<float> after { s.store.getAutomatableParam (eq1GainL) };

    for (int k = 1; k <= 34; ++k)
    {
        s.wait (1000);
        s.turn (eq1GainL, (float) (k % 2 == 0 ? k % 15 : -(k % 15)) + 0.5f);
        after.push_back (s.store.getAutomatableParam (eq1GainL));
    }

    EXPECT_EQ (s.store.getUndoManager().getNumEntries(), 33);
    EXPECT_TRUE (s.published (canUndo));
    EXPECT_FALSE (s.published (canRedo));

    for (int k = 0; k < 32; ++k)
        EXPECT_TRUE (s.command (CommandIds::undo));

    EXPECT_EQ (s.store.getAutomatableParam (eq1GainL), after[2]);
    EXPECT_FALSE (s.published (canUndo));

    EXPECT_TRUE (s.command (CommandIds::undo));   // taken, does nothing
    EXPECT_EQ (s.store.getAutomatableParam (eq1GainL), after[2]);

    for (int k = 0; k < 32; ++k)
        s.command (CommandIds::redo);

    EXPECT_EQ (s.store.getAutomatableParam (eq1GainL), after[34]);
    EXPECT_FALSE (s.published (canRedo));
}

TEST (UndoHistory, GesturesCloserThanTheMergeWindowUndoTogether)
{
    Session s;
    s.wait (1000);
    s.turn (eq1GainL, 3.0f);
    s.wait (300);
    s.turn (eq3FreqL, 3000.0f);
    s.wait (1000);
    s.turn (eq1GainR, -2.0f);

    s.command (CommandIds::undo);
    EXPECT_EQ (s.store.getAutomatableParam (eq1GainR), 0.0f);
    EXPECT_EQ (s.store.getAutomatableParam (eq1GainL), 3.0f);

    s.command (CommandIds::undo);
    EXPECT_EQ (s.store.getAutomatableParam (eq1GainL), 0.0f);
    EXPECT_EQ (s.store.getAutomatableParam (eq3FreqL), defaultValueFor (eq3FreqL));
}

TEST (UndoHistory, ChangesWithoutGesturesOnlyUpdateTheCurrentEntry)
{
    Session s;
    s.wait (1000);
    s.store.setAutomatableParam (&s.knob, eq1GainL, 4.0f);
    EXPECT_EQ (s.store.getUndoManager().getNumEntries(), 1);
    EXPECT_EQ (s.store.getUndoManager().getEntryValue (eq1GainL), 4.0f);
}

TEST (UndoHistory, ANewGestureAfterAnUndoDropsTheRedoTail)
{
    Session s;
    s.turnTwiceAndUndoOnce();
    EXPECT_TRUE (s.published (canRedo));

    s.wait (1000);
    s.turn (eq1GainR, 1.0f);
    EXPECT_FALSE (s.published (canRedo));
    EXPECT_EQ (s.store.getUndoManager().getNumEntries(), 3);

    s.command (CommandIds::redo);
    EXPECT_EQ (s.store.getAutomatableParam (eq1GainL), 3.0f);
}

TEST (UndoHistory, UndoAcrossASnapshotChangeSelectsTheBankWithItsCurrentContents)
{
    Session s;
    s.wait (1000);
    s.turn (eq1GainL, 5.0f);
    s.wait (1000);
    s.store.setAutomatableParam (&s.knob, snapshot, 3.0f);
    settle (s.store);
    s.wait (1000);
    s.turn (eq1GainL, 7.0f);

    s.command (CommandIds::undo);                  // same bank: restored at once
    EXPECT_EQ (s.store.getAutomatableParam (eq1GainL), 0.0f);

    s.store.getSnapshotBank().setBankValue (eq1GainL, 9.0f, 0);
    s.command (CommandIds::undo);                  // back to bank 0: waits for the bank application
    EXPECT_EQ (s.store.getAutomatableParam (snapshot), 0.0f);
    EXPECT_TRUE (s.store.getUndoManager().isRestoring());
    EXPECT_TRUE (s.published (canUndo));           // published before the command, kept meanwhile
    const auto index = s.store.getUndoManager().getCurrentIndex();
    s.command (CommandIds::undo);                  // nothing while the restore is pending
    EXPECT_EQ (s.store.getUndoManager().getCurrentIndex(), index);

    settle (s.store);
    EXPECT_FALSE (s.store.getUndoManager().isRestoring());
    EXPECT_EQ (s.store.getAutomatableParam (eq1GainL), 9.0f);
    EXPECT_TRUE (s.published (canRedo));
}

TEST (UndoHistory, ARestoreInOneBankIsNotLinkedAndOpensNoEntry)
{
    Session s;
    s.wait (1000);
    s.turn (eq1GainL, 4.0f);                       // STEREO: the right channel follows
    settle (s.store);
    ASSERT_EQ (s.store.getAutomatableParam (eq1GainR), 4.0f);
    const auto entries = s.store.getUndoManager().getNumEntries();

    s.wait (1000);
    s.command (CommandIds::undo);
    settle (s.store);

    EXPECT_EQ (s.store.getAutomatableParam (eq1GainL), 0.0f);
    EXPECT_EQ (s.store.getAutomatableParam (eq1GainR), 0.0f);
    EXPECT_EQ (s.store.getUndoManager().getNumEntries(), entries);
    EXPECT_TRUE (s.published (canRedo));

    for (int i = 0; i < s.store.getNumLinkers(); ++i)
        EXPECT_TRUE (s.store.getLinker (i)->isArmed());
}

TEST (UndoHistory, AGestureEndingWhileARestoreWaitsDoesNotStopTheHistory)
{
    Session s;
    s.wait (1000);
    s.store.setAutomatableParam (&s.knob, snapshot, 2.0f);
    settle (s.store);
    s.wait (1000);
    s.beginKnob (eq1GainL);                         // held while the user undoes by keyboard
    s.store.setAutomatableParam (&s.knob, eq1GainL, 2.0f);

    s.command (CommandIds::undo);                   // same bank
    s.command (CommandIds::undo);                   // back to bank 0: pending
    ASSERT_TRUE (s.store.getUndoManager().isRestoring());
    s.endKnob (eq1GainL);
    settle (s.store);

    s.wait (1000);
    s.turn (eq3FreqL, 3000.0f);
    EXPECT_EQ (s.store.getUndoManager().getNumEntries(), 2);
    EXPECT_TRUE (s.published (canUndo));

    s.command (CommandIds::undo);
    EXPECT_EQ (s.store.getAutomatableParam (eq3FreqL), defaultValueFor (eq3FreqL));
}

TEST (UndoHistory, TheFirstGestureAfterTheCounterWrapsOpensNoEntry)
{
    Session s;
    s.clock = 0xffffff00u;
    s.store.getUndoManager().setClock ([&s] { return s.clock; });
    s.wait (1000);                                  // wraps
    s.turn (eq1GainL, 1.0f);
    EXPECT_EQ (s.store.getUndoManager().getNumEntries(), 1);

    s.wait (1000);
    s.turn (eq1GainL, 2.0f);
    EXPECT_EQ (s.store.getUndoManager().getNumEntries(), 2);
}

TEST (UndoHistory, TheCommandsArriveThroughTheInstancesQueue)
{
    Session s;
    s.wait (1000);
    s.turn (eq1GainL, 3.0f);

    s.instance.postCommand (makeCommand (CommandIds::undo));
    pumpUntil ([&] { return s.instance.getNumPendingCommands() == 0; });
    EXPECT_EQ (s.store.getAutomatableParam (eq1GainL), 0.0f);

    s.instance.postCommand (makeCommand (CommandIds::redo));
    pumpUntil ([&] { return s.instance.getNumPendingCommands() == 0; });
    EXPECT_EQ (s.store.getAutomatableParam (eq1GainL), 3.0f);
}

TEST (UndoHistory, ALoadAddsAnEntryThatUndoCanLeave)
{
    Session s;
    LumentropePluginInstance other;
    other.getParams().setAutomatableParam (nullptr, snapshot, 6.0f);
    settle (other.getParams());
    const auto block = stateOf (other);

    s.wait (1000);
    s.instance.setStateInformation (block.getData(), (int) block.getSize());
    settle (s.store);
    EXPECT_EQ (s.store.getAutomatableParam (snapshot), 6.0f);
    EXPECT_TRUE (s.published (canUndo));

    s.command (CommandIds::undo);
    settle (s.store);
    EXPECT_EQ (s.store.getAutomatableParam (snapshot), 0.0f);
}

//==============================================================================
// A gesture that changes no value (a click on a handle, a double click into a value box)
// leaves the history as it was: no entry, and the steps redo would reach are kept.
TEST (UndoHistory, AGestureThatChangesNothingLeavesTheHistoryAndItsRedoSteps)
{
    Session s;
    s.turnTwiceAndUndoOnce();
    ASSERT_TRUE (s.published (canRedo));
    const auto entries = s.store.getUndoManager().getNumEntries();

    const std::function<void()> unchanging[] =
    {
        [&] { s.beginKnob (eq1GainL); s.endKnob (eq1GainL); },                 // a plain click
        [&] { s.turn (eq1GainL, 3.0f); },                                      // the value it has
        [&] { s.beginKnob (eq1GainL); s.beginKnob (eq3FreqL); s.endKnob (eq3FreqL); s.endKnob (eq1GainL); },
    };

    for (const auto& gesture : unchanging)
    {
        s.wait (1000);
        gesture();
        EXPECT_EQ (s.store.getUndoManager().getNumEntries(), entries);
        EXPECT_TRUE (s.published (canRedo));
    }

    s.command (CommandIds::redo);
    EXPECT_EQ (s.store.getAutomatableParam (eq1GainL), 5.0f);

    // A change that follows within the merge window still gets its own entry: the step it
    // merges into was waiting for it.
    s.wait (1000);
    s.beginKnob (eq1GainL);
    s.endKnob (eq1GainL);
    s.wait (300);
    s.turn (eq1GainR, -2.0f);
    EXPECT_EQ (s.store.getUndoManager().getNumEntries(), entries + 1);
    s.command (CommandIds::undo);
    EXPECT_EQ (s.store.getAutomatableParam (eq1GainR), 0.0f);
    EXPECT_EQ (s.store.getAutomatableParam (eq1GainL), 5.0f);
}

namespace
{
    std::array<float, 86> liveValues (LumentropeParamsManager& store)
    {
        std::array<float, 86> values {};

        for (int i = 0; i < 86; ++i)
            values[(size_t) i] = store.getAutomatableParam (i);

        return values;
    }

    // A preset file of another instance's making: every bank different from the defaults,
    // and bank 6 selected.
    juce::File writePresetOf (const juce::File& file, float gain)
    {
        LumentropePluginInstance other;
        auto& store = other.getParams();

        for (int bank = 0; bank < 32; ++bank)
            store.getSnapshotBank().setBankValue (eq3FreqL, 1000.0f + 100.0f * (float) bank, bank);

        store.setAutomatableParam (nullptr, snapshot, 6.0f);
        settle (store);
        store.setAutomatableParam (nullptr, eq1GainL, gain);
        settle (store);

        const auto state = stateOf (other);
        file.getParentDirectory().createDirectory();
        file.replaceWithData (state.getData(), state.getSize());
        return file;
    }
}

// A preset load is one undo step: undo gives back exactly what the user had, unsaved edits,
// the snapshot selection, the other banks and the preset's name included; redo the preset.
TEST (UndoHistory, APresetLoadIsOneStepThatUndoTakesBackWhole)
{
    const TemporaryHome home;
    Session s;
    const auto preset = writePresetOf (home.folder.getChildFile ("P2.kvrp"), 7.5f);

    // Unsaved work: bank 2 selected and edited, bank 5 holding something of its own.
    s.wait (1000);
    s.store.setAutomatableParam (&s.knob, snapshot, 2.0f);
    settle (s.store);
    s.store.getSnapshotBank().setBankValue (eq1GainR, -4.0f, 5);
    s.wait (1000);
    s.turn ((int) AutomatableParamId::EQ3_L_GAIN, -3.9f);
    settle (s.store);
    s.store.setNonAutomatableParam (nullptr, (int) NonAutomatableParamId::SELECTED_PRESET, "/presets/P1.kvrp");

    const auto before = liveValues (s.store);
    const auto banksBefore = s.store.getSnapshotBank().getAllBanks();
    const auto entries = s.store.getUndoManager().getNumEntries();

    // Loaded right after the edit, well inside the merge window: still a step of its own.
    s.wait (100);
    ASSERT_TRUE (s.instance.loadPresetFile (preset).wasOk());
    settle (s.store);
    s.store.setNonAutomatableParam (nullptr, (int) NonAutomatableParamId::SELECTED_PRESET, preset.getFullPathName());

    const auto loaded = liveValues (s.store);
    const auto banksLoaded = s.store.getSnapshotBank().getAllBanks();
    ASSERT_EQ (loaded[(size_t) snapshot], 6.0f);
    ASSERT_EQ (loaded[(size_t) eq1GainL], 7.5f);
    EXPECT_EQ (s.store.getUndoManager().getNumEntries(), entries + 1);
    EXPECT_TRUE (s.published (canUndo));

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        s.command (CommandIds::undo);
        settle (s.store);
        EXPECT_EQ (liveValues (s.store), before);
        EXPECT_TRUE (s.store.getSnapshotBank().getAllBanks() == banksBefore);
        EXPECT_EQ (s.store.getNonAutomatableParam ((int) NonAutomatableParamId::SELECTED_PRESET).toString(), "/presets/P1.kvrp");
        EXPECT_TRUE (s.published (canRedo));

        s.command (CommandIds::redo);
        settle (s.store);
        EXPECT_EQ (liveValues (s.store), loaded);
        EXPECT_TRUE (s.store.getSnapshotBank().getAllBanks() == banksLoaded);
        EXPECT_EQ (s.store.getNonAutomatableParam ((int) NonAutomatableParamId::SELECTED_PRESET).toString(), preset.getFullPathName());
    }

    // The undo before the load still reaches the edit before it.
    s.command (CommandIds::undo);
    settle (s.store);
    s.command (CommandIds::undo);
    settle (s.store);
    EXPECT_EQ (s.store.getAutomatableParam ((int) AutomatableParamId::EQ3_L_GAIN), 0.0f);
    EXPECT_EQ (s.store.getAutomatableParam (snapshot), 2.0f);

    // Loading what is already there changes nothing and makes no step.
    s.command (CommandIds::redo);
    s.command (CommandIds::redo);
    settle (s.store);
    const auto count = s.store.getUndoManager().getNumEntries();
    s.wait (1000);
    ASSERT_TRUE (s.instance.loadPresetFile (preset).wasOk());
    settle (s.store);
    EXPECT_EQ (s.store.getUndoManager().getNumEntries(), count);
    EXPECT_EQ (liveValues (s.store), loaded);
}

// Undo of a load within one bank, and a knob turned right after a load is a step of its own.
TEST (UndoHistory, AnEditRightAfterALoadUndoesOnItsOwn)
{
    const TemporaryHome home;
    Session s;
    const auto preset = writePresetOf (home.folder.getChildFile ("P.kvrp"), -6.0f);
    s.wait (1000);
    s.store.setAutomatableParam (&s.knob, snapshot, 6.0f);   // the preset's own bank
    settle (s.store);
    s.wait (1000);
    s.turn (eq1GainR, 2.0f);
    settle (s.store);
    const auto before = liveValues (s.store);

    ASSERT_TRUE (s.instance.loadPresetFile (preset).wasOk());
    settle (s.store);
    const auto loaded = liveValues (s.store);
    s.wait (100);
    s.turn (eq3FreqL, 3000.0f);
    settle (s.store);                               // STEREO: the right channel follows

    s.command (CommandIds::undo);
    settle (s.store);
    EXPECT_EQ (liveValues (s.store), loaded);
    s.command (CommandIds::undo);
    settle (s.store);
    EXPECT_EQ (liveValues (s.store), before);
}

namespace
{
    // A state of another instance: every bank different from the defaults, one selected, a name.
    juce::MemoryBlock hostStateOf (int bank, float gain, const juce::String& name)
    {
        LumentropePluginInstance other;
        auto& store = other.getParams();

        for (int b = 0; b < 32; ++b)
            store.getSnapshotBank().setBankValue (eq3FreqL, 2000.0f + 100.0f * (float) b, b);

        store.setAutomatableParam (nullptr, snapshot, (float) bank);
        settle (store);
        store.setAutomatableParam (nullptr, eq1GainL, gain);
        store.setNonAutomatableParam (nullptr, (int) NonAutomatableParamId::SELECTED_PRESET, name);
        settle (store);
        return stateOf (other);
    }

    void giveHostState (LumentropePluginInstance& instance, const juce::MemoryBlock& block, bool fromHostThread)
    {
        if (! fromHostThread)
        {
            instance.setStateInformation (block.getData(), (int) block.getSize());
            return;
        }

        std::thread host ([&] { instance.setStateInformation (block.getData(), (int) block.getSize()); });
        host.join();
    }
}

// A state the host gives after the user's edits (the Standalone's "Load a saved state...", a
// DAW's preset menu) is one undo step, whichever thread it comes on: undo gives back every
// value, every snapshot bank and the preset name from before it, redo the host's state.
TEST (UndoHistory, AHostStateAfterAnEditIsOneStepThatUndoTakesBackWhole)
{
    for (const bool fromHostThread : { false, true })
    {
        SCOPED_TRACE (fromHostThread ? "on the host's thread" : "on the message thread");
        Session s;
        constexpr int selected = (int) NonAutomatableParamId::SELECTED_PRESET;

        // The session being opened starts the history: nothing to undo.
        const auto session = hostStateOf (4, 2.0f, "/presets/Session.kvrp");
        giveHostState (s.instance, session, fromHostThread);
        ASSERT_TRUE (settle (s.store));
        ASSERT_EQ (s.store.getAutomatableParam (snapshot), 4.0f);
        EXPECT_FALSE (s.published (canUndo));

        // Unsaved work: bank 2 selected and edited, bank 5 holding something of its own.
        s.wait (1000);
        s.turn (snapshot, 2.0f);
        settle (s.store);
        s.store.getSnapshotBank().setBankValue (eq1GainR, -4.0f, 5);
        s.wait (1000);
        s.turn ((int) AutomatableParamId::EQ3_L_GAIN, -3.9f);
        settle (s.store);
        s.store.setNonAutomatableParam (nullptr, selected, "/presets/P1.kvrp");

        const auto before = liveValues (s.store);
        const auto banksBefore = s.store.getSnapshotBank().getAllBanks();
        const auto entries = s.store.getUndoManager().getNumEntries();

        // Right after the edit, well inside the merge window: still a step of its own.
        s.wait (100);
        giveHostState (s.instance, hostStateOf (6, 7.5f, "/presets/Other.kvrp"), fromHostThread);
        ASSERT_TRUE (settle (s.store));

        const auto loaded = liveValues (s.store);
        const auto banksLoaded = s.store.getSnapshotBank().getAllBanks();
        ASSERT_EQ (loaded[(size_t) snapshot], 6.0f);
        ASSERT_EQ (loaded[(size_t) eq1GainL], 7.5f);
        ASSERT_EQ (s.store.getNonAutomatableParam (selected).toString(), "/presets/Other.kvrp");
        EXPECT_EQ (s.store.getUndoManager().getNumEntries(), entries + 1);
        EXPECT_TRUE (s.published (canUndo));

        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE (round);
            s.command (CommandIds::undo);
            settle (s.store);
            EXPECT_EQ (liveValues (s.store), before);
            EXPECT_TRUE (s.store.getSnapshotBank().getAllBanks() == banksBefore);
            EXPECT_EQ (s.store.getNonAutomatableParam (selected).toString(), "/presets/P1.kvrp");
            EXPECT_TRUE (s.published (canRedo));

            s.command (CommandIds::redo);
            settle (s.store);
            EXPECT_EQ (liveValues (s.store), loaded);
            EXPECT_TRUE (s.store.getSnapshotBank().getAllBanks() == banksLoaded);
            EXPECT_EQ (s.store.getNonAutomatableParam (selected).toString(), "/presets/Other.kvrp");
        }

        // Further back: the edit before it, and the session as it was opened.
        s.command (CommandIds::undo);
        settle (s.store);
        s.command (CommandIds::undo);
        settle (s.store);
        EXPECT_EQ (s.store.getAutomatableParam ((int) AutomatableParamId::EQ3_L_GAIN), 0.0f);
        EXPECT_EQ (s.store.getAutomatableParam (snapshot), 2.0f);
        s.command (CommandIds::undo);
        settle (s.store);
        EXPECT_EQ (s.store.getAutomatableParam (snapshot), 4.0f);
        EXPECT_EQ (s.store.getAutomatableParam (eq1GainL), 2.0f);
        EXPECT_FALSE (s.published (canUndo));
    }
}

// The same state given twice (a host that sets it once more) changes nothing and makes no step.
TEST (UndoHistory, AHostStateThatChangesNothingMakesNoStep)
{
    Session s;
    const auto state = hostStateOf (3, 1.5f, "/presets/Same.kvrp");
    s.instance.setStateInformation (state.getData(), (int) state.getSize());
    settle (s.store);
    s.wait (1000);
    s.turn (eq1GainR, 2.0f);
    settle (s.store);
    s.command (CommandIds::undo);
    settle (s.store);
    const auto entries = s.store.getUndoManager().getNumEntries();
    ASSERT_TRUE (s.published (canRedo));

    s.wait (1000);
    s.instance.setStateInformation (state.getData(), (int) state.getSize());
    settle (s.store);
    EXPECT_EQ (s.store.getUndoManager().getNumEntries(), entries);
    EXPECT_TRUE (s.published (canRedo));
}
