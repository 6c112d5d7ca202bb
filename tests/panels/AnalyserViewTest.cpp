/*
 * Drives the analyser view of a real plugin instance by writing parameters, then reads back what
 * the view, its ruler, its chart builder and the FFT engine made of them. The fixture owns the
 * processor, a parent component, the view and an audio feed, and each test calls makeView() and
 * prepare() in the order it examines. Part of the outcome arrives on timers or on the engine's
 * worker thread, so such checks wait in pumpUntil(), while checks made straight after a write
 * demand an immediate effect. Cursor positions are in the view's coordinates, but the read-out is
 * placed in the parent's, 120 right and 15 down.
 */
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "dsp/analyser/LMT_FilterSpectralPlot.h"
#include "panels/LmtFftAnalyserView.h"
#include "support/MessageLoop.h"
#include "support/RealTimeAudioFeed.h"
#include "support/RepaintCounter.h"
#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    /** A real instance and its analyser view where the chart panel view puts it. */
    class AnalyserView  : public ::testing::Test
    {
    protected:
        // The processor has to be initialised first, because instance and params are references
        // into it. The cast to a reference throws std::bad_cast if the factory returns another
        // type, so no test body runs with a wrong instance.
        AnalyserView()
            : processor (createPluginFilter()),
              instance (dynamic_cast<LumentropePluginInstance&> (*processor)),
              params (instance.getParams())
        {
            parent.setBounds (0, 0, 1250, 441);
        }

        // Tears down against the direction of use: the feed runs the processor and the view holds
        // references into it, so both go before it is released and destroyed. The short pump in
        // between lets messages already queued be delivered while the processor still exists.
        ~AnalyserView() override
        {
            feed.reset();
            view.reset();
            processor->releaseResources();
            pumpMessages (20);
            processor.reset();
        }

        // addChildComponent() leaves the visible flag alone, unlike addAndMakeVisible(), so a
        // visible view in a test is the view's own doing. The offset of 120 and 15 returns in the
        // expected positions below.
        void makeView()
        {
            view = std::make_unique<LmtFftAnalyserView> (instance, &params);
            parent.addChildComponent (*view, 0);
            view->setBounds (120, 15, 1038, 379);
        }

        // Can be called again after a release. The feed is created only when there is none, so a
        // caller that releases the processor resets the feed first and gets a new one here. A
        // failed ASSERT leaves this helper only, not the test that called it.
        void prepare()
        {
            // The engine takes its routes on its own timer.
            processor->prepareToPlay (48000.0, 512);
            // Two routes are awaited because the tests address route 0 as the input and route 1 as
            // the output.
            ASSERT_TRUE (pumpUntil ([&] { return isReady() && engine().getNumRoutes() == 2; }));

            // The response plot is swapped in by the engine's worker between two hops of audio.
            if (feed == nullptr)
                feed = std::make_unique<RealTimeAudioFeed> (*processor, RealTimeAudioFeed::Signal::noise);
        }

        bool isReady() const        { return (bool) params.getNonAutomatableParam (PROCESSOR_READY_TO_PLAY); }
        void set (int index, const juce::var& value)    { params.setNonAutomatableParam (nullptr, index, value); }
        KvFftProcessor& engine()    { return instance.getFftProcessor(); }

        /** The input route's response plot once the worker has had time to swap in what it
            was given. It is read with the worker stopped (the audio and the processor
            released), as it belongs to the worker while it runs. */
        const KvFilterSpectralPlot* installedPlotAfterAWhile()
        {
            // EXPECT is used because an ASSERT needs a function that returns void.
            EXPECT_TRUE (pumpUntil ([&] { return engine().isWorkerRunning(); }));
            // The swap is not signalled by anything read here, so a fixed time is given to it. The
            // feed is then stopped before the release, so that it does not push blocks into a
            // released processor. Callers need prepare() again before audio runs.
            pumpMessages (1000);
            feed.reset();
            processor->releaseResources();
            return engine().getFilterPlot (0);
        }

        // Declaration order matters: the two references below are bound from this pointer, and
        // members are initialised in the order they are declared.
        std::unique_ptr<juce::AudioProcessor> processor;
        LumentropePluginInstance& instance;
        LumentropeParamsManager& params;
        juce::Component parent;
        std::unique_ptr<LmtFftAnalyserView> view;
        std::unique_ptr<RealTimeAudioFeed> feed;
    };
}

