// The whole editor painted into an image on JUCE's software renderer at the default
// scale 1.15, as one displayed frame would, against the bare cost of filling an image of
// the same size; the time per frame is also reported as a share of a 16.7 ms frame.
//
// Later editor work adds its screens as further cases of `screens` (values set through
// the store before painting) so every state the editor can show is measured the same way.
//
// One step of a knob drag is measured as well: the mouse moves one pixel on the EQ2 gain
// knob, so the value is written through the store to every listener (the knob's text,
// the chart, the host parameter, the unit's mirror), and then what changed is painted:
// the knob's box and the chart, as the next frame would.
#include "benchmarks/BenchmarkMain.h"
#include "benchmarks/BenchmarkTiming.h"
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "chart/panel/ChartPanelView.h"
#include "panels/ParamsPanelView.h"
#include "widgets/LumentropeAudioProcessorEditor.h"
#include <benchmark/benchmark.h>

namespace
{
    using lmt::bench::reportFrameShare;

    struct Screen
    {
        const char* name;
        std::vector<std::pair<int, juce::var>> nonAutomatable;
        std::vector<std::pair<int, float>> automatable = {};
    };

    const std::vector<Screen> screens {
        { "default", {} },
        { "strip+hints", { { SNAPSHOT_VISIBLE, true }, { HINTS_VISIBLE, true } } },
        { "strip+hints, analyser off", { { SNAPSHOT_VISIBLE, true }, { HINTS_VISIBLE, true }, { ANALYSER_ON_OFF, false } } },
        { "M/S", {}, { { EQ_MODE, 1.0f }, { EQ2_LOCK, 1.0f } } },
        { "DUAL right", { { SELECTED_CHANNEL, 1 } }, { { EQ_MODE, 2.0f } } },
        // Bands engaged, EQ2 bypassed, EQ3 hovered, EQ1 a shelf, EQ4 on AUTO Q.
        { "engaged+hover", { { MOUSE_OVER_FILTER, 16 } },
          { { HPF_L_BYPASS, 0.0f }, { LPF_L_BYPASS, 0.0f }, { EQ1_L_BYPASS, 0.0f }, { EQ3_L_BYPASS, 0.0f },
            { EQ4_L_BYPASS, 0.0f }, { PUL_L_BYPASS, 0.0f }, { EQ1_L_SHELF_ENABLE, 1.0f }, { EQ4_L_AUTOQ, 1.0f },
            { HPF_L_RESONANT_ENABLE, 1.0f } } },
    };

    struct Editor
    {
        explicit Editor (const Screen& screen)
        {
            editor.reset (instance.createEditor());

            for (auto& [index, value] : screen.automatable)
                instance.getParams().setAutomatableParam (nullptr, index, value);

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

    // One pixel of a vertical drag on the EQ2 gain knob, up and down in turn so the value
    // changes on every step; with range(0) set, the knob's box and the chart are painted too.
    void BM_KnobDragStep (benchmark::State& state)
    {
        Editor e (screens[0]);
        auto& editor = dynamic_cast<LumentropeAudioProcessorEditor&> (*e.editor);
        auto& knob = *editor.getView().getParamsPanel().getBox (false, 2)->findKnob (EQ2_L_GAIN);
        auto& box = *knob.getParentComponent();
        auto& chart = editor.getView().getChart();
        const bool paint = state.range (0) != 0;

        const auto changed = editor.getLocalArea (&box, box.getLocalBounds())
                                 .getUnion (editor.getLocalArea (&chart, chart.getLocalBounds()));

        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::Point<float> down (60.0f, 20.0f);
        const auto buttonDown = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        const auto eventTime = juce::Time::getCurrentTime();
        auto event = [&] (float dy, juce::ModifierKeys mods)
        {
            return juce::MouseEvent (source, down.translated (0.0f, dy), mods, juce::MouseInputSource::defaultPressure,
                                     0.0f, 0.0f, 0.0f, 0.0f, &knob, &knob, eventTime, down, eventTime, 1, false);
        };

        knob.mouseDown (event (0.0f, buttonDown));
        const auto start = juce::Time::getMillisecondCounterHiRes();
        float dy = 0.0f;
        auto& params = e.instance.getParams();
        float last = params.getAutomatableParam (EQ2_L_GAIN);
        double changes = 0.0;

        for (auto _ : state)
        {
            dy = dy < 0.0f ? 0.0f : -1.0f;
            knob.mouseDrag (event (dy, buttonDown));

            const float now = params.getAutomatableParam (EQ2_L_GAIN);
            changes += now != last ? 1.0 : 0.0;
            last = now;

            if (paint)
            {
                juce::Graphics g (e.image);
                g.reduceClipRegion (changed);
                editor.paintEntireComponent (g, true);
            }

            benchmark::DoNotOptimize (e.image.getPixelData());
        }

        reportFrameShare (state, start);
        knob.mouseUp (event (dy, {}));
        state.counters["written_per_step"] = changes / (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());

        state.SetLabel (paint ? "write+listeners+paint of box and chart" : "write+listeners");
    }
}

BENCHMARK (BM_BareImageFill)->DenseRange (0, (int) screens.size() - 1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorPaint)->DenseRange (0, (int) screens.size() - 1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_KnobDragStep)->DenseRange (0, 1)->Unit (benchmark::kMicrosecond);
LMT_BENCHMARK_MAIN();
