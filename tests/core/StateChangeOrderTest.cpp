// Whole-state changes (a preset load, a state from the host on the message thread or on
// another one, a snapshot change) and undo or redo, arriving in one turn of the message loop
// in any order: once the loop has run, what plays, what the host would save and the undo
// history are the same as if each had been finished before the next came.

#include "core/LumentropePluginInstance.h"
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
    constexpr int eq1GainL = (int) AutomatableParamId::EQ1_L_GAIN;
    constexpr int eq2GainL = (int) AutomatableParamId::EQ2_L_GAIN;
    constexpr int eq3FreqL = (int) AutomatableParamId::EQ3_L_FREQUENCY;
    constexpr int eq4GainR = (int) AutomatableParamId::EQ4_R_GAIN;
    constexpr int snapshot = (int) AutomatableParamId::SNAPSHOT;
    constexpr int selectedPreset = (int) NonAutomatableParamId::SELECTED_PRESET;

    using Values = std::array<float, 86>;

    Values liveValues (LumentropeParamsManager& store)
    {
        Values values {};

        for (int i = 0; i < 86; ++i)
            values[(size_t) i] = store.getAutomatableParam (i);

        return values;
    }

    // A state of another instance's making: every bank its own, one bank selected, a name.
    juce::MemoryBlock makeState (int bank, float gain, const juce::String& name)
    {
        LumentropePluginInstance other;
        auto& store = other.getParams();

        for (int b = 0; b < 32; ++b)
        {
            store.getSnapshotBank().setBankValue (eq3FreqL, 1000.0f + 100.0f * (float) b + gain, b);
            store.getSnapshotBank().setBankValue (eq4GainR, gain - (float) (b % 5), b);
        }

        store.setAutomatableParam (nullptr, snapshot, (float) bank);
        settle (store);
        store.setAutomatableParam (nullptr, eq1GainL, gain);
        store.setNonAutomatableParam (nullptr, selectedPreset, name);
        settle (store);
        return stateOf (other);
    }

    enum class Op { undo, redo, presetLoad, hostState, hostStateFromThread, snapshotStep, edit };

    const char* nameOf (Op op)
    {
        switch (op)
        {
            case Op::undo:                  return "undo";
            case Op::redo:                  return "redo";
            case Op::presetLoad:            return "preset";
            case Op::hostState:             return "host";
            case Op::hostStateFromThread:   return "hostFromThread";
            case Op::snapshotStep:          return "snapshot";
            case Op::edit:                  return "edit";
        }

        return "?";
    }

    // One instance driven by the user, the preset menu and the host, with a clock of its own.
    struct Session
    {
        Session (const juce::File& presetFile, const juce::MemoryBlock& host, const juce::MemoryBlock& hostFromThread)
            : preset (presetFile), hostBlock (host), threadBlock (hostFromThread)
        {
            store.getUndoManager().setClock ([this] { return clock; });
        }

        void turn (int index, float value)
        {
            store.beginAutomatableGesture (&knob, index);
            store.setAutomatableParam (&knob, index, value);
            store.endAutomatableGesture (&knob, index);
        }

        // Edited in bank 0, then snapshot 3 chosen: an undo now waits for bank 0 to be applied.
        void prepare()
        {
            clock += 1000;
            turn (eq1GainL, 5.0f);
            clock += 1000;
            turn (eq2GainL, -2.0f);
            clock += 1000;
            turn (snapshot, 3.0f);
            settle (store);
        }

        void run (Op op)
        {
            clock += 1000;

            switch (op)
            {
                case Op::undo:          store.commandReceived (KvCommand (CommandIds::undo)); break;
                case Op::redo:          store.commandReceived (KvCommand (CommandIds::redo)); break;
                case Op::snapshotStep:  turn (snapshot, (float) ((juce::roundToInt (store.getAutomatableParam (snapshot)) + 4) % 32)); break;

                // A knob turned in the editor: in STEREO mode its repeat on the other channel
                // is a message still on its way when the next change comes in the same turn.
                case Op::edit:          turn (eq2GainL, store.getAutomatableParam (eq2GainL) + 3.5f); break;

                case Op::presetLoad:
                    // As the preset menu does: opened as a preset, then named.
                    if (store.openPresetFile (preset).wasOk())
                        store.setNonAutomatableParam (nullptr, selectedPreset, preset.getFullPathName());
                    break;

                case Op::hostState:
                    instance.setStateInformation (hostBlock.getData(), (int) hostBlock.getSize());
                    break;

                case Op::hostStateFromThread:
                {
                    std::thread host ([this] { instance.setStateInformation (threadBlock.getData(), (int) threadBlock.getSize()); });
                    host.join();
                    break;
                }
            }
        }

        // What plays is the live bank, and the history's current entry holds it.
        void expectConsistent() const
        {
            auto& s = const_cast<LumentropeParamsManager&> (store);
            const auto live = liveValues (s);
            const auto bank = juce::roundToInt (live[(size_t) snapshot]);

            for (int i = 0; i < 85; ++i)
                EXPECT_EQ (s.getSnapshotBank().getBankValue (i, bank), live[(size_t) i]) << "bank " << bank << " value " << i;

            for (int i = 0; i < 86; ++i)
                EXPECT_EQ (s.getUndoManager().getEntryValue (i), live[(size_t) i]) << "history value " << i;

            EXPECT_FALSE (s.getUndoManager().isRestoring());
            EXPECT_FALSE (s.isLoadPending());
        }

        juce::File preset;
        juce::MemoryBlock hostBlock, threadBlock;
        LumentropePluginInstance instance;
        LumentropeParamsManager& store { instance.getParams() };
        juce::uint32 clock = 1000000;
        int knob = 0;
    };

    // Everything a user or a host can tell apart.
    void expectSame (Session& a, Session& b, const juce::String& where)
    {
        SCOPED_TRACE (where.toStdString());
        EXPECT_EQ (liveValues (a.store), liveValues (b.store));
        EXPECT_TRUE (a.store.getSnapshotBank().getAllBanks() == b.store.getSnapshotBank().getAllBanks());
        EXPECT_EQ (a.store.getNonAutomatableParam (selectedPreset).toString(), b.store.getNonAutomatableParam (selectedPreset).toString());
        EXPECT_TRUE (stateOf (a.instance) == stateOf (b.instance));
        EXPECT_EQ (a.store.getUndoManager().getNumEntries(), b.store.getUndoManager().getNumEntries());
        EXPECT_EQ (a.store.getUndoManager().getCurrentIndex(), b.store.getUndoManager().getCurrentIndex());
        a.expectConsistent();
        b.expectConsistent();
    }

    struct Interleaving
    {
        std::vector<Op> ops;

        // Whether undo and redo walk the same history as the steps made one turn apart. A
        // knob's STEREO repeat still on its way when a whole state comes is dropped (the state
        // replaces both channels), so there the step before the state holds the turned side
        // alone; every step must still be consistent.
        bool historyAsApart = true;
    };

    // Each row runs in one turn of the message loop. An undo or redo right after another one
    // that waits for its bank application does nothing by design, so no row has two in a row.
    const Interleaving interleavings[] =
    {
        { { Op::undo, Op::presetLoad } },
        { { Op::undo, Op::hostState } },
        { { Op::undo, Op::hostStateFromThread } },
        { { Op::presetLoad, Op::undo } },
        { { Op::hostState, Op::undo } },
        { { Op::hostStateFromThread, Op::undo } },
        { { Op::presetLoad, Op::hostState } },
        { { Op::hostState, Op::presetLoad } },
        { { Op::hostStateFromThread, Op::presetLoad } },
        { { Op::presetLoad, Op::hostStateFromThread } },
        { { Op::hostStateFromThread, Op::hostState } },
        { { Op::snapshotStep, Op::presetLoad } },
        { { Op::snapshotStep, Op::undo } },
        { { Op::snapshotStep, Op::hostState } },
        { { Op::undo, Op::presetLoad, Op::undo } },
        { { Op::presetLoad, Op::undo, Op::hostState, Op::undo } },
        { { Op::hostStateFromThread, Op::undo, Op::presetLoad, Op::redo } },
        { { Op::edit, Op::presetLoad }, false },
        { { Op::edit, Op::hostState }, false },
        { { Op::edit, Op::undo }, false },
    };

    void expectWalkedAlike (Session& together, Session& apart, const Interleaving& row, const juce::String& where)
    {
        if (row.historyAsApart)
        {
            expectSame (together, apart, where);
            return;
        }

        SCOPED_TRACE (where.toStdString());
        together.expectConsistent();
    }

    juce::String describe (const Interleaving& row)
    {
        juce::StringArray names;

        for (auto op : row.ops)
            names.add (nameOf (op));

        return names.joinIntoString ("_");
    }

    struct StateFixtures  : public ::testing::Test
    {
        TemporaryHome home;
        juce::File preset { home.folder.getChildFile ("P.kvrp") };
        juce::MemoryBlock host { makeState (9, -4.5f, "/sessions/Host.kvrp") };
        juce::MemoryBlock fromThread { makeState (12, 2.5f, "/sessions/Thread.kvrp") };

        void SetUp() override
        {
            const auto block = makeState (6, 7.5f, "/elsewhere/P.kvrp");
            preset.replaceWithData (block.getData(), block.getSize());
        }
    };

    class StateChangeOrder  : public StateFixtures,
                              public ::testing::WithParamInterface<size_t> {};

    using UndoWaitingForItsBank = StateFixtures;
}