TEST_F (AnalyserView, ResolutionChoosesTheFftSizeAndOverlap)
{
    makeView();
    // In the rows from 0 to 13 the FFT order is the resolution plus 3, so 10 gives 13. The overlap
    // order is 1 up to 10, 4 at 11 and 8 from 12. Values outside that range fall back to order 11
    // but keep the overlap of their side: -1 gives 1, while 14 and 99 give 8.
    const struct { int resolution, fftOrder, overlapOrder; } cases[] {
        { 0, 3, 1 }, { 6, 9, 1 }, { 10, 13, 1 }, { 11, 14, 4 }, { 12, 15, 8 }, { 13, 16, 8 },
        { 14, 11, 8 }, { -1, 11, 1 }, { 99, 11, 8 },
    };

    for (const auto& c : cases)
    {
        // The engine is read directly after the write, with no pump, so the view has to pass the
        // setting on synchronously.
        set (ANALYSER_RESOLUTION, c.resolution);
        EXPECT_EQ (engine().getFftOrder(), c.fftOrder) << c.resolution;
        EXPECT_EQ (engine().getOverlapOrder(), c.overlapOrder) << c.resolution;
    }
}

TEST_F (AnalyserView, RouteIdShowsInputOutputBothOrNeither)
{
    prepare();
    makeView();
    // Ids 0 to 2 select input, output and both, and 3 hides both. The unlisted ids tried here, 7
    // and -1, act like 2.
    const struct { int id; bool input, output; } cases[] {
        { 0, true, false }, { 1, false, true }, { 2, true, true }, { 3, false, false }, { 7, true, true }, { -1, true, true },
    };

    for (const auto& c : cases)
    {
        set (ANALYSER_I_O_ROUTE_ID, c.id);
        EXPECT_EQ (view->getChartBuilder().isRouteVisible (0), c.input) << c.id;
        EXPECT_EQ (view->getChartBuilder().isRouteVisible (1), c.output) << c.id;
    }
}

TEST_F (AnalyserView, TheChosenRoutesHoldWhenTheEngineTakesItsRoutesLaterOrAgain)
{
    // Output only, chosen before the editor opens and before the processor has its routes.
    set (ANALYSER_I_O_ROUTE_ID, 1);
    makeView();
    prepare();

    // The choice lives in two places, the visibility in the chart builder and the active flag in
    // the engine, and both have to agree.
    const auto showsOutputOnly = [&]
    {
        return ! view->getChartBuilder().isRouteVisible (0) && view->getChartBuilder().isRouteVisible (1)
            && ! engine().isRouteActive (0) && engine().isRouteActive (1);
    };

    EXPECT_TRUE (showsOutputOnly());

    // The host prepares again at another rate: the engine rebuilds its routes.
    feed.reset();
    processor->releaseResources();
    processor->prepareToPlay (44100.0, 256);
    // The route count may still be 2 from the earlier prepare, so the wait also asks for the new
    // rate. Without it the check could run before the engine had rebuilt anything.
    ASSERT_TRUE (pumpUntil ([&] { return engine().getNumRoutes() == 2 && engine().getSampleRate() == 44100.0; }));
    EXPECT_TRUE (showsOutputOnly());

    // Input only, chosen while the engine is still to take the routes of a new prepare.
    processor->releaseResources();
    processor->prepareToPlay (48000.0, 512);
    // No messages are pumped between the prepare and this write, so the engine's timer has had no
    // chance to take the new routes.
    set (ANALYSER_I_O_ROUTE_ID, 0);
    ASSERT_TRUE (pumpUntil ([&] { return engine().getNumRoutes() == 2 && engine().getSampleRate() == 48000.0; }));
    EXPECT_TRUE (view->getChartBuilder().isRouteVisible (0) && ! view->getChartBuilder().isRouteVisible (1));
    EXPECT_TRUE (engine().isRouteActive (0) && ! engine().isRouteActive (1));
}

