/*
 * Drives a chart built on a real plug-in instance through its parameter store, then checks the
 * curves, handles, colour states and fades that result. Most tests write automatable values with
 * set(), which also runs the message loop, and read a channel or band node back; others send a
 * drag message, a hover, a channel selection or a mouse event. Charts built later on the same
 * store act as references for one that has lived through changes. Fades are stepped with explicit
 * times, so their checks do not wait for real frames.
 */
#include "chart/BandIdentities.h"
#include "chart/handles/ChartHandle.h"
#include "chart/curves/ChannelGraphNode.h"
#include "chart/curves/ChannelSwitchGraphNode.h"
#include "chart/panel/ChartPanel.h"
#include "chart/curves/GraphColouredNode.h"
#include "chart/curves/GraphRootComponent.h"
#include "chart/curves/LMT_GraphPartNode.h"
#include "chart/curves/ParametricPartGraphNode.h"
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/ParameterRecorders.h"
#include "support/ProgramRun.h"
#include "support/RepaintCounter.h"
#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    // The chart's area in the editor's design units, and the range the chart panel view gives it.
    constexpr int chartWidth = 1038, chartHeight = 379;
    constexpr float lowestHz = 6.0f, highestHz = 50000.0f;

    /** A real instance and the chart as the chart panel view lays it out. */
    class ChartCurves  : public ::testing::Test
    {
    protected:
        // The range and the size together decide which frequency each column stands for, so both
        // are set before a test reads a curve. The messages are pumped last, to let work queued
        // during construction run.
        ChartCurves()
            : processor (createPluginFilter()),
              params (dynamic_cast<LumentropePluginInstance&> (*processor).getParams()),
              panel (std::make_unique<ChartPanel> (params))
        {
            panel->setFrequencyRange (lowestHz, highestHz);
            panel->setBounds (0, 0, chartWidth, chartHeight);
            pumpMessages (30);
        }

        ~ChartCurves() override
        {
            // The chart works on the parameter store that the processor gave out, so it has to go
            // before the processor does.
            panel.reset();
            processor.reset();
        }

        // Writes through the store as a host change would, then pumps messages so that work posted
        // by the change can run before the caller reads a result.
        void set (int index, float value)
        {
            params.setAutomatableParam (nullptr, index, value);
            pumpMessages (10);
        }

        ChannelGraphNode& channel()                 { return *panel->getChannelNode (0); }
        LMT_GraphPartNode& band (int mask)          { return *channel().getBand (mask); }

        /** The band of the left mask on either channel of a chart. */
        static LMT_GraphPartNode& bandOf (ChartPanel& chart, int ch, int leftMask)
        {
            return *chart.getChannelNode (ch)->getBand (ch == 0 ? leftMask : SectionMasks::right (leftMask));
        }

        /** A chart built afresh on the store's current values, laid out as the fixture's. */
        std::unique_ptr<ChartPanel> freshChart()
        {
            // This chart knows only the store's present values. Any difference from the fixture's
            // chart therefore comes from what that one kept or missed during earlier changes.
            auto chart = std::make_unique<ChartPanel> (params);
            chart->setFrequencyRange (lowestHz, highestHz);
            chart->setBounds (0, 0, chartWidth, chartHeight);
            pumpMessages (10);
            return chart;
        }

        // Returns a copy, so that a test can hold the old curve while the node computes a new one.
        static std::vector<float> valuesOf (const CurveGrid& curve)
        {
            return { curve.data(), curve.data() + curve.size() };
        }

        // The order of these members matters: params is taken from processor and panel is built on
        // params, and C++ initialises members as they are declared.
        std::unique_ptr<juce::AudioProcessor> processor;
        LumentropeParamsManager& params;
        std::unique_ptr<ChartPanel> panel;
    };

    double maxDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        // Curves of different length start at 1.0e9, which fails every check for a small
        // difference instead of comparing just the part they share.
        double worst = a.size() == b.size() ? 0.0 : 1.0e9;

        for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
            worst = std::max (worst, (double) std::abs (a[i] - b[i]));

        return worst;
    }

    // Keeps the index of each reported write in order and drops the value, so a test can tell both
    // that a write happened and how often.
    struct AutomatableWrites  : public KvParamsManager::AutomatableParamListener
    {
        void automatableParamChanged (int index, float) override    { indices.push_back (index); }
        std::vector<int> indices;
    };
}

