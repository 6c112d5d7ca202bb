// One channel's full response (every section and the passive network) on the chart's
// grid, against the bare grid pass (reset and dB conversion) done alone; and one knob
// move on the passive network, which re-evaluates only the nodes above its leaves,
// against re-evaluating every combination node.
#include "benchmarks/BenchmarkMain.h"
#include "core/ParameterTables.h"
#include "dsp/response/ChannelResponse.h"
#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    // The chart spans 6 Hz .. 50 kHz with one point per pixel column; 1250 is the
    // design width, more than the chart area ever gets.
    constexpr int chartLowHz = 6;
    constexpr int chartHighHz = 50000;
    constexpr int chartColumns = 1250;

    // Owns the storage that the grid works on: the response functions receive only the grid, yet
    // their results are read from magnitudes. The vectors must therefore keep their size and place
    // while the grid is in use, and a copied Curve should not be relied on to have a grid of its
    // own.
    struct Curve
    {
        explicit Curve (int numPoints) : magnitudes ((size_t) numPoints), omegas ((size_t) numPoints)
        {
            // Both vectors already have numPoints elements here, as the initialiser list runs
            // before the body; the grid is given their raw data.
            makeLogFrequencyGrid (grid, chartLowHz, chartHighHz, numPoints, magnitudes.data(), omegas.data());
        }

        std::vector<float> magnitudes, omegas;
        ResponseGrid grid;
    };

    // Sets every bypass in the table to 0, so that the filters, the four EQ bands and the passive
    // network are all engaged, with gains away from zero.
    ChannelResponse makeBusyChannel()
    {
        ChannelResponse r;
        const std::pair<int, float> values[] =
        {
            { HPF_L_BYPASS, 0.0f },  { HPF_L_FREQUENCY, 30.0f },   { HPF_L_SLOPE, 1.0f },
            { LPF_L_BYPASS, 0.0f },  { LPF_L_FREQUENCY, 20000.0f },
            { EQ1_L_BYPASS, 0.0f },  { EQ1_L_GAIN, 3.0f },
            { EQ2_L_BYPASS, 0.0f },  { EQ2_L_GAIN, -2.0f },
            { EQ3_L_BYPASS, 0.0f },  { EQ3_L_GAIN, 1.5f },
            { EQ4_L_BYPASS, 0.0f },  { EQ4_L_GAIN, 4.0f },        { EQ4_L_SHELF_ENABLE, 1.0f },
            { PUL_L_BYPASS, 0.0f },  { PUL_L_LO_BOOST, 10.0f },   { PUL_L_LO_CUT, 10.0f },
            { PUL_L_HI_BOOST, 6.0f }, { PUL_L_HI_CUT, 3.0f },
        };

        // The values go in through setParameter one at a time, in table order, under the same
        // parameter indices the plug-in uses.
        for (const auto& [index, value] : values)
            r.setParameter (index, value);

        return r;
    }

    // Makes the same two grid passes as BM_ChannelFullCurve without applyResponse between them, so
    // the difference of the two times is the cost of the response itself.
    void BM_GridPassBaseline (benchmark::State& state)
    {
        Curve curve ((int) state.range (0));

        for (auto _ : state)
        {
            resetResponseMagnitudes (curve.grid);
            magnitudesToDecibels (curve.grid);
            benchmark::DoNotOptimize (curve.magnitudes.data());
        }

        // Reports points per second, which makes runs of different lengths comparable: 1000
        // iterations of 1250 points count as 1,250,000 items.
        state.SetItemsProcessed (state.iterations() * state.range (0));
    }

    void BM_ChannelFullCurve (benchmark::State& state)
    {
        const auto channel = makeBusyChannel();
        Curve curve ((int) state.range (0));

        for (auto _ : state)
        {
            // Needed in every iteration: the previous one left decibels in the magnitudes, and the
            // response must start from a fresh grid.
            resetResponseMagnitudes (curve.grid);
            channel.applyResponse (curve.grid);
            magnitudesToDecibels (curve.grid);
            benchmark::DoNotOptimize (curve.magnitudes.data());
        }

        state.SetItemsProcessed (state.iterations() * state.range (0));
    }

    // Times the reset and the network alone, with no decibel conversion, so its figure does not
    // contain the whole of the grid baseline.
    void BM_PassiveNetworkCurve (benchmark::State& state)
    {
        const auto channel = makeBusyChannel();
        Curve curve ((int) state.range (0));

        for (auto _ : state)
        {
            resetResponseMagnitudes (curve.grid);
            evaluateNetworkMagnitude (curve.grid, channel.getPassive().getNetwork());
            benchmark::DoNotOptimize (curve.magnitudes.data());
        }

        state.SetItemsProcessed (state.iterations() * state.range (0));
    }

    // One knob per argument, from the shortest chain of dependents to the longest.
    using KnobSetter = void (PultecStructCPP::*) (float);
    // This table, the names and the value pairs are parallel, indexed by the benchmark's argument.
    // A new knob needs an entry in each, and a wider DenseRange where the benchmark is registered.
    const KnobSetter knobs[] = { &PultecStructCPP::setLoBoost, &PultecStructCPP::setHiBoost,
                                 &PultecStructCPP::setLoCut, &PultecStructCPP::setLoFrequency };
    const char* const knobNames[] = { "lo boost", "hi boost", "lo cut", "lo frequency" };
    // The two values of a pair differ, so each step is a real change of the knob.
    const float knobValues[][2] = { { 3.0f, 7.0f }, { 3.0f, 7.0f }, { 3.0f, 7.0f }, { 20.0f, 60.0f } };

    void BM_PassiveKnobMove (benchmark::State& state)
    {
        // A copy of its own, taken before the temporary channel is destroyed; the setters then
        // modify it freely.
        auto passive = makeBusyChannel().getPassive();
        const auto k = (size_t) state.range (0);
        const auto setter = knobs[k];
        int flip = 0;

        for (auto _ : state)
        {
            (passive.*setter) (knobValues[k][flip]);
            // Switches between 0 and 1, so the lo boost case sets 3, 7, 3, 7 and so on.
            flip ^= 1;
            benchmark::DoNotOptimize (passive.getNetwork().nodes[PassiveEqNetwork::outputArm].num.data());
        }

        state.SetLabel (knobNames[k]);
    }

    void BM_PassiveFullReevaluationBaseline (benchmark::State& state)
    {
        // A copy whose combinations do not chain, so that each is evaluated exactly once.
        auto network = makeBusyChannel().getPassive().getNetwork();

        for (auto& node : network.nodes)
            std::fill (std::begin (node.dependents), std::end (node.dependents), nullptr);

        for (auto _ : state)
        {
            // Starts at resonantLC to pass over the leaves, whose indices come before the
            // combinations.
            for (int i = PassiveEqNetwork::resonantLC; i < PassiveEqNetwork::numNodes; ++i)
                evaluateImpedanceNode (network.nodes[i]);

            benchmark::DoNotOptimize (network.nodes[PassiveEqNetwork::outputArm].num.data());
        }
    }
}

BENCHMARK (BM_GridPassBaseline)->Arg (chartColumns)->Unit (benchmark::kMicrosecond);
// The second size, about 6.6 times the chart's columns, shows how the cost grows with the number
// of points.
BENCHMARK (BM_ChannelFullCurve)->Arg (chartColumns)->Arg (8192)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PassiveNetworkCurve)->Arg (chartColumns)->Unit (benchmark::kMicrosecond);
// DenseRange includes both ends, so 0 to 3 covers the four knobs.
BENCHMARK (BM_PassiveKnobMove)->DenseRange (0, 3)->Unit (benchmark::kNanosecond);
BENCHMARK (BM_PassiveFullReevaluationBaseline)->Unit (benchmark::kNanosecond);

LMT_BENCHMARK_MAIN();
