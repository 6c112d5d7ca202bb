/*
 * Runs the chart panel view on a full plug-in instance and checks what its meters, buttons, graph
 * scale menu and frequency chip do when parameters change. The tests write non-automatable
 * parameters and then read the widgets through the view's accessors, mostly without turning the
 * message loop, so they depend on a change reaching the widget during the write. Repaints are
 * counted by an image object attached to the component. The menu tests use a second fixture that
 * skips them when there is no display.
 */
#include "chart/BandIdentities.h"
#include "chart/panel/ChartPanelView.h"
#include "chart/controls/PopUpFilterSettingsButton.h"
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "panels/IOMeterPanel.h"
#include "panels/LmtFftAnalyserView.h"
#include "support/MessageLoop.h"
#include "support/RepaintCounter.h"
#include "support/TolerateXErrors.h"
#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    /** The chart panel view of a real instance, laid out as the editor lays it out. */
    class ChartPanelViewRig  : public ::testing::Test
    {
    protected:
        // The initialisers follow the members' declaration order, since each builds on earlier
        // ones. The cast is to a reference, so a processor of another type throws std::bad_cast
        // instead of leaving a null pointer.
        ChartPanelViewRig()
            : processor (createPluginFilter()),
              instance (dynamic_cast<LumentropePluginInstance&> (*processor)),
              params (instance.getParams()),
              view (std::make_unique<ChartPanelView> (instance, params))
        {
            view->setBounds (0, 0, ChartPanelView::designWidth, ChartPanelView::designHeight);
            pumpMessages (20);
        }

        ~ChartPanelViewRig() override
        {
            // The view was built on the instance and parameters reached through the processor, so
            // it goes first. If a test has already reset it, this call does nothing.
            view.reset();
            processor.reset();
        }

        void setLevel (int index, double dB)    { params.setNonAutomatableParam (nullptr, index, dB); }
        IOMeterPanel& meters (bool output)      { return view->getMeters (output); }

        std::unique_ptr<juce::AudioProcessor> processor;
        LumentropePluginInstance& instance;
        LumentropeParamsManager& params;
        std::unique_ptr<ChartPanelView> view;
    };
}

TEST_F (ChartPanelViewRig, PeakMetersLightTheirSegmentsFromPlus3ToMinus15)
{
    params.setNonAutomatableParam (nullptr, LEVEL_METER_TYPE, 0);
    const auto& bar = meters (false).getBar (0);
    ASSERT_EQ (bar.getSegmentCount(), 56);

    // The 56 segments cover 18 dB, about 0.32 dB each, so the unlit count follows from the
    // distance under +3. 0 dB lies 3 dB under the top: 3 * 56 / 18 = 9.33, giving 9. -6 dB lies 9
    // dB under, half the scale, giving 28. Readings beyond either end count as that end, so 10
    // behaves like 3 and -120 like -15.
    const struct { double dB; int unlit; } cases[] {
        { 0.0, 9 }, { 3.0, 0 }, { 10.0, 0 }, { -15.0, 56 }, { -120.0, 56 }, { -6.0, 28 },
    };

    for (const auto& c : cases)
    {
        setLevel (IN_LVL_PEAK_L, c.dB);
        EXPECT_EQ (bar.getUnlitSegments(), c.unlit) << c.dB;
    }

    // Each reading reaches its own bar or marker.
    setLevel (OUT_LVL_PEAK_PH_R, 0.0);
    EXPECT_EQ (meters (true).getMarker (1).getUnlitSegments(), 9);
    EXPECT_EQ (meters (true).getBar (1).getUnlitSegments(), 56);
}

TEST_F (ChartPanelViewRig, SwitchingToRmsShowsTheStoredRmsLevelsAtOnce)
{
    params.setNonAutomatableParam (nullptr, LEVEL_METER_TYPE, 0);
    setLevel (IN_LVL_PEAK_L, -3.0);
    // The RMS levels are written while the meters still show PEAK. Nothing writes them again after
    // the switch, so the switch itself has to fetch the stored values.
    setLevel (IN_LVL_RMS_L, -12.0);
    setLevel (OUT_LVL_RMS_PH_R, -6.0);
    EXPECT_FLOAT_EQ (meters (false).getBar (0).getLevel(), -6.0f);    // -3 dB under +3

    params.setNonAutomatableParam (nullptr, LEVEL_METER_TYPE, 1);
    EXPECT_EQ (meters (false).getTypeText(), "RMS");
    EXPECT_FLOAT_EQ (meters (false).getBar (0).getLevel(), -12.0f);   // RMS tops at 0 dB
    EXPECT_FLOAT_EQ (meters (true).getMarker (1).getLevel(), -6.0f);

    // PEAK readings no longer reach the bars.
    setLevel (IN_LVL_PEAK_L, 0.0);
    EXPECT_FLOAT_EQ (meters (false).getBar (0).getLevel(), -12.0f);
}