TEST_P (StateChangeOrder, InOneTurnEndsAsOneAfterAnother)
{
    const auto& row = interleavings[GetParam()];
    Session together (preset, host, fromThread), apart (preset, host, fromThread);
    together.prepare();
    apart.prepare();
    expectSame (together, apart, "prepared");

    for (auto op : row.ops)
        together.run (op);

    for (auto op : row.ops)
    {
        apart.run (op);
        ASSERT_TRUE (settle (apart.store));
    }

    ASSERT_TRUE (settle (together.store));
    expectSame (together, apart, "after " + describe (row));

    // The whole history, both ways, brings back the same states.
    for (int step = 0; together.store.getUndoManager().getCurrentIndex() > 0; ++step)
    {
        together.run (Op::undo);
        apart.run (Op::undo);
        settle (together.store);
        settle (apart.store);
        expectWalkedAlike (together, apart, row, "undo " + juce::String (step));
        ASSERT_LT (step, 40);
    }

    for (int step = 0; together.store.getUndoManager().getCurrentIndex() + 1 < together.store.getUndoManager().getNumEntries(); ++step)
    {
        together.run (Op::redo);
        apart.run (Op::redo);
        settle (together.store);
        settle (apart.store);
        expectWalkedAlike (together, apart, row, "redo " + juce::String (step));
        ASSERT_LT (step, 40);
    }
}