TEST_F (AnalyserView, ZoomSetsTheLevelRangeAndItsLabels)
{
    makeView();
    // The label step follows the range: 10 for -90, 5 for -30 and 20 for -120. Neither end is in
    // the list: 0 is drawn apart as the top label, and the lowest level gets none.
    const struct { float zoom; std::vector<float> labels; } cases[] {
        { -90.0f,  { -10, -20, -30, -40, -50, -60, -70, -80 } },
        { -30.0f,  { -5, -10, -15, -20, -25 } },
        { -120.0f, { -20, -40, -60, -80, -100 } },
    };

    for (const auto& c : cases)
    {
        set (ANALYSER_ZOOM, c.zoom);
        EXPECT_EQ (view->getRuler().getLevelLabelValues(), c.labels) << c.zoom;
        EXPECT_EQ (view->getChartBuilder().getMinDb(), c.zoom);
        EXPECT_EQ (view->getChartBuilder().getMaxDb(), 0.0f);
    }

    // Painting builds the labels: the top one ("0") in the parent's coordinates at the
    // view's top, where the chart panel view draws it, the others inside the view.
    set (ANALYSER_ZOOM, -90.0);
    // The image has the view's size because paint() is called directly and draws in the view's own
    // coordinates.
    juce::Image image (juce::Image::ARGB, 1038, 379, true);
    juce::Graphics g (image);
    view->paint (g);

    const auto top = view->getRuler().getTopLabelPath().getBounds();
    EXPECT_FALSE (top.isEmpty());
    // The view's top edge lies at y = 15 in the parent, hence the expected centre.
    EXPECT_NEAR (top.getCentreY(), 15.0f, 8.0f);
    EXPECT_GT (top.getX(), 120.0f);

    // With 90 dB over 379 pixels, 10 dB take about 42.1 pixels: -10 sits near y = 42 and -80 near
    // y = 337. The 10 pixels of slack leave room for the height of the text around those lines.
    const auto labels = view->getRuler().getLabelsPath().getBounds();
    EXPECT_GT (labels.getY(), 379.0f / 9.0f - 10.0f);           // -10 dB is one ninth down
    EXPECT_LT (labels.getBottom(), 379.0f * 8.0f / 9.0f + 10.0f); // -80 the lowest
}

TEST_F (AnalyserView, TheReadOutShowsOnlyOverTheChartInsideItsArea)
{
    makeView();
    const auto& ruler = view->getRuler();
    set (MOUSE_OVER_CHART, true);

    auto cursor = [] (double x, double y) { return juce::var (juce::Array<juce::var> { x, y }); };

    // Probes close to the edges: x = 23.75 is still inside, while x = 1036.75 on the right and y =
    // 372.75 at the bottom are already outside.
    set (CHART_CURSOR_XY_COORD, cursor (23.75, 100.0));
    EXPECT_TRUE (ruler.isCursorVisible());
    EXPECT_EQ (ruler.getCursor(), juce::Point<float> (23.75f, 100.0f));

    set (CHART_CURSOR_XY_COORD, cursor (1038.0 - 1.25, 100.0));
    EXPECT_FALSE (ruler.isCursorVisible());

    set (CHART_CURSOR_XY_COORD, cursor (500.0, 379.0 - 6.25));
    EXPECT_FALSE (ruler.isCursorVisible());

    set (CHART_CURSOR_XY_COORD, cursor (500.0, 200.0));
    EXPECT_TRUE (ruler.isCursorVisible());

    // Anything but a pair changes nothing.
    for (const auto& bad : { juce::var ("500,200"), juce::var (juce::Array<juce::var> { 1.0 }),
                             juce::var (juce::Array<juce::var> { 30.0, 30.0, 30.0 }), juce::var() })
    {
        set (CHART_CURSOR_XY_COORD, bad);
        EXPECT_TRUE (ruler.isCursorVisible());
        EXPECT_EQ (ruler.getCursor(), juce::Point<float> (500.0f, 200.0f));
    }

    set (MOUSE_OVER_CHART, false);
    EXPECT_FALSE (ruler.isCursorVisible());
    // A new position alone must not bring the read-out back; it shows again only once the mouse is
    // over the chart.
    set (CHART_CURSOR_XY_COORD, cursor (400.0, 200.0));
    EXPECT_FALSE (ruler.isCursorVisible());

    set (MOUSE_OVER_CHART, true);
    EXPECT_TRUE (ruler.isCursorVisible());
}

