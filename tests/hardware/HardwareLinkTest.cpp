// The link between real plug-in instances and simulated units, end to end: attaching, the
// handshake, changes both ways, memories, losing and finding the unit again, and sharing.

#include "support/DamagedInputs.h"
#include "support/HardwareLinkRig.h"
#include "support/PresetFixtures.h"
#include "support/RecordingPresetDialogs.h"
#include "support/StateBlocks.h"
#include "support/TemporaryHome.h"
#include "core/KvDawParameter.h"
#include "core/constants/CommandIds.h"
#include "widgets/LumentropeAudioProcessorEditor.h"

#include <gtest/gtest.h>
#include <thread>

using namespace lmt::test;

namespace
{
    /** Records what the host hears from one host parameter. */
    struct HostParameterRecorder  : public juce::AudioProcessorParameter::Listener
    {
        explicit HostParameterRecorder (juce::AudioProcessorParameter& p) : parameter (p)   { parameter.addListener (this); }
        ~HostParameterRecorder() override                                                   { parameter.removeListener (this); }

        void parameterValueChanged (int, float) override            { ++numValues; if (openGestures == 0) ++valuesOutsideGesture; }
        void parameterGestureChanged (int, bool starting) override
        {
            if (starting) { ++numBegins; ++openGestures; }
            else          { ++numEnds;   --openGestures; }
        }

        juce::AudioProcessorParameter& parameter;
        int numValues = 0, valuesOutsideGesture = 0, numBegins = 0, numEnds = 0, openGestures = 0;
    };

    constexpr int eq1GainLeftByte = 11;

    int countAnswersCarrying (const SimulatedUnit& unit, HidReportKind kind, int byte, int value)
    {
        auto count = 0;
        for (const auto& answer : unit.getAnswers (kind))
            if (answer[byte] == value)
                ++count;
        return count;
    }

    class HardwareLinkTest  : public ::testing::Test
    {
    protected:
        void TearDown() override
        {
            instances.clear();
            pumpMessages (20);
            EXPECT_EQ (LumentropeHidManager::getExistingInstance(), nullptr);
        }

        LumentropePluginInstance& addInstance()
        {
            instances.push_back (makeInstance());
            return *instances.back();
        }

        LumentropePluginInstance& attachedInstance (SimulatedUnit& unit)
        {
            auto& instance = addInstance();
            EXPECT_TRUE (waitUntilRunning (instance));
            EXPECT_TRUE (pumpUntil ([&] { return differencesBetween (unit, instance.getParams()).isEmpty(); }));

            // Until the unit has echoed the first push, a value it shows that is not the one
            // written is taken for the old one still on its way.
            EXPECT_TRUE (pumpUntil ([&] { return instance.getHidBridge()->isSettled(); }));
            return instance;
        }

        SimulatedHidSession session;
        std::vector<std::unique_ptr<LumentropePluginInstance>> instances;
    };
}

//==============================================================================
TEST_F (HardwareLinkTest, AttachesToTheOnlyUnitWithinASecondAndRemembersItsSerialNumber)
{
    auto unit = session->addUnit (0x1234);
    auto& instance = addInstance();

    // The first tick of the reconnect timer comes after one second; the unit is known by then.
    EXPECT_TRUE (pumpUntil ([&] { return isConnected (instance); }, 60000));
    EXPECT_EQ ((juce::int64) instance.getParams().getNonAutomatableParam (CONNECTED_DEV_SN), 0x1234);
    EXPECT_FALSE (instance.isReconnectTimerRunning());

    // The serial number goes out with the saved state.
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    instances.clear();

    auto& restored = addInstance();
    restored.setStateInformation (state.getData(), (int) state.getSize());
    pumpMessages (20);
    EXPECT_EQ ((juce::int64) restored.getParams().getNonAutomatableParam (CONNECTED_DEV_SN), 0x1234);
}

