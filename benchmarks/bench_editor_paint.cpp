// The whole editor painted into an image on JUCE's software renderer at the default
// scale 1.15, as one displayed frame would, against the bare cost of filling an image of
// the same size; the time per frame is also reported as a share of a 16.7 ms frame.
//
// Later editor work adds its screens as further cases of `screens` (values set through
// the store before painting) so every state the editor can show is measured the same way.
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include <benchmark/benchmark.h>

namespace
{
    constexpr double frameMs = 1000.0 / 60.0;

    struct Screen
    {
        const char* name;
        std::vector<std::pair<int, juce::var>> nonAutomatable;
    };

    const std::vector<Screen> screens {
        { "default", {} },
        { "strip+hints", { { SNAPSHOT_VISIBLE, true }, { HINTS_VISIBLE, true } } },
    };

    struct Editor
    {
        explicit Editor (const Screen& screen)
        {
            editor.reset (instance.createEditor());

            for (auto& [index, value] : screen.nonAutomatable)
                instance.getParams().setNonAutomatableParam (nullptr, index, value);

            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            image = juce::Image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
        }

        ~Editor()
        {
            editor.reset();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        juce::ScopedJuceInitialiser_GUI juce;
        LumentropePluginInstance instance;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        juce::Image image;
    };

    // Percent of a 60 Hz frame that one iteration took, from the loop's wall time.
    void reportFrameShare (benchmark::State& state, double startMs)
    {
        const auto perFrameMs = (juce::Time::getMillisecondCounterHiRes() - startMs) / (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
        state.counters["pct_of_16.7ms"] = 100.0 * perFrameMs / frameMs;
    }

    void BM_BareImageFill (benchmark::State& state)
    {
        Editor e (screens[(size_t) state.range (0)]);
        const auto start = juce::Time::getMillisecondCounterHiRes();

        for (auto _ : state)
        {
            juce::Graphics g (e.image);
            g.fillAll (juce::Colour (0xff181419));
            benchmark::DoNotOptimize (e.image.getPixelData());
        }

        reportFrameShare (state, start);
        state.SetLabel (screens[(size_t) state.range (0)].name);
    }

    void BM_EditorPaint (benchmark::State& state)
    {
        Editor e (screens[(size_t) state.range (0)]);
        const auto start = juce::Time::getMillisecondCounterHiRes();

        for (auto _ : state)
        {
            juce::Graphics g (e.image);
            e.editor->paintEntireComponent (g, true);
            benchmark::DoNotOptimize (e.image.getPixelData());
        }

        reportFrameShare (state, start);
        state.SetLabel (juce::String (screens[(size_t) state.range (0)].name + juce::String (" ")
                                      + juce::String (e.image.getWidth()) + "x" + juce::String (e.image.getHeight())).toStdString());
    }
}

BENCHMARK (BM_BareImageFill)->DenseRange (0, 1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorPaint)->DenseRange (0, 1)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
