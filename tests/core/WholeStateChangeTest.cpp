#include "core/LumentropePluginInstance.h"
#include "core/KvDawParameter.h"
#include "core/ParameterTables.h"
#include "core/constants/CommandIds.h"
#include "support/MessageLoop.h"
#include "support/ParameterRecorders.h"
#include "support/StateBlocks.h"
#include <gtest/gtest.h>
#include <thread>

using namespace lmt::test;

namespace
{
    constexpr int eqMode = (int) AutomatableParamId::EQ_MODE;
    constexpr int eq1GainL = (int) AutomatableParamId::EQ1_L_GAIN;
    constexpr int eq2FreqL = (int) AutomatableParamId::EQ2_L_FREQUENCY;
    constexpr int eq3FreqL = (int) AutomatableParamId::EQ3_L_FREQUENCY;
    constexpr int snapshot = (int) AutomatableParamId::SNAPSHOT;
    constexpr int numParams = SnapshotBank::numValues;

    std::vector<float> hostValuesOf (LumentropePluginInstance& instance)
    {
        std::vector<float> values;

        for (int i = 0; i < numParams; ++i)
            values.push_back (instance.getParameters()[i]->getValue());

        return values;
    }

    // What the host should see: the store's value of every index, at its snapped position.
    std::vector<float> storePositionsOf (LumentropePluginInstance& instance)
    {
        std::vector<float> values;

        for (int i = 0; i < numParams; ++i)
            values.push_back (dynamic_cast<KvDawParameter&> (*instance.getParameters()[i])
                                  .normalisedPositionOf (instance.getParams().getAutomatableParam (i)));

        return values;
    }

    juce::MemoryBlock stateWithOtherEq2Frequency()
    {
        LumentropePluginInstance source;
        source.getParams().setAutomatableParam (nullptr, eq2FreqL, 1000.0f);
        return stateOf (source);
    }

    //==============================================================================
    // Each change leaves EQ1 L gain at the value the store already holds (0 dB), the case in
    // which the store writes nothing to that index and so never tells its host parameter.
    struct WholeStateChange
    {
        const char* name;
        void (*prepare) (LumentropePluginInstance&);
        void (*make) (LumentropePluginInstance&);
        bool doneWhenItReturns;   // false: done once the bank application has run
    };

    void nothingToPrepare (LumentropePluginInstance&) {}

    void loadOnTheMessageThread (LumentropePluginInstance& instance)
    {
        const auto block = stateWithOtherEq2Frequency();
        instance.setStateInformation (block.getData(), (int) block.getSize());
    }

    void loadOnAnotherThread (LumentropePluginInstance& instance)
    {
        const auto block = stateWithOtherEq2Frequency();
        std::thread host ([&] { instance.setStateInformation (block.getData(), (int) block.getSize()); });
        host.join();
    }

    void reset (LumentropePluginInstance& instance)
    {
        instance.getParams().resetToDefaults();
    }

    // Bank 2 holds the same EQ1 L gain as the live bank 0, and another EQ3 L frequency.
    void fillBankTwo (LumentropePluginInstance& instance)
    {
        auto& store = instance.getParams();
        store.setAutomatableParam (nullptr, snapshot, 2.0f);
        settle (store);
        store.setAutomatableParam (nullptr, eq3FreqL, 5000.0f);
        store.setAutomatableParam (nullptr, snapshot, 0.0f);
        settle (store);
    }

    void switchToBankTwo (LumentropePluginInstance& instance)
    {
        int editor = 0;
        instance.getParams().setAutomatableParam (&editor, snapshot, 2.0f);
    }

    // One undo entry that changed EQ3 L frequency only.
    void editAnotherIndex (LumentropePluginInstance& instance)
    {
        auto& store = instance.getParams();
        juce::uint32 clock = 1000000;
        store.getUndoManager().setClock ([&clock] { return clock; });
        int editor = 0;
        clock += 1000;
        store.beginAutomatableGesture (&editor, eq3FreqL);
        store.setAutomatableParam (&editor, eq3FreqL, 5000.0f);
        store.endAutomatableGesture (&editor, eq3FreqL);
        settle (store);
        store.getUndoManager().setClock ({});
    }

    void undo (LumentropePluginInstance& instance)
    {
        instance.getParams().commandReceived (KvCommand (CommandIds::undo));
    }

    void copy (LumentropePluginInstance& instance)
    {
        instance.getParams().commandReceived (KvCommand (CommandIds::copy));
    }

    void pasteToAll (LumentropePluginInstance& instance)
    {
        instance.getParams().commandReceived (KvCommand (CommandIds::pasteToAll));
    }

    const WholeStateChange wholeStateChanges[] =
    {
        { "StateSetOnTheMessageThread", nothingToPrepare,  loadOnTheMessageThread, true },
        { "StateSetOnAnotherThread",    nothingToPrepare,  loadOnAnotherThread,    true },
        { "Reset",                      nothingToPrepare,  reset,                  true },
        { "SnapshotSwitch",             fillBankTwo,       switchToBankTwo,        false },
        { "Undo",                       editAnotherIndex,  undo,                   true },
        { "PasteToAll",                 copy,              pasteToAll,             true },
    };

    void PrintTo (const WholeStateChange& change, std::ostream* os)     { *os << change.name; }

    // Fresh, or after a state decoded on another thread has been applied whole: what that load
    // held back ends with it.
    class HostWriteOnItsWay  : public ::testing::TestWithParam<std::tuple<WholeStateChange, bool>> {};
}