TEST_F (ChartPanelViewRig, ReadingsThatChangeNoSegmentRepaintNothing)
{
    params.setNonAutomatableParam (nullptr, LEVEL_METER_TYPE, 0);
    setLevel (IN_LVL_PEAK_L, -120.0);
    setLevel (IN_LVL_PEAK_PH_L, -120.0);
    auto& bar = const_cast<IOMeter&> (meters (false).getBar (0));
    auto& marker = const_cast<IOMeterPeak&> (meters (false).getMarker (0));
    auto* barCounter = new RepaintCounter();
    auto* markerCounter = new RepaintCounter();
    // The component owns the counter from here on and deletes it when another image is set, so the
    // raw pointers are valid only until the nullptr calls at the end. Attaching causes a repaint
    // too, hence the counts are zeroed afterwards.
    bar.setCachedComponentImage (barCounter);
    marker.setCachedComponentImage (markerCounter);
    barCounter->repaints = markerCounter->repaints = 0;

    // What a bridge going away writes while no unit is there, and readings below the scale.
    for (double level : { -120.0, -120.0, -500.0, -16.0 })
    {
        setLevel (IN_LVL_PEAK_L, level);
        setLevel (IN_LVL_PEAK_PH_L, level);
    }

    EXPECT_EQ (barCounter->repaints, 0);
    EXPECT_EQ (markerCounter->repaints, 0);

    // -1 dB is 4 dB under the top: 4 * 56 / 18 = 12.44, so 12 segments are unlit instead of 56.
    // -1.01 dB gives 12.48, still 12, and must not repaint.
    setLevel (IN_LVL_PEAK_L, -1.0);
    EXPECT_EQ (barCounter->repaints, 1);
    setLevel (IN_LVL_PEAK_L, -1.01);      // the same segment
    EXPECT_EQ (barCounter->repaints, 1);

    bar.setCachedComponentImage (nullptr);
    marker.setCachedComponentImage (nullptr);
}

TEST_F (ChartPanelViewRig, APanelSettingsButtonRedrawsWhenAPopupMenuOpensOrCloses)
{
    FilterSettingsPanel popup (params, SectionMasks::hpf, juce::Colour (BandColours::hpf));
    PopUpFilterSettingsButton button (popup);
    // JUCE drops repaint requests from a component that is hidden or has no area, so without these
    // two calls the counter would stay at 0.
    button.setBounds (0, 0, 20, 20);
    button.setVisible (true);
    auto* counter = new RepaintCounter();
    button.setCachedComponentImage (counter);

    for (bool open : { true, false })
    {
        counter->repaints = 0;
        params.setNonAutomatableParam (nullptr, POPUPMENUOPENED, open);
        EXPECT_GT (counter->repaints, 0) << open;
    }

    button.setCachedComponentImage (nullptr);
}

// Pop-up menus need a display (CTest runs these under xvfb-run as well).
class ChartUnderDisplay  : public ChartPanelViewRig
{
protected:
    // Skipping here keeps the test body from running, but the base fixture's constructor has
    // already built the view, so that part must work without a display.
    void SetUp() override
    {
        if (! lmt::test::haveDisplay())
            GTEST_SKIP() << "no display";
    }
};

TEST_F (ChartUnderDisplay, TheGraphScaleMenuWritesTheScaleAndClearsPopupMenuOpenedWhenGone)
{
    auto& zoom = view->getZoomButton();
    EXPECT_EQ (zoom.getLabel(), "-15");

    // Chosen: the scale is written and the flag cleared.
    zoom.showGraphScaleMenu();
    EXPECT_EQ (params.getNonAutomatableParam (POPUPMENUOPENED), juce::var (true));
    zoom.menuClosed (1);
    EXPECT_EQ (params.getNonAutomatableParam (GRAPH_SCALE), juce::var (1));
    EXPECT_EQ (zoom.getLabel(), "-6");
    EXPECT_EQ (params.getNonAutomatableParam (POPUPMENUOPENED), juce::var (false));

    // Dismissed by the framework.
    zoom.showGraphScaleMenu();
    EXPECT_EQ (params.getNonAutomatableParam (POPUPMENUOPENED), juce::var (true));
    // The menu reports its dismissal later, through the message loop, so the test pumps until the
    // flag drops. The scale keeps the 1 chosen above because a dismissal carries no choice.
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (pumpUntil ([&] { return params.getNonAutomatableParam (POPUPMENUOPENED) == juce::var (false); }, 60000));
    EXPECT_FALSE (zoom.isMenuShowing());
    EXPECT_EQ (params.getNonAutomatableParam (GRAPH_SCALE), juce::var (1));
}

