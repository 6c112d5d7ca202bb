// The bridge's link state machine, report by report, as the HID thread drives it.

#include "support/HardwareLinkRig.h"
#include "core/KvDawParameter.h"

#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    using State = LumentropeHidBridge::LinkState;

    struct Answer
    {
        bool sent = false;
        HidReport report;
    };

    /** One report handed to the bridge as the device layer hands it: a lent reply buffer one
        byte longer than the report, and -1 as the reply size. */
    Answer feed (LumentropeHidBridge& bridge, const HidReport& report)
    {
        std::array<juce::uint8, HidReport::size + 1> buffer;
        buffer.fill (0xcd);
        auto* reply = buffer.data();
        auto replySize = -1;

        bridge.reportReceived (report.data(), HidReport::size, &reply, &replySize);

        Answer answer;
        answer.sent = replySize > 0;
        EXPECT_TRUE (replySize == -1 || replySize == HidReport::size);
        EXPECT_EQ (buffer[HidReport::size], 0xcd) << "wrote past the answer";

        if (answer.sent)
            answer.report = HidReport::fromBytes (buffer.data());

        return answer;
    }

    class HidBridgeStateMachineTest  : public ::testing::Test
    {
    protected:
        HidBridgeStateMachineTest()
        {
            unit.setLevelWord (3, 0xff9c);
            unit.setMemoryByte (0, 11, 60);
            unit.setMemoryByte (1, 11, 190);
            unitConnection = unit.open();
        }

        /** A report from the unit; an answer goes back to the unit, which takes it. */
        Answer exchange (const HidReport& report)
        {
            const auto answer = feed (*bridge, report);

            if (answer.sent)
            {
                std::array<juce::uint8, HidReport::size + 1> pipe {};
                std::copy (answer.report.bytes.begin(), answer.report.bytes.end(), pipe.begin() + 1);
                unit.write (unitConnection, pipe.data(), (int) pipe.size());
            }

            return answer;
        }

        ~HidBridgeStateMachineTest() override
        {
            bridge.reset();
            instance.reset();
            pumpMessages (10);
        }

        HidReport status() const            { return unit.getStatusReport(); }
        HidReport memory (int m) const      { return unit.getMemoryReport (m); }

        /** Runs the handshake with the unit's current reports. */
        void handshake()
        {
            exchange (status());
            exchange (memory (unit.getActiveMemory()));
            exchange (status());
            exchange (memory (0));
            ASSERT_EQ (bridge->getLinkState(), State::running);
        }

        void settle()
        {
            // What the unit would echo: the answers it took, back to the bridge until quiet.
            for (int i = 0; i < 4; ++i)
            {
                pumpMessages (5);
                exchange (status());
                exchange (memory (unit.getActiveMemory()));
            }
        }

        SimulatedHidSession session;
        SimulatedUnit unit { 99 };
        int unitConnection = 0;
        std::unique_ptr<LumentropePluginInstance> instance = makeInstance();
        LumentropeParamsManager& store = instance->getParams();
        bool dual = [this] { store.setAutomatableParam (nullptr, EQ_MODE, 2.0f); return true; }();   // no channel linking
        std::unique_ptr<LumentropeHidBridge> bridge = std::make_unique<LumentropeHidBridge> (*instance, store);
    };
}

//==============================================================================
TEST_F (HidBridgeStateMachineTest, AFreshBridgeIgnoresMemoryReportsUntilAStatusReportCame)
{
    EXPECT_FALSE (feed (*bridge, memory (0)).sent);
    EXPECT_EQ (bridge->getLinkState(), State::waitStatus);

    EXPECT_FALSE (feed (*bridge, status()).sent);
    EXPECT_EQ (bridge->getLinkState(), State::waitMemory);
}

