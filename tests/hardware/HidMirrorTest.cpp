// The parameter mirrors: pending values, echo confirmation and resends, the host gesture
// around changes from the unit, and the value ranges on the way out.

#include "support/HardwareLinkRig.h"
#include "core/KvDawParameter.h"
#include "core/ValueRanges.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace lmt::test;

//==============================================================================
TEST (HidMirrorGesture, EndsThreeGapsAfterTheLastChangeWithinAFloorAndACeiling)
{
    struct Case { bool open; juce::int64 now, last; int delayMs; };

    const Case cases[] =
    {
        { false, 5000,  0,     300 },   // the first change
        { true,  1050,  1000,  150 },   // 50 ms after the one before
        { true,  1250,  1000,  750 },
        { true,  1400,  1000,  1000 },  // 400 ms: the ceiling
        { true,  1010,  1000,  100 },   // 10 ms: the floor
        { true,  1000,  6000,  100 },   // the clock went backwards
        { true,  0x100000010LL, 0x100000000LL, 100 },  // only the low 32 bits count
    };

    for (const auto& c : cases)
        EXPECT_EQ (HidAutomatableParameter::gestureEndDelayMs (c.open, c.now, c.last), c.delayMs) << c.now - c.last;
}

//==============================================================================
TEST (HidMirrorState, AWriteConfirmedMeanwhileIsNeverResentAsNothing)
{
    HidMirrorState state;
    state.setPending (7);
    ASSERT_EQ (state.takeForWrite (false), 7);
    EXPECT_EQ (state.received (7), HidMirrorState::Received::confirmed);

    EXPECT_EQ (state.confirmationTick(), HidMirrorState::Tick::stop);
    EXPECT_EQ (state.takeForWrite (false), -1);
    EXPECT_FALSE (state.hasWriteUnderWay());
}

TEST (HidMirrorState, AnotherValueShownWhileAwaitingTheEchoIsNotTakenForConfirmation)
{
    // The unit held 8; the user moved away and back to 8 before anything was written, and
    // meanwhile a hand turned the unit to 0.
    HidMirrorState state;
    ASSERT_EQ (state.received (8), HidMirrorState::Received::changed);
    state.setPending (8);
    ASSERT_EQ (state.takeForWrite (false), 8);
    EXPECT_EQ (state.received (0), HidMirrorState::Received::ignored);

    // The unit does not hold 8: the timer writes it again instead of calling it confirmed.
    EXPECT_EQ (state.confirmationTick(), HidMirrorState::Tick::keepWaiting);
    EXPECT_EQ (state.takeForWrite (false), 8);
    EXPECT_EQ (state.received (8), HidMirrorState::Received::confirmed);
    EXPECT_FALSE (state.hasWriteUnderWay());

    // And a hand that turns it again afterwards is heard.
    EXPECT_EQ (state.received (0), HidMirrorState::Received::changed);
}

TEST (HidMirrorState, AChangeOnTheUnitRightAfterTheTimerConfirmedIsHeard)
{
    // The unit already held the value written, so no echo comes and the timer confirms it;
    // the next thing the unit shows is a new value and must be applied, not taken for stale.
    HidMirrorState state;
    state.received (8);
    state.setPending (8);
    ASSERT_EQ (state.takeForWrite (false), 8);
    EXPECT_EQ (state.confirmationTick(), HidMirrorState::Tick::stop);
    EXPECT_EQ (state.received (0), HidMirrorState::Received::changed);
    EXPECT_EQ (state.received (0), HidMirrorState::Received::ignored);
}

TEST (HidMirrorState, AValueWithNoFieldNeverWaits)
{
    HidMirrorState state;
    state.setPending (-1);
    EXPECT_FALSE (state.hasWriteUnderWay());
    EXPECT_EQ (state.takeForWrite (true), -1);
}

//==============================================================================
// A field of a memory report exists once per memory: a write belongs to the memory that was
// active when it was made, and waits for that memory however long the other one plays.
namespace
{
    constexpr int memoryA = 0, memoryB = 1;