TEST_F (HardwareLinkTest, TheHandshakeLearnsTheUnitFirstThenPushesTheWholeStateOverZeros)
{
    auto unit = session->addUnit (7);
    unit->setStatusByte (56, 1);               // the unit shows RMS; the plug-in PEAK
    auto& instance = addInstance();
    auto& store = instance.getParams();
    ASSERT_TRUE (waitUntilRunning (instance));

    const auto answers = unit->getAnswers();
    ASSERT_GE (answers.size(), 2u);

    // First answer: the unit's own status report carrying the plug-in's six status settings.
    auto expectedStatus = unit->getStatusReport();
    expectedStatus[56] = 1;
    HidReport statusAnswer = answers[0];
    EXPECT_EQ (statusAnswer.getKind(), (int) HidReportKind::status);
    EXPECT_EQ (statusAnswer[1], 0);
    EXPECT_EQ (statusAnswer[2], 7);
    EXPECT_EQ (statusAnswer[56], 0);
    EXPECT_EQ (statusAnswer[51] & 1, 0);
    EXPECT_EQ (statusAnswer[63] & 6, 0);

    // Second answer: memory A written from nothing, every field the plug-in's own.
    HidReport expectedPush;
    expectedPush[0] = 1;

    for (int index = 0; index < SNAPSHOT; ++index)
        LumentropeHidBridge::makeAutomatableWriter (index) (expectedPush.data(), automatableStep (index, store.getAutomatableParam (index)));

    LumentropeHidBridge::makeNonAutomatableWriter (SELECTED_CHANNEL) (expectedPush.data(), settingStep (SELECTED_CHANNEL, store.getNonAutomatableParam (SELECTED_CHANNEL)));

    EXPECT_EQ (answers[1], expectedPush);
    EXPECT_EQ (answers[1][2], 1);
    EXPECT_EQ (answers[1][6], 0);

    // Nothing of the unit's was applied during the handshake: the store keeps its own state,
    // and the unit now holds it.
    EXPECT_EQ ((int) store.getNonAutomatableParam (LEVEL_METER_TYPE), 0);
    EXPECT_TRUE (pumpUntil ([&] { return differencesBetween (*unit, store).isEmpty(); }))
        << differencesBetween (*unit, store);
}

TEST_F (HardwareLinkTest, AChangeGoesOutInTheNextMemoryAnswerAndTheEchoConfirmsIt)
{
    auto unit = session->addUnit (11);
    auto& instance = attachedInstance (*unit);
    auto& store = instance.getParams();
    auto* mirror = instance.getHidBridge()->getAutomatableMirror (EQ1_L_GAIN);
    ASSERT_TRUE (pumpUntil ([&] { return instance.getHidBridge()->isSettled(); }));

    unit->clearAnswers();
    const auto before = store.getAutomatableParam (EQ1_L_GAIN);
    store.getHostParameter (EQ1_L_GAIN)->setValueNotifyingHost (0.6f);
    ASSERT_TRUE (pumpUntil ([&] { return store.getAutomatableParam (EQ1_L_GAIN) != before; }));
    const auto expected = automatableStep (EQ1_L_GAIN, store.getAutomatableParam (EQ1_L_GAIN));
    ASSERT_TRUE (pumpUntil ([&] { return unit->getActiveMemoryReport()[eq1GainLeftByte] == expected; }));

    const auto memoryAnswers = unit->getAnswers (HidReportKind::memoryA);
    ASSERT_FALSE (memoryAnswers.empty());
    EXPECT_EQ (memoryAnswers.front()[eq1GainLeftByte], expected);
    EXPECT_TRUE (unit->getAnswers (HidReportKind::status).empty());

    // Confirmed by the echo: no resend follows.
    EXPECT_TRUE (pumpUntil ([&] { return mirror->isSettled(); }));
    pumpMessages (1500);
    EXPECT_EQ (countAnswersCarrying (*unit, HidReportKind::memoryA, eq1GainLeftByte, expected), 1);
    EXPECT_EQ (unit->getNumAnswers(), 1);
}

TEST_F (HardwareLinkTest, AValueTheUnitDoesNotEchoIsWrittenAgainEverySecondUntilItDoes)
{
    auto unit = session->addUnit (12);
    auto& instance = attachedInstance (*unit);
    auto& store = instance.getParams();

    unit->setTakesAnswers (false);
    unit->clearAnswers();
    store.setAutomatableParam (nullptr, EQ1_L_GAIN, 4.0f);
    const auto expected = automatableStep (EQ1_L_GAIN, 4.0f);

    const auto start = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (pumpUntil ([&] { return countAnswersCarrying (*unit, HidReportKind::memoryA, eq1GainLeftByte, expected) >= 3; }, 60000));
    const auto elapsed = juce::Time::getMillisecondCounter() - start;

    // Three writes: the first at once, then one per second, never one per report.
    EXPECT_GE (elapsed, 1900u);
    EXPECT_LE (countAnswersCarrying (*unit, HidReportKind::memoryA, eq1GainLeftByte, expected), 3);

    unit->setTakesAnswers (true);
    EXPECT_TRUE (pumpUntil ([&] { return unit->getActiveMemoryReport()[eq1GainLeftByte] == expected; }, 60000));
    EXPECT_TRUE (pumpUntil ([&] { return instance.getHidBridge()->isSettled(); }, 60000));
    EXPECT_FLOAT_EQ (store.getAutomatableParam (EQ1_L_GAIN), 4.0f);
}