//==============================================================================
TEST_F (ChartCurves, OneGridPointPerPixelColumnFromLowestToHighestFrequency)
{
    auto& sum = channel();
    EXPECT_EQ (sum.getColumns(), chartWidth);
    EXPECT_EQ (sum.getCurve().size(), chartWidth);
    EXPECT_EQ (sum.frequencyToX (lowestHz), 0.0f);
    // The highest frequency falls on the right edge, x = 1038, which is one past the last column
    // index, 1037.
    EXPECT_EQ (sum.frequencyToX (highestHz), (float) chartWidth);

    for (int mask : { 1, 2, 4, 8, 16, 32, 64, 128, 256, 512 })
        EXPECT_EQ (band (mask).getCurve().size(), chartWidth) << mask;

    // GRAPH SCALE: 0 is +/-15 dB, 1 is +/-6 dB over the chart's height.
    for (auto [scale, top] : { std::pair { 0, 15.0f }, std::pair { 1, 6.0f } })
    {
        // On scale 0, +15 dB is y = 0, 0 dB is y = 189.5 and -15 dB is y = 379. On scale 1 the
        // same height spans 12 dB, so the same gain moves a point two and a half times as far.
        params.setNonAutomatableParam (nullptr, GRAPH_SCALE, scale);
        EXPECT_EQ (sum.valueToY (top), 0.0f);
        EXPECT_FLOAT_EQ (sum.valueToY (0.0f), chartHeight / 2.0f);
        EXPECT_FLOAT_EQ (sum.valueToY (-top), (float) chartHeight);
    }
}

TEST (ChartColourStates, StatesAndTheirAreaAndOutlineTargets)
{
    // The third flag outranks the fourth: with the first two set, the state is 2 whether the
    // fourth is on or off. With the first two off the state is 0, even when both others are on.
    const struct { bool m, e, d, h; int state; float area, outline; } cases[] {
        { true,  true,  true,  false, 2, 0.5f,  0.1f },
        { true,  true,  true,  true,  2, 0.5f,  0.1f },
        { true,  true,  false, true,  3, 0.35f, 0.55f },
        { true,  true,  false, false, 1, 0.1f,  0.1f },
        { true,  false, true,  true,  5, 0.3f,  0.05f },
        { true,  false, false, true,  6, 0.15f, 0.4f },
        { true,  false, false, false, 4, 0.0f,  0.2f },
        { false, true,  true,  true,  2, 0.5f,  0.1f },
        { false, true,  false, true,  7, 0.1f,  0.1f },
        { false, false, true,  true,  0, 0.0f,  0.0f },
        { false, false, false, false, 0, 0.0f,  0.0f },
    };

    for (const auto& c : cases)
    {
        const auto state = GraphColouredNode::colourStateFor (c.m, c.e, c.d, c.h);
        EXPECT_EQ (state, c.state) << c.m << c.e << c.d << c.h;
        EXPECT_EQ (GraphColouredNode::targetsForState (state), std::make_pair (c.area, c.outline)) << state;
    }
}

TEST_F (ChartCurves, AHoveredBandFadesToItsTargetsIn250Milliseconds)
{
    // State 3 belongs to an engaged band, so the bypass is turned off before the hover is set.
    set (EQ2_L_BYPASS, 0.0f);
    params.setNonAutomatableParam (nullptr, MOUSE_OVER_EDITOR, true);
    params.setNonAutomatableParam (nullptr, MOUSE_OVER_FILTER, SectionMasks::eq2);
    auto& eq2 = band (SectionMasks::eq2);
    ASSERT_EQ (eq2.getColourState(), 3);

    // The fade may start from any alpha, so the midpoint is worked out from the actual start. 125
    // ms is half of the 250 ms: from 0.1 the area would stand at (0.1 + 0.35) / 2 = 0.225.
    const auto startArea = eq2.getAreaFade().alpha;
    eq2.animate (125.0);
    EXPECT_NEAR (eq2.getAreaFade().alpha, (startArea + 0.35f) / 2.0f, 1.0e-4);
    eq2.animate (125.0);
    EXPECT_NEAR (eq2.getAreaFade().alpha, 0.35f, 1.0e-5);
    EXPECT_NEAR (eq2.getOutlineFade().alpha, 0.55f, 1.0e-5);
    // Time beyond the end of the fade must not carry the alpha past its target.
    eq2.animate (500.0);
    EXPECT_NEAR (eq2.getAreaFade().alpha, 0.35f, 1.0e-5);
}

