/*
 * Drives the chart's band handles, value boxes, wheel bursts and audition shading through a live
 * editor and checks what reaches the parameters and the host. A typical test sets parameters,
 * attaches a recorder, sends pointer events to the chart, and then compares values, recorded
 * events and gesture depths. A recorder has to be created, or cleared, after the set-up writes
 * that it should not contain. Fades that need display frames run in a derived fixture that puts
 * the editor in a window, and a parameterised fixture repeats the hold, wheel and release sequence
 * for each row of a band table.
 */
#include "chart/ChartEditorRig.h"
#include "chart/curves/AuditionGraphNode.h"
#include "core/ValueRanges.h"
#include "core/constants/CommandIds.h"
#include "dsp/audition/AuditionBand.h"
#include "support/RepaintCounter.h"
#include "support/TolerateXErrors.h"
#include "panels/FilterParamsBox.h"
#include "panels/ParamSlider.h"
#include "panels/ParamsPanelView.h"
#include "widgets/KvSlider.h"
#include "widgets/LumentropeAudioProcessorEditor.h"

using namespace lmt::test;

namespace
{
    using ChartHandles = ChartEditorRig;
}

//==============================================================================
TEST_F (ChartHandles, AnEqDragIsOneGestureAndHeld200MsInStereoAuditionsBothChannels)
{
    ASSERT_NE (chart, nullptr);
    set (EQ2_L_BYPASS, 0.0f);
    // The rig's constructor switched auditing off, so this test has to ask for it.
    rig.setNonAutomatable (AUDITING_OPTION, true);
    HostEventLog frequency (*rig.params.getHostParameter (EQ2_L_FREQUENCY));
    HostEventLog gain (*rig.params.getHostParameter (EQ2_L_GAIN));
    NonAutomatableWrites audition (rig.params, { FILTER_AUDITION_LEFT, FILTER_AUDITION_RIGHT });

    const auto start = centreOf (eq2);
    press (start);
    dragTo (start + juce::Point<float> (40.0f, -60.0f));
    // The wait outlasts the 200 ms hold, so the audition has begun before the second drag. That
    // drag must not write the band's code again, which is why exactly one write per channel is
    // expected below.
    pumpMessages (300);
    dragTo (start + juce::Point<float> (60.0f, -80.0f));

    ASSERT_EQ (audition.of (FILTER_AUDITION_LEFT).size(), 1u);
    EXPECT_EQ ((int) audition.of (FILTER_AUDITION_LEFT)[0], AuditionBand::eq2Bell);
    ASSERT_EQ (audition.of (FILTER_AUDITION_RIGHT).size(), 1u);
    EXPECT_EQ ((int) audition.of (FILTER_AUDITION_RIGHT)[0], AuditionBand::eq2Bell);

    // The values are where the pointer put them, snapped at the release.
    const auto& axes = handle (eq2).getAxes();
    // The expectation starts from the handle's centre before the drag: the last drag point is 60
    // pixels right of it and 80 above, and y grows downwards, hence the minus. The axes turn the
    // point into a frequency and a gain, and the parameter's range snaps both.
    const auto expectedFrequency = (float) parameterRangeFor (EQ2_L_FREQUENCY).snapToLegalValue (axes.xToFrequency (start.x + 60.0f));
    const auto expectedGain = (float) parameterRangeFor (EQ2_L_GAIN).snapToLegalValue (axes.yToValue (start.y - 80.0f));
    release (start + juce::Point<float> (60.0f, -80.0f));

    EXPECT_EQ (value (EQ2_L_FREQUENCY), expectedFrequency);
    EXPECT_EQ (value (EQ2_L_GAIN), expectedGain);
    EXPECT_TRUE (frequency.isOneGestureHoldingEveryValue());
    EXPECT_TRUE (gain.isOneGestureHoldingEveryValue());
    // The last write on each channel has to be 0, the code that ends an audition; the band's own
    // code came first.
    EXPECT_EQ ((int) audition.of (FILTER_AUDITION_LEFT).back(), 0);
    EXPECT_EQ ((int) audition.of (FILTER_AUDITION_RIGHT).back(), 0);
}

TEST_F (ChartHandles, InMsModeOnlyTheHandlesChannelIsAuditionedAndWithoutAuditingOnlyTheClosingZerosAreWritten)
{
    set (EQ2_L_BYPASS, 0.0f);
    set (EQ_MODE, 1.0f);
    rig.setNonAutomatable (AUDITING_OPTION, true);
    NonAutomatableWrites audition (rig.params, { FILTER_AUDITION_LEFT, FILTER_AUDITION_RIGHT });

    press (centreOf (eq2));
    // downAt was set by press to the handle's centre, so this drag is 10 pixels to the right with
    // the gain direction left alone.
    dragTo (downAt + juce::Point<float> (10.0f, 0.0f));
    pumpMessages (300);
    EXPECT_EQ (audition.of (FILTER_AUDITION_LEFT).size(), 1u);
    EXPECT_TRUE (audition.of (FILTER_AUDITION_RIGHT).empty());
    release (downAt + juce::Point<float> (10.0f, 0.0f));

    rig.setNonAutomatable (AUDITING_OPTION, false);
    // The first half's writes are dropped, so that the count of 2 below belongs to the second
    // press alone.
    audition.writes.clear();
    press (centreOf (eq2));
    dragTo (downAt + juce::Point<float> (10.0f, 0.0f));
    pumpMessages (300);
    release (downAt + juce::Point<float> (10.0f, 0.0f));

    // A release writes 0 to both channels even if no audition ever began. The long hold between
    // press and release shows that nothing else is written while auditing is off.
    ASSERT_EQ (audition.writes.size(), 2u);
    EXPECT_EQ ((int) audition.writes[0].second, 0);
    EXPECT_EQ ((int) audition.writes[1].second, 0);
}

TEST_F (ChartHandles, ADragBeyondTheChartKeepsTheBandsLimits)
{
    set (EQ2_L_BYPASS, 0.0f);
    const auto gainRange = parameterRangeFor (EQ2_L_GAIN);
    const auto frequencyRange = parameterRangeFor (EQ2_L_FREQUENCY);

    // The pointer ends 400 pixels beyond the right and bottom edges. Right means higher frequency
    // and down means lower gain, so the frequency has to stop at the end of its range and the gain
    // at the start of its own.
    press (centreOf (eq2));
    dragTo ({ (float) chart->getWidth() + 400.0f, (float) chart->getHeight() + 400.0f });
    release ({ (float) chart->getWidth() + 400.0f, (float) chart->getHeight() + 400.0f });

    EXPECT_EQ (value (EQ2_L_GAIN), (float) gainRange.start);
    EXPECT_EQ (value (EQ2_L_FREQUENCY), (float) frequencyRange.end);
}