TEST_F (HardwareLinkTest, AKnobTurnedOnTheUnitReachesTheHostInsideOneGesture)
{
    auto unit = session->addUnit (13);
    auto& instance = attachedInstance (*unit);
    auto& store = instance.getParams();
    HostParameterRecorder host (*store.getHostParameter (EQ1_L_GAIN));

    // A short run of steps, as a hand turns a knob.
    for (auto step : { 130, 133, 137, 140 })
    {
        unit->turnKnob (eq1GainLeftByte, (juce::uint8) step);
        pumpMessages (40);
    }

    ASSERT_TRUE (pumpUntil ([&] { return host.numEnds > 0; }, 60000));
    pumpMessages (1200);

    EXPECT_EQ (host.numBegins, 1);
    EXPECT_EQ (host.numEnds, 1);
    EXPECT_GE (host.numValues, 1);
    EXPECT_EQ (host.valuesOutsideGesture, 0);
    EXPECT_FLOAT_EQ (store.getAutomatableParam (EQ1_L_GAIN), LumentropeHidBridge::makeAutomatableFromHardware (EQ1_L_GAIN) (140));

    // Nothing travels back: the unit's own change is not written to it.
    EXPECT_EQ (countAnswersCarrying (*unit, HidReportKind::memoryA, eq1GainLeftByte, 140), 0);

    // A later turn opens a new gesture.
    unit->turnKnob (eq1GainLeftByte, 100);
    ASSERT_TRUE (pumpUntil ([&] { return host.numEnds == 2; }, 60000));
    EXPECT_EQ (host.numBegins, 2);
}

// A knob turned on the unit whose report has reached the plug-in, and before the message
// thread applies it a host state comes on another thread, or an undo back across snapshot
// banks waits for its bank application: whichever value wins, the store, the host and the
// unit end on it, and the host hears every gesture begun closed.
namespace
{
    class KnobWhileAWholeStateWaits  : public HardwareLinkTest,
                                       public ::testing::WithParamInterface<bool> {};
}