TEST_F (ChartCurves, AnHpfDragWithinOneHardwareStepWritesNothing)
{
    AutomatableWrites writes;
    params.addAutomatableListener (&writes, HPF_L_FREQUENCY, true);
    const auto start = params.getAutomatableParam (HPF_L_FREQUENCY);

    // One percent above the present frequency still rounds to the same step. The band has to
    // compare steps, not raw frequencies, or small pointer movements would send needless writes to
    // the host.
    params.setNonAutomatableParam (nullptr, HANDLE_XYQ_DRAG, makeHandleDragMessage (SectionMasks::hpf, start * 1.01f, 0.0f));
    EXPECT_TRUE (writes.indices.empty());
    EXPECT_EQ (params.getAutomatableParam (HPF_L_FREQUENCY), start);

    // A drag far enough to reach another step writes the step's own frequency.
    params.setNonAutomatableParam (nullptr, HANDLE_XYQ_DRAG, makeHandleDragMessage (SectionMasks::hpf, 100.0f, 0.0f));
    // The recorder listens to this index alone, so a single entry means that the drag wrote the
    // frequency exactly once.
    EXPECT_EQ (writes.indices, std::vector<int> { HPF_L_FREQUENCY });
    EXPECT_NE (params.getAutomatableParam (HPF_L_FREQUENCY), start);

    // The recorder is a local object and the store holds its address, so it is taken off before
    // the test ends.
    params.removeAutomatableListener (&writes, HPF_L_FREQUENCY);
}

TEST_F (ChartCurves, DraggingLoCutMovesTheLoBoostCurveToo)
{
    // Both controls are turned up because a boost at zero could have a flat curve, which would
    // look the same at any frequency.
    set (PUL_L_BYPASS, 0.0f);
    set (PUL_L_LO_BOOST, 5.0f);
    set (PUL_L_LO_CUT, 5.0f);
    const auto boostBefore = valuesOf (band (SectionMasks::loBoost).getCurve());
    // Picks a frequency other than the present one, so that the drag is a real change: 100 becomes
    // 30, anything else becomes 100.
    const auto newFrequency = params.getAutomatableParam (PUL_L_LO_FREQUENCY) == 100.0f ? 30.0f : 100.0f;

    params.setNonAutomatableParam (nullptr, HANDLE_XYQ_DRAG, makeHandleDragMessage (SectionMasks::loCut, newFrequency, 5.0f));
    pumpMessages (10);

    EXPECT_EQ (params.getAutomatableParam (PUL_L_LO_FREQUENCY), newFrequency);
    // The message names only the lo cut band. The boost curve moves because both bands read the
    // same lo frequency parameter.
    EXPECT_GT (maxDifference (boostBefore, valuesOf (band (SectionMasks::loBoost).getCurve())), 0.5);
}

TEST_F (ChartCurves, BypassKeepsTheBandsShapeAndTakesItOutOfTheSum)
{
    set (EQ2_L_BYPASS, 0.0f);
    set (EQ2_L_GAIN, 9.0f);
    const auto shape = valuesOf (band (SectionMasks::eq2).getCurve());
    const auto sumWith = valuesOf (channel().getCurve());
    // Makes sure the 9 dB bell really stands in the curve; otherwise the comparisons below could
    // pass on a flat one.
    ASSERT_GT (*std::max_element (shape.begin(), shape.end()), 8.9f);

    set (EQ2_L_BYPASS, 1.0f);
    EXPECT_TRUE (band (SectionMasks::eq2).isBypassed());
    EXPECT_EQ (valuesOf (band (SectionMasks::eq2).getCurve()), shape);
    // Taking out a 9 dB band should lower the peak by about 9 dB. The limit of 8 leaves 1 dB for
    // what the rest of the sum does around that peak.
    EXPECT_LT (*std::max_element (channel().getCurve().data(), channel().getCurve().data() + chartWidth),
               *std::max_element (sumWith.begin(), sumWith.end()) - 8.0f);
}

