// Whole-state changes (a preset load, a state from the host on the message thread or on
// another one, a snapshot change) and undo or redo, arriving in one turn of the message loop
// in any order: once the loop has run, what plays, what the host would save and the undo
// history are the same as if each had been finished before the next came. A gesture that
// spans them keeps every begin the host heard paired with its end, and a knob turned on the
// unit while one waits leaves the store, the host and the unit on one value.

#include "core/KvDawParameter.h"
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "core/constants/CommandIds.h"
#include "hardware/HidAutomatableParameter.h"
#include "hardware/LumentropeHidBridge.h"
#include "support/MessageLoop.h"
#include "support/ParameterRecorders.h"
#include "support/StateBlocks.h"
#include "support/TemporaryHome.h"
#include <gtest/gtest.h>
#include <thread>

using namespace lmt::test;

namespace
{
    constexpr int eq1GainL = (int) AutomatableParamId::EQ1_L_GAIN;
    constexpr int eq2GainL = (int) AutomatableParamId::EQ2_L_GAIN;
    constexpr int eq2AutoQL = (int) AutomatableParamId::EQ2_L_AUTOQ;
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

    enum class Op { undo, redo, presetLoad, hostState, hostStateFromThread, snapshotStep, edit, autoQEdit,
                    press, release, unitKnob, nextTurn };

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
            case Op::autoQEdit:             return "autoQEdit";
            case Op::press:                 return "press";
            case Op::release:               return "release";
            case Op::unitKnob:              return "unitKnob";
            case Op::nextTurn:              return "nextTurn";
        }

        return "?";
    }

    // The unit's EQ2 L gain: the plug-in's own mirror of it, fed as the HID thread feeds it,
    // and the field of the unit's memory that answers write into and reports read from.
    struct UnitKnob
    {
        explicit UnitKnob (LumentropeParamsManager& s)
            : store (s),
              mirror (s, eq2GainL,
                      LumentropeHidBridge::makeAutomatableFromHardware (eq2GainL),
                      LumentropeHidBridge::makeAutomatableToHardware (eq2GainL),
                      [this] (juce::uint8*, int raw) { written = raw; })
        {
            memory = stepOf (store.getAutomatableParam (eq2GainL));
            report();
            store.addAutomatableListener (&mirror, eq2GainL, true);
        }

        ~UnitKnob()     { store.removeAutomatableListener (&mirror, eq2GainL); }

        static int stepOf (float value)    { return LumentropeHidBridge::makeAutomatableToHardware (eq2GainL) (value); }

        // The unit's report of its memory, read on the HID thread.
        void report()
        {
            std::thread hid ([this] { mirror.hardwareValueReceived (memory); });
            hid.join();
        }

        // Turned on the front panel: the report reaches the plug-in; the message thread has
        // not applied it yet.
        void turn()
        {
            const auto now = LumentropeHidBridge::makeAutomatableFromHardware (eq2GainL) (memory);
            memory = stepOf (now == -6.0f ? -7.5f : -6.0f);
            report();
        }

        // The unit answers and reports at its pace until both sides hold one value and the
        // gesture the knob opened has ended.
        bool settle()
        {
            const auto end = juce::Time::getMillisecondCounter() + 10000;

            while (juce::Time::getMillisecondCounter() < end)
            {
                juce::uint8 answer[64] {};
                written = -1;

                if (mirror.writeIfPending (answer) && written >= 0)
                    memory = written;

                report();
                pumpMessages (5);

                if (isSettled())
                    return true;
            }

            return isSettled();
        }

        bool isSettled() const
        {
            return mirror.isSettled() && ! mirror.isGestureActive() && memory == stepOf (store.getAutomatableParam (eq2GainL));
        }

        LumentropeParamsManager& store;
        HidAutomatableParameter mirror;
        int memory = -1;
        int written = -1;
    };

    // One instance driven by the user, the preset menu, the host and the unit, with a clock of
    // its own. The host's gesture calls are logged for every parameter.
    struct Session
    {
        Session (const juce::File& presetFile, const juce::MemoryBlock& host, const juce::MemoryBlock& hostFromThread)
            : preset (presetFile), hostBlock (host), threadBlock (hostFromThread)
        {
            store.getUndoManager().setClock ([this] { return clock; });

            for (int i = 0; i < 86; ++i)
                hostLogs.push_back (std::make_unique<HostEventLog> (*store.getHostParameter (i)));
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
                // The value is the knob's own, not one worked out from the store meanwhile.
                case Op::edit:          turn (eq2GainL, 4.5f); break;

                // AUTO Q switched on and the gain turned: the bandwidth it chooses is a message
                // on its way too, and so is each one's repeat on the other channel.
                case Op::autoQEdit:
                    turn (eq2AutoQL, 1.0f);
                    turn (eq2GainL, -6.0f);
                    break;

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

                // A knob held in the editor (its gesture open, one value made) and let go.
                case Op::press:
                    store.beginAutomatableGesture (&knob, eq2GainL);
                    store.setAutomatableParam (&knob, eq2GainL, 3.5f);
                    break;

                case Op::release:
                    store.endAutomatableGesture (&knob, eq2GainL);
                    break;

                case Op::unitKnob:
                    unit.turn();
                    break;

                // The message loop runs before the next change comes.
                case Op::nextTurn:
                    settle (store);
                    break;
            }
        }

        // Every begin the host heard has had its end, and no gesture is left open.
        void expectGesturesClosed() const
        {
            for (int i = 0; i < 86; ++i)
            {
                EXPECT_EQ (hostLogs[(size_t) i]->count ("begin"), hostLogs[(size_t) i]->count ("end")) << automatableParamName (i);
                EXPECT_EQ (store.getAutomatableGestureDepth (i), 0) << automatableParamName (i);
            }
        }

        // The store, what the host reads and the unit's memory hold one value.
        void expectUnitAgrees()
        {
            EXPECT_TRUE (unit.settle()) << "unit " << unit.memory << ", store step " << UnitKnob::stepOf (store.getAutomatableParam (eq2GainL));
            EXPECT_EQ (unit.memory, UnitKnob::stepOf (store.getAutomatableParam (eq2GainL)));

            for (int i = 0; i < 86; ++i)
            {
                if (auto* daw = dynamic_cast<KvDawParameter*> (store.getHostParameter (i)))
                {
                    EXPECT_EQ (daw->getPlainValue(), store.getAutomatableParam (i)) << automatableParamName (i);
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
        std::vector<std::unique_ptr<HostEventLog>> hostLogs;
        UnitKnob unit { store };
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

    using Interleaving = std::vector<Op>;

    // Each row runs in one turn of the message loop. An undo or redo right after another one
    // that waits for its bank application does nothing by design, so no row has two in a row.
    const Interleaving interleavings[] =
    {
        { Op::undo, Op::presetLoad },
        { Op::undo, Op::hostState },
        { Op::undo, Op::hostStateFromThread },
        { Op::presetLoad, Op::undo },
        { Op::hostState, Op::undo },
        { Op::hostStateFromThread, Op::undo },
        { Op::presetLoad, Op::hostState },
        { Op::hostState, Op::presetLoad },
        { Op::hostStateFromThread, Op::presetLoad },
        { Op::presetLoad, Op::hostStateFromThread },
        { Op::hostStateFromThread, Op::hostState },
        { Op::snapshotStep, Op::presetLoad },
        { Op::snapshotStep, Op::undo },
        { Op::snapshotStep, Op::hostState },
        { Op::undo, Op::presetLoad, Op::undo },
        { Op::presetLoad, Op::undo, Op::hostState, Op::undo },
        { Op::hostStateFromThread, Op::undo, Op::presetLoad, Op::redo },
        { Op::undo, Op::snapshotStep, Op::hostStateFromThread, Op::undo },
        { Op::undo, Op::snapshotStep },
        { Op::undo, Op::edit },
        { Op::presetLoad, Op::edit },
        { Op::hostStateFromThread, Op::edit },
        { Op::edit, Op::presetLoad },
        { Op::edit, Op::hostState },
        { Op::edit, Op::hostStateFromThread },
        { Op::edit, Op::undo },
        { Op::edit, Op::snapshotStep },
        { Op::autoQEdit, Op::presetLoad },
        { Op::autoQEdit, Op::undo },
        { Op::autoQEdit, Op::snapshotStep },

        // A knob held across a whole-state change, let go in the same turn or the next.
        { Op::press, Op::hostState, Op::release },
        { Op::press, Op::hostStateFromThread, Op::release },
        { Op::press, Op::presetLoad, Op::release },
        { Op::press, Op::undo, Op::release },
        { Op::press, Op::snapshotStep, Op::release },
        { Op::press, Op::nextTurn, Op::hostState, Op::release },
        { Op::press, Op::nextTurn, Op::undo, Op::release },
        { Op::press, Op::hostState, Op::nextTurn, Op::release },
        { Op::autoQEdit, Op::press, Op::hostState, Op::release },
        { Op::autoQEdit, Op::press, Op::undo, Op::release },
        { Op::autoQEdit, Op::nextTurn, Op::press, Op::nextTurn, Op::hostStateFromThread, Op::release },
        { Op::autoQEdit, Op::nextTurn, Op::press, Op::presetLoad, Op::nextTurn, Op::release },
    };

    // The unit's knob turned before, while and after whole-state changes wait: the report has
    // reached the plug-in, the message thread has not applied it yet. Whichever value wins, all
    // sides end on it.
    const Interleaving unitInterleavings[] =
    {
        { Op::unitKnob, Op::hostStateFromThread },
        { Op::unitKnob, Op::hostState },
        { Op::unitKnob, Op::undo },
        { Op::unitKnob, Op::presetLoad },
        { Op::unitKnob, Op::snapshotStep },
        { Op::hostStateFromThread, Op::unitKnob },
        { Op::hostState, Op::unitKnob },
        { Op::undo, Op::unitKnob },
        { Op::presetLoad, Op::unitKnob },
        { Op::snapshotStep, Op::unitKnob },
        { Op::unitKnob, Op::nextTurn, Op::unitKnob, Op::undo },
        { Op::unitKnob, Op::nextTurn, Op::unitKnob, Op::hostStateFromThread },
        { Op::press, Op::unitKnob, Op::hostStateFromThread, Op::release },
        { Op::autoQEdit, Op::unitKnob, Op::undo, Op::unitKnob, Op::hostState },
        { Op::undo, Op::unitKnob, Op::hostStateFromThread, Op::unitKnob, Op::redo },
    };

    juce::String describe (const Interleaving& row)
    {
        juce::StringArray names;

        for (auto op : row)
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

    class StateChangeOrderWithTheUnit  : public StateFixtures,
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

    for (auto op : row)
        together.run (op);

    for (auto op : row)
    {
        apart.run (op);
        ASSERT_TRUE (settle (apart.store));
    }

    ASSERT_TRUE (settle (together.store));
    expectSame (together, apart, "after " + describe (row));
    together.expectGesturesClosed();
    apart.expectGesturesClosed();

    // The whole history, both ways, brings back the same states.
    for (int step = 0; together.store.getUndoManager().getCurrentIndex() > 0; ++step)
    {
        together.run (Op::undo);
        apart.run (Op::undo);
        settle (together.store);
        settle (apart.store);
        expectSame (together, apart, "undo " + juce::String (step));
        ASSERT_LT (step, 40);
    }

    for (int step = 0; together.store.getUndoManager().getCurrentIndex() + 1 < together.store.getUndoManager().getNumEntries(); ++step)
    {
        together.run (Op::redo);
        apart.run (Op::redo);
        settle (together.store);
        settle (apart.store);
        expectSame (together, apart, "redo " + juce::String (step));
        ASSERT_LT (step, 40);
    }
}

INSTANTIATE_TEST_SUITE_P (Rows, StateChangeOrder, ::testing::Range ((size_t) 0, std::size (interleavings)),
                          [] (const auto& testParam) { return describe (interleavings[testParam.param]).toStdString(); });

TEST_P (StateChangeOrderWithTheUnit, TheStoreTheHostAndTheUnitEndOnOneValue)
{
    const auto& row = unitInterleavings[GetParam()];
    Session s (preset, host, fromThread);
    s.prepare();
    ASSERT_TRUE (s.unit.settle());

    for (auto op : row)
        s.run (op);

    ASSERT_TRUE (settle (s.store));
    s.expectUnitAgrees();
    s.expectConsistent();
    s.expectGesturesClosed();

    // Every step of the history, both ways, reaches the unit too.
    for (int step = 0; s.store.getUndoManager().getCurrentIndex() > 0; ++step)
    {
        SCOPED_TRACE ("undo " + std::to_string (step));
        s.run (Op::undo);
        settle (s.store);
        s.expectUnitAgrees();
        s.expectConsistent();
        ASSERT_LT (step, 40);
    }

    for (int step = 0; s.store.getUndoManager().getCurrentIndex() + 1 < s.store.getUndoManager().getNumEntries(); ++step)
    {
        SCOPED_TRACE ("redo " + std::to_string (step));
        s.run (Op::redo);
        settle (s.store);
        s.expectUnitAgrees();
        s.expectConsistent();
        ASSERT_LT (step, 40);
    }

    s.expectGesturesClosed();
}

INSTANTIATE_TEST_SUITE_P (Rows, StateChangeOrderWithTheUnit, ::testing::Range ((size_t) 0, std::size (unitInterleavings)),
                          [] (const auto& testParam) { return describe (unitInterleavings[testParam.param]).toStdString(); });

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