TEST_P (KnobWhileAWholeStateWaits, LeavesTheUnitTheStoreAndTheHostOnOneValue)
{
    const auto fromUnit = LumentropeHidBridge::makeAutomatableFromHardware (EQ1_L_GAIN);
    const auto knobStep = automatableStep (EQ1_L_GAIN, -6.0f);

    juce::MemoryBlock hostState;
    {
        LumentropePluginInstance other;
        other.getParams().setAutomatableParam (nullptr, EQ1_L_GAIN, 4.0f);
        settle (other.getParams());
        hostState = stateOf (other);
    }

    const auto viaUndo = GetParam();
    {
        auto unit = session->addUnit (40);
        auto& instance = attachedInstance (*unit);
        auto& store = instance.getParams();
        juce::uint32 clock = 1000000;
        store.getUndoManager().setClock ([&clock] { return clock; });

        if (viaUndo)
        {
            // +3 dB in bank 0, then bank 3 chosen: the undo goes back to bank 0.
            for (auto [index, value] : { std::pair<int, float> { EQ1_L_GAIN, 3.0f }, { SNAPSHOT, 3.0f } })
            {
                clock += 1000;
                store.beginAutomatableGesture (nullptr, index);
                store.setAutomatableParam (nullptr, index, value);
                store.endAutomatableGesture (nullptr, index);
                settle (store);
            }

            ASSERT_TRUE (pumpUntil ([&] { return differencesBetween (*unit, store).isEmpty() && instance.getHidBridge()->isSettled(); }));
        }

        HostParameterRecorder host (*store.getHostParameter (EQ1_L_GAIN));
        auto* mirror = instance.getHidBridge()->getAutomatableMirror (EQ1_L_GAIN);
        ASSERT_NE (mirror, nullptr);

        // The unit reports only when asked: its knob's report reaches the plug-in's HID thread
        // while the message thread does not run.
        unit->setReportIntervalMs (0);
        pumpMessages (50);
        unit->turnKnob (eq1GainLeftByte, (juce::uint8) knobStep);
        unit->sendReport (HidReportKind::memoryA);

        const auto arrived = juce::Time::getMillisecondCounter() + 5000;
        while (mirror->getRawState().getReceived() != knobStep && juce::Time::getMillisecondCounter() < arrived)
            juce::Thread::sleep (1);

        ASSERT_EQ (mirror->getRawState().getReceived(), knobStep);

        clock += 1000;

        if (viaUndo)
        {
            store.commandReceived (KvCommand (CommandIds::undo));
            ASSERT_TRUE (store.getUndoManager().isRestoring());
        }
        else
        {
            std::thread hostThread ([&] { instance.setStateInformation (hostState.getData(), (int) hostState.getSize()); });
            hostThread.join();
        }

        unit->setReportIntervalMs (SimulatedUnit::defaultReportIntervalMs);
        auto* daw = dynamic_cast<KvDawParameter*> (store.getHostParameter (EQ1_L_GAIN));
        const auto oneValue = [&]
        {
            return differencesBetween (*unit, store).isEmpty() && instance.getHidBridge()->isSettled()
                    && daw->getPlainValue() == store.getAutomatableParam (EQ1_L_GAIN) && ! mirror->isGestureActive()
                    && ! store.isLoadPending();
        };

        EXPECT_TRUE (pumpUntil (oneValue, 60000)) << differencesBetween (*unit, store);
        pumpMessages (1200);     // beyond the confirmation time: nothing moves any more
        EXPECT_TRUE (oneValue()) << differencesBetween (*unit, store);

        const auto value = store.getAutomatableParam (EQ1_L_GAIN);
        EXPECT_TRUE (value == (viaUndo ? 3.0f : 4.0f) || value == fromUnit (knobStep)) << value;
        EXPECT_EQ (host.numBegins, host.numEnds);
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, KnobWhileAWholeStateWaits, ::testing::Bool(),
                          [] (const auto& p) { return std::string (p.param ? "UndoAcrossBanks" : "HostStateFromAnotherThread"); });

TEST_F (HardwareLinkTest, SwitchingMemoriesOnEitherSideLoadsThatMemorysSettings)
{
    auto unit = session->addUnit (14);
    auto& instance = attachedInstance (*unit);
    auto& store = instance.getParams();
    const auto gainInA = store.getAutomatableParam (EQ1_L_GAIN);

    // On the unit: memory B holds another gain.
    unit->setMemoryByte (1, eq1GainLeftByte, 200);
    unit->setActiveMemory (1);
    ASSERT_TRUE (pumpUntil ([&] { return (int) store.getNonAutomatableParam (HARDWARE_AB) == 1; }));
    EXPECT_TRUE (pumpUntil ([&] { return store.getAutomatableParam (EQ1_L_GAIN) == LumentropeHidBridge::makeAutomatableFromHardware (EQ1_L_GAIN) (200); }));

    // In the plug-in: back to A, which the unit follows.
    store.setNonAutomatableParam (nullptr, HARDWARE_AB, 0);
    EXPECT_TRUE (pumpUntil ([&] { return unit->getActiveMemory() == 0; }));
    EXPECT_TRUE (pumpUntil ([&] { return store.getAutomatableParam (EQ1_L_GAIN) == gainInA; }));
    EXPECT_TRUE (pumpUntil ([&] { return differencesBetween (*unit, store).isEmpty(); })) << differencesBetween (*unit, store);
}

TEST_F (HardwareLinkTest, UnpluggingClearsIsConnectedAndPluggingInAgainReattaches)
{
    auto unit = session->addUnit (15);
    auto& instance = attachedInstance (*unit);
    auto& store = instance.getParams();
    unit->setLevelWord (0, 0xff9c);
    ASSERT_TRUE (pumpUntil ([&] { return (double) store.getNonAutomatableParam (IN_LVL_PEAK_L) == -10.0; }));

    session->unplug (unit);
    ASSERT_TRUE (pumpUntil ([&] { return ! isConnected (instance); }));
    EXPECT_TRUE (instance.isReconnectTimerRunning());

    // The plug-in moves on while the unit is away; the unit learns it when it comes back.
    store.setAutomatableParam (nullptr, EQ1_L_GAIN, -6.0f);
    pumpMessages (1200);
    EXPECT_FALSE (isConnected (instance));

    session->plug (unit);
    ASSERT_TRUE (waitUntilRunning (instance));
    EXPECT_TRUE (pumpUntil ([&] { return differencesBetween (*unit, store).isEmpty(); })) << differencesBetween (*unit, store);
    EXPECT_EQ (unit->getActiveMemoryReport()[eq1GainLeftByte], automatableStep (EQ1_L_GAIN, -6.0f));
}

TEST_F (HardwareLinkTest, AUnitPluggedBackInIsAttachedOnceTheDeviceManagerKnowsItNotAtTheNextTick)
{
    auto unit = session->addUnit (15);
    auto& instance = attachedInstance (*unit);

    session->unplug (unit);
    ASSERT_TRUE (pumpUntil ([&] { return ! isConnected (instance); }));

    // The reconnect timer starts a new second here; the unit, plugged back in at once, is found,
    // probed and closed again, and must not wait for the tick: whenever the device manager tells
    // its listeners of the unit, free to be lent, the instance (told first) has taken it. Told
    // by what the list holds at each telling, not by a clock: on a busy machine the tick may come
    // first, and attaching then is right too.
    instance.disconnectHardware();

    struct ListWatcher  : LumentropeHidManager::ConnectionListListener
    {
        ListWatcher (LumentropeHidManager& m, const LumentropePluginInstance& i, juce::int64 serial)
            : manager (m), instance (i), serialNumber (serial) {}

        void connectionListChanged() override
        {
            for (const auto& listed : manager.getConnectionList())
            {
                if (listed.serialNumber != serialNumber)
                    continue;

                if (listed.listener == nullptr && listed.status == LumentropeHidManager::available)
                    ++toldFreeAndNotTaken;
                else if (listed.listener != nullptr && listed.listener == instance.getHidBridge())
                    ++toldTaken;
            }
        }

        LumentropeHidManager& manager;
        const LumentropePluginInstance& instance;
        juce::int64 serialNumber;
        int toldFreeAndNotTaken = 0, toldTaken = 0;
    };

    auto* manager = LumentropeHidManager::getExistingInstance();
    ASSERT_NE (manager, nullptr);
    ListWatcher watcher (*manager, instance, unit->getSerialNumber());
    manager->addConnectionListListener (&watcher);
    session->plug (unit);

    EXPECT_TRUE (waitUntilRunning (instance));
    manager->removeConnectionListListener (&watcher);
    EXPECT_EQ (watcher.toldFreeAndNotTaken, 0) << "the unit was listed free, and the instance waited for its tick";
    EXPECT_GT (watcher.toldTaken, 0) << "the device manager told of the unit taken";
}

TEST_F (HardwareLinkTest, WhileNoUnitCanBeAttachedTheLevelsAreNotRewrittenEverySecond)
{
    struct LevelListener  : public KvParamsManager::NonAutomatableParamListener
    {
        void nonAutomatableParamChanged (int, juce::var) override    { ++calls; }
        int calls = 0;
    };

    auto unit = session->addUnit (15);
    auto& instance = attachedInstance (*unit);
    auto& store = instance.getParams();
    unit->setLevelWord (0, 0xff9c);
    ASSERT_TRUE (pumpUntil ([&] { return (double) store.getNonAutomatableParam (IN_LVL_PEAK_L) == -10.0; }));

    LevelListener levels;

    for (int index = IN_LVL_PEAK_L; index <= OUT_LVL_RMS_PH_R; ++index)
        store.addNonAutomatableListener (&levels, index, true);

    // The unit goes: the bridge it leaves behind writes "no unit" into the levels once,
    // when the first attach attempt replaces it.
    session->unplug (unit);
    ASSERT_TRUE (pumpUntil ([&] { return ! isConnected (instance); }));
    ASSERT_TRUE (pumpUntil ([&] { return (double) store.getNonAutomatableParam (IN_LVL_PEAK_L) == -120.0; }));
    pumpMessages (50);
    const auto callsWhenGone = levels.calls;
    EXPECT_GE (callsWhenGone, 1);

    // Every attach attempt that finds no unit throws a bridge away: nothing is written again.
    pumpMessages (2600);
    EXPECT_TRUE (instance.isReconnectTimerRunning());
    EXPECT_EQ (levels.calls, callsWhenGone);

    for (int index = IN_LVL_PEAK_L; index <= OUT_LVL_RMS_PH_R; ++index)
    {
        EXPECT_EQ ((double) store.getNonAutomatableParam (index), -120.0) << index;
        store.removeNonAutomatableListener (&levels, index);
    }
}

TEST_F (HardwareLinkTest, TwoInstancesShareOneUnitOnlyOneAttaches)
{
    auto unit = session->addUnit (16);
    auto& first = addInstance();
    auto& second = addInstance();

    ASSERT_TRUE (pumpUntil ([&] { return isConnected (first) || isConnected (second); }, 60000));
    pumpMessages (2500);

    EXPECT_NE (isConnected (first), isConnected (second));
    EXPECT_EQ (session->getMostOpenAtOnce(), 1);
    EXPECT_EQ (LumentropeHidManager::getExistingInstance()->getUseCount(), 2);

    // The one left out asks nobody to choose: there is no free unit to choose from.
    EXPECT_FALSE (first.hasPendingDeviceSelector());
    EXPECT_FALSE (second.hasPendingDeviceSelector());
}

TEST_F (HardwareLinkTest, WithTwoFreeUnitsTheDeviceSelectorIsAskedForAndWaitsForAnEditor)
{
    auto a = session->addUnit (21);
    auto b = session->addUnit (22);
    auto& instance = addInstance();

    ASSERT_TRUE (pumpUntil ([&] { return instance.hasPendingDeviceSelector(); }, 60000));
    EXPECT_FALSE (isConnected (instance));
    EXPECT_EQ ((juce::int64) instance.getParams().getNonAutomatableParam (CONNECTED_DEV_SN), 0);

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditor());
    auto& menu = dynamic_cast<LumentropeAudioProcessorEditor&> (*editor).getMainMenu();
    ASSERT_TRUE (pumpUntil ([&] { return menu.getNumDeviceSelectorRequests() >= 1; }));
    EXPECT_FALSE (instance.hasPendingDeviceSelector());

    // The user's choice.
    instance.getParams().setNonAutomatableParam (nullptr, SHOULD_BE_CONNECTED, true);
    instance.connectToDevice (22);
    EXPECT_TRUE (waitUntilRunning (instance));
    EXPECT_TRUE (b->isOpen());
    EXPECT_FALSE (a->isOpen());

    // Connecting to the other unit disconnects from this one first, and attaches at once.
    instance.connectToDevice (21);
    EXPECT_NE (instance.getHidBridge(), nullptr);
    EXPECT_FALSE (instance.isReconnectTimerRunning());
    EXPECT_EQ ((juce::int64) instance.getParams().getNonAutomatableParam (CONNECTED_DEV_SN), 21);
    EXPECT_TRUE (pumpUntil ([&] { return a->isOpen() && ! b->isOpen() && isConnected (instance); }));
    editor.reset();
}

