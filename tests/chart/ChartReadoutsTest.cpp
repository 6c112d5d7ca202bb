/*
 * Drives the chart's read-out boxes with simulated mouse input and checks which parameters, hints
 * and looks change. A typical test sets a band's parameters through the inherited rig, shows that
 * band's box, then sends moves, presses, drags or wheel steps to positions taken from its fields
 * or handle. Where host gestures matter, a HostEventLog is created after the setup writes, so that
 * it holds just what the mouse input caused.
 */
#include "chart/ChartEditorRig.h"
#include "chart/controls/ChartAutoQToggle.h"
#include "chart/curves/ChannelGraphNode.h"
#include "chart/controls/ChartPopUpFilterSettingsButton.h"
#include "chart/readouts/HpfChartTextBox.h"
#include "chart/readouts/ParametricChartTextBox.h"
#include "chart/readouts/ResonanceValueTextBox.h"
#include "core/constants/Fonts.h"
#include "core/constants/Palette.h"
#include "widgets/KvMouseWheelWaitableEvent.h"

using namespace lmt::test;

namespace
{
    class ChartReadouts  : public ChartEditorRig
    {
    protected:
        // The cast is to a reference, so a mask whose box is of another type throws std::bad_cast
        // rather than giving a null pointer.
        ParametricChartTextBox& eqBox (int mask)    { return dynamic_cast<ParametricChartTextBox&> (box (mask)); }
    };
}

TEST_F (ChartReadouts, HoveringAFieldBoldensItDimsTheOthersAndNamesItsParameterInTheHint)
{
    set (EQ2_L_BYPASS, 0.0f);
    showBoxOf (eq2);
    auto& b = box (eq2);

    move (fieldCentre (eq2, 1));
    EXPECT_EQ ((int) rig.nonAutomatable (AUTOMATABLE_PARAM_ID), (int) EQ2_L_GAIN);
    EXPECT_TRUE (b.getField (1)->isActive());
    EXPECT_EQ (b.getField (1)->getFont().getTypefaceName(), Fonts::latoBold().getTypefaceName());
    EXPECT_TRUE (b.getField (0)->isDimmed());
    // Dimming works through the text colour's alpha: 255 * 0.35 = 89.25, rounded to 89.
    EXPECT_EQ (b.getField (0)->getTextColour().getAlpha(), juce::roundToInt (255 * 0.35f));
    EXPECT_EQ (b.getField (1)->getTextColour(), juce::Colour (BandColours::eq2));

    // The engage button: the bypass switch's help, and nothing is dimmed.
    move (engageCentre (eq2));
    EXPECT_EQ ((int) rig.nonAutomatable (AUTOMATABLE_PARAM_ID), (int) EQ2_L_BYPASS);
    EXPECT_FALSE (b.getField (0)->isDimmed());

    // Left for the chart: the hint is cleared, unless another control wrote its own.
    move (fieldCentre (eq2, 2));
    // Replaces the hint while the pointer is still on the field. Leaving may clear the hint only
    // if it still names the field's own parameter, so this value has to survive the move.
    rig.setNonAutomatable (AUTOMATABLE_PARAM_ID, (int) EQ3_L_GAIN);
    move ({ 5.0f, 5.0f });
    EXPECT_EQ ((int) rig.nonAutomatable (AUTOMATABLE_PARAM_ID), (int) EQ3_L_GAIN);
}

TEST_F (ChartReadouts, AWheelOverAFieldOrTheEngageButtonChangesNothing)
{
    set (EQ2_L_BYPASS, 0.0f);
    showBoxOf (eq2);
    const auto q = value (EQ2_L_BANDWIDTH);

    for (auto at : { fieldCentre (eq2, 2), fieldCentre (eq2, 0), engageCentre (eq2) })
    {
        wheel (at, 1.0f);
        EXPECT_EQ (value (EQ2_L_BANDWIDTH), q);
        EXPECT_FALSE (handle (eq2).getOwnWheelEvent()->isGestureRunning());
    }
}