TEST_F (ChartHandles, TakingHoldOfABypassedBandSwitchesItOnAndADoubleClickBypassesItAgain)
{
    set (EQ2_L_BYPASS, 1.0f);
    HostEventLog bypass (*rig.params.getHostParameter (EQ2_L_BYPASS));

    // The press alone leaves the bypass at 1; the first drag step is what clears it. A plain click
    // on a bypassed band can therefore not be used here to switch it on.
    press (centreOf (eq2));
    EXPECT_EQ (value (EQ2_L_BYPASS), 1.0f);
    dragTo (downAt + juce::Point<float> (5.0f, 5.0f));
    EXPECT_EQ (value (EQ2_L_BYPASS), 0.0f);
    release (downAt + juce::Point<float> (5.0f, 5.0f));
    EXPECT_TRUE (bypass.isOneGestureHoldingEveryValue());

    // The centre is read again because the drag moved the handle.
    const auto at = centreOf (eq2);
    move (at);
    // The rig's press and release do not add up to a double click, so the chart's handler is
    // called directly with a click count of 2.
    chart->mouseDoubleClick (mouseEvent (*chart, at, {}, at, 2));
    EXPECT_EQ (value (EQ2_L_BYPASS), 1.0f);
}

// Taking hold of a band without moving it, or double-clicking into one of its value fields,
// opens gestures that change nothing: the undo history stays as it was, redo steps included.
TEST_F (ChartHandles, AClickThatChangesNothingKeepsTheUndoHistoryAndItsRedoSteps)
{
    set (EQ2_L_BYPASS, 0.0f);
    // The undo history reads this hand-driven clock instead of real time, so the gaps between
    // edits are the same however slowly the test runs.
    juce::uint32 clock = 1000000;
    auto& history = rig.params.getUndoManager();
    history.setClock ([&clock] { return clock; });

    // Two complete gestures, 1000 ms apart on the test's clock, have to become two separate undo
    // steps: one undo then goes from 6 back to 3, which leaves a redo step for the clicks below to
    // endanger.
    for (const auto gain : { 3.0f, 6.0f })
    {
        clock += 1000;
        rig.params.beginAutomatableGesture (nullptr, EQ2_L_GAIN);
        rig.params.setAutomatableParam (nullptr, EQ2_L_GAIN, gain);
        rig.params.endAutomatableGesture (nullptr, EQ2_L_GAIN);
    }

    rig.params.commandReceived (KvCommand (CommandIds::undo));
    pumpMessages (10);
    ASSERT_EQ (value (EQ2_L_GAIN), 3.0f);
    // The count is taken after the undo, as the state that the clicks must preserve. An unchanged
    // count alone would not show that the redo step is still available, so the helper below checks
    // CAN_REDO as well.
    const auto entries = history.getNumEntries();

    const auto expectHistoryKept = [&] (const char* what)
    {
        EXPECT_EQ (history.getNumEntries(), entries) << what;
        EXPECT_TRUE ((bool) rig.nonAutomatable (CAN_REDO)) << what;
    };

    clock += 1000;
    click (centreOf (eq2));
    pumpMessages (10);
    expectHistoryKept ("a click on the handle");

    // Field 2 of an EQ band's box is its Q; field 0 is the frequency and field 1 the gain.
    const auto at = fieldCentre (eq2, 2);
    for (int i = 0; i < 2; ++i)
    {
        clock += 200;
        click (at);
    }

    // JUCE delivers a double click after the second release, so it follows the two complete
    // clicks.
    chart->mouseDoubleClick (mouseEvent (*chart, at, {}, at, 2));
    ASSERT_TRUE (box (eq2).getField (2)->isBeingEdited());
    // Passing true throws the editor's text away, so closing the field does not enter a value.
    box (eq2).getField (2)->hideEditor (true);
    pumpMessages (10);
    expectHistoryKept ("a double click into the Q field");

    // Redo has to bring back the 6, which shows that the kept step is still the right one and not
    // just counted.
    rig.params.commandReceived (KvCommand (CommandIds::redo));
    pumpMessages (10);
    EXPECT_EQ (value (EQ2_L_GAIN), 6.0f);
}

TEST_F (ChartHandles, TheEqWheelSetsQInItsOwnGestureAndTakesItFromAutoQ)
{
    set (EQ2_L_BYPASS, 0.0f);
    // 10 is the upper end of the bandwidth here, so a notch upwards has nowhere to go and must not
    // write at all.
    set (EQ2_L_BANDWIDTH, 10.0f);
    IndexedWrites writes (rig.params, { EQ2_L_BANDWIDTH, EQ2_L_AUTOQ });

    // At the top, upward changes nothing.
    wheel (centreOf (eq2), 1.0f);
    EXPECT_TRUE (writes.writes.empty());
    // Ending this burst by hand makes the next notch start a fresh one with its own gesture.
    handle (eq2).getOwnWheelEvent()->finish();

    // AUTO Q on: the first step hands the Q back to the user, then sets it.
    set (EQ2_L_GAIN, 6.0f);
    set (EQ2_L_AUTOQ, 1.0f);
    // With AUTO Q on and a gain of 6, the bandwidth is no longer the 10 set above. The assertion
    // that it is below 5 makes sure that the next notch has room to raise it.
    const auto autoQ = value (EQ2_L_BANDWIDTH);
    ASSERT_LT (autoQ, 5.0f);
    // Switching AUTO Q on caused writes of its own; they are cleared so that index 0 is the first
    // write of the wheel step.
    writes.writes.clear();
    HostEventLog q (*rig.params.getHostParameter (EQ2_L_BANDWIDTH));
    wheel (centreOf (eq2), 1.0f);

    // The order matters: AUTOQ has to go to 0 before the bandwidth is written, and the first new
    // bandwidth has to start from the automatic value and lie above it.
    ASSERT_GE (writes.writes.size(), 2u);
    EXPECT_EQ (writes.writes[0], std::make_pair ((int) EQ2_L_AUTOQ, 0.0f));
    EXPECT_EQ (writes.writes[1].first, (int) EQ2_L_BANDWIDTH);
    EXPECT_GT (writes.writes[1].second, autoQ);

    // The burst ends after its timeout, closing the gesture.
    EXPECT_TRUE (pumpUntil ([this] { return ! handle (eq2).getOwnWheelEvent()->isGestureRunning(); }, 60000));
    EXPECT_TRUE (q.isOneGestureHoldingEveryValue());
    EXPECT_EQ (rig.params.getAutomatableGestureDepth (EQ2_L_BANDWIDTH), 0);
}