TEST_F (AnalyserView, ACursorMoveRepaintsWhereTheReadOutWasAndIsNotTheWholeChart)
{
    makeView();
    auto* counter = new RepaintCounter();
    // The parent takes ownership of the counter, so the raw pointer stays valid while the parent
    // keeps it and must not be deleted here.
    parent.setCachedComponentImage (counter);
    // JUCE drops repaint requests of invisible components before they reach the cached image, so
    // without this the counter would see nothing.
    parent.setVisible (true);
    const auto& ruler = view->getRuler();
    auto cursor = [] (double x, double y) { return juce::var (juce::Array<juce::var> { x, y }); };
    // Rounds each box outwards, so a pixel that is only partly covered counts as one that needs
    // repainting.
    const auto boxes = [&]
    {
        juce::RectangleList<int> list;
        list.addWithoutMerging (ruler.getPlacedLevelBox().getSmallestIntegerContainer());
        list.addWithoutMerging (ruler.getPlacedFrequencyBox().getSmallestIntegerContainer());
        return list;
    };
    const auto covers = [] (const juce::RectangleList<int>& asked, const juce::RectangleList<int>& needed)
    {
        for (const auto& r : needed)
            if (! asked.containsRectangle (r))
                return false;

        return true;
    };

    set (MOUSE_OVER_CHART, true);
    set (CHART_CURSOR_XY_COORD, cursor (500.0, 200.0));
    // Taken before the move, since boxes() reads the current placement and the old one is lost
    // afterwards.
    const auto before = boxes();

    counter->reset();
    set (CHART_CURSOR_XY_COORD, cursor (530.0, 220.0));
    EXPECT_FALSE (counter->whole);
    EXPECT_TRUE (covers (counter->areas, before) && covers (counter->areas, boxes()));
    auto repaintedPixels = 0;

    for (const auto& r : counter->areas)
        repaintedPixels += r.getWidth() * r.getHeight();

    // The limit is 1250 * 441 / 20 = 27562 pixels. Areas that overlap are counted twice, which
    // only makes the limit stricter.
    EXPECT_LT (repaintedPixels, parent.getWidth() * parent.getHeight() / 20) << "a small part of the chart";

    // Leaving the chart clears where it was.
    counter->reset();
    set (MOUSE_OVER_CHART, false);
    EXPECT_FALSE (counter->whole);
    EXPECT_TRUE (covers (counter->areas, boxes()));
}

TEST_F (AnalyserView, TheLevelReadOutShowsOnlyWhileTheAnalyserIsOn)
{
    makeView();
    set (MOUSE_OVER_CHART, true);
    set (CHART_CURSOR_XY_COORD, juce::var (juce::Array<juce::var> { 500.0, 100.0 }));
    auto& ruler = view->getRuler();

    // Paints first and reads the path afterwards, on an image of the parent's size because the
    // read-out is placed in the parent's coordinates.
    auto readOutBounds = [&]
    {
        juce::Image image (juce::Image::ARGB, 1250, 441, true);
        juce::Graphics g (image);
        ruler.paintCursorReadout (g);
        return ruler.getCursorPath().getBounds();
    };

    set (ANALYSER_ON_OFF, true);
    const auto withLevel = readOutBounds();
    set (ANALYSER_ON_OFF, false);
    const auto frequencyOnly = readOutBounds();

    // The frequency sits at the bottom under the cursor; the level at the left edge.
    EXPECT_GT (frequencyOnly.getY(), 300.0f);
    EXPECT_NEAR (frequencyOnly.getCentreX(), 120.0f + 500.0f, 30.0f);
    EXPECT_LT (withLevel.getX(), 200.0f);
    EXPECT_LT (withLevel.getY(), 150.0f);
    // The union adds nothing, so the frequency part lies within the bounds of the full read-out
    // and the level part is an addition to it.
    EXPECT_EQ (withLevel.getUnion (frequencyOnly), withLevel);
}