    // The unit showed 8 in that memory, and 5, set for it, has been written into it.
    void writeFiveOverEight (HidMirrorState& state, int memory)
    {
        state.received (8, memory);
        state.setPending (5, memory);
        ASSERT_EQ (state.takeForWrite (false, memory), 5);
    }
}

TEST (HidMirrorState, AWriteForOneMemoryWaitsWhileTheOtherPlaysAndGoesOutWhenItIsBack)
{
    struct Case { const char* what; bool taken; bool resendQueued; int shownByB; };

    const Case cases[] =
    {
        { "written, its echo never read",               true,  false, 3 },
        { "written, a resend queued",                   true,  true,  3 },
        { "written, B holds the same step as A had",    true,  false, 8 },
        { "written, B holds the very step written",     true,  false, 5 },
        { "not yet written",                            false, false, 3 },
    };

    for (const auto& c : cases)
    {
        HidMirrorState state;
        ASSERT_EQ (state.received (8, memoryA), HidMirrorState::Received::changed);
        state.setPending (5, memoryA);

        if (c.taken)
        {
            ASSERT_EQ (state.takeForWrite (false, memoryA), 5) << c.what;
        }

        if (c.resendQueued)
        {
            ASSERT_EQ (state.confirmationTick(), HidMirrorState::Tick::keepWaiting) << c.what;
        }

        // B plays: its own value is applied, and A's write never goes into B's answers nor
        // is confirmed by what B shows, however many seconds pass.
        EXPECT_EQ (state.takeForWrite (false, memoryB), -1) << c.what;
        EXPECT_EQ (state.received (c.shownByB, memoryB), HidMirrorState::Received::changed) << c.what;
        EXPECT_EQ (state.getReceived(), c.shownByB) << c.what;
        EXPECT_TRUE (state.mayApplyReceived()) << c.what;
        EXPECT_FALSE (state.hasWriteUnderWayFor (memoryB)) << c.what;
        EXPECT_TRUE (state.hasWriteUnderWayFor (memoryA)) << c.what;

        for (int second = 0; second < 3; ++second)
        {
            EXPECT_EQ (state.confirmationTick(), c.taken ? HidMirrorState::Tick::keepWaiting : HidMirrorState::Tick::stop) << c.what;
            EXPECT_EQ (state.takeForWrite (false, memoryB), -1) << c.what;
            EXPECT_EQ (state.received (c.shownByB, memoryB), HidMirrorState::Received::ignored) << c.what;
        }

        // A is back: the store shows A's own value until A has taken the write, then the write.
        EXPECT_EQ (state.received (8, memoryA), HidMirrorState::Received::changed) << c.what;
        EXPECT_EQ (state.getReceived(), 8) << c.what;
        EXPECT_EQ (state.takeForWrite (false, memoryA), 5) << c.what;
        EXPECT_EQ (state.received (8, memoryA), HidMirrorState::Received::ignored) << c.what;
        EXPECT_EQ (state.received (5, memoryA), HidMirrorState::Received::confirmed) << c.what;
        EXPECT_EQ (state.getReceived(), 5) << c.what;
        EXPECT_TRUE (state.mayApplyReceived()) << c.what;
        EXPECT_FALSE (state.hasWriteUnderWay()) << c.what;
        EXPECT_EQ (state.confirmationTick(), HidMirrorState::Tick::stop) << c.what;
    }
}

TEST (HidMirrorState, OnlyTheMemoryWrittenToConfirmsAWrite)
{
    HidMirrorState state;
    ASSERT_NO_FATAL_FAILURE (writeFiveOverEight (state, memoryA));

    // B shows the very step written: it is B's own, not the echo.
    EXPECT_EQ (state.received (5, memoryB), HidMirrorState::Received::changed);
    EXPECT_TRUE (state.hasWriteUnderWayFor (memoryA));
    EXPECT_EQ (state.confirmationTick(), HidMirrorState::Tick::keepWaiting);

    // Written to B now, it waits for B's echo; A showing it is no confirmation.
    state.setPending (6, memoryB);
    ASSERT_EQ (state.takeForWrite (false, memoryB), 6);
    EXPECT_EQ (state.received (6, memoryA), HidMirrorState::Received::changed);
    EXPECT_TRUE (state.hasWriteUnderWayFor (memoryB));
    EXPECT_EQ (state.getSent (memoryB), 6);

    // A has not taken its write (it shows 6): it goes out again in A's answer.
    EXPECT_EQ (state.takeForWrite (false, memoryA), 5);
}