TEST_F (ChartReadouts, ADoubleClickOnAFieldOpensItsEditorAndTheChartIgnoresTheMouseMeanwhile)
{
    set (EQ2_L_BYPASS, 0.0f);
    showBoxOf (eq2);
    auto& field = *box (eq2).getField (0);

    const auto at = fieldCentre (eq2, 0);
    move (at);
    chart->mouseDoubleClick (mouseEvent (*chart, at, {}, at, 2));
    ASSERT_TRUE (field.isBeingEdited());
    EXPECT_EQ (value (EQ2_L_BYPASS), 0.0f);         // no bypass toggle

    const auto frequency = value (EQ2_L_FREQUENCY);
    // A drag from the band's handle would normally move its frequency. With the editor open, the
    // whole press, drag and release sequence must leave the value exactly as it was.
    press (centreOf (eq2));
    dragTo (downAt + juce::Point<float> (80.0f, 0.0f));
    release (downAt + juce::Point<float> (80.0f, 0.0f));
    EXPECT_EQ (value (EQ2_L_FREQUENCY), frequency);

    field.hideEditor (true);
    EXPECT_FALSE (field.isBeingEdited());
}

TEST_F (ChartReadouts, AShelfHidesTheBandwidthAndAutoQAndAutoQDisablesTheBandwidthField)
{
    set (EQ1_L_BYPASS, 0.0f);
    auto& b = eqBox (SectionMasks::eq1);
    auto* settings = b.getSettingsButton();
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (eqBox (eq2).getSettingsButton(), nullptr);      // EQ2 and EQ3 have no shelf

    set (EQ1_L_SHELF_ENABLE, 1.0f);
    EXPECT_FALSE (b.getField (2)->isVisible());
    EXPECT_FALSE (b.getAutoQToggle().isVisible());
    EXPECT_EQ (settings->getIconType(), 7);
    set (EQ1_L_SHELF_ENABLE, 0.0f);
    EXPECT_TRUE (b.getField (2)->isVisible());
    EXPECT_EQ (settings->getIconType(), 6);
    set (EQ4_L_SHELF_ENABLE, 1.0f);
    EXPECT_EQ (eqBox (SectionMasks::eq4).getSettingsButton()->getIconType(), 8);

    set (EQ1_L_AUTOQ, 1.0f);
    // Auto Q and the shelf act differently on this field: the shelf hides it, while auto Q leaves
    // it in place, disabled and faded.
    EXPECT_FALSE (b.getField (2)->isEnabled());
    EXPECT_EQ (b.getField (2)->getTextColour().getAlpha(), juce::roundToInt (255 * 0.3f));
    EXPECT_TRUE (b.getAutoQToggle().getToggleState());

    // The toggle clicked off through the chart: one gesture, the field enabled at once.
    showBoxOf (SectionMasks::eq1);
    HostEventLog autoQ (*rig.params.getHostParameter (EQ1_L_AUTOQ));
    // The toggle's bounds are relative to its box, so the box's position is added to get a point
    // in chart coordinates, which is what click() takes.
    const auto toggle = (b.getAutoQToggle().getBounds() + b.getPosition()).getCentre().toFloat();
    click (toggle);
    EXPECT_EQ (value (EQ1_L_AUTOQ), 0.0f);
    EXPECT_TRUE (autoQ.isOneGestureHoldingEveryValue());
    EXPECT_TRUE (b.getField (2)->isEnabled());
}

TEST_F (ChartReadouts, DraggingTheBandwidthOrResonanceFieldTakesItFromItsSwitchFirst)
{
    set (EQ2_L_BYPASS, 0.0f);
    set (EQ2_L_AUTOQ, 1.0f);
    showBoxOf (eq2);
    auto at = fieldCentre (eq2, 2);
    press (at);
    dragTo (at - juce::Point<float> (0.0f, 20.0f));
    // Checked before the release, because the switch has to go off during the drag and not when it
    // ends.
    EXPECT_EQ (value (EQ2_L_AUTOQ), 0.0f);
    release (at - juce::Point<float> (0.0f, 20.0f));

    set (HPF_L_BYPASS, 0.0f);
    set (HPF_L_SLOPE, 0.0f);
    set (HPF_L_RESONANT_ENABLE, 0.0f);
    showBoxOf (SectionMasks::hpf);
    auto& hpf = dynamic_cast<HpfChartTextBox&> (box (SectionMasks::hpf));
    EXPECT_FALSE (hpf.getField (1)->isEnabled());       // the handle disables it while resonance is off
    EXPECT_EQ (hpf.getSettingsButton()->getIconType(), 0);

    // The field is disabled at this point, yet the drag must still work: moving 50 pixels up turns
    // resonance on and raises its value in one movement. The field becomes enabled as a result.
    at = fieldCentre (SectionMasks::hpf, 1);
    press (at);
    dragTo (at - juce::Point<float> (0.0f, 50.0f));
    EXPECT_EQ (value (HPF_L_RESONANT_ENABLE), 1.0f);
    EXPECT_GT (value (HPF_L_RESONANCE), 0.0f);
    release (at - juce::Point<float> (0.0f, 50.0f));
    EXPECT_TRUE (hpf.getField (1)->isEnabled());
    EXPECT_EQ (hpf.getSettingsButton()->getIconType(), 4);
    set (HPF_L_SLOPE, 1.0f);
    EXPECT_EQ (hpf.getSettingsButton()->getIconType(), 5);
}

