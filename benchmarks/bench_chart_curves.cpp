// One parameter change of each band kind on the chart, as a knob or the host makes it:
// the band node's model update and path rebuild plus the channel sum's, on a chart of
// 1250 columns (wider than the 1038 the chart gets at any scale). Reported per change
// and as a share of a 16.7 ms frame, against the bare work of one curve of that width
// (grid reset, dB conversion, outline and stroke) measured in the same run.
#include "benchmarks/BenchmarkMain.h"
#include "benchmarks/BenchmarkTiming.h"
#include "chart/panel/ChartPanel.h"
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include <benchmark/benchmark.h>

namespace
{
    using lmt::bench::reportFrameShare;

    constexpr int columns = 1250, rows = 456;

    struct Change
    {
        const char* name;
        int index;
        float values[2];
        std::vector<std::pair<int, float>> setup;
    };

    const std::vector<Change> changes
    {
        { "EQ2 gain",            EQ2_L_GAIN,              { 3.0f, -4.5f },     { { EQ2_L_BYPASS, 0.0f } } },
        { "EQ1 shelf frequency", EQ1_L_FREQUENCY,         { 60.0f, 120.0f },   { { EQ1_L_BYPASS, 0.0f }, { EQ1_L_SHELF_ENABLE, 1.0f }, { EQ1_L_GAIN, 4.0f } } },
        { "HPF frequency",       HPF_L_FREQUENCY,         { 40.0f, 80.0f },    { { HPF_L_BYPASS, 0.0f } } },
        { "LPF frequency",       LPF_L_FREQUENCY,         { 12000.0f, 8000.0f }, { { LPF_L_BYPASS, 0.0f } } },
        { "passive lo boost",    PUL_L_LO_BOOST,          { 3.0f, 7.0f },      { { PUL_L_BYPASS, 0.0f } } },
        { "passive hi boost frequency", PUL_L_HI_BOOST_FREQUENCY, { 5000.0f, 10000.0f }, { { PUL_L_BYPASS, 0.0f }, { PUL_L_HI_BOOST, 6.0f } } },
        { "passive lo frequency", PUL_L_LO_FREQUENCY,     { 30.0f, 60.0f },    { { PUL_L_BYPASS, 0.0f }, { PUL_L_LO_BOOST, 5.0f }, { PUL_L_LO_CUT, 4.0f } } },
    };

    struct Chart
    {
        Chart()
        {
            panel = std::make_unique<ChartPanel> (instance.getParams());
            panel->setFrequencyRange (6.0f, 50000.0f);
            panel->setBounds (0, 0, columns, rows);
        }

        ~Chart()
        {
            panel.reset();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        juce::ScopedJuceInitialiser_GUI juce;
        LumentropePluginInstance instance;
        std::unique_ptr<ChartPanel> panel;
    };

    void BM_BareCurveBaseline (benchmark::State& state)
    {
        std::vector<float> magnitudes (columns), omegas (columns);
        ResponseGrid grid;
        makeLogFrequencyGrid (grid, 6, 50000, columns, magnitudes.data(), omegas.data());
        juce::Path raw, stroked;
        const auto transform = juce::AffineTransform::scale (1.0f, -15.2f).translated (0.0f, 228.0f);
        const auto start = juce::Time::getMillisecondCounterHiRes();

        for (auto _ : state)
        {
            resetResponseMagnitudes (grid);
            magnitudesToDecibels (grid);
            raw.clear();
            raw.startNewSubPath (0.0f, magnitudes[0]);

            for (int i = 1; i < columns; ++i)
                raw.lineTo ((float) i, magnitudes[(size_t) i] + (float) (i & 1));

            juce::PathStrokeType (0.9375f).createStrokedPath (stroked, raw, transform);
            benchmark::DoNotOptimize (stroked.getBounds());
        }

        reportFrameShare (state, start);
    }

    void BM_ParameterChange (benchmark::State& state)
    {
        Chart chart;
        auto& params = chart.instance.getParams();
        const auto& change = changes[(size_t) state.range (0)];

        for (auto& [index, value] : change.setup)
            params.setAutomatableParam (nullptr, index, value);

        int flip = 0;
        const auto start = juce::Time::getMillisecondCounterHiRes();

        for (auto _ : state)
        {
            params.setAutomatableParam (nullptr, change.index, change.values[flip]);
            flip ^= 1;
        }

        reportFrameShare (state, start);
        state.SetLabel (change.name);
    }

    // A whole-chart change: GRAPH SCALE (every curve re-mapped), SELECTED CHANNEL (the
    // other channel's nodes start listening and rebuild) or one step of a resize (every
    // curve of both channels re-gridded).
    void BM_WholeChartChange (benchmark::State& state)
    {
        static const char* const names[] { "graph scale", "channel switch", "resize step" };
        Chart chart;
        auto& params = chart.instance.getParams();
        const auto kind = (int) state.range (0);
        int flip = kind == 0 ? 0 : 1;
        const auto start = juce::Time::getMillisecondCounterHiRes();

        for (auto _ : state)
        {
            if (kind == 2)
                chart.panel->setBounds (0, 0, columns - flip, rows);
            else
                params.setNonAutomatableParam (nullptr, kind == 0 ? GRAPH_SCALE : SELECTED_CHANNEL, flip);

            flip ^= 1;
        }

        reportFrameShare (state, start);
        state.SetLabel (names[kind]);
    }
}

BENCHMARK (BM_BareCurveBaseline)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ParameterChange)->DenseRange (0, 6)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_WholeChartChange)->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);
LMT_BENCHMARK_MAIN();
