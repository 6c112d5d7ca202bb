// What one display frame costs the message thread with the analyser running: the whole
// editor painted on the software renderer (chart, analyser paths, meters), only the chart
// area that the analyser dirties each frame, and the analyser view's own frame (newest
// spectrum taken and turned into paths, view painted; and the paths alone) at
// resolutions 10 (8192 points) and 12 (32768 points, 256 overlapping frames). Audio runs
// through the instance in real time meanwhile, and each frame waits out a 60 Hz frame
// (not timed) so that the worker publishes spectra as it does live. Reported per frame as
// a share of 16.7 ms, against bare fills of the same areas in the same run. The last one
// sets the analyser's way of painting its two spectra against painting them as paths. The
// editor without audio is measured in bench_editor_paint.

#include "benchmarks/BenchmarkMain.h"
#include "benchmarks/BenchmarkCurves.h"
#include "benchmarks/BenchmarkTiming.h"
#include "chart/panel/ChartPanelView.h"
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "panels/KvSpectrumRaster.h"
#include "panels/LmtFftAnalyserView.h"
#include "tests/support/RealTimeAudioFeed.h"
#include "widgets/LumentropeAudioProcessorEditor.h"
#include "widgets/LumentropeView.h"
#include <benchmark/benchmark.h>

namespace
{
    constexpr double frameMs = 1000.0 / 60.0;
    constexpr int frames = 120;

