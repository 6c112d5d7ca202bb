// One step of a band handle's drag on the chart, as the mouse delivers it: the handle
// publishes the band's values, the band's curve node writes them to the parameters (the
// host parameters, the unit's mirrors, the knobs and the channel's sum listen), the band's
// curve and the sum are rebuilt, the handle and its value box move; then what was asked to
// be repainted is painted on the software renderer at SCALE FACTOR 1.15 (and 2.0, the
// largest), as the next frame would. Measured with the analyser off, and as a whole frame with the analyser running
// (audio through the instance in real time, the newest spectrum taken, the analyser's
// area and the drag's repainted). Reported per step as a share of a 16.7 ms frame, against
// a bare fill of the editor's image in the same run.
#include "benchmarks/BenchmarkMain.h"
#include "benchmarks/BenchmarkCurves.h"
#include "benchmarks/BenchmarkTiming.h"
#include "chart/handles/ChartHandle.h"
#include "chart/panel/ChartPanel.h"
#include "chart/panel/ChartPanelView.h"
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "panels/LmtFftAnalyserView.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/RealTimeAudioFeed.h"
#include "tests/support/RepaintCounter.h"
#include "widgets/LumentropeAudioProcessorEditor.h"
#include "widgets/LumentropeView.h"
#include <benchmark/benchmark.h>

namespace
{
    constexpr double frameMs = 1000.0 / 60.0;

    struct DragRig
    {
        DragRig (bool analyser, double scale)
        {
            auto& params = instance.getParams();

            lmt::bench::shapeTheCurve (params);

            params.setNonAutomatableParam (nullptr, SCALE_FACTOR, scale);
            params.setNonAutomatableParam (nullptr, ANALYSER_ON_OFF, analyser);

            if (analyser)
            {
                instance.prepareToPlay (lmt::test::RealTimeAudioFeed::sampleRate, lmt::test::RealTimeAudioFeed::blockSize);
                feed = std::make_unique<lmt::test::RealTimeAudioFeed> (instance, lmt::test::RealTimeAudioFeed::Signal::noiseAndSine);
            }

            editor.reset (dynamic_cast<LumentropeAudioProcessorEditor*> (instance.createEditor()));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (analyser ? 1500 : 100);
            image = juce::Image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());

            chart = &editor->getView().getChart().getChartPanel();
            params.setNonAutomatableParam (nullptr, MOUSE_OVER_EDITOR, true);
            params.setNonAutomatableParam (nullptr, MOUSE_OVER_CHART, true);

            // Take hold of EQ2.
            start = chart->getRoot().getHandleFor (8)->getBounds().getCentre();
            chart->mouseMove (lmt::test::mouseEvent (*chart, start));
            chart->mouseDown (lmt::test::mouseEvent (*chart, start, lmt::test::leftButtonWith (0), start));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

            // Repaint requests reach the editor only while it is visible (a host shows it).
            editor->setVisible (true);
            // The areas the editor is asked to repaint (it has no window to send them to).
            editor->setCachedComponentImage (dirty = new lmt::test::RepaintCounter());
            dirty->reset();
        }

        ~DragRig()
        {
            chart->mouseUp (lmt::test::mouseEvent (*chart, start, {}, start));
            editor->setCachedComponentImage (nullptr);
            feed.reset();
            editor.reset();
            instance.releaseResources();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }

        /** One drag event, a few pixels on from the last. */
        void step()
        {
            const auto offset = juce::Point<float> ((float) (stepIndex % 40) * 3.0f, (float) ((stepIndex / 40) % 2) * 20.0f - 10.0f);
            ++stepIndex;
            chart->mouseDrag (lmt::test::mouseEvent (*chart, start + offset, lmt::test::leftButtonWith (0), start));
        }

        /** Paints what the editor was asked to repaint, then forgets it. */
        void paintDirty()
        {
            juce::Graphics g (image);

            if (! dirty->whole)
                g.reduceClipRegion (dirty->areas);

            editor->paintEntireComponent (g, true);
            dirty->reset();
        }

        juce::Rectangle<int> analyserArea()
        {
            auto& view = editor->getView().getChart().getAnalyserView();
            return editor->getLocalArea (&view, view.getLocalBounds());
        }

        juce::ScopedJuceInitialiser_GUI juce;
        LumentropePluginInstance instance;
        std::unique_ptr<lmt::test::RealTimeAudioFeed> feed;
        std::unique_ptr<LumentropeAudioProcessorEditor> editor;
        ChartPanel* chart = nullptr;
        lmt::test::RepaintCounter* dirty = nullptr;
        juce::Image image;
        juce::Point<float> start;
        int stepIndex = 0;
    };

    double elapsedMs (double startMs)   { return juce::Time::getMillisecondCounterHiRes() - startMs; }
    constexpr auto report = lmt::bench::reportFrameShareOfTotal;

    void BM_BareEditorFill (benchmark::State& state)
    {
        DragRig rig (false, 1.15);
        double total = 0.0;

        for (auto _ : state)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            juce::Graphics g (rig.image);
            g.fillAll (juce::Colour (0xff181419));
            benchmark::DoNotOptimize (rig.image.getPixelAt (1, 1));
            total += elapsedMs (start);
        }

        report (state, total);
    }

    // One drag step with the analyser off: the event and its listeners (range 0 = 0), and
    // with the repaint of what it dirtied (1); at SCALE FACTOR 1.15 or 2.0 (range 1: percent).
    void BM_HandleDragStep (benchmark::State& state)
    {
        DragRig rig (false, (double) state.range (1) / 100.0);
        const auto withPaint = state.range (0) == 1;
        double total = 0.0;
        double dirtyArea = 0.0;

        for (auto _ : state)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            rig.step();

            if (withPaint)
            {
                for (auto& r : rig.dirty->areas)
                    dirtyArea += (double) r.getWidth() * (double) r.getHeight();

                rig.paintDirty();
            }
            else
            {
                rig.dirty->reset();
            }

            total += elapsedMs (start);
        }

        report (state, total);
        state.counters["dirty_px"] = dirtyArea / (double) state.iterations();
        state.SetLabel ((juce::String (withPaint ? "step and repaint, " : "step only, ") + juce::String (rig.editor->getWidth())
                         + "x" + juce::String (rig.editor->getHeight()) + " px").toRawUTF8());
    }

    // A whole display frame of a drag with the analyser running: the newest spectrum, one
    // drag step, and the analyser's area and the drag's repainted.
    void BM_HandleDragFrameWithAnalyser (benchmark::State& state)
    {
        DragRig rig (true, (double) state.range (0) / 100.0);
        const auto analyserArea = rig.analyserArea();
        double total = 0.0;

        for (auto _ : state)
        {
            state.PauseTiming();
            juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) frameMs);
            rig.dirty->reset();
            state.ResumeTiming();

            const auto start = juce::Time::getMillisecondCounterHiRes();
            rig.instance.getFftProcessor().deliverSpectrum();
            rig.step();
            rig.dirty->areas.add (analyserArea);
            rig.paintDirty();
            total += elapsedMs (start);
        }

        report (state, total);
        state.SetLabel ((juce::String (rig.editor->getWidth()) + "x" + juce::String (rig.editor->getHeight()) + " px").toRawUTF8());
    }
}

BENCHMARK (BM_BareEditorFill)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_HandleDragStep)->ArgsProduct ({ { 0, 1 }, { 115, 200 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_HandleDragFrameWithAnalyser)->Arg (115)->Arg (200)->Iterations (120)->Unit (benchmark::kMicrosecond);
LMT_BENCHMARK_MAIN();