TEST_F (HidBridgeStateMachineTest, TheHandshakeWaitsForTheMemoryTheUnitSaysIsActive)
{
    unit.setActiveMemory (1);
    feed (*bridge, status());
    feed (*bridge, memory (0));
    EXPECT_EQ (bridge->getLinkState(), State::waitMemory);

    feed (*bridge, memory (1));
    EXPECT_EQ (bridge->getLinkState(), State::waitStatusReply);

    // The reply goes out even with nothing pending, and carries the six status settings.
    const auto reply = feed (*bridge, status());
    ASSERT_TRUE (reply.sent);
    EXPECT_EQ (reply.report[0], 0);
    EXPECT_EQ (reply.report[51] & 1, 0);      // the plug-in's memory A

    // Only a memory-A report is answered with the first push, whatever the unit says.
    EXPECT_FALSE (feed (*bridge, memory (1)).sent);
    const auto push = feed (*bridge, memory (0));
    ASSERT_TRUE (push.sent);
    EXPECT_EQ (push.report[0], 1);
    EXPECT_EQ (push.report[2], 1);
    EXPECT_EQ (push.report[6], 0);
    EXPECT_EQ (bridge->getLinkState(), State::running);

    // Nothing of the unit's was applied on the way.
    pumpMessages (20);
    EXPECT_EQ (store.getAutomatableParam (EQ1_L_GAIN), defaultValueFor (EQ1_L_GAIN));
}

TEST_F (HidBridgeStateMachineTest, RunningAnswersOnlyWhatCarriesAPendingValue)
{
    handshake();
    settle();
    unit.turnKnob (11, 60);

    // Levels arrive from every status report, but a status report with nothing to say back
    // gets no answer.
    EXPECT_FALSE (feed (*bridge, status()).sent);
    pumpMessages (20);
    EXPECT_EQ ((double) store.getNonAutomatableParam (IN_LVL_PEAK_PH_R), -10.0);

    // The inactive memory is neither applied nor answered.
    store.setAutomatableParam (nullptr, EQ2_L_GAIN, 2.0f);
    EXPECT_FALSE (feed (*bridge, memory (1)).sent);
    pumpMessages (20);
    EXPECT_EQ (store.getAutomatableParam (EQ1_L_GAIN), defaultValueFor (EQ1_L_GAIN));

    // The active one is, and its answer is the unit's report with the change written in.
    const auto answer = feed (*bridge, memory (0));
    ASSERT_TRUE (answer.sent);
    auto expected = memory (0);
    expected[14] = (juce::uint8) automatableStep (EQ2_L_GAIN, 2.0f);
    EXPECT_EQ (answer.report, expected);
    pumpMessages (20);
    EXPECT_EQ (store.getAutomatableParam (EQ1_L_GAIN), LumentropeHidBridge::makeAutomatableFromHardware (EQ1_L_GAIN) (60));
}

TEST_F (HidBridgeStateMachineTest, MemoryReportsFollowTheMemoryThePlugInHoldsActive)
{
    handshake();
    settle();
    store.setNonAutomatableParam (nullptr, HARDWARE_AB, 1);

    // The filter follows at once; the unit learns it from the next status answer.
    EXPECT_FALSE (feed (*bridge, memory (0)).sent);
    const auto answer = feed (*bridge, status());
    ASSERT_TRUE (answer.sent);
    EXPECT_EQ (answer.report[51] & 1, 1);

    feed (*bridge, memory (1));
    pumpMessages (20);
    EXPECT_EQ (store.getAutomatableParam (EQ1_L_GAIN), LumentropeHidBridge::makeAutomatableFromHardware (EQ1_L_GAIN) (190));
}

TEST_F (HidBridgeStateMachineTest, APushAfterAStateChangeBuildsOnTheUnitsReportsAndAppliesNothing)
{
    handshake();
    settle();

    bridge->beginStateChange();
    EXPECT_FALSE (feed (*bridge, status()).sent);
    EXPECT_FALSE (feed (*bridge, memory (0)).sent);
    store.setAutomatableParam (nullptr, EQ3_L_GAIN, -3.0f);
    bridge->sendStateToHardware();

    const auto statusAnswer = feed (*bridge, status());
    EXPECT_TRUE (statusAnswer.sent);
    EXPECT_EQ (bridge->getLinkState(), State::pushWaitMemory);

    auto before = memory (0);
    before[17] = 10;                          // the unit's old value must not come back
    const auto push = feed (*bridge, before);
    ASSERT_TRUE (push.sent);
    EXPECT_EQ (push.report[17], automatableStep (EQ3_L_GAIN, -3.0f));
    EXPECT_EQ (bridge->getLinkState(), State::running);
    pumpMessages (20);
    EXPECT_EQ (store.getAutomatableParam (EQ3_L_GAIN), -3.0f);
}