TEST_F (ChartCurves, ABypassedPassiveSectionShowsBypassedFromTheFirstFrameWhateverItsChannelEngageDoes)
{
    // The section's defaults (bypassed) with its boosts turned up: the unit applies none of it.
    ASSERT_EQ (defaultValueFor (PUL_L_BYPASS), 1.0f);
    set (ENGAGE_L, 1.0f);
    set (PUL_L_LO_BOOST, 10.0f);
    set (PUL_L_HI_BOOST, 10.0f);
    // While the pointer is over the editor, a band neither hovered nor dragged has state 1 when
    // engaged and 4 when not. The colour can then be checked together with the engaged flags.
    params.setNonAutomatableParam (nullptr, MOUSE_OVER_EDITOR, true);

    const int passiveMasks[] { SectionMasks::loBoost, SectionMasks::loCut, SectionMasks::hiBoost, SectionMasks::hiCut };
    const auto expectPassive = [&] (LMT_GraphPartNode& node, bool engaged, const char* when)
    {
        EXPECT_EQ (node.isEngaged(), engaged) << node.getSectionMask() << " " << when;
        EXPECT_EQ (node.getHandle()->isEngaged(), engaged) << node.getSectionMask() << " " << when;
        EXPECT_EQ (node.getColourState(), engaged ? 1 : 4) << node.getSectionMask() << " " << when;
    };

    // A chart built on these values, as an editor opened now would be.
    auto chart = freshChart();
    for (int mask : passiveMasks)
        expectPassive (bandOf (*chart, 0, mask), false, "fresh chart");

    // The channel's ENGAGE turned off and on again does not light the bypassed section.
    set (ENGAGE_L, 0.0f);
    set (ENGAGE_L, 1.0f);
    for (int mask : passiveMasks)
        expectPassive (band (mask), false, "engage toggled");

    // Out of bypass it shows engaged; with the channel disengaged it does not.
    set (PUL_L_BYPASS, 0.0f);
    for (int mask : passiveMasks)
        expectPassive (band (mask), true, "bypass off");

    set (ENGAGE_L, 0.0f);
    for (int mask : passiveMasks)
        expectPassive (band (mask), false, "channel disengaged");
}

TEST_F (ChartCurves, EngageOffGivesAFlatSumDrawnAtOpacity07)
{
    // The band is engaged with a large gain, so a flat sum later can come only from the channel's
    // own switch.
    set (EQ2_L_BYPASS, 0.0f);
    set (EQ2_L_GAIN, 9.0f);
    set (ENGAGE_L, 1.0f);
    // Takes the running fade to its end at once, so the alpha read next is the target and not a
    // value on the way there.
    channel().finishAnimation();
    EXPECT_FLOAT_EQ (channel().getOutlineFade().alpha, 1.0f);

    set (ENGAGE_L, 0.0f);
    channel().finishAnimation();
    const auto sum = valuesOf (channel().getCurve());
    EXPECT_EQ (maxDifference (sum, std::vector<float> (sum.size(), 0.0f)), 0.0);
    EXPECT_FLOAT_EQ (channel().getOutlineFade().alpha, 0.7f);
}

TEST_F (ChartCurves, TheBandUnderThePointerTiesToTheLowerMaskAndEmptyChartPostsNone)
{
    for (auto [bypass, frequency, gain] : { std::tuple { EQ2_L_BYPASS, EQ2_L_FREQUENCY, EQ2_L_GAIN },
                                            std::tuple { EQ3_L_BYPASS, EQ3_L_FREQUENCY, EQ3_L_GAIN } })
    {
        set (bypass, 0.0f);
        set (frequency, 1000.0f);
        set (gain, 3.0f);
    }

    // The two bands' frequency steps differ slightly: the point halfway is as far from both.
    const auto a = band (SectionMasks::eq2).getHandlePosition();
    const auto b = band (SectionMasks::eq3).getHandlePosition();
    // The handles must nearly coincide, or the vertical offsets tried below would not test a close
    // tie.
    ASSERT_LT (a.getDistanceFrom (b), 4.0f);
    const auto halfway = (a + b) / 2.0f;

    // Both handles sit at the same gain, so moving the point straight up or down keeps it equally
    // far from both, and the tie still goes to eq2.
    for (auto offset : { 0.0f, 20.0f, -30.0f })
        EXPECT_EQ (channel().getBandAt (halfway + juce::Point<float> (0.0f, offset)), SectionMasks::eq2) << offset;

    // Half a gap beyond eq3's handle is 0.5 gaps from eq3 and 1.5 from eq2, so here distance
    // decides and the mask order plays no part.
    EXPECT_EQ (channel().getBandAt (b + (b - a) * 0.5f), SectionMasks::eq3);

    // Some point of the chart lies 200 units or more from every handle.
    juce::Point<float> empty { -1.0f, -1.0f };

    // Tries every eighth unit and stops at the first point without a band. A negative x means that
    // none has been found yet, which the assertion after the loops catches.
    for (int y = 0; y < chartHeight && empty.x < 0; y += 8)
        for (int x = 0; x < chartWidth && empty.x < 0; x += 8)
            if (channel().getBandAt (juce::Point<float> ((float) x, (float) y)) == SectionMasks::none)
                empty = { (float) x, (float) y };

    ASSERT_GE (empty.x, 0.0f);
    // A band is put in first, so that reading none afterwards proves the press wrote it and it was
    // not simply the starting value.
    params.setNonAutomatableParam (nullptr, MOUSE_DRAG_FILTER, SectionMasks::eq2);
    panel->mouseEnter (mouseEvent (*panel, empty));
    panel->mouseMove (mouseEvent (*panel, empty));
    panel->mouseDown (mouseEvent (*panel, empty, leftButtonWith (0), empty));
    EXPECT_EQ (params.getNonAutomatableParam (MOUSE_DRAG_FILTER), juce::var (SectionMasks::none));
    panel->mouseUp (mouseEvent (*panel, empty, {}, empty));
}