// The host wrote EQ1 L gain, and the write has not reached the store when a whole-state
// change comes: the change wins, the host is shown the store's value, and the write is never
// applied afterwards. Host writes after the change are applied as ever.
TEST_P (HostWriteOnItsWay, NeverWinsOverALaterWholeStateChange)
{
    const auto& [change, afterStateOnAnotherThread] = GetParam();
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    auto* param = instance.getParameters()[eq1GainL];

    if (afterStateOnAnotherThread)
    {
        loadOnAnotherThread (instance);
        ASSERT_TRUE (settle (store));
    }

    change.prepare (instance);
    ASSERT_TRUE (settle (store));
    ASSERT_EQ (store.getAutomatableParam (eq1GainL), 0.0f);

    param->setValue (1.0f);
    change.make (instance);
    const auto shownAtOnce = hostValuesOf (instance);

    ASSERT_TRUE (settle (store));
    EXPECT_EQ (store.getAutomatableParam (eq1GainL), 0.0f);
    EXPECT_EQ (hostValuesOf (instance), storePositionsOf (instance));

    if (change.doneWhenItReturns)
    {
        EXPECT_EQ (shownAtOnce, storePositionsOf (instance));
    }

    HostListener host;
    StoreListener listener;
    param->addListener (&host);
    store.addAutomatableListener (&listener, eq1GainL, true);

    param->setValue (0.75f);
    pumpMessages (30);

    const auto& daw = dynamic_cast<KvDawParameter&> (*param);
    EXPECT_EQ (store.getAutomatableParam (eq1GainL), daw.snapPlainValue (daw.getPlainValue()));
    EXPECT_NE (store.getAutomatableParam (eq1GainL), 0.0f);
    ASSERT_EQ (listener.sources.size(), 1u);
    EXPECT_EQ (listener.sources[0], static_cast<KvParamsManager::AutomatableParamListener*> (dynamic_cast<KvDawParameter*> (param)));
    EXPECT_TRUE (host.values.empty());
    EXPECT_EQ (param->getValue(), 0.75f);

    store.removeAutomatableListener (&listener, eq1GainL);
    param->removeListener (&host);
}

INSTANTIATE_TEST_SUITE_P (WholeStateChanges, HostWriteOnItsWay, ::testing::Combine (::testing::ValuesIn (wholeStateChanges), ::testing::Bool()),
                          [] (const auto& test)
                          {
                              return std::string (std::get<0> (test.param).name) + (std::get<1> (test.param) ? "AfterAStateSetOnAnotherThread" : "");
                          });

//==============================================================================
// The host parameters show what a load from another thread loads as soon as the call
// returns, while the store still waits for the message thread to apply it; the store's own
// changes in that time do not take their place.
TEST (WholeStateChange, AStateSetOnAnotherThreadIsShownToTheHostBeforeTheStoreHasIt)
{
    LumentropePluginInstance source, target;
    auto& s = source.getParams();
    s.setAutomatableParam (nullptr, snapshot, 4.0f);
    settle (s);
    s.setAutomatableParam (nullptr, eqMode, 2.0f);
    s.setAutomatableParam (nullptr, eq1GainL, -4.0f);
    s.setAutomatableParam (nullptr, eq3FreqL, 5000.0f);
    settle (s);
    const auto block = stateOf (source);

    auto& t = target.getParams();
    std::thread host ([&] { target.setStateInformation (block.getData(), (int) block.getSize()); });
    host.join();

    EXPECT_EQ (t.getAutomatableParam (snapshot), 0.0f);
    EXPECT_EQ (hostValuesOf (target), hostValuesOf (source));

    int editor = 0;
    t.setAutomatableParam (&editor, eq1GainL, 9.0f);
    EXPECT_EQ (hostValuesOf (target), hostValuesOf (source));

    ASSERT_TRUE (settle (t));
    EXPECT_EQ (t.getAutomatableParam (eq1GainL), -4.0f);
    EXPECT_EQ (hostValuesOf (target), hostValuesOf (source));
    EXPECT_TRUE (stateOf (target) == block);
}

// Hosts save state on threads of their own while the message thread changes the store. The
// message thread here writes eight gains to one value per turn of the loop; every state
// taken meanwhile must hold them at one value, in the bank its SNAPSHOT selects.
TEST (WholeStateChange, StatesTakenOnAnotherThreadAreEachOneMomentOfTheStore)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    const int gains[] = { 19, 20, 27, 28, 35, 36, 43, 44 };
    store.setAutomatableParam (nullptr, eqMode, 2.0f);   // no linking between the channels
    settle (store);

    std::atomic<bool> writing { true };
    std::atomic<int> taken { 0 };
    std::vector<juce::MemoryBlock> states;
    std::thread saver ([&]
    {
        while (writing.load())
        {
            states.push_back (stateOf (instance));
            ++taken;
        }
    });

    for (int turn = 0; turn < 400 || taken.load() < 20; ++turn)
    {
        if (turn % 50 == 49)
            store.setAutomatableParam (nullptr, snapshot, (float) ((turn / 50) % 4));

        for (auto index : gains)
            store.setAutomatableParam (nullptr, index, (float) (turn % 24 - 12));

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    writing = false;
    saver.join();

    int mixed = 0;

    for (const auto& state : states)
    {
        const auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());
        ASSERT_EQ (tree.getNumChildren(), 33);
        const auto selected = tree.getChild (0).getChild (snapshot)["VALUE"];
        const auto live = tree.getChild ((int) selected);
        bool oneMoment = true;

        for (int bank = 0; bank < 32; ++bank)
            oneMoment = oneMoment && tree.getChild (bank).getChild (snapshot)["VALUE"] == selected;

        for (auto index : gains)
            oneMoment = oneMoment && live.getChild (index)["VALUE"] == live.getChild (gains[0])["VALUE"];

        if (! oneMoment)
            ++mixed;
    }

    EXPECT_EQ (mixed, 0) << "of " << states.size() << " states";
}