INSTANTIATE_TEST_SUITE_P (Rows, StateChangeOrder, ::testing::Range ((size_t) 0, std::size (interleavings)),
                          [] (const auto& testParam) { return describe (interleavings[testParam.param]).toStdString(); });

// Edited, snapshot 3 chosen, undone, and a preset loaded before the undo's bank application
// has run: the preset plays whole, and undoing it brings back every value from before it.
TEST_F (UndoWaitingForItsBank, APresetLoadedMeanwhileIsUndoneWhole)
{
    Session s (preset, host, fromThread);
    s.clock += 1000;
    s.turn (eq1GainL, 5.0f);
    s.clock += 1000;
    s.turn (eq2GainL, 3.0f);
    s.clock += 1000;
    s.turn (snapshot, 3.0f);
    settle (s.store);

    // The banks as they are before the load, bank 0 selected again by the undo.
    auto banksBefore = s.store.getSnapshotBank().getAllBanks();
    for (auto& bank : banksBefore)
        bank[(size_t) snapshot] = 0.0f;

    s.run (Op::undo);
    ASSERT_TRUE (s.store.getUndoManager().isRestoring());
    s.run (Op::presetLoad);
    ASSERT_TRUE (settle (s.store));

    EXPECT_EQ (s.store.getAutomatableParam (snapshot), 6.0f);
    EXPECT_EQ (s.store.getAutomatableParam (eq1GainL), 7.5f);
    EXPECT_EQ (s.store.getAutomatableParam (eq2GainL), 0.0f);
    s.expectConsistent();

    s.run (Op::undo);
    ASSERT_TRUE (settle (s.store));
    EXPECT_EQ (s.store.getAutomatableParam (snapshot), 0.0f);
    EXPECT_EQ (s.store.getAutomatableParam (eq1GainL), 5.0f);
    EXPECT_EQ (s.store.getAutomatableParam (eq2GainL), 3.0f);
    EXPECT_EQ (s.store.getAutomatableParam (eq3FreqL), defaultValueFor (eq3FreqL));
    EXPECT_TRUE (s.store.getSnapshotBank().getAllBanks() == banksBefore);
    s.expectConsistent();

    // What the host saves now is what plays.
    LumentropePluginInstance reloaded;
    const auto saved = stateOf (s.instance);
    reloaded.setStateInformation (saved.getData(), (int) saved.getSize());
    settle (reloaded.getParams());
    EXPECT_EQ (liveValues (reloaded.getParams()), liveValues (s.store));
}