TEST_F (ChartCurves, TheSumFollowsTheChannelsSectionsWithShelvesAndTheSecondHpfPass)
{
    set (EQ1_L_BYPASS, 0.0f);
    set (EQ1_L_GAIN, 6.0f);
    set (EQ1_L_FREQUENCY, 100.0f);
    const auto bell = valuesOf (channel().getCurve());

    set (EQ1_L_SHELF_ENABLE, 1.0f);
    const auto shelf = valuesOf (channel().getCurve());
    EXPECT_NEAR (shelf.front(), 6.0f, 0.1f);      // a low shelf holds its gain down to lowestHz
    EXPECT_LT (bell.front(), 1.0f);
    // Eq1 is the only section shaping the sum at this point, so the channel's curve must equal the
    // band's own curve exactly.
    EXPECT_EQ (valuesOf (band (SectionMasks::eq1).getCurve()), shelf);

    // Eq1 leaves the sum here, so that the values below show the high-pass filter alone.
    set (EQ1_L_BYPASS, 1.0f);
    set (HPF_L_BYPASS, 0.0f);
    set (HPF_L_FREQUENCY, 100.0f);
    set (HPF_L_SLOPE, 0.0f);
    const auto once = valuesOf (channel().getCurve());
    set (HPF_L_SLOPE, 1.0f);
    const auto twice = valuesOf (channel().getCurve());

    // A second pass multiplies the response by itself, which doubles it in decibels: -6 dB after
    // one pass becomes -12 dB after two.
    for (int column : { 0, 50, 100 })
        EXPECT_NEAR (twice[(size_t) column], 2.0f * once[(size_t) column], 0.01f) << column;
}

TEST_F (ChartCurves, AShelfMovedWhileItsChannelWasHiddenIsDrawnWhereItNowIsWhenShown)
{
    // The right channel is shown while its shelf is set up at 100 Hz, so its node holds a curve
    // for that frequency before it is hidden.
    params.setNonAutomatableParam (nullptr, SELECTED_CHANNEL, 1);
    set (EQ1_R_BYPASS, 0.0f);
    set (EQ1_R_GAIN, 6.0f);
    set (EQ1_R_FREQUENCY, 100.0f);
    set (EQ1_R_SHELF_ENABLE, 1.0f);

    // The host moves the hidden band; a scale change reaches the hidden channel meanwhile.
    params.setNonAutomatableParam (nullptr, SELECTED_CHANNEL, 0);
    // A hidden channel does not follow this write. The scale change that comes next must not make
    // its older curve count as current, or the shelf would reappear at 100 Hz.
    set (EQ1_R_FREQUENCY, 1000.0f);
    params.setNonAutomatableParam (nullptr, GRAPH_SCALE, 1);
    params.setNonAutomatableParam (nullptr, SELECTED_CHANNEL, 1);
    pumpMessages (10);

    auto& shown = bandOf (*panel, 1, SectionMasks::eq1);
    ASSERT_TRUE (dynamic_cast<ParametricPartGraphNode&> (shown).isShelfOn());

    const auto reference = freshChart();
    EXPECT_LT (maxDifference (valuesOf (shown.getCurve()), valuesOf (bandOf (*reference, 1, SectionMasks::eq1).getCurve())), 1.0e-4);
    // Moving a low shelf up to 1000 Hz leaves the lowest column on its plateau, so the full 6 dB
    // is still expected there.
    EXPECT_NEAR (shown.getCurve().data()[0], 6.0f, 0.1f);
}

TEST_F (ChartCurves, TheLpfShowsEngagedOnlyWhileItsChannelIsEngagedToo)
{
    set (LPF_L_BYPASS, 0.0f);
    set (ENGAGE_L, 1.0f);
    auto& lpf = band (SectionMasks::lpf);
    EXPECT_FALSE (lpf.isBypassed());

    set (ENGAGE_L, 0.0f);
    // The band's own bypass parameter is still 0; the disengaged channel alone makes it report
    // bypassed.
    EXPECT_TRUE (lpf.isBypassed());

    // A channel switch re-reads the band: the same state.
    params.setNonAutomatableParam (nullptr, SELECTED_CHANNEL, 1);
    params.setNonAutomatableParam (nullptr, SELECTED_CHANNEL, 0);
    EXPECT_TRUE (lpf.isBypassed());

    set (ENGAGE_L, 1.0f);
    EXPECT_FALSE (lpf.isBypassed());
    set (LPF_L_BYPASS, 1.0f);
    EXPECT_TRUE (lpf.isBypassed());
}