// One notch up gives exactly two writes, in this order: resonance is enabled, then its value goes
// from 40 to 55, a step of 15. The enable switch starts at 0 so that the first write is really
// needed.
TEST_F (ChartHandles, TheHpfWheelSwitchesResonanceOnAndRaisesIt)
{
    set (HPF_L_BYPASS, 0.0f);
    set (HPF_L_RESONANT_ENABLE, 0.0f);
    set (HPF_L_RESONANCE, 40.0f);
    IndexedWrites writes (rig.params, { HPF_L_RESONANT_ENABLE, HPF_L_RESONANCE });

    wheel (centreOf (SectionMasks::hpf), 1.0f);

    ASSERT_EQ (writes.writes.size(), 2u);
    EXPECT_EQ (writes.writes[0], std::make_pair ((int) HPF_L_RESONANT_ENABLE, 1.0f));
    EXPECT_EQ (writes.writes[1], std::make_pair ((int) HPF_L_RESONANCE, 55.0f));
    handle (SectionMasks::hpf).getOwnWheelEvent()->finish();
    EXPECT_EQ (rig.params.getAutomatableGestureDepth (HPF_L_RESONANCE), 0);
}

// The hold and the wheel burst both open gestures on the same handle, and the burst ends first.
// Its end must not close what the hold still needs: the three drags that follow write frequencies,
// and each of them has to fall inside the hold's gesture until the release closes it.
TEST_F (ChartHandles, AnHpfWheelBurstEndingWhileTheBandIsHeldLeavesNoLaterDragWriteOutsideAGesture)
{
    set (HPF_L_BYPASS, 0.0f);
    HostEventLog frequency (*rig.params.getHostParameter (HPF_L_FREQUENCY));
    auto& hpf = handle (SectionMasks::hpf);

    press (centreOf (SectionMasks::hpf));
    wheel (downAt, 1.0f);
    hpf.getOwnWheelEvent()->finish();       // the burst's time-out, the mouse still held

    for (float dx : { 60.0f, 120.0f, 200.0f })
        dragTo (downAt + juce::Point<float> (dx, 0.0f));

    release (downAt + juce::Point<float> (200.0f, 0.0f));

    // An empty log would pass the next check, so first make sure that the drags wrote something.
    EXPECT_GT (frequency.count ("value"), 0);
    EXPECT_TRUE (everyValueInsideAGesture (frequency));
    EXPECT_EQ (rig.params.getAutomatableGestureDepth (HPF_L_FREQUENCY), 0);
    EXPECT_EQ (hpf.getOpenGestureSets(), 0);
}

// Here the wheel burst and the hold meet on the bandwidth of an EQ band. The burst ends while the
// button is down, a drag follows, and the release has to bring the depth back to 0.
TEST_F (ChartHandles, AWheelBurstEndingWhileAnEqBandIsHeldIsClosedWithTheRelease)
{
    set (EQ2_L_BYPASS, 0.0f);
    HostEventLog q (*rig.params.getHostParameter (EQ2_L_BANDWIDTH));

    press (centreOf (eq2));
    wheel (downAt, 1.0f);
    handle (eq2).getOwnWheelEvent()->finish();
    dragTo (downAt + juce::Point<float> (30.0f, 0.0f));
    release (downAt + juce::Point<float> (30.0f, 0.0f));

    EXPECT_EQ (rig.params.getAutomatableGestureDepth (EQ2_L_BANDWIDTH), 0);
    EXPECT_TRUE (everyValueInsideAGesture (q));
    // The nested gestures must look like one to the host: a single begin, although both the hold
    // and the burst were at work.
    EXPECT_EQ (q.count ("begin"), 1);
}

TEST_F (ChartHandles, ALoBoostDragToTheTopPostsTheCurvesKnobValueAndTheSnappedValueAtTheEnd)
{
    set (PUL_L_BYPASS, 0.0f);
    set (PUL_L_LO_BOOST, 5.0f);
    set (PUL_L_LO_FREQUENCY, 60.0f);
    NonAutomatableWrites drags (rig.params, { HANDLE_XYQ_DRAG });
    const auto loBoost = SectionMasks::loBoost;
    // This handle is not necessarily picked up at its centre. Subtracting the pointer offset gives
    // the point to press, and the hover check after the press confirms that the chart took this
    // band and not a neighbour.
    const auto offset = handle (loBoost).getPointerOffset();

    press (centreOf (loBoost) - offset);
    ASSERT_EQ (chart->getHoveredMask(), loBoost);
    // The pointer goes far above the chart with x unchanged, so the boost runs to the top of its
    // travel while the frequency stays put.
    dragTo ({ downAt.x, -1000.0f });

    // The message is an array with the band's mask at index 0 and the value of the vertical axis
    // at index 2. While dragging, that value is not snapped yet: 10.611 at the top.
    const auto during = drags.of (HANDLE_XYQ_DRAG).back();
    ASSERT_EQ (during.size(), 3);
    EXPECT_EQ ((int) during[0], loBoost);
    EXPECT_NEAR ((double) during[2], 10.611, 0.001);

    release ({ downAt.x, -1000.0f });
    const auto atEnd = drags.of (HANDLE_XYQ_DRAG).back();
    // The message sent at the release carries the snapped value, and the parameter has to hold the
    // same number, so whoever listens to the messages ends up in step with the host.
    EXPECT_EQ ((double) atEnd[2], parameterRangeFor (PUL_L_LO_BOOST).snapToLegalValue (10.611));
    EXPECT_EQ (value (PUL_L_LO_BOOST), (float) (double) atEnd[2]);

    // Both low bands follow the shared frequency.
    EXPECT_EQ (handle (SectionMasks::loCut).getFrequency(), value (PUL_L_LO_FREQUENCY));
}

TEST_F (ChartHandles, APassiveFrequencyFieldShowsTheHandleWhileHeldAndTheParameterOnceLetGo)
{
    set (PUL_L_BYPASS, 0.0f);
    set (PUL_L_HI_BOOST, 6.0f);
    const auto hiBoost = SectionMasks::hiBoost;
    auto& field = *box (hiBoost).getField (0);

    // isHandleDriven tells which source the box shows: the handle from press to release, the
    // parameter otherwise. The text is therefore checked once during the drag and once more after
    // a parameter write that follows the release.
    press (centreOf (hiBoost));
    EXPECT_TRUE (box (hiBoost).isHandleDriven());
    dragTo (downAt + juce::Point<float> (13.0f, 0.0f));
    EXPECT_TRUE (field.getText().endsWith ("kHz"));
    EXPECT_TRUE (field.getText().contains ("."));             // the dragged value, one decimal
    release (downAt + juce::Point<float> (13.0f, 0.0f));
    EXPECT_FALSE (box (hiBoost).isHandleDriven());

    // A knob, the host or the unit moves the frequency: the field follows.
    set (PUL_L_HI_BOOST_FREQUENCY, 16000.0f);
    // Read from the parameter, 16000 has no decimal, unlike the dragged text that contained a
    // point.
    EXPECT_EQ (field.getText(), "16 kHz");
    EXPECT_FALSE (field.isItalic());
}