TEST_F (HardwareLinkTest, ADetachedInstanceStaysDetached)
{
    auto unit = session->addUnit (31);
    auto& instance = attachedInstance (*unit);

    instance.getParams().setNonAutomatableParam (nullptr, SHOULD_BE_CONNECTED, false);
    instance.disconnectHardware();
    ASSERT_TRUE (pumpUntil ([&] { return ! isConnected (instance); }));
    EXPECT_EQ (instance.getHidBridge(), nullptr);

    pumpMessages (2500);
    EXPECT_FALSE (isConnected (instance));
    EXPECT_FALSE (unit->isOpen());
    EXPECT_FALSE (instance.hasPendingDeviceSelector());

    // Every level reading falls back to "no unit".
    for (int index = IN_LVL_PEAK_L; index <= OUT_LVL_RMS_PH_R; ++index)
        EXPECT_EQ ((double) instance.getParams().getNonAutomatableParam (index), -120.0);
}

TEST_F (HardwareLinkTest, ResetAndRevertReachTheUnit)
{
    auto unit = session->addUnit (32);
    unit->setMemoryByte (0, eq1GainLeftByte, 60);          // what the unit held before the plug-in came
    auto& instance = attachedInstance (*unit);
    auto& store = instance.getParams();
    const auto defaultGain = store.getAutomatableParam (EQ1_L_GAIN);
    auto* bridge = instance.getHidBridge();

    store.setAutomatableParam (nullptr, EQ1_L_GAIN, 7.0f);
    ASSERT_TRUE (pumpUntil ([&] { return unit->getActiveMemoryReport()[eq1GainLeftByte] == automatableStep (EQ1_L_GAIN, 7.0f); }));

    instance.postCommand (makeCommand (CommandIds::resetPreset));
    ASSERT_TRUE (pumpUntil ([&] { return store.getAutomatableParam (EQ1_L_GAIN) == defaultGain; }));
    EXPECT_TRUE (pumpUntil ([&] { return unit->getActiveMemoryReport()[eq1GainLeftByte] == automatableStep (EQ1_L_GAIN, defaultGain); }));
    EXPECT_TRUE (pumpUntil ([&] { return differencesBetween (*unit, store).isEmpty() && bridge->isSettled(); }, 60000))
        << differencesBetween (*unit, store);

    // Revert brings back what the unit held when the plug-in attached, on both sides.
    instance.postCommand (makeCommand (CommandIds::revertHardwareSettings));
    EXPECT_TRUE (pumpUntil ([&] { return unit->getActiveMemoryReport()[eq1GainLeftByte] == 60; }));
    EXPECT_TRUE (pumpUntil ([&] { return store.getAutomatableParam (EQ1_L_GAIN) == LumentropeHidBridge::makeAutomatableFromHardware (EQ1_L_GAIN) (60); }));
    EXPECT_TRUE (pumpUntil ([&] { return instance.getHidBridge()->getLinkState() == LumentropeHidBridge::running; }));
}