TEST_F (ChartCurves, ABypassChangeFadesTheBandEvenWhileAnotherFadeRuns)
{
    auto& root = panel->getRoot();
    auto& eq2 = band (SectionMasks::eq2);

    params.setNonAutomatableParam (nullptr, MOUSE_OVER_EDITOR, true);
    set (EQ2_L_BYPASS, 1.0f);
    // A frame one second ahead ends any fade still running. The test thus starts from rest, with
    // the bypassed area settled at its target.
    root.advanceFrame (juce::Time::getMillisecondCounterHiRes() + 1000.0);
    ASSERT_FALSE (root.isAnimating());
    const auto bypassedArea = eq2.getAreaFade().alpha;

    // From the host, with no pointer state changing: the frames start and the area fades.
    set (EQ2_L_BYPASS, 0.0f);
    ASSERT_TRUE (root.isAnimating());
    const auto engagedArea = eq2.getAreaFade().target;
    ASSERT_NE (engagedArea, bypassedArea);
    // Frame times are counted from just after the change. At 100 ms a 250 ms fade is about 40
    // percent done, so the alpha must lie strictly between both ends.
    auto frame = juce::Time::getMillisecondCounterHiRes() + 100.0;
    root.advanceFrame (frame);
    EXPECT_NE (eq2.getAreaFade().alpha, bypassedArea);
    EXPECT_NE (eq2.getAreaFade().alpha, engagedArea);

    // Late in a running fade, a new bypass change still takes its full 250 ms.
    root.advanceFrame (frame += 100.0);
    set (EQ2_L_BYPASS, 1.0f);
    // This frame is 300 ms after the first change, past the 250 ms of the first fade. Still
    // animating here means that the second change was given time of its own.
    root.advanceFrame (frame += 100.0);
    EXPECT_TRUE (root.isAnimating());
    EXPECT_NE (eq2.getAreaFade().alpha, bypassedArea);

    root.advanceFrame (frame += 1000.0);
    EXPECT_FALSE (root.isAnimating());
    EXPECT_EQ (eq2.getAreaFade().alpha, bypassedArea);
}

TEST_F (ChartCurves, SelectingNoChannelLeavesBothChannelsIdleAndRepaints)
{
    set (EQ2_L_BYPASS, 0.0f);
    set (EQ2_L_GAIN, 3.0f);
    auto& root = panel->getRoot();
    auto& switcher = *root.getSwitchNode();
    // The component takes ownership of the cached image, so nothing here deletes the counter. The
    // pointer stays valid until the image is replaced by null at the end.
    auto* counter = new RepaintCounter();
    root.setCachedComponentImage (counter);

    // These are the indices just outside the two channels, 0 and 1.
    for (int index : { -1, 2 })
    {
        // Each round begins with the left channel shown, and the count is cleared afterwards so
        // that it covers only the step to no channel.
        switcher.setSelected (0);
        counter->repaints = 0;
        switcher.setSelected (index);
        EXPECT_GT (counter->repaints, 0) << index;

        // No channel listens: a change reaches neither curve.
        const auto before = valuesOf (channel().getCurve());
        // Switches between 3 and 9 dB so that both rounds make a real change: the first goes from
        // 3 to 9, the second back to 3.
        set (EQ2_L_GAIN, params.getAutomatableParam (EQ2_L_GAIN) == 3.0f ? 9.0f : 3.0f);
        EXPECT_EQ (valuesOf (channel().getCurve()), before) << index;
    }

    // Selecting the channel again must read the gain that was written while nobody listened.
    switcher.setSelected (0);
    EXPECT_NEAR (*std::max_element (channel().getCurve().data(), channel().getCurve().data() + chartWidth),
                 params.getAutomatableParam (EQ2_L_GAIN), 0.1f);
    root.setCachedComponentImage (nullptr);
}