TEST (HidMirrorState, AResendWaitsForItsOwnMemory)
{
    HidMirrorState state;
    ASSERT_NO_FATAL_FAILURE (writeFiveOverEight (state, memoryA));
    EXPECT_EQ (state.received (8, memoryA), HidMirrorState::Received::ignored);
    ASSERT_EQ (state.confirmationTick(), HidMirrorState::Tick::keepWaiting);
    ASSERT_TRUE (state.isDirty (memoryA));

    EXPECT_EQ (state.received (3, memoryB), HidMirrorState::Received::changed);
    EXPECT_EQ (state.takeForWrite (false, memoryB), -1);
    EXPECT_EQ (state.confirmationTick(), HidMirrorState::Tick::keepWaiting);
    EXPECT_EQ (state.takeForWrite (false, memoryB), -1);

    EXPECT_EQ (state.received (8, memoryA), HidMirrorState::Received::changed);
    EXPECT_EQ (state.takeForWrite (false, memoryA), 5);
    EXPECT_EQ (state.received (5, memoryA), HidMirrorState::Received::confirmed);
    EXPECT_FALSE (state.hasWriteUnderWay());
}

TEST (HidMirrorState, AValueSetAfterTheSwitchGoesIntoTheNewMemoryAndWinsOverItsOldValue)
{
    HidMirrorState state;
    ASSERT_NO_FATAL_FAILURE (writeFiveOverEight (state, memoryA));
    state.setPending (6, memoryB);

    // B's first report leaves B's write pending and the store showing it; A's write waits.
    EXPECT_EQ (state.received (3, memoryB), HidMirrorState::Received::ignored);
    EXPECT_EQ (state.takeForWrite (false, memoryB), 6);
    EXPECT_EQ (state.received (3, memoryB), HidMirrorState::Received::ignored);
    EXPECT_EQ (state.received (6, memoryB), HidMirrorState::Received::confirmed);
    EXPECT_FALSE (state.hasWriteUnderWayFor (memoryB));
    EXPECT_TRUE (state.hasWriteUnderWayFor (memoryA));
    EXPECT_EQ (state.getSent (memoryA), 5);
}

TEST (HidMirrorState, AValueSetForNoMemoryGoesIntoTheMemoryPushedIntoTheNewestWinning)
{
    // Set during a whole-state change, pushed into B.
    HidMirrorState state;
    state.received (8, memoryA);
    state.setPending (4, memoryA);
    state.setPending (5, HidMirrorState::anyMemory);
    state.enterMemory (memoryB);
    EXPECT_EQ (state.takeForWrite (false, memoryB), 5);

    // The value held for A from before the change stays A's.
    EXPECT_EQ (state.takeForWrite (false, memoryA), 4);

    HidMirrorState ownNewer;
    ownNewer.setPending (5, HidMirrorState::anyMemory);
    ownNewer.setPending (6, memoryB);
    ownNewer.enterMemory (memoryB);
    EXPECT_EQ (ownNewer.takeForWrite (false, memoryB), 6);
    EXPECT_EQ (ownNewer.takeForWrite (false, memoryB), -1);

    HidMirrorState ownOlder;
    ownOlder.setPending (6, memoryB);
    ownOlder.setPending (5, HidMirrorState::anyMemory);
    EXPECT_EQ (ownOlder.takeForWrite (false, memoryB), 5);
    EXPECT_FALSE (ownOlder.isDirty (HidMirrorState::anyMemory));
}

TEST (HidMirrorState, AValueSetAfterTheUnitsCameKeepsItFromBeingApplied)
{
    HidMirrorState state;
    ASSERT_EQ (state.received (8, memoryA), HidMirrorState::Received::changed);
    EXPECT_TRUE (state.mayApplyReceived());
    state.setPending (5, memoryA);
    EXPECT_FALSE (state.mayApplyReceived());
}