    struct LiveEditor
    {
        explicit LiveEditor (int resolution, bool stripAndHints = false)
        {
            auto& params = instance.getParams();
            params.setNonAutomatableParam (nullptr, SNAPSHOT_VISIBLE, stripAndHints);
            params.setNonAutomatableParam (nullptr, HINTS_VISIBLE, stripAndHints);

            lmt::bench::shapeTheCurve (params);

            params.setNonAutomatableParam (nullptr, ANALYSER_RESOLUTION, resolution);
            params.setNonAutomatableParam (nullptr, ANALYSER_ON_OFF, true);
            instance.prepareToPlay (lmt::test::RealTimeAudioFeed::sampleRate, lmt::test::RealTimeAudioFeed::blockSize);
            feed = std::make_unique<lmt::test::RealTimeAudioFeed> (instance, lmt::test::RealTimeAudioFeed::Signal::noiseAndSine);
            editor.reset (dynamic_cast<LumentropeAudioProcessorEditor*> (instance.createEditor()));

            // The display starts within a second of the processor becoming ready; without a
            // display the frames are pulled here until the paths hold a spectrum.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);

            for (int frame = 0; frame < 100 && analyserView().getChartBuilder().getPath (0).isEmpty(); ++frame)
            {
                pullSpectrum();
                juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) frameMs);
            }
        }

        ~LiveEditor()
        {
            feed.reset();
            editor.reset();
            instance.releaseResources();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }

        LmtFftAnalyserView& analyserView()  { return editor->getView().getChart().getAnalyserView(); }

        /** What the display's frame callback does: the newest spectrum into the paths. */
        void pullSpectrum()                 { instance.getFftProcessor().deliverSpectrum(); }

        juce::ScopedJuceInitialiser_GUI juce;
        LumentropePluginInstance instance;
        std::unique_ptr<lmt::test::RealTimeAudioFeed> feed;
        std::unique_ptr<LumentropeAudioProcessorEditor> editor;
    };

    void waitForNextFrame (benchmark::State& state)
    {
        state.PauseTiming();
        juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) frameMs);
        state.ResumeTiming();
    }

    constexpr auto report = lmt::bench::reportFrameShareOfTotal;

    double elapsedMs (double startMs)   { return juce::Time::getMillisecondCounterHiRes() - startMs; }

    void BM_BareFill (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        juce::Image image (juce::Image::ARGB, (int) state.range (0), (int) state.range (1), true);
        double total = 0.0;

        for (auto _ : state)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xff181419));
            benchmark::DoNotOptimize (image.getPixelAt (1, 1));
            total += elapsedMs (start);
        }

        report (state, total);
    }

    void BM_EditorPaintWithLiveAnalyser (benchmark::State& state)
    {
        // Whole editor (1: with the snapshot strip and the hint bar shown), or only what the
        // analyser's repaint dirties each frame (its own area, with the grid, curves and mask
        // over it).
        LiveEditor live ((int) state.range (0), state.range (1) == 2);
        auto& editor = *live.editor;
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        double total = 0.0;

        const auto chartArea = editor.getLocalArea (&live.analyserView(), live.analyserView().getLocalBounds());
        const auto wholeEditor = state.range (1) != 1;

        for (auto _ : state)
        {
            waitForNextFrame (state);
            const auto start = juce::Time::getMillisecondCounterHiRes();
            live.pullSpectrum();
            juce::Graphics g (image);

            if (! wholeEditor)
                g.reduceClipRegion (chartArea);

            editor.paintEntireComponent (g, true);
            total += elapsedMs (start);
        }

        report (state, total);
        state.SetLabel ((juce::String (wholeEditor ? "whole editor " : "chart area ") + (state.range (1) == 2 ? "with strip and hints " : "") + juce::String (editor.getWidth()) + "x" + juce::String (editor.getHeight()) + " px, spectrum path "
                        + juce::String (live.analyserView().getChartBuilder().getPath (0).isEmpty() ? "empty" : "drawn")).toRawUTF8());
    }

    void BM_AnalyserViewFrame (benchmark::State& state)
    {
        LiveEditor live ((int) state.range (0));
        auto& view = live.analyserView();

        // The view's size in pixels at SCALE FACTOR 1.15.
        const auto scale = 1.15f / 1.25f;
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) view.getWidth() * scale),
                           juce::roundToInt ((float) view.getHeight() * scale), true);
        double total = 0.0;

        for (auto _ : state)
        {
            waitForNextFrame (state);
            const auto start = juce::Time::getMillisecondCounterHiRes();
            live.pullSpectrum();

            if (state.range (1) == 0)
            {
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale (scale));
                view.paintEntireComponent (g, true);
            }

            total += elapsedMs (start);
        }

        report (state, total);
        const char* partNames[] = { "spectrum and paint", "spectrum to paths only" };
        state.SetLabel (("r" + juce::String (state.range (0)) + ", " + juce::String (live.instance.getFftProcessor().getFftSize())
                         + " points, " + partNames[state.range (1)]).toRawUTF8());
    }

    // The two spectra of a live frame drawn on the analyser's pixels at SCALE FACTOR 1.15,
    // by the column raster the view uses or as general paths (background filled, outlines
    // filled and stroked), which the view falls back to on other renderers; both in a loop
    // and one a display frame.
    void BM_SpectraOfOneFrame (benchmark::State& state)
    {
        LiveEditor live (10);
        auto& view = live.analyserView();
        const auto& builder = view.getChartBuilder();

        // A second of frames, so that the spectra have risen from the floor to the signal.
        for (int frame = 0; frame < 60; ++frame)
        {
            live.pullSpectrum();
            juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) frameMs);
        }

        const auto scale = 1.15f / 1.25f;
        const auto toImage = juce::AffineTransform::scale (scale).translated (0.37f, 0.61f);
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) view.getWidth() * scale),
                           juce::roundToInt ((float) view.getHeight() * scale), false, juce::SoftwareImageType());

        const KvSpectrumRaster::Route routes[] {
            { &builder.getPath (0), juce::Colour (LmtFftAnalyserView::inputFill), juce::Colour (LmtFftAnalyserView::inputLine), 0.6f },
            { &builder.getPath (1), juce::Colour (LmtFftAnalyserView::outputFill), juce::Colour (LmtFftAnalyserView::outputLine), 1.0f } };

        KvSpectrumRaster raster;
        const auto background = juce::Colour (LmtFftAnalyserView::backgroundColour);
        const auto asPaths = state.range (0) == 1;
        double total = 0.0;

        for (auto _ : state)
        {
            if (state.range (1) == 1)
                waitForNextFrame (state);

            const auto start = juce::Time::getMillisecondCounterHiRes();
            juce::Graphics g (image);
            g.addTransform (toImage);

            if (asPaths)
            {
                g.fillAll (background);
                KvSpectrumRaster::paintAsPaths (g, routes, 2);
            }
            else
            {
                raster.paint (g, view.getLocalBounds().toFloat(), background, routes, 2);
            }

            benchmark::DoNotOptimize (image.getPixelAt (1, 1));
            total += elapsedMs (start);
        }

        report (state, total);
        state.SetLabel (juce::String (asPaths ? "as paths" : "column raster").toStdString()
                        + (state.range (1) == 1 ? ", one a frame" : ", in a loop"));
    }
}

BENCHMARK (BM_BareFill)->Args ({ 1150, 678 })->Args ({ 955, 349 })->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EditorPaintWithLiveAnalyser)->Args ({ 10, 0 })->Args ({ 10, 1 })->Args ({ 10, 2 })->Iterations (frames)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_AnalyserViewFrame)->ArgsProduct ({ { 10, 12 }, { 0, 1 } })->Iterations (frames)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SpectraOfOneFrame)->Args ({ 0, 0 })->Args ({ 1, 0 })->Iterations (10 * frames)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SpectraOfOneFrame)->Args ({ 0, 1 })->Args ({ 1, 1 })->Iterations (frames)->Unit (benchmark::kMicrosecond);
LMT_BENCHMARK_MAIN();