TEST_F (ChartCurves, TheHpfHandlesQIsTheResonantSwitchWhateverElseChanges)
{
    set (HPF_L_RESONANCE, 40.0f);
    set (HPF_L_RESONANT_ENABLE, 0.0f);
    set (HPF_L_SLOPE, 0.0f);
    auto& handle = *band (SectionMasks::hpf).getHandle();

    // Leaving the channel and coming back makes its bands read all their parameters anew, a
    // different path from a single parameter change.
    const auto reselect = [this]
    {
        params.setNonAutomatableParam (nullptr, SELECTED_CHANNEL, 1);
        params.setNonAutomatableParam (nullptr, SELECTED_CHANNEL, 0);
    };

    // Index -1 stands for a channel switch. The steps build on each other, so their order matters:
    // a resonance of 70 with the switch off still expects 0, and 20 with it on still expects 1.
    const struct { int index; float value; float q; } steps[] {
        { -1, 0.0f, 0.0f },                     // a channel switch re-reads the band
        { HPF_L_SLOPE, 1.0f, 0.0f },
        { HPF_L_RESONANCE, 70.0f, 0.0f },
        { HPF_L_RESONANT_ENABLE, 1.0f, 1.0f },
        { HPF_L_SLOPE, 0.0f, 1.0f },
        { HPF_L_RESONANCE, 20.0f, 1.0f },
        { -1, 0.0f, 1.0f },
        { HPF_L_RESONANT_ENABLE, 0.0f, 0.0f },
    };

    for (const auto& step : steps)
    {
        if (step.index < 0)
            reselect();
        else
            set (step.index, step.value);

        EXPECT_EQ (handle.getQ(), step.q) << step.index << " " << step.value;
    }
}

TEST_F (ChartCurves, APassiveHandleStaysOnItsCurveFarBeyondTheChartsEdge)
{
    // Lo cut at 10 on the +/-6 dB scale: the curve at the band's column lies some 350
    // pixels below the chart.
    set (PUL_L_BYPASS, 0.0f);
    set (PUL_L_LO_CUT, 10.0f);
    params.setNonAutomatableParam (nullptr, GRAPH_SCALE, 1);
    auto& cut = band (SectionMasks::loCut);
    const auto position = cut.getHandlePosition();
    const auto column = (size_t) position.x;
    // Confirms that the handle is far below the chart, at y above 579. A position held at the edge
    // would stop here and never reach the comparison with the curve.
    ASSERT_GT (position.y, chartHeight + 200.0f);
    EXPECT_NEAR (position.y, cut.valueToY (cut.getCurve().data()[column]), 0.01f);
}

TEST_F (ChartCurves, AfterAResizeEveryCurveAndHandleFitsTheNewChart)
{
    // A bell, a passive boost and the high-pass filter are engaged, so the resize is tried on
    // differently shaped curves and not just on flat ones.
    set (EQ2_L_BYPASS, 0.0f);
    set (EQ2_L_GAIN, 6.0f);
    set (PUL_L_BYPASS, 0.0f);
    set (PUL_L_HI_BOOST, 6.0f);
    set (HPF_L_BYPASS, 0.0f);

    // The second size is the original one, so the chart is both shrunk and enlarged.
    for (auto [w, h] : { std::pair { 700, 250 }, std::pair { chartWidth, chartHeight } })
    {
        panel->setBounds (0, 0, w, h);

        // No messages are pumped after either setBounds, so curves and handles must be up to date
        // as soon as the call returns.
        const auto reference = std::make_unique<ChartPanel> (params);
        reference->setFrequencyRange (lowestHz, highestHz);
        reference->setBounds (0, 0, w, h);

        EXPECT_EQ (maxDifference (valuesOf (channel().getCurve()), valuesOf (reference->getChannelNode (0)->getCurve())), 0.0) << w;

        for (int mask : { 1, 2, 4, 8, 16, 32, 64, 128, 256, 512 })
        {
            auto& node = band (mask);
            const auto& fresh = bandOf (*reference, 0, mask);
            EXPECT_EQ (valuesOf (node.getCurve()), valuesOf (fresh.getCurve())) << mask << " " << w;
            EXPECT_EQ (node.getHandlePosition(), fresh.getHandlePosition()) << mask << " " << w;
            // The handle component has to move with its band; a correct stored position alone
            // would still leave it drawn at the old place.
            EXPECT_EQ (node.getHandle()->getBounds().getCentre(), node.getHandlePosition()) << mask << " " << w;
        }
    }
}