TEST_F (AnalyserView, OnBeforeTheProcessorIsReadyWaitsForTheNextTickAfterIt)
{
    set (ANALYSER_ON_OFF, false);
    makeView();
    EXPECT_FALSE (view->isVisible());

    set (ANALYSER_ON_OFF, true);
    // Visibility and the engine's enabled flag follow the switch at once; only the running state
    // waits for the processor.
    EXPECT_TRUE (view->isVisible());
    EXPECT_TRUE (engine().isEnabled());
    EXPECT_TRUE (view->isWaitingForProcessor());
    EXPECT_FALSE (view->isRunning());

    prepare();
    EXPECT_FALSE (view->isRunning());       // not at once: at the next tick
    EXPECT_TRUE (pumpUntil ([&] { return view->isRunning(); }, 60000));
    EXPECT_FALSE (view->isWaitingForProcessor());

    // Not ready: stopped at once, the engine left on; ready again: the next tick restarts.
    feed.reset();
    processor->releaseResources();
    ASSERT_TRUE (pumpUntil ([&] { return ! isReady(); }));
    EXPECT_FALSE (view->isRunning());
    EXPECT_TRUE (engine().isEnabled());
    // The feed was reset above, so this call also starts a new one.
    prepare();
    EXPECT_TRUE (view->isWaitingForProcessor());
    EXPECT_TRUE (pumpUntil ([&] { return view->isRunning(); }, 60000));
}

TEST_F (AnalyserView, OffHidesAndDisablesOnInstallsANewResponsePlot)
{
    prepare();
    set (ANALYSER_ON_OFF, true);
    makeView();
    // The processor was ready before the view was made, so the view runs straight from its
    // constructor without waiting for a tick.
    ASSERT_TRUE (view->isRunning());
    // The cast also gives null for a null plot, so this covers both a missing plot and one of
    // another type.
    EXPECT_NE (dynamic_cast<const LMT_FilterSpectralPlot*> (installedPlotAfterAWhile()), nullptr);

    // installedPlotAfterAWhile() left the processor released, so it has to be prepared before the
    // view can run again.
    prepare();
    ASSERT_TRUE (pumpUntil ([&] { return view->isRunning(); }, 60000));
    set (ANALYSER_ON_OFF, false);
    EXPECT_FALSE (view->isVisible());
    EXPECT_FALSE (view->isRunning());
    EXPECT_FALSE (engine().isEnabled());
    // The worker ends in its own time after the switch, unlike the three states above, so this one
    // is awaited.
    EXPECT_TRUE (pumpUntil ([&] { return ! engine().isWorkerRunning(); }));

    set (ANALYSER_ON_OFF, true);
    EXPECT_TRUE (view->isVisible());
    // The processor stayed ready while the analyser was off, so switching on needs no tick this
    // time.
    EXPECT_TRUE (view->isRunning());
    EXPECT_TRUE (pumpUntil ([&] { return engine().isWorkerRunning(); }));
    const auto* second = installedPlotAfterAWhile();
    EXPECT_NE (dynamic_cast<const LMT_FilterSpectralPlot*> (second), nullptr);

    // Destroyed: the engine stays on, its worker goes with the builder.
    prepare();
    ASSERT_TRUE (pumpUntil ([&] { return engine().isWorkerRunning(); }));
    view.reset();
    EXPECT_TRUE (engine().isEnabled());
    // Checked without a pump: the worker has to be gone by the time the view's destructor returns.
    EXPECT_FALSE (engine().isWorkerRunning());
}