//==============================================================================
TEST_F (ChartHandles, AQFieldDragged250PixelsSpansItsRangeInOneGesture)
{
    set (EQ2_L_BYPASS, 0.0f);
    // Starting at the bottom of the range lets one drag cover all of it.
    set (EQ2_L_BANDWIDTH, (float) parameterRangeFor (EQ2_L_BANDWIDTH).start);
    showBoxOf (eq2);
    // The recorders come after showBoxOf, whose click on the handle opens gestures of its own.
    HostEventLog q (*rig.params.getHostParameter (EQ2_L_BANDWIDTH));
    HostEventLog frequency (*rig.params.getHostParameter (EQ2_L_FREQUENCY));

    const auto at = fieldCentre (eq2, 2);
    move (at);
    ASSERT_EQ (handle (eq2).getHoveredControl(), box (eq2).getField (2));
    press (at);
    // Upwards raises the value. 125 of 250 pixels is a proportion of 0.5, which the range turns
    // into a bandwidth before it is snapped; the drag to 250 pixels has to reach the range's end.
    // Both are measured from the press and not from the previous step.
    dragTo (at - juce::Point<float> (0.0f, 125.0f));
    EXPECT_NEAR (value (EQ2_L_BANDWIDTH), (float) parameterRangeFor (EQ2_L_BANDWIDTH).snapToLegalValue (
                     parameterRangeFor (EQ2_L_BANDWIDTH, true).convertFrom0to1 (0.5)), 0.05f);
    dragTo (at - juce::Point<float> (0.0f, 250.0f));
    release (at - juce::Point<float> (0.0f, 250.0f));

    EXPECT_EQ (value (EQ2_L_BANDWIDTH), (float) parameterRangeFor (EQ2_L_BANDWIDTH).end);
    EXPECT_TRUE (q.isOneGestureHoldingEveryValue());
    EXPECT_TRUE (frequency.events.empty());     // the press went to the field: no gesture on the frequency
}

TEST_F (ChartHandles, AFineQFieldDragNeedsTenTimesTheTravel)
{
    set (EQ2_L_BYPASS, 0.0f);
    const auto range = parameterRangeFor (EQ2_L_BANDWIDTH, true);
    set (EQ2_L_BANDWIDTH, (float) range.start);
    showBoxOf (eq2);

    // The modifier is taken from KvSlider, so the test follows whatever that class uses as the
    // fine key.
    const auto fine = KvSlider::fineModifierForWrapper();
    const auto at = fieldCentre (eq2, 2);
    move (at);
    press (at);
    // With the fine key, 250 pixels count for a tenth: 250 / 10 / 250 gives a proportion of 0.1
    // instead of the full range.
    dragTo (at - juce::Point<float> (0.0f, 250.0f), fine);
    EXPECT_NEAR (value (EQ2_L_BANDWIDTH), (float) parameterRangeFor (EQ2_L_BANDWIDTH).snapToLegalValue (range.convertFrom0to1 (0.1)), 0.051f);
    release (at - juce::Point<float> (0.0f, 250.0f));
    EXPECT_EQ (rig.params.getAutomatableGestureDepth (EQ2_L_BANDWIDTH), 0);
}

// A press on field 0 takes hold of the handle with its vertical movement locked. Of the drag by
// (50, 70) just the 50 across may count, so the frequency rises and the gain stays exactly as it
// was.
TEST_F (ChartHandles, PressingTheFrequencyFieldMovesTheHandleAcrossOnly)
{
    set (EQ2_L_BYPASS, 0.0f);
    set (EQ2_L_GAIN, 3.0f);
    showBoxOf (eq2);
    const auto gainBefore = value (EQ2_L_GAIN);
    const auto frequencyBefore = value (EQ2_L_FREQUENCY);

    const auto at = fieldCentre (eq2, 0);
    press (at);
    EXPECT_TRUE (handle (eq2).isLockY());
    dragTo (at + juce::Point<float> (50.0f, 70.0f));
    release (at + juce::Point<float> (50.0f, 70.0f));

    EXPECT_EQ (value (EQ2_L_GAIN), gainBefore);
    EXPECT_GT (value (EQ2_L_FREQUENCY), frequencyBefore);
}

TEST_F (ChartHandles, ClickingAnEngagedBandsButtonBypassesItInOneGestureAndDoesNotMoveIt)
{
    set (EQ2_L_BYPASS, 0.0f);
    showBoxOf (eq2);
    HostEventLog bypass (*rig.params.getHostParameter (EQ2_L_BYPASS));
    const auto frequencyBefore = value (EQ2_L_FREQUENCY);

    const auto at = engageCentre (eq2);
    press (at);
    EXPECT_TRUE (handle (eq2).isOverEngageButton());
    // A small slip of (2, 1) pixels during the click must still count as a click on the button and
    // must not be taken for a drag of the band, hence the unchanged frequency below.
    dragTo (at + juce::Point<float> (2.0f, 1.0f));
    release (at + juce::Point<float> (2.0f, 1.0f));

    EXPECT_EQ (value (EQ2_L_BYPASS), 1.0f);
    EXPECT_TRUE (bypass.isOneGestureHoldingEveryValue());
    EXPECT_EQ (value (EQ2_L_FREQUENCY), frequencyBefore);
    EXPECT_TRUE (box (eq2).isBypassed());
    // The alpha is forced to 255 on the text colour so that its transparency plays no part in the
    // comparison.
    EXPECT_EQ (box (eq2).getField (0)->getTextColour().withAlpha ((juce::uint8) 255), juce::Colour (BandColours::bypassed));

    // Bypassed by the host: the button follows and writes nothing back.
    bypass.events.clear();
    set (EQ2_L_BYPASS, 0.0f);
    // The toggle is on when the band is engaged, the reverse of the bypass parameter. A begin in
    // the log would mean that the button had answered the outside change with a gesture of its
    // own.
    EXPECT_TRUE (box (eq2).getEngageButton().getToggleState());
    EXPECT_EQ (bypass.count ("begin"), 0);
}

TEST_F (ChartHandles, TheLoBoostButtonBypassesAllFourPassiveReadOuts)
{
    set (PUL_L_BYPASS, 0.0f);
    set (PUL_L_LO_BOOST, 5.0f);
    const auto loBoost = SectionMasks::loBoost;
    click (centreOf (loBoost) - handle (loBoost).getPointerOffset());
    ASSERT_TRUE (box (loBoost).isVisible());

    click (engageCentre (loBoost));

    EXPECT_EQ (value (PUL_L_BYPASS), 1.0f);

    // The four masks are the passive bands' single bits. Those bands share one bypass parameter,
    // so one button has to change all their boxes.
    for (int mask : { 64, 128, 256, 512 })
        EXPECT_TRUE (box (mask).isBypassed()) << mask;
}