#ifdef LMT_RESPONSE_TOOL
TEST_F (ChartCurves, TheSumEqualsTheResponseToolsSumColumnWithinAPixel)
{
    // One setting of every kind of section, written to the store and given to the tool.
    const struct { const char* key; int index; float value; } settings[] {
        { "engage", ENGAGE_L, 1.0f },
        { "hpf_bypass", HPF_L_BYPASS, 0.0f },       { "hpf_frequency", HPF_L_FREQUENCY, 40.0f },
        { "hpf_slope", HPF_L_SLOPE, 1.0f },
        { "lpf_bypass", LPF_L_BYPASS, 0.0f },       { "lpf_frequency", LPF_L_FREQUENCY, 18000.0f },
        { "eq1_bypass", EQ1_L_BYPASS, 0.0f },       { "eq1_shelf_enable", EQ1_L_SHELF_ENABLE, 1.0f },
        { "eq1_frequency", EQ1_L_FREQUENCY, 120.0f }, { "eq1_gain", EQ1_L_GAIN, 4.0f },
        { "eq2_bypass", EQ2_L_BYPASS, 0.0f },       { "eq2_frequency", EQ2_L_FREQUENCY, 500.0f },
        { "eq2_gain", EQ2_L_GAIN, -6.0f },          { "eq2_bandwidth", EQ2_L_BANDWIDTH, 2.5f },
        { "eq3_bypass", EQ3_L_BYPASS, 0.0f },       { "eq3_frequency", EQ3_L_FREQUENCY, 2500.0f },
        { "eq3_gain", EQ3_L_GAIN, 5.0f },
        { "eq4_bypass", EQ4_L_BYPASS, 0.0f },       { "eq4_frequency", EQ4_L_FREQUENCY, 8000.0f },
        { "eq4_gain", EQ4_L_GAIN, 3.0f },
        { "pul_bypass", PUL_L_BYPASS, 0.0f },       { "pul_lo_boost", PUL_L_LO_BOOST, 4.0f },
        { "pul_lo_cut", PUL_L_LO_CUT, 2.0f },       { "pul_lo_frequency", PUL_L_LO_FREQUENCY, 60.0f },
        { "pul_hi_boost", PUL_L_HI_BOOST, 3.0f },   { "pul_hi_boost_frequency", PUL_L_HI_BOOST_FREQUENCY, 5000.0f },
        { "pul_hi_cut", PUL_L_HI_CUT, 1.0f },
    };

    // The tool is given the chart's range and one point per column, so its row number i can be
    // compared directly with column i.
    juce::StringArray command { LMT_RESPONSE_TOOL, "low=6", "high=50000", "points=" + juce::String (chartWidth) };

    for (const auto& s : settings)
    {
        set (s.index, s.value);
        // The store keeps values on their steps: the tool gets what the chart got.
        command.add (juce::String (s.key) + "=" + juce::String (params.getAutomatableParam (s.index), 6));
    }

    const auto tool = lmt::test::runProgram (command);
    ASSERT_TRUE (tool.endedWith (0));
    const auto& output = tool.output;

    std::vector<double> toolSum;

    for (auto& line : juce::StringArray::fromLines (output))
    {
        auto fields = juce::StringArray::fromTokens (line.trim(), " ", "");
        fields.removeEmptyStrings();

        // Keeps only rows of nine fields whose first is a plain number, which passes over headings
        // and other text. The last field is the sum.
        if (fields.size() == 9 && fields[0].containsOnly ("0123456789."))
            toolSum.push_back (fields[8].getDoubleValue());
    }

    // Besides checking the output, this keeps the column lookups below inside the tool's vector.
    ASSERT_EQ ((int) toolSum.size(), chartWidth);

    const auto& sum = channel();
    const auto* chart = sum.getCurve().data();
    // One pixel is 30 / 379, about 0.079 dB, the largest difference allowed at a checked column.
    const auto pixelDb = 30.0 / chartHeight;     // GRAPH SCALE 0: +/-15 dB over the height
    double worst = 0.0;

    for (int i = 0; i < 10; ++i)
    {
        // Spreads ten columns over the chart, from 37 and 140 up to 934 + 37 = 971. The limit
        // keeps the index on the last column should the width ever become small.
        const auto column = (size_t) juce::jmin (chartWidth - 1, i * chartWidth / 10 + 37);
        worst = std::max (worst, std::abs (chart[column] - toolSum[column]));
        EXPECT_NEAR (chart[column], toolSum[column], pixelDb) << "column " << column;
    }

    // The settings shape the curve well beyond a pixel.
    EXPECT_GT (*std::max_element (toolSum.begin(), toolSum.end()) - *std::min_element (toolSum.begin(), toolSum.end()), 10.0);
    std::cout << "largest difference at the ten frequencies: " << worst << " dB (a pixel is " << pixelDb << " dB)\n";
}
#endif