TEST_F (AnalyserView, TheEditorOpenedAndClosed100TimesWhileAudioRunsTakesTheAnalyserThreadWithIt)
{
    prepare();
    set (ANALYSER_ON_OFF, true);
    set (ANALYSER_RESOLUTION, 10);

    for (int round = 0; round < 100; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        // Each round waits for a running worker, so that closing the editor really has a thread to
        // end.
        ASSERT_TRUE (pumpUntil ([&] { return engine().isWorkerRunning(); }, 60000)) << "round " << round;

        // Now and then the display gets a spectrum before the editor goes.
        if (round % 10 == 0)
            pumpMessages (150);

        editor.reset();
        // The thread must have ended, and the engine must have dropped its chart builder pointer,
        // before the editor's destruction returns; a later end could touch a destroyed builder.
        ASSERT_FALSE (engine().isWorkerRunning()) << "round " << round;
        EXPECT_EQ (engine().getChartBuilder(), nullptr);
    }

    EXPECT_TRUE (engine().isEnabled());
    EXPECT_GT (feed->getBlocksRun(), 100);
}

TEST_F (AnalyserView, TheReadOutIsReadAloneOverEveryAxisLabel)
{
    makeView();
    set (ANALYSER_ON_OFF, true);
    set (MOUSE_OVER_CHART, true);
    auto& ruler = view->getRuler();
    const auto cursor = [&] (float x, float y) { set (CHART_CURSOR_XY_COORD, juce::var (juce::Array<juce::var> { x, y })); };

    // The level read-out over each level label, and half a label above and below it: the
    // label is left out while the chip covers it, and comes back when the cursor leaves.
    for (auto v : ruler.getLevelLabelValues())
    {
        for (auto offset : { -7.0f, 0.0f, 7.0f })
        {
            cursor (300.0f, ruler.yForLevel (v) + offset);
            ASSERT_TRUE (ruler.isCursorVisible());
            // Exactly one label is expected: the one under the chip, and no neighbour even at 7
            // pixels off.
            EXPECT_EQ (ruler.getCoveredLevels(), std::vector<float> { v }) << v << " " << offset;

            // No label glyph lies under the chip.
            juce::Image image (juce::Image::ARGB, 1038, 379, true);
            {
                // The inner block ends the Graphics before the pixels are read.
                juce::Graphics g (image);
                ruler.paintAxisLabels (g);
            }

            // Moves the chip from the parent's coordinates into the view's and clips it to the
            // image, as it may reach past the view's left edge. The image started transparent, so
            // any alpha found inside is a glyph.
            const auto chip = ruler.getLevelChip().translated (-120.0f, -15.0f).getSmallestIntegerContainer()
                                .getIntersection (image.getBounds());
            auto glyphPixels = 0;

            for (int y = chip.getY(); y < chip.getBottom(); ++y)
                for (int x = chip.getX(); x < chip.getRight(); ++x)
                    glyphPixels += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

            EXPECT_EQ (glyphPixels, 0) << v << " " << offset;
        }
    }

    set (MOUSE_OVER_CHART, false);
    EXPECT_TRUE (ruler.getCoveredLevels().empty());
    set (MOUSE_OVER_CHART, true);

    // The chips are opaque: what lay under the read-out does not show through.
    cursor (500.0f, 150.0f);
    juce::Image image (juce::Image::ARGB, 1250, 441, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        ruler.paintCursorReadout (g);
    }

    for (const auto& chip : { ruler.getLevelChip(), ruler.getFrequencyChip() })
    {
        // Four pixels are taken off each side to keep the blended pixels of the edge out of the
        // test.
        const auto inner = chip.reduced (4.0f).getSmallestIntegerContainer();
        ASSERT_FALSE (inner.isEmpty());

        // The background is pure white, so a single pixel of that colour inside a chip fails the
        // test.
        for (int y = inner.getY(); y < inner.getBottom(); ++y)
            for (int x = inner.getX(); x < inner.getRight(); ++x)
                ASSERT_NE (image.getPixelAt (x, y).getARGB(), 0xffffffffu) << x << " " << y;
    }
}