TEST_F (ChartHandles, TypedValuesAreReadThroughTheParserAndUnreadableTextRestoresTheOldOne)
{
    set (EQ2_L_FREQUENCY, 537.0f);
    auto& frequencyField = *box (eq2).getField (0);
    ASSERT_EQ (frequencyField.getText(), "537 Hz");
    HostEventLog frequency (*rig.params.getHostParameter (EQ2_L_FREQUENCY));

    // Opens the field, replaces its whole text without a change notification and presses Return,
    // as a user would to confirm. It returns nothing because gtest's fatal assertions need a void
    // function.
    const auto type = [] (HandleValueTextBox& field, const juce::String& text)
    {
        field.showEditor();
        auto* editor = field.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText (text, false);
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages (10);
    };

    type (frequencyField, "abc");
    EXPECT_EQ (frequencyField.getText(), "537 Hz");
    // Unreadable text must not even open an empty gesture, so the log has to stay completely
    // empty.
    EXPECT_TRUE (frequency.events.empty());

    type (frequencyField, "1.2 kHz");
    EXPECT_EQ (value (EQ2_L_FREQUENCY), (float) parameterRangeFor (EQ2_L_FREQUENCY).snapToLegalValue (1200.0));
    EXPECT_TRUE (frequency.isOneGestureHoldingEveryValue());

    // The bandwidth field takes words as well as numbers: "BROAD" stands for 10. The second entry
    // differs only in case and leaves the parameter at 10, so the field has to restore its own
    // spelling without a change of value to prompt it.
    auto& bandwidth = *box (SectionMasks::hiBoost).getField (2);
    type (bandwidth, "BROAD");
    EXPECT_EQ (value (PUL_L_HI_BOOST_BANDWIDTH), 10.0f);
    EXPECT_EQ (bandwidth.getText(), "BROAD");
    type (bandwidth, "Broad");
    EXPECT_EQ (bandwidth.getText(), "BROAD");
    EXPECT_EQ (value (PUL_L_HI_BOOST_BANDWIDTH), 10.0f);
}

TEST_F (ChartHandles, TheGainLockNarrowsTheGainFieldButNotTheHandlesOwnDrag)
{
    set (EQ_MODE, 1.0f);
    set (EQ2_L_BYPASS, 0.0f);
    set (EQ2_L_GAIN, 3.0f);
    set (EQ2_R_GAIN, -2.0f);
    // The lock goes on last, with the gains already at 3 and -2, the pair that the limits below
    // belong to.
    set (EQ2_LOCK, 1.0f);

    // The lock raises the lower limit from the band's own -15 to -7.5 and leaves the upper one at
    // 15. The field takes over the narrowed minimum, while the drag below still gets down to -15.
    EXPECT_EQ (handle (eq2).getGainLimits(), juce::Range<float> (-7.5f, 15.0f));
    EXPECT_EQ (box (eq2).getField (1)->getMinimum(), -7.5f);

    press (centreOf (eq2));
    dragTo ({ downAt.x, (float) chart->getHeight() + 300.0f });
    release ({ downAt.x, (float) chart->getHeight() + 300.0f });
    EXPECT_EQ (value (EQ2_L_GAIN), -15.0f);
}

TEST_F (ChartHandles, ADragStepRepaintsWhatMovedAndNotTheWholeChart)
{
    set (EQ2_L_BYPASS, 0.0f);
    set (EQ2_L_GAIN, -3.0f);
    auto& root = chart->getRoot();
    // The component takes ownership of the counter as its cached image, so there is no delete
    // here; setting the image to nullptr at the end destroys it, and the counter must not be read
    // after that.
    auto* counter = new RepaintCounter();
    root.setCachedComponentImage (counter);

    press (centreOf (eq2));
    // Taking hold repaints things too; the reset leaves only the repaints of the drag step to be
    // judged.
    counter->reset();
    dragTo (downAt + juce::Point<float> (30.0f, 20.0f));

    EXPECT_FALSE (counter->whole);
    EXPECT_GT (counter->repaints, 0);
    // The handle's bounds are read after the step, so this asks for a repaint at its new place.
    EXPECT_TRUE (counter->areas.containsRectangle (handle (eq2).getBounds().getSmallestIntegerContainer()));
    EXPECT_FALSE (counter->areas.containsPoint ({ 5, 5 }));      // far above the curves: untouched

    release (downAt + juce::Point<float> (30.0f, 20.0f));
    root.setCachedComponentImage (nullptr);
}

//==============================================================================
TEST_F (ChartHandles, ClosingTheEditorMidDragAndMidAuditionLeavesNothingOpen)
{
    set (EQ2_L_BYPASS, 0.0f);
    rig.setNonAutomatable (AUDITING_OPTION, true);
    HostEventLog frequency (*rig.params.getHostParameter (EQ2_L_FREQUENCY));
    HostEventLog q (*rig.params.getHostParameter (EQ2_L_BANDWIDTH));

    press (centreOf (eq2));
    dragTo (downAt + juce::Point<float> (30.0f, -20.0f));
    // The wheel turns while the band is held, so the editor closes with a drag, a wheel burst and
    // an audition all in progress. The assertion after the wait makes sure that the audition has
    // really begun.
    wheel (downAt, 1.0f);
    pumpMessages (300);
    ASSERT_EQ ((int) rig.nonAutomatable (FILTER_AUDITION_LEFT), AuditionBand::eq2Bell);

    // From here on the chart is gone: just the parameters and the recorders may be used, and the
    // checks do without the fixture's handle, box and pointer helpers.
    rig.editor.reset();
    pumpMessages (20);

    EXPECT_EQ ((int) rig.nonAutomatable (FILTER_AUDITION_LEFT), 0);
    EXPECT_EQ ((int) rig.nonAutomatable (FILTER_AUDITION_RIGHT), 0);

    for (int index : { EQ2_L_FREQUENCY, EQ2_L_GAIN, EQ2_L_BANDWIDTH })
        EXPECT_EQ (rig.params.getAutomatableGestureDepth (index), 0) << index;

    EXPECT_TRUE (everyValueInsideAGesture (frequency));
    EXPECT_TRUE (everyValueInsideAGesture (q));
}

TEST_F (ChartHandles, ClosingTheEditorMidQFieldDragClosesTheFieldsGesture)
{
    set (EQ2_L_BYPASS, 0.0f);
    showBoxOf (eq2);
    const auto at = fieldCentre (eq2, 2);
    press (at);
    dragTo (at - juce::Point<float> (0.0f, 30.0f));
    // A depth of 1 proves that the field's gesture is open; without it the 0 after closing would
    // show nothing.
    ASSERT_EQ (rig.params.getAutomatableGestureDepth (EQ2_L_BANDWIDTH), 1);

    rig.editor.reset();
    EXPECT_EQ (rig.params.getAutomatableGestureDepth (EQ2_L_BANDWIDTH), 0);
}