TEST (HidMirrorState, AStatusFieldsWriteIsTheSameInEitherMemory)
{
    HidMirrorState state;
    state.received (0);
    state.setPending (1);
    ASSERT_EQ (state.takeForWrite (false), 1);
    EXPECT_FALSE (state.hasWriteUnderWayFor (memoryA));
    EXPECT_EQ (state.received (0), HidMirrorState::Received::ignored);
    EXPECT_EQ (state.received (1), HidMirrorState::Received::confirmed);
}

TEST (HidMirrorState, ALostAnswerIsStillWrittenAgainIntoItsOwnMemory)
{
    HidMirrorState state;
    ASSERT_NO_FATAL_FAILURE (writeFiveOverEight (state, memoryB));
    EXPECT_EQ (state.received (8, memoryB), HidMirrorState::Received::ignored);

    EXPECT_EQ (state.confirmationTick(), HidMirrorState::Tick::keepWaiting);
    EXPECT_EQ (state.takeForWrite (false, memoryA), -1);
    EXPECT_EQ (state.takeForWrite (false, memoryB), 5);
    EXPECT_EQ (state.received (5, memoryB), HidMirrorState::Received::confirmed);
    EXPECT_FALSE (state.hasWriteUnderWay());
}

//==============================================================================
namespace
{
    struct GestureCounter  : public juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override  { (starting ? begins : ends)++; }
        int begins = 0, ends = 0;
    };

    /** A mirror of EQ1 L GAIN on a real instance's store, registered as the bridge does it. */
    class HidMirrorTest  : public ::testing::Test
    {
    protected:
        HidMirrorTest()
        {
            store.addAutomatableListener (mirror.get(), index, true);
            mirror->setValue (store.getAutomatableParam (index));
            report.bytes.fill (0);
        }

        ~HidMirrorTest() override
        {
            if (mirror != nullptr)
                store.removeAutomatableListener (mirror.get(), index);
            mirror.reset();
            instance.reset();
        }

        int step (float value) const    { return automatableStep (index, value); }

        /** The unit sends raw and the message thread gets its turn. */
        void unitSends (int raw)
        {
            mirror->hardwareValueReceived (raw);
            pumpMessages (10);
        }

        /** The first write goes out and the unit answers with the store's 0 dB. */
        void startFromTheUnitsAnswer()
        {
            ASSERT_TRUE (mirror->writeIfPending (report.data()));
            unitSends (step (0.0f));
        }

        /** The unit echoes the value: nothing waits any more and the store holds it. */
        void unitConfirms (float value)
        {
            unitSends (step (value));
            EXPECT_TRUE (mirror->isSettled());
            EXPECT_EQ (store.getAutomatableParam (index), value);
        }

        static constexpr int index = EQ1_L_GAIN;
        static constexpr int byte = 11;
        SimulatedHidSession session;
        std::unique_ptr<LumentropePluginInstance> instance = makeInstance();
        LumentropeParamsManager& store = instance->getParams();
        std::unique_ptr<HidAutomatableParameter> mirror = std::make_unique<HidAutomatableParameter> (
            store, index, LumentropeHidBridge::makeAutomatableFromHardware (index),
            LumentropeHidBridge::makeAutomatableToHardware (index), LumentropeHidBridge::makeAutomatableWriter (index));
        HidReport report;
    };
}

TEST_F (HidMirrorTest, AStoreChangeGoesOutOnceAndTheOldValueOnTheWayIsIgnored)
{
    ASSERT_NO_FATAL_FAILURE (startFromTheUnitsAnswer());
    ASSERT_TRUE (mirror->isSettled());

    store.setAutomatableParam (nullptr, index, 3.0f);
    ASSERT_TRUE (mirror->writeIfPending (report.data()));
    EXPECT_EQ (report[byte], step (3.0f));
    EXPECT_FALSE (mirror->writeIfPending (report.data()));

    // The unit shows its old value once more before the new one arrives.
    unitSends (step (-1.0f));
    EXPECT_EQ (store.getAutomatableParam (index), 3.0f);

    unitConfirms (3.0f);
}