// Holding the link for a whole-state change takes nothing for writing on the message thread:
// a value pending then is still pending, goes out with the push and waits for its echo there.
TEST_F (HidBridgeStateMachineTest, AValuePendingWhenAStateChangeBeginsGoesOutWithThePush)
{
    handshake();
    settle();

    store.setAutomatableParam (nullptr, EQ2_R_GAIN, 4.0f);
    const auto& raw = bridge->getAutomatableMirror (EQ2_R_GAIN)->getRawState();
    ASSERT_TRUE (raw.isDirty (0));

    bridge->beginStateChange();
    EXPECT_TRUE (raw.isDirty (0));
    EXPECT_EQ (raw.getSent (0), -1);
    EXPECT_EQ (raw.getSent (HidMirrorState::anyMemory), -1);

    bridge->sendStateToHardware();
    EXPECT_TRUE (exchange (status()).sent);
    const auto push = exchange (memory (0));
    ASSERT_TRUE (push.sent);
    EXPECT_EQ (push.report[14 + 28], automatableStep (EQ2_R_GAIN, 4.0f));
    EXPECT_EQ (raw.getSent (0), automatableStep (EQ2_R_GAIN, 4.0f));

    exchange (memory (0));
    EXPECT_TRUE (bridge->isSettled());
    EXPECT_EQ (store.getAutomatableParam (EQ2_R_GAIN), 4.0f);
}

TEST_F (HidBridgeStateMachineTest, ARevertRunsOverFourReports)
{
    const auto originalStatus = status();
    const auto originalMemory = memory (0);
    handshake();
    settle();

    bridge->revertHardwareSettings();
    EXPECT_EQ (bridge->getLinkState(), State::revertWaitStatus);
    EXPECT_EQ (bridge->getRevertStep(), LumentropeHidBridge::requested);

    const auto first = feed (*bridge, status());
    ASSERT_TRUE (first.sent);
    EXPECT_EQ (first.report, originalStatus);
    EXPECT_EQ (bridge->getRevertStep(), LumentropeHidBridge::statusSent);

    EXPECT_FALSE (feed (*bridge, status()).sent);
    EXPECT_EQ (bridge->getLinkState(), State::revertWaitMemory);

    const auto third = feed (*bridge, memory (0));
    ASSERT_TRUE (third.sent);
    EXPECT_EQ (third.report, originalMemory);

    EXPECT_FALSE (feed (*bridge, memory (0)).sent);
    EXPECT_EQ (bridge->getLinkState(), State::running);
    EXPECT_EQ (bridge->getRevertStep(), LumentropeHidBridge::idle);

    pumpMessages (20);
    EXPECT_EQ (store.getAutomatableParam (EQ1_L_GAIN), LumentropeHidBridge::makeAutomatableFromHardware (EQ1_L_GAIN) (60));
}

TEST_F (HidBridgeStateMachineTest, ALostUnitDuringARevertKeepsItsStepAndALaterRevertStartsAfresh)
{
    handshake();
    bridge->revertHardwareSettings();
    feed (*bridge, status());
    bridge->connectionChanged (false);
    EXPECT_EQ (bridge->getLinkState(), State::waitStatus);
    EXPECT_EQ (bridge->getRevertStep(), LumentropeHidBridge::statusSent);

    handshake();
    bridge->revertHardwareSettings();
    EXPECT_EQ (bridge->getRevertStep(), LumentropeHidBridge::requested);
    EXPECT_TRUE (feed (*bridge, status()).sent);
}

TEST_F (HidBridgeStateMachineTest, ARevertBeforeTheUnitWasHeardSendsAndAppliesNothing)
{
    // The reports kept so far are zeros: restoring them would zero the unit and the store.
    bridge->revertHardwareSettings();
    EXPECT_EQ (bridge->getLinkState(), State::waitStatus);

    feed (*bridge, status());
    bridge->revertHardwareSettings();
    EXPECT_EQ (bridge->getLinkState(), State::waitMemory);

    for (int i = 0; i < 4; ++i)
    {
        const auto answer = feed (*bridge, i % 2 == 0 ? memory (0) : status());
        EXPECT_FALSE (answer.sent && answer.report == HidReport());
    }

    pumpMessages (20);
    EXPECT_EQ (store.getAutomatableParam (EQ1_L_GAIN), defaultValueFor (EQ1_L_GAIN));
}