//==============================================================================
TEST_F (ChartHandles, TheAuditionShadingFollowsTheAuditionedBandAndAuditingOffEndsIt)
{
    set (EQ2_L_BYPASS, 0.0f);
    set (EQ2_L_FREQUENCY, 500.0f);
    set (EQ2_L_BANDWIDTH, 0.1f);
    rig.setNonAutomatable (AUDITING_OPTION, true);
    auto& shading = *chart->getAuditionNode (0);

    // The band's code is written directly instead of holding a handle, which shows that the
    // shading follows the parameter alone.
    rig.setNonAutomatable (FILTER_AUDITION_LEFT, AuditionBand::eq2Bell);
    EXPECT_EQ (shading.getAuditionBand(), AuditionBand::eq2Bell);
    EXPECT_TRUE (shading.isShown());
    EXPECT_TRUE (shading.isVisible());
    // The expected offset scales with the chart's width: at 800 pixels it would be 800 / 8 * 2.1 =
    // 210.
    EXPECT_NEAR (shading.getShading().offset, (float) chart->getWidth() / 8.0f * 2.1f, 0.01f);

    // Another band's frequency leaves it; the band's own moves it.
    set (EQ3_L_FREQUENCY, 3000.0f);
    EXPECT_EQ (shading.getShading().lowEdge, value (EQ2_L_FREQUENCY));
    set (EQ2_L_FREQUENCY, 1000.0f);
    EXPECT_EQ (shading.getShading().lowEdge, value (EQ2_L_FREQUENCY));

    // Auditioning switched off: the band is no longer soloed and the shading fades out.
    rig.setNonAutomatable (AUDITING_OPTION, false);
    EXPECT_EQ ((int) rig.nonAutomatable (FILTER_AUDITION_LEFT), 0);
    EXPECT_FALSE (shading.isShown());
    // This fixture opens no window to supply frames, so the fade is taken to its end by hand;
    // until then the shading is no longer shown but may still be visible.
    shading.finishAnimation();
    EXPECT_FALSE (shading.isVisible());
}

//==============================================================================
// Fades run on the display's frames: these put the editor in a window (CTest runs them
// under xvfb-run as well).
class ChartHandlesUnderDisplay  : public ChartHandles
{
protected:
    // gtest calls this after the constructor, with the rig already built. A skip here keeps the
    // test body from running, but TearDown still follows.
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no display";

        // Being on the desktop gives the editor a native peer, which supplies the frames for the
        // fades and the entry point for the keyboard test's events.
        rig.editor->addToDesktop (0);
        rig.editor->setVisible (true);
        pumpMessages (100);
    }

    void TearDown() override
    {
        // A test may have reset the editor already.
        if (rig.editor != nullptr)
            rig.editor->removeFromDesktop();
    }
};

TEST_F (ChartHandlesUnderDisplay, ABandsValueBoxFadesInWhenTakenHoldOfAndOutWhenThePointerLeavesTheChart)
{
    set (EQ2_L_BYPASS, 0.0f);
    auto& eq2Box = box (eq2);
    ASSERT_FALSE (eq2Box.isVisible());

    click (centreOf (eq2));
    // The box is visible as soon as the band is taken hold of, and only its alpha takes time.
    // Fading out works the other way round: the box turns invisible when the fade is over, so that
    // has to be waited for.
    EXPECT_TRUE (eq2Box.isVisible());
    EXPECT_TRUE (pumpUntil ([&] { return eq2Box.getAlpha() == 1.0f; }, 60000));

    // Taking hold of another band shows that band's box instead.
    click (centreOf (SectionMasks::eq3));
    EXPECT_TRUE (pumpUntil ([&] { return ! eq2Box.isVisible(); }, 60000));
    EXPECT_TRUE (box (SectionMasks::eq3).isVisible());

    rig.setNonAutomatable (MOUSE_OVER_CHART, false);
    EXPECT_TRUE (pumpUntil ([&] { return ! box (SectionMasks::eq3).isVisible(); }, 60000));
}

// A window manager gives the keyboard to the host's window at every press in it, the double
// click that opens a field included, and the plug-in's window gets it back afterwards: the
// framework then hands it to what held it before (here a knob's label). The typed value still
// goes into the field, and a press elsewhere still takes the keyboard away and closes it.
TEST_F (ChartHandlesUnderDisplay, AValueTypedIntoAFieldArrivesAfterTheWindowGotTheKeyboardBack)
{
    set (EQ2_L_BYPASS, 0.0f);
    set (EQ2_L_FREQUENCY, 537.0f);
    showBoxOf (eq2);
    auto& field = *box (eq2).getField (0);
    // Any knob will do: its label serves as the component that had the keyboard before the field
    // was opened.
    auto* knob = findComponent<ParamSlider> (*rig.editor);
    auto* peer = rig.editor->getPeer();
    ASSERT_TRUE (knob != nullptr && peer != nullptr);
    auto& knobLabel = knob->getLabel();

    // Unlike the rig's helpers, this enters at the window's peer, so the framework itself works
    // out the target, the focus and the double click. The target's centre goes to screen
    // coordinates and back to the peer's own. With held true it acts as a press, with false as a
    // move or a release.
    const auto pointer = [peer] (juce::Component& target, bool held)
    {
        const auto at = target.localPointToGlobal (target.getLocalBounds().getCentre()).toFloat();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (at),
                                held ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };
    const auto doubleClick = [&] (juce::Component& target)
    {
        // The move without a button comes first, so the first press lands on a component that the
        // pointer has already entered.
        pointer (target, false);

        for (int i = 0; i < 2; ++i)
        {
            pointer (target, true);
            pointer (target, false);
        }

        pumpMessages (20);
    };

    knobLabel.grabKeyboardFocus();
    ASSERT_TRUE (knobLabel.hasKeyboardFocus (false));
    // The window loses the keyboard before the double click and regains it afterwards, with the
    // field already open. This order creates the conflict: the regained focus is due to go to the
    // knob's label, and the field has to claim it.
    peer->handleFocusLoss();
    doubleClick (field);
    ASSERT_NE (field.getCurrentTextEditor(), nullptr) << "the double click opens the field";
    peer->handleFocusGain();

    // The framework tells of the keyboard's new holder by a message of its own; the keys a
    // user types after it come after it.
    ASSERT_TRUE (pumpUntil ([&] { auto* editor = field.getCurrentTextEditor(); return editor != nullptr && editor->hasKeyboardFocus (false); }))
        << "the open field takes the keyboard back";
    // The recorder starts only now, because the presses of the double click took hold of the
    // frequency field and opened a gesture that has nothing to do with typing.
    HostEventLog frequency (*rig.params.getHostParameter (EQ2_L_FREQUENCY));

    // The keys go one at a time through the peer to whatever has the focus, so they arrive in the
    // field only if it really took the keyboard back.
    for (auto c : juce::String ("1000"))
        peer->handleKeyPress (juce::KeyPress ((int) c, 0, c));

    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil ([&] { return field.getCurrentTextEditor() == nullptr; })) << "Return closes the field";
    const auto typed = (float) parameterRangeFor (EQ2_L_FREQUENCY).snapToLegalValue (1000.0);
    EXPECT_TRUE (pumpUntil ([&] { return value (EQ2_L_FREQUENCY) == typed; })) << value (EQ2_L_FREQUENCY);
    EXPECT_TRUE (frequency.isOneGestureHoldingEveryValue());

    doubleClick (field);
    ASSERT_NE (field.getCurrentTextEditor(), nullptr);
    pointer (knobLabel, false);
    pointer (knobLabel, true);
    pointer (knobLabel, false);
    EXPECT_TRUE (pumpUntil ([&] { return field.getCurrentTextEditor() == nullptr; })) << "a press elsewhere closes the field";
    // Further messages are let through first, so a late attempt by the closed field to reclaim the
    // focus would be caught.
    pumpMessages (100);
    EXPECT_TRUE (knobLabel.hasKeyboardFocus (false)) << "and keeps the keyboard where it went";
}