// A preset load is a whole-state change: the unit is answered with the loaded values. A file
// that loads nothing holds nothing and sends nothing.
TEST_F (HardwareLinkTest, APresetLoadReachesTheUnitAndARefusedFileLeavesItAlone)
{
    const TemporaryHome home;
    RecordingPresetDialogs dialogs;
    auto unit = session->addUnit (33);
    auto& instance = attachedInstance (*unit);
    auto& store = instance.getParams();

    store.setAutomatableParam (nullptr, EQ1_L_GAIN, 7.0f);
    ASSERT_TRUE (settle (store));
    const auto preset = fixtures::write (home.folder.getChildFile ("p.kvrp"), stateOf (instance));

    store.setAutomatableParam (nullptr, EQ1_L_GAIN, -2.0f);
    ASSERT_TRUE (pumpUntil ([&] { return unit->getActiveMemoryReport()[eq1GainLeftByte] == automatableStep (EQ1_L_GAIN, -2.0f); }));

    ASSERT_TRUE (store.openPresetFile (preset).wasOk());
    EXPECT_TRUE (pumpUntil ([&] { return unit->getActiveMemoryReport()[eq1GainLeftByte] == automatableStep (EQ1_L_GAIN, 7.0f); }));
    EXPECT_EQ (store.getAutomatableParam (EQ1_L_GAIN), 7.0f);
    EXPECT_TRUE (pumpUntil ([&] { return differencesBetween (*unit, store).isEmpty() && instance.getHidBridge()->isSettled(); }))
        << differencesBetween (*unit, store);

    const auto garbage = fixtures::write (home.folder.getChildFile ("g.kvrp"), fixtures::textBlock ("not a preset at all"));
    unit->clearAnswers();
    EXPECT_TRUE (store.openPresetFile (garbage).failed());
    EXPECT_EQ (instance.getHidBridge()->getLinkState(), LumentropeHidBridge::running);
    pumpMessages (300);
    EXPECT_EQ (unit->getActiveMemoryReport()[eq1GainLeftByte], automatableStep (EQ1_L_GAIN, 7.0f));
    EXPECT_TRUE (differencesBetween (*unit, store).isEmpty());
    EXPECT_EQ (unit->getNumAnswers(), 0);     // no whole state pushed again
}