TEST_F (HidMirrorTest, AValueTheUnitAlreadyHoldsIsConfirmedByTheTimerWithoutAResend)
{
    ASSERT_NO_FATAL_FAILURE (startFromTheUnitsAnswer());

    store.setAutomatableParam (nullptr, index, 1.0f);
    store.setAutomatableParam (nullptr, index, 0.0f);
    ASSERT_TRUE (mirror->writeIfPending (report.data()));

    // No echo can come: nothing changes on the unit.
    ASSERT_TRUE (pumpUntil ([&] { return mirror->isSettled(); }, 60000));
    EXPECT_FALSE (mirror->writeIfPending (report.data()));
}

TEST_F (HidMirrorTest, AStoreChangeToTheSameValueMarksNothing)
{
    ASSERT_NO_FATAL_FAILURE (startFromTheUnitsAnswer());
    ASSERT_TRUE (mirror->isSettled());

    store.setAutomatableParam (nullptr, index, 2.0f);
    mirror->writeIfPending (report.data());
    unitSends (step (2.0f));
    mirror->automatableParamChanged (index, 2.0f);
    EXPECT_TRUE (mirror->isSettled());
}

TEST_F (HidMirrorTest, APlugInChangeWaitingToGoOutWinsOverAUnitChangeOnBothSides)
{
    ASSERT_NO_FATAL_FAILURE (startFromTheUnitsAnswer());

    // The user and the unit change the same control at the same moment.
    store.setAutomatableParam (nullptr, index, 6.0f);
    unitSends (step (-6.0f));
    EXPECT_EQ (store.getAutomatableParam (index), 6.0f);

    ASSERT_TRUE (mirror->writeIfPending (report.data()));
    EXPECT_EQ (report[byte], step (6.0f));
    unitConfirms (6.0f);
}

TEST_F (HidMirrorTest, AUnitChangeStillOnItsWayWhenAPlugInChangeIsConfirmedIsDropped)
{
    ASSERT_NO_FATAL_FAILURE (startFromTheUnitsAnswer());

    // The unit's change reaches the HID thread, but the message thread is busy: before it
    // applies it, the user's change goes out and the unit confirms it.
    mirror->hardwareValueReceived (step (-6.0f));
    store.setAutomatableParam (nullptr, index, 6.0f);
    ASSERT_TRUE (mirror->writeIfPending (report.data()));
    mirror->hardwareValueReceived (step (6.0f));

    pumpMessages (20);
    EXPECT_EQ (store.getAutomatableParam (index), 6.0f);
    EXPECT_TRUE (mirror->isSettled());
}

TEST_F (HidMirrorTest, AGestureOpenWhenTheMirrorGoesIsClosed)
{
    GestureCounter host;
    store.getHostParameter (index)->addListener (&host);

    ASSERT_NO_FATAL_FAILURE (startFromTheUnitsAnswer());
    unitSends (step (5.0f));
    ASSERT_TRUE (pumpUntil ([&] { return mirror->isGestureActive(); }));
    EXPECT_EQ (host.begins, 1);

    // The unit goes away within the gesture and its bridge is deleted.
    store.removeAutomatableListener (mirror.get(), index);
    mirror.reset();
    EXPECT_EQ (host.ends, 1);

    // The host hears the next gesture on this parameter again.
    store.beginAutomatableGesture (nullptr, index);
    store.endAutomatableGesture (nullptr, index);
    EXPECT_EQ (host.begins, 2);
    store.getHostParameter (index)->removeListener (&host);
}