TEST_F (ChartHandlesUnderDisplay, TheAuditionShadingFadesInAndOutIn250Milliseconds)
{
    rig.setNonAutomatable (AUDITING_OPTION, true);
    auto& shading = *chart->getAuditionNode (0);

    rig.setNonAutomatable (FILTER_AUDITION_LEFT, AuditionBand::hpf);
    EXPECT_TRUE (shading.isAnimating());
    // The waits end when the animation does. At full strength the area stays translucent at 0.65
    // while the outline reaches 1; after code 0 the area falls to 0 and the node turns invisible.
    EXPECT_TRUE (pumpUntil ([&] { return ! shading.isAnimating(); }, 60000));
    EXPECT_FLOAT_EQ (shading.getAreaFade().alpha, 0.65f);
    EXPECT_FLOAT_EQ (shading.getOutlineFade().alpha, 1.0f);

    rig.setNonAutomatable (FILTER_AUDITION_LEFT, 0);
    EXPECT_TRUE (pumpUntil ([&] { return ! shading.isAnimating(); }, 60000));
    EXPECT_EQ (shading.getAreaFade().alpha, 0.0f);
    EXPECT_FALSE (shading.isVisible());
}

TEST_F (ChartHandles, InStereoADragWithAutoQOnLeavesNoGestureOpenOnEitherChannel)
{
    // The drag holds the band's bandwidth while the auto-Q setters nest gestures of their
    // own on both channels' bandwidths; every one of them must close with the release.
    set (EQ2_L_BYPASS, 1.0f);
    set (EQ2_L_AUTOQ, 1.0f);
    HostEventLog rightQ (*rig.params.getHostParameter (EQ2_R_BANDWIDTH));
    press (centreOf (eq2));

    // Six steps of 15 pixels right and 10 up end at (90, -60), the point of the release. Pumping
    // between them gives pending messages and timers a chance to run during the drag.
    for (int i = 1; i <= 6; ++i)
    {
        dragTo (downAt + juce::Point<float> (15.0f * (float) i, -10.0f * (float) i));
        pumpMessages (20);
    }

    release (downAt + juce::Point<float> (90.0f, -60.0f));
    pumpMessages (400);

    // In stereo the drag also moves the right channel, so its gain has to rise. This and the
    // non-empty log make sure that the right channel was really involved before its gestures are
    // judged.
    EXPECT_GT (value (EQ2_R_GAIN), 0.0f);
    EXPECT_FALSE (rightQ.events.empty());
    EXPECT_TRUE (everyValueInsideAGesture (rightQ));

    // SNAPSHOT serves as the upper bound of the parameter indices, so the loop covers each index
    // below it and not just the bandwidths.
    for (int i = 0; i < (int) AutomatableParamId::SNAPSHOT; ++i)
        EXPECT_EQ (rig.params.getAutomatableGestureDepth (i), 0) << i;
}

//==============================================================================
namespace
{
    // One row per band: the suffix for the test's name, the mask that selects the handle, the
    // parameters that engage and tune the band, and the code expected while it is auditioned. Rows
    // may share parameters, as the four passive bands share their bypass and the two low ones
    // their frequency.
    struct HeldWheelCase
    {
        const char* name;
        int mask;
        int bypass;
        int frequency;
        int auditionCode;
    };

    const HeldWheelCase heldWheelCases[] = {
        { "Hpf",     SectionMasks::hpf,     HPF_L_BYPASS, HPF_L_FREQUENCY, AuditionBand::hpf },
        { "Lpf",     SectionMasks::lpf,     LPF_L_BYPASS, LPF_L_FREQUENCY, AuditionBand::lpf },
        { "Eq1",     SectionMasks::eq1,     EQ1_L_BYPASS, EQ1_L_FREQUENCY, AuditionBand::eq1Bell },
        { "Eq2",     SectionMasks::eq2,     EQ2_L_BYPASS, EQ2_L_FREQUENCY, AuditionBand::eq2Bell },
        { "Eq3",     SectionMasks::eq3,     EQ3_L_BYPASS, EQ3_L_FREQUENCY, AuditionBand::eq3Bell },
        { "Eq4",     SectionMasks::eq4,     EQ4_L_BYPASS, EQ4_L_FREQUENCY, AuditionBand::eq4Bell },
        { "LoBoost", SectionMasks::loBoost, PUL_L_BYPASS, PUL_L_LO_FREQUENCY, AuditionBand::passiveLowBoost },
        { "LoCut",   SectionMasks::loCut,   PUL_L_BYPASS, PUL_L_LO_FREQUENCY, AuditionBand::passiveLowCut },
        { "HiBoost", SectionMasks::hiBoost, PUL_L_BYPASS, PUL_L_HI_BOOST_FREQUENCY, AuditionBand::passiveHighBoost },
        { "HiCut",   SectionMasks::hiCut,   PUL_L_BYPASS, PUL_L_HI_CUT_FREQUENCY, AuditionBand::passiveHighCut },
    };

    // gtest finds this by argument type and prints the band's name in messages in place of the
    // struct's raw bytes.
    void PrintTo (const HeldWheelCase& c, std::ostream* os)     { *os << c.name; }

    class ReleasingAHeldBand  : public ChartEditorRig,
                                public ::testing::WithParamInterface<HeldWheelCase> {};
}