TEST_F (HardwareLinkTest, ChangesOnBothChannelsAtOnceCloseEveryGestureTheHostHears)
{
    auto unit = session->addUnit (15);
    auto& instance = attachedInstance (*unit);
    auto& store = instance.getParams();
    HostParameterRecorder left (*store.getHostParameter (EQ1_L_FREQUENCY));
    HostParameterRecorder right (*store.getHostParameter (EQ1_R_FREQUENCY));

    // In stereo mode each channel's gesture is repeated on the other: both knobs turned at
    // once (or a memory switch that changes both) must still end both gestures.
    unit->setMemoryByte (1, 10, 40);
    unit->setMemoryByte (1, 10 + 28, 40);
    unit->setActiveMemory (1);

    ASSERT_TRUE (pumpUntil ([&] { return left.numBegins > 0 && right.numBegins > 0; }, 60000));
    pumpMessages (2000);

    EXPECT_EQ (left.openGestures, 0);
    EXPECT_EQ (right.openGestures, 0);
    EXPECT_EQ (left.valuesOutsideGesture, 0);
}

//==============================================================================
// A memory setting outside 0..1 (from a damaged state, an old preset, or written straight into
// the store) must not leave the link waiting for a memory nobody sends: afterwards a knob
// turned on the unit still reaches the plug-in, and a change in the plug-in the unit.
namespace
{
    struct MemorySettingCase
    {
        const char* what;
        void (*apply) (LumentropePluginInstance&, const juce::File& folder);
    };