TEST_F (ChartUnderDisplay, DestroyingTheZoomButtonWithItsMenuOpenClearsPopupMenuOpened)
{
    // No message loop turn in between: a menu whose window has no focus closes itself.
    view->getZoomButton().showGraphScaleMenu();
    ASSERT_TRUE (view->getZoomButton().isMenuShowing());
    ASSERT_EQ (params.getNonAutomatableParam (POPUPMENUOPENED), juce::var (true));

    // The flag is read next with no pumping in between, so destroying the button has to clear it
    // directly. Waiting for the menu's callback would leave the parameter reporting an open menu.
    view.reset();
    EXPECT_EQ (params.getNonAutomatableParam (POPUPMENUOPENED), juce::var (false));

    // The menu's late result finds no button and changes nothing.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (50);
    EXPECT_EQ (params.getNonAutomatableParam (POPUPMENUOPENED), juce::var (false));
    EXPECT_EQ (params.getNonAutomatableParam (GRAPH_SCALE), juce::var (0));
}

TEST_F (ChartPanelViewRig, TheFrequencyReadOutTakesInWholeEveryChartLabelItTouches)
{
    // The background's frequency labels alone, as the chart panel view lays them out.
    juce::Image labels (juce::Image::ARGB, ChartPanelView::designWidth, ChartPanelView::designHeight, true);
    {
        juce::Graphics g (labels);
        auto& background = view->getBackground();
        g.setOrigin (background.getPosition());
        background.paintEntireComponent (g, false);
    }

    params.setNonAutomatableParam (nullptr, MOUSE_OVER_CHART, true);
    auto& ruler = view->getAnalyserView().getRuler();

    // The glyph columns of the labels' row that the chip's columns hold, in runs.
    const auto glyphRuns = [&] (juce::Rectangle<int> row)
    {
        std::vector<juce::Range<int>> runs;

        for (int x = 0; x < labels.getWidth(); ++x)
        {
            bool ink = false;

            for (int y = row.getY(); y < row.getBottom() && ! ink; ++y)
                ink = labels.getPixelAt (x, y).getAlpha() > 40;

            if (! ink)
                continue;

            // Up to 4 blank columns count as spacing inside one label, which keeps its glyphs in a
            // single run. The end is exclusive: after a run ending at 103, ink at 107 extends it,
            // while ink at 108 starts a new one.
            if (! runs.empty() && x - runs.back().getEnd() <= 4)
                runs.back().setEnd (x + 1);
            else
                runs.push_back ({ x, x + 1 });
        }

        return runs;
    };

    // Every label position of the row, the cursor swept across it in small steps.
    const auto probeRow = juce::Rectangle<int> (0, 397, ChartPanelView::designWidth, 10);
    const auto runs = glyphRuns (probeRow);
    ASSERT_GE (runs.size(), 10u);
    auto touched = 0;

    for (float x = 30.0f; x < 1030.0f; x += 7.0f)
    {
        params.setNonAutomatableParam (nullptr, CHART_CURSOR_XY_COORD, juce::var (juce::Array<juce::var> { x, 200.0f }));
        ASSERT_TRUE (ruler.isCursorVisible());
        const auto chip = ruler.getFrequencyChip();
        // The chip has to span the row's full height. Only then does an overlap in columns mean
        // that the chip really covers the label, which is what the loop below relies on.
        ASSERT_LE (chip.getY(), (float) probeRow.getY());
        ASSERT_GE (chip.getBottom(), (float) probeRow.getBottom());

        for (const auto& run : runs)
        {
            const auto chipColumns = juce::Range<float> (chip.getX(), chip.getRight());

            // Ranges that merely share an edge do not intersect. For a run 100..120, a chip
            // starting at 120 is skipped, one covering 110..150 fails the containment check, and
            // one covering 95..125 passes.
            if (! chipColumns.intersects (juce::Range<float> ((float) run.getStart(), (float) run.getEnd())))
                continue;

            ++touched;
            EXPECT_TRUE (chipColumns.contains (juce::Range<float> ((float) run.getStart(), (float) run.getEnd())))
                << "cursor " << x << ": label glyphs " << run.getStart() << ".." << run.getEnd()
                << ", chip " << chip.getX() << ".." << chip.getRight();
        }
    }

    // Without this the test could pass with no label ever compared, for instance if the chip
    // stayed away from the runs.
    EXPECT_GT (touched, 20);
}