TEST_F (ChartReadouts, BothChannelsReadOutsOfABandShareTheirPictures)
{
    auto& left = box (eq2);
    auto& right = *chart->getChannelNode (1)->getHandleFor (SectionMasks::right (eq2))->getTextBox();
    ASSERT_TRUE (left.getEngagedPicture().isValid());
    // Comparing two juce::Image objects tests whether they refer to the same pixel data, not
    // whether the pixels look alike. Equality therefore proves that both channels use one picture,
    // and the EQ3 check below shows that sharing stops at the band.
    EXPECT_EQ (left.getEngagedPicture(), right.getEngagedPicture());
    EXPECT_EQ (left.getBypassedPicture(), right.getBypassedPicture());
    EXPECT_EQ (left.getEngagedPicture().getWidth(), left.getWidth() * 2);
    EXPECT_NE (left.getEngagedPicture(), box (SectionMasks::eq3).getEngagedPicture());

    // A box without a size lays nothing out.
    ParametricChartTextBox unsized (rig.params, 0, 1, nullptr);
    unsized.setSize (0, 0);
    EXPECT_TRUE (unsized.getField (0)->getBounds().isEmpty());
}

TEST_F (ChartReadouts, TheHiBoostWheelSetsTheBandwidthAndHoldsTheChartsHoverUntilThePointerMoves)
{
    set (PUL_L_BYPASS, 0.0f);
    set (PUL_L_HI_BOOST, 5.0f);
    set (PUL_L_HI_BOOST_BANDWIDTH, 2.0f);
    const auto at = centreOf (SectionMasks::hiBoost);
    HostEventLog bandwidth (*rig.params.getHostParameter (PUL_L_HI_BOOST_BANDWIDTH));

    wheel (at, 1.0f);
    EXPECT_GT (value (PUL_L_HI_BOOST_BANDWIDTH), 2.0f);
    EXPECT_TRUE (chart->isWheelGestureActive());

    // Hover stays, clicks are ignored, and a move elsewhere ends the wheel gesture.
    press (centreOf (eq2));
    EXPECT_EQ (chart->getHoveredMask(), SectionMasks::hiBoost);
    chart->mouseUp (mouseEvent (*chart, downAt));
    move (at + juce::Point<float> (30.0f, 0.0f));
    EXPECT_FALSE (chart->isWheelGestureActive());
    // Moving away ends the chart's hold, but the handle's wheel event can still have its gesture
    // open. Finishing it here closes that gesture without waiting, so the log is complete and the
    // depth of 0 shows that begins and ends balance.
    handle (SectionMasks::hiBoost).getOwnWheelEvent()->finishIfRunning();
    EXPECT_TRUE (everyValueInsideAGesture (bandwidth));
    EXPECT_EQ (rig.params.getAutomatableGestureDepth (PUL_L_HI_BOOST_BANDWIDTH), 0);

    // The other passive bands take no wheel.
    const auto loCut = value (PUL_L_LO_CUT);
    wheel (centreOf (SectionMasks::hiCut), 1.0f);
    // This handle's pointer position differs from its centre by an offset, which is subtracted so
    // that the wheel lands on the handle. Missing it would let the test pass for the wrong reason.
    wheel (centreOf (SectionMasks::loCut) - handle (SectionMasks::loCut).getPointerOffset(), 1.0f);
    EXPECT_EQ (value (PUL_L_LO_CUT), loCut);
    EXPECT_FALSE (chart->isWheelGestureActive());
}