    void loadStateWithMemory (LumentropePluginInstance& instance, const juce::var& memory)
    {
        const auto block = blockOf (damaged::withSetting (instance.getParams().createStateTree(), HARDWARE_AB, memory));
        instance.setStateInformation (block.getData(), (int) block.getSize());
    }

    const MemorySettingCase memorySettingCases[] =
    {
        { "a state with HARDWARE AB 2",    [] (auto& instance, auto&) { loadStateWithMemory (instance, 2); } },
        { "a state with HARDWARE AB 0.5",  [] (auto& instance, auto&) { loadStateWithMemory (instance, 0.5); } },
        { "a state with HARDWARE AB -1",   [] (auto& instance, auto&) { loadStateWithMemory (instance, -1); } },
        { "a 2_0_0 preset with HARDWARE AB 2", [] (auto& instance, auto& folder)
          {
              const auto file = fixtures::write (folder.getChildFile ("old.kvrp"), blockOf (damaged::v200WithSetting (HARDWARE_AB, 2)));
              instance.getParams().openPresetFile (file);
          } },
        { "HARDWARE AB 2 written into the store", [] (auto& instance, auto&) { instance.getParams().setNonAutomatableParam (nullptr, HARDWARE_AB, 2); } },
    };

    void PrintTo (const MemorySettingCase& c, std::ostream* os)     { *os << c.what; }

    class MemorySettingOutsideItsSteps  : public HardwareLinkTest,
                                          public ::testing::WithParamInterface<MemorySettingCase> {};
}

TEST_P (MemorySettingOutsideItsSteps, LeavesTheLinkPassingKnobTurnsBothWays)
{
    const auto& c = GetParam();
    const TemporaryHome home;
    RecordingPresetDialogs dialogs;
    auto unit = session->addUnit (34);
    auto& instance = attachedInstance (*unit);
    auto& store = instance.getParams();

    c.apply (instance, home.folder);
    settle (store);

    // The unit uses the memory the plug-in told it, and the two agree on everything.
    EXPECT_TRUE (pumpUntil ([&] { return unit->getActiveMemory() == settingStep (HARDWARE_AB, store.getNonAutomatableParam (HARDWARE_AB)); }))
        << c.what;
    EXPECT_TRUE (pumpUntil ([&] { return instance.getHidBridge()->getLinkState() == LumentropeHidBridge::running
                                          && differencesBetween (*unit, store).isEmpty()
                                          && instance.getHidBridge()->isSettledIn (unit->getActiveMemory()); }))
        << c.what << ": " << differencesBetween (*unit, store);

    unit->turnKnob (eq1GainLeftByte, 170);
    EXPECT_TRUE (pumpUntil ([&] { return store.getAutomatableParam (EQ1_L_GAIN) == LumentropeHidBridge::makeAutomatableFromHardware (EQ1_L_GAIN) (170); }))
        << c.what << ": the unit's knob does not reach the plug-in";

    store.setAutomatableParam (nullptr, EQ1_L_GAIN, -4.0f);
    EXPECT_TRUE (pumpUntil ([&] { return unit->getActiveMemoryReport()[eq1GainLeftByte] == automatableStep (EQ1_L_GAIN, -4.0f); }))
        << c.what << ": the plug-in's change does not reach the unit";
}

INSTANTIATE_TEST_SUITE_P (Cases, MemorySettingOutsideItsSteps, ::testing::ValuesIn (memorySettingCases));