// Press a band's handle, hold it until the band is auditioned, turn the wheel one notch and
// let go: the release ends everything, whatever the wheel started meanwhile.
TEST_P (ReleasingAHeldBand, AfterAWheelNotchEndsTheAuditionAndEveryGesture)
{
    const auto& c = GetParam();
    set (c.bypass, 0.0f);
    set (EQ_MODE, 1.0f);
    rig.setNonAutomatable (AUDITING_OPTION, true);

    // The logs are held by pointer, so a growing vector never moves one. There is a log for each
    // parameter because a stray gesture could turn up on one that the band does not obviously use.
    std::vector<std::unique_ptr<HostEventLog>> host;

    for (int i = 0; i < (int) AutomatableParamId::SNAPSHOT; ++i)
        host.push_back (std::make_unique<HostEventLog> (*rig.params.getHostParameter (i)));

    const auto at = centreOf (c.mask) - handle (c.mask).getPointerOffset();
    press (at);
    ASSERT_EQ (chart->getHoveredMask(), c.mask);
    // The wait is longer than the hold that starts an audition; the next assertion confirms the
    // band's own code, so the release really has something to end.
    pumpMessages (400);
    ASSERT_EQ ((int) rig.nonAutomatable (FILTER_AUDITION_LEFT), c.auditionCode);

    wheel (at, 1.0f);
    pumpMessages (150);
    release (at);

    // The same checks run twice, right at the release and again after the bursts have timed out.
    // The trace tells which of the two failed. Depths show what the parameters still hold open,
    // and equal counts of begin and end show what the host was told.
    const auto checkNothingOpen = [&] (const char* when)
    {
        SCOPED_TRACE (when);
        EXPECT_EQ ((int) rig.nonAutomatable (FILTER_AUDITION_LEFT), 0);
        EXPECT_EQ ((int) rig.nonAutomatable (FILTER_AUDITION_RIGHT), 0);
        EXPECT_FALSE (handle (c.mask).isPressed());
        EXPECT_EQ (handle (c.mask).getOpenGestureSets(), 0);

        for (int i = 0; i < (int) AutomatableParamId::SNAPSHOT; ++i)
        {
            EXPECT_EQ (rig.params.getAutomatableGestureDepth (i), 0) << i;
            EXPECT_EQ (host[(size_t) i]->count ("begin"), host[(size_t) i]->count ("end")) << i;
        }
    };

    checkNothingOpen ("at the release");

    // The band's frequency was held in a gesture the host heard.
    EXPECT_EQ (host[(size_t) c.frequency]->count ("begin"), 1);

    // The wheel bursts' own ends, later, find nothing left to end or to write.
    const auto eventsAtRelease = host[(size_t) c.frequency]->events.size();
    // There are two bursts to wait for, the chart's and the handle's own. The handle's may be
    // missing, hence the null check.
    auto* own = handle (c.mask).getOwnWheelEvent();
    EXPECT_TRUE (pumpUntil ([&] { return ! chart->isWheelGestureActive() && (own == nullptr || ! own->isGestureRunning()); }, 60000));
    pumpMessages (100);
    checkNothingOpen ("after the wheel bursts' time-outs");
    EXPECT_EQ (host[(size_t) c.frequency]->events.size(), eventsAtRelease);
}

// The generator names each test after its band, for example Eq2 or LoCut; gtest requires such
// names to be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P (EveryBandKind, ReleasingAHeldBand, ::testing::ValuesIn (heldWheelCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
TEST_F (ChartHandles, Eq3At2018HzReadsTwoPointZeroOneKilohertzInTheReadOutThePanelAndAfterTypingIt)
{
    set (EQ3_L_BYPASS, 0.0f);
    set (EQ3_L_FREQUENCY, 2018.0f);
    auto& field = *box (SectionMasks::eq3).getField (0);
    // The read-out cuts off instead of rounding: 2018 Hz is 2.018 kHz, which would round to 2.02
    // but has to read 2.01.
    EXPECT_EQ (field.getText(), "2.01 kHz");

    ParamSlider* knob = nullptr;

    // The search goes through the boxes until one of them has a knob for this parameter; findKnob
    // gives null for the others.
    for (int i = 0; i < ParamsPanelView::numBoxesPerChannel && knob == nullptr; ++i)
        knob = rig.editor->getView().getParamsPanel().getBox (false, i)->findKnob (EQ3_L_FREQUENCY);

    ASSERT_NE (knob, nullptr);
    EXPECT_EQ (knob->getLabel().getText(), "2.01 kHz");

    // Typed as the user does: a double click on the field opens its editor, keys, return.
    set (EQ3_L_FREQUENCY, 5000.0f);
    showBoxOf (SectionMasks::eq3);
    const auto at = fieldCentre (SectionMasks::eq3, 0);
    move (at);
    click (at);
    chart->mouseDoubleClick (mouseEvent (*chart, at, {}, at, 2));
    auto* editor = field.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);

    // Set whole: with no display the editor has no keyboard focus, and a field that loses
    // it throws its text away at the first key.
    editor->setText ("2018", false);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil ([&] { return ! field.isBeingEdited(); }, 60000));

    // Only the text is cut to two decimals; the parameter keeps the exact 2018.
    EXPECT_EQ (value (EQ3_L_FREQUENCY), 2018.0f);
    EXPECT_EQ (field.getText(), "2.01 kHz");
    EXPECT_EQ (knob->getLabel().getText(), "2.01 kHz");
}

TEST_F (ChartHandles, TheHiBoostWheelDownFromSharpStaysSharpAndUpLeavesIt)
{
    set (PUL_L_BYPASS, 0.0f);
    set (PUL_L_HI_BOOST, 6.0f);
    // A bandwidth of 0 is the bottom of the range, shown as SHARP.
    set (PUL_L_HI_BOOST_BANDWIDTH, 0.0f);
    const auto hiBoost = SectionMasks::hiBoost;
    auto& field = *box (hiBoost).getField (2);
    NonAutomatableWrites drags (rig.params, { HANDLE_XYQ_DRAG });
    HostEventLog bandwidth (*rig.params.getHostParameter (PUL_L_HI_BOOST_BANDWIDTH));

    // Each notch becomes a burst of its own: the handle's burst and the chart's are both ended at
    // once, so no gesture stays open and the next notch starts afresh.
    const auto turn = [&] (float notches)
    {
        wheel (centreOf (hiBoost), notches);
        ASSERT_EQ (chart->getHoveredMask(), hiBoost);
        handle (hiBoost).getOwnWheelEvent()->finishIfRunning();
        chart->getWheelEvent().finishIfRunning();
    };

    turn (-1.0f);
    // The loop below would pass without checking anything if no message had been sent. Index 3 of
    // each message is the bandwidth.
    ASSERT_FALSE (drags.of (HANDLE_XYQ_DRAG).empty());

    for (auto& message : drags.of (HANDLE_XYQ_DRAG))
        EXPECT_EQ ((double) message[3], 0.0);           // never up to some minimum on the way

    EXPECT_EQ (value (PUL_L_HI_BOOST_BANDWIDTH), 0.0f);
    EXPECT_EQ (field.getText(), "SHARP");

    turn (1.0f);
    EXPECT_GT (value (PUL_L_HI_BOOST_BANDWIDTH), 0.0f);
    EXPECT_NE (field.getText(), "SHARP");

    // And down again, notch by notch, it comes back to SHARP.
    for (int i = 0; i < 3 && value (PUL_L_HI_BOOST_BANDWIDTH) > 0.0f; ++i)
        turn (-1.0f);

    EXPECT_EQ (value (PUL_L_HI_BOOST_BANDWIDTH), 0.0f);
    EXPECT_EQ (field.getText(), "SHARP");
    EXPECT_EQ (bandwidth.count ("begin"), bandwidth.count ("end"));
    EXPECT_EQ (rig.params.getAutomatableGestureDepth (PUL_L_HI_BOOST_BANDWIDTH), 0);
}