TEST_F (HidMirrorTest, ANonAutomatableValueOfAnotherTypeButTheSameNumberCountsAsAChange)
{
    HidNonAutomatableParameter scale (store, GRAPH_SCALE, LumentropeHidBridge::makeNonAutomatableFromHardware (GRAPH_SCALE),
                                      LumentropeHidBridge::makeNonAutomatableToHardware (GRAPH_SCALE),
                                      LumentropeHidBridge::makeNonAutomatableWriter (GRAPH_SCALE));
    store.addNonAutomatableListener (&scale, GRAPH_SCALE);
    scale.writeIfPending (report.data());

    store.setNonAutomatableParam (nullptr, GRAPH_SCALE, 1);
    ASSERT_TRUE (scale.writeIfPending (report.data()));
    EXPECT_EQ (report[63] & 2, 2);

    store.setNonAutomatableParam (nullptr, GRAPH_SCALE, 1);
    EXPECT_FALSE (scale.writeIfPending (report.data()));

    store.setNonAutomatableParam (nullptr, GRAPH_SCALE, 1.0);
    EXPECT_TRUE (scale.writeIfPending (report.data()));
}

//==============================================================================
// A raw step never spills out of its field; and a value the store can hold (every write to it
// is snapped to the parameter's range and steps) gives a step that its field carries as it is,
// without wrapping round, and that reads back as a value of the parameter's range.
TEST (HidMirrorRanges, NoValueWritesAStepOutsideItsField)
{
    const float extremes[] = { -1.0e9f, -1000.0f, -1.0f, -0.5f, 0.0f, 0.3f, 1.0f, 2.0f, 99.5f, 100.0f, 101.0f,
                               155.0f, 255.0f, 1000.0f, 23064.0f, 30000.0f, 1.0e9f,
                               std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };

    SimulatedHidSession session;
    auto instance = makeInstance();
    auto& store = instance->getParams();

    for (int index = 0; index < SNAPSHOT; ++index)
    {
        const auto field = HidReportLayout::automatableField (index);
        const auto range = parameterRangeFor (index, false);
        auto* host = dynamic_cast<KvDawParameter*> (store.getHostParameter (index));
        ASSERT_NE (host, nullptr);

        auto values = std::vector<float> (std::begin (extremes), std::end (extremes));
        values.push_back ((float) range.start);
        values.push_back ((float) range.end);

        for (auto value : values)
        {
            // Any value at all: only its own field changes.
            {
                const auto raw = LumentropeHidBridge::makeAutomatableToHardware (index) (value);
                HidReport report, untouched;
                LumentropeHidBridge::makeAutomatableWriter (index) (report.data(), raw);

                for (int byte = 0; byte < HidReport::size; ++byte)
                {
                    if (byte != field.byte && ! (HidReportLayout::isLockIndex (index) && byte == HidReportLayout::lockWrittenByte))
                    {
                        EXPECT_EQ (report[byte], untouched[byte]) << automatableParamName (index) << " spills into byte " << byte;
                    }
                }
            }

            // A value the store can hold.
            store.setAutomatableParam (nullptr, index, value);
            const auto held = store.getAutomatableParam (index);

            if (std::isnan (value))
                continue;   // what the store makes of NaN is the store's business

            EXPECT_EQ (host->snapPlainValue (held), held) << automatableParamName (index) << " at " << value;

            const auto raw = LumentropeHidBridge::makeAutomatableToHardware (index) (held);
            HidReport report;
            LumentropeHidBridge::makeAutomatableWriter (index) (report.data(), raw);

            EXPECT_EQ (HidReportLayout::readField (report.data(), field), raw)
                << automatableParamName (index) << " at " << held << " gives raw " << raw;

            const auto back = LumentropeHidBridge::makeAutomatableFromHardware (index) (raw);
            EXPECT_TRUE (back >= (float) range.start && back <= (float) range.end)
                << automatableParamName (index) << " at " << held << " reads back " << back;
        }
    }

    instance.reset();
}

TEST_F (HidMirrorTest, AGestureLastsItsFullTimeAfterTheMessageLoopStalled)
{
    // A host that services the plug-in's message loop from its own run loop may leave it
    // waiting a while. The framework's timers then count the wait against a timer started
    // right after it, which must not end the host's gesture early.
    struct Ticker  : public juce::Timer { void timerCallback() override {} } ticker;
    ticker.startTimer (5);

    ASSERT_NO_FATAL_FAILURE (startFromTheUnitsAnswer());
    pumpMessages (50);

    mirror->hardwareValueReceived (step (5.0f));
    juce::Thread::sleep (250);

    const auto start = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (pumpUntil ([&] { return mirror->isGestureActive(); }, 60000));
    ASSERT_TRUE (pumpUntil ([&] { return ! mirror->isGestureActive(); }, 60000));
    const auto lasted = juce::Time::getMillisecondCounter() - start;

    // Its full time at least, whatever the stall left on the timers' count; how much longer is
    // the machine's load (the waits above are hang bounds).
    EXPECT_GE (lasted, 290u);
    ticker.stopTimer();
}