TEST_F (HidBridgeStateMachineTest, ALoadBeforeTheHandshakeStillLearnsWhatToRevertTo)
{
    const auto originalStatus = status();
    const auto originalMemory = memory (0);

    // A preset loaded while the unit is still being attached replaces the handshake.
    bridge->beginStateChange();
    store.setAutomatableParam (nullptr, EQ1_L_GAIN, 5.0f);
    bridge->sendStateToHardware();

    const auto statusAnswer = feed (*bridge, status());
    ASSERT_TRUE (statusAnswer.sent);
    EXPECT_NE (statusAnswer.report, HidReport());
    const auto push = feed (*bridge, memory (0));
    ASSERT_TRUE (push.sent);
    EXPECT_EQ (push.report[11], automatableStep (EQ1_L_GAIN, 5.0f));
    EXPECT_EQ (push.report[9], originalMemory[9]);   // built on the unit's own report
    EXPECT_EQ (bridge->getLinkState(), State::running);

    EXPECT_TRUE (bridge->hasUnitReports());
    bridge->revertHardwareSettings();
    EXPECT_EQ (feed (*bridge, status()).report, originalStatus);
    feed (*bridge, status());
    EXPECT_EQ (feed (*bridge, memory (0)).report, originalMemory);
}

TEST_F (HidBridgeStateMachineTest, AShortReportIsIgnoredAndNothingBeyondItIsRead)
{
    const auto full = status();
    std::vector<juce::uint8> shortReport (full.data(), full.data() + HidReport::size - 1);
    std::array<juce::uint8, HidReport::size + 1> buffer {};
    auto* reply = buffer.data();
    auto replySize = -1;

    bridge->reportReceived (shortReport.data(), (int) shortReport.size(), &reply, &replySize);
    EXPECT_EQ (replySize, -1);
    EXPECT_EQ (bridge->getLinkState(), State::waitStatus);

    bridge->reportReceived (nullptr, HidReport::size, &reply, &replySize);
    EXPECT_EQ (replySize, -1);
}

TEST_F (HidBridgeStateMachineTest, NothingTheUnitSendsPutsAStoreValueOutsideItsRange)
{
    handshake();
    settle();

    for (auto fill : { 0xff, 0x00, 0x80, 0x7f })
    {
        HidReport wild;
        wild.bytes.fill ((juce::uint8) fill);
        wild[0] = 1;
        feed (*bridge, wild);

        wild[0] = 0;
        wild[51] = 0;                          // stay on memory A
        feed (*bridge, wild);
        pumpMessages (20);

        for (int index = 0; index < SNAPSHOT; ++index)
        {
            // In range and on one of the parameter's own steps.
            auto* host = dynamic_cast<KvDawParameter*> (store.getHostParameter (index));
            ASSERT_NE (host, nullptr);
            const auto value = store.getAutomatableParam (index);
            EXPECT_EQ (host->snapPlainValue (value), value) << automatableParamName (index) << " after bytes " << fill;
            EXPECT_TRUE (host->getValue() >= 0.0f && host->getValue() <= 1.0f) << automatableParamName (index);
        }

        const auto focus = (double) store.getNonAutomatableParam (CHANNEL_FOCUS);
        EXPECT_TRUE (focus == 0.0 || focus == 1.0) << "byte " << fill;

        for (auto flag : { HARDWARE_AB, SELECTED_CHANNEL, LEVEL_METER_TYPE, LEVEL_METER_PH_TIME, GRAPH_SCALE, LINKED_ENGAGE })
        {
            const auto v = (double) store.getNonAutomatableParam (flag);
            EXPECT_TRUE (v == 0.0 || v == 1.0) << nonAutomatableParamName (flag);
        }
    }
}

TEST_F (HidBridgeStateMachineTest, DestroyingABridgeLeavesEveryLevelReadingAtMinus120)
{
    handshake();
    feed (*bridge, status());
    pumpMessages (20);
    ASSERT_EQ ((double) store.getNonAutomatableParam (IN_LVL_PEAK_PH_R), -10.0);

    bridge.reset();
    for (int index = IN_LVL_PEAK_L; index <= OUT_LVL_RMS_PH_R; ++index)
        EXPECT_EQ ((double) store.getNonAutomatableParam (index), -120.0);
}