//==============================================================================
// The unit's own timing decides how long a turn's host gesture lasts, not when the message
// loop got round to it. The mirror reads a clock the test moves by hand.
namespace
{
    class HidMirrorGestureTiming  : public HidMirrorTest
    {
    protected:
        HidMirrorGestureTiming()
        {
            mirror->useClock ([this] { return clockMs.load(); });
            store.getHostParameter (index)->addListener (&host);
        }

        ~HidMirrorGestureTiming() override
        {
            store.getHostParameter (index)->removeListener (&host);
        }

        // The unit's answer, then the first step of a turn, with the HID thread's reads of
        // the unit's reports timed by reportReadMs.
        void startTurnHearingReports()
        {
            reportReadMs = clockMs.load();
            mirror->hearReportsFrom ([this] { return reportReadMs.load(); });
            ASSERT_NO_FATAL_FAILURE (startFromTheUnitsAnswer());
            turnStartMs = clockMs.load();

            mirror->hardwareValueReceived (step (1.0f));
            ASSERT_TRUE (pumpUntil ([&] { return mirror->isGestureActive(); }));
        }

        std::atomic<juce::int64> clockMs { 1000000 };
        std::atomic<juce::int64> reportReadMs { 0 };
        juce::int64 turnStartMs = 0;
        GestureCounter host;
    };
}

TEST_F (HidMirrorGestureTiming, TheGapBetweenTwoChangesIsTheOneBetweenReadingThem)
{
    ASSERT_NO_FATAL_FAILURE (startFromTheUnitsAnswer());
    const auto start = clockMs.load();

    // Read at once; applied only 180 ms later, the message loop being busy meanwhile.
    mirror->hardwareValueReceived (step (1.0f));
    clockMs = start + 180;
    ASSERT_TRUE (pumpUntil ([&] { return mirror->isGestureActive(); }));

    // The next step is read 200 ms after the first and applied at once: the gesture now ends
    // three times 200 ms after it, not after the 20 ms the loop saw between the two.
    clockMs = start + 200;
    mirror->hardwareValueReceived (step (2.0f));
    ASSERT_TRUE (pumpUntil ([&] { return store.getAutomatableParam (index) == 2.0f; }));

    clockMs = start + 750;
    pumpMessages (800);
    EXPECT_TRUE (mirror->isGestureActive());

    clockMs = start + 801;
    EXPECT_TRUE (pumpUntil ([&] { return ! mirror->isGestureActive(); }));
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
}

TEST_F (HidMirrorGestureTiming, AChangeReadBeforeTheEndButNotYetAppliedStaysInTheGesture)
{
    ASSERT_NO_FATAL_FAILURE (startFromTheUnitsAnswer());
    const auto start = clockMs.load();

    mirror->hardwareValueReceived (step (1.0f));
    ASSERT_TRUE (pumpUntil ([&] { return mirror->isGestureActive(); }));

    // The gesture's timer comes due while the loop is busy; the unit's next step is read
    // 250 ms after the first, before the loop dispatches again, so its update queues
    // behind the timer's call.
    juce::Thread::sleep (700);
    clockMs = start + 250;
    mirror->hardwareValueReceived (step (2.0f));
    clockMs = start + 320;

    ASSERT_TRUE (pumpUntil ([&] { return store.getAutomatableParam (index) == 2.0f; }));
    EXPECT_TRUE (mirror->isGestureActive());

    clockMs = start + 2000;
    EXPECT_TRUE (pumpUntil ([&] { return ! mirror->isGestureActive(); }));
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
}

TEST_F (HidMirrorGestureTiming, TheGestureWaitsForAReportReadAfterItsTimeWhileReportsCome)
{
    ASSERT_NO_FATAL_FAILURE (startTurnHearingReports());
    const auto start = turnStartMs;

    // 300 ms on, the HID thread has not read the unit since: a step made meanwhile may be
    // in the report still to be read.
    clockMs = start + 400;
    pumpMessages (500);
    EXPECT_TRUE (mirror->isGestureActive());

    // It was: read late, it still belongs to the turn.
    mirror->hardwareValueReceived (step (2.0f));
    reportReadMs = start + 400;
    ASSERT_TRUE (pumpUntil ([&] { return store.getAutomatableParam (index) == 2.0f; }));
    EXPECT_TRUE (mirror->isGestureActive());

    // A report read after the next due time that shows nothing new ends it.
    clockMs = start + 2000;
    pumpMessages (1200);
    EXPECT_TRUE (mirror->isGestureActive());
    reportReadMs = start + 2000;
    EXPECT_TRUE (pumpUntil ([&] { return ! mirror->isGestureActive(); }));
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
}

TEST_F (HidMirrorGestureTiming, ALinkThatStopsReportingDoesNotHoldTheGestureForGood)
{
    ASSERT_NO_FATAL_FAILURE (startTurnHearingReports());
    const auto start = turnStartMs;

    clockMs = start + 300 + HidAutomatableParameter::longestWaitForReportMs + 50;
    EXPECT_TRUE (pumpUntil ([&] { return ! mirror->isGestureActive(); }));
    EXPECT_EQ (host.ends, 1);
}

//==============================================================================
// After a turn's gesture has ended, a host in Touch plays its automation again and sends the
// plug-in its old value. The unit's owner turning on meanwhile must win over that value
// while it has not reached the unit: the host records the turn in a gesture of its own.
TEST_F (HidMirrorGestureTiming, AUnitChangeWinsOverTheHostsValueNotYetWrittenToTheUnit)
{
    struct Case { const char* what; bool hostValueFirst; };

    const Case cases[] =
    {
        { "the host's value reaches the store before the unit's step is read", true },
        { "the unit's step is read while the host's value is on its way to the store", false },
    };

    ASSERT_NO_FATAL_FAILURE (startFromTheUnitsAnswer());
    auto* hostParameter = dynamic_cast<KvDawParameter*> (store.getHostParameter (index));
    ASSERT_NE (hostParameter, nullptr);
    auto turn = 1.0f;

    for (const auto& c : cases)
    {
        // The turn so far, applied and its gesture ended.
        mirror->hardwareValueReceived (step (turn));
        ASSERT_TRUE (pumpUntil ([&] { return store.getAutomatableParam (index) == turn; })) << c.what;
        clockMs += 5000;
        ASSERT_TRUE (pumpUntil ([&] { return ! mirror->isGestureActive(); })) << c.what;
        const auto beginsBefore = host.begins;

        // The host plays back 0 dB; the unit shows the next step.
        turn += 1.0f;

        if (c.hostValueFirst)
        {
            hostParameter->setValue (hostParameter->normalisedPositionOf (0.0f));
            ASSERT_TRUE (pumpUntil ([&] { return store.getAutomatableParam (index) == 0.0f; })) << c.what;
            mirror->hardwareValueReceived (step (turn));
        }
        else
        {
            // The host's value is on its way to the store (queued on the message thread)
            // when the HID thread reads the step.
            hostParameter->setValue (hostParameter->normalisedPositionOf (0.0f));
            mirror->hardwareValueReceived (step (turn));
        }

        // The HID thread answers the report it read: the host's old value does not go out.
        EXPECT_FALSE (mirror->writeIfPending (report.data())) << c.what;

        ASSERT_TRUE (pumpUntil ([&] { return store.getAutomatableParam (index) == turn; })) << c.what;
        EXPECT_EQ (host.begins, beginsBefore + 1) << c.what;
        EXPECT_TRUE (mirror->isGestureActive()) << c.what;
        EXPECT_FALSE (mirror->writeIfPending (report.data())) << c.what;
        EXPECT_TRUE (mirror->isSettled()) << c.what;
    }
}
