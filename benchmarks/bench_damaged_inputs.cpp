// How long the plug-in takes over the largest damaged inputs it can be given, each at its
// size cap: host states and presets through a real instance (read, refused or loaded, and
// applied), the VST3 wrapper's trailer check on a chunk as large as any state may be, and the
// Standalone's look at its largest settings file. Each must stay well under a second; the
// "within_1s" counter is 1 when it does. Reported against loading a sound state in the same
// run ("x_sound_load").
//
// Before these were bounded, a 0.9.0 preset of 15.8 MB with 1.3 million distinct attribute
// names took 75 s and an .aupreset with 400,000 attributes 3.7 s (the framework pools every
// attribute name by sorted insertion), and a private tree claiming 0x7fffffff properties kept
// the host's setState busy for 774 s.
#include "benchmarks/BenchmarkMain.h"
#include "core/LumentropePluginInstance.h"
#include "core/PresetFiles.h"
#include "core/StandaloneSettingsCheck.h"
#include "core/host/ComponentStateGuard.h"
#include "tests/support/DamagedInputs.h"
#include "tests/support/PresetFixtures.h"
#include "tests/support/RecordingPresetDialogs.h"
#include "tests/support/StateBlocks.h"
#include "tests/support/WrapperTrailers.h"
#include <benchmark/benchmark.h>

namespace
{
    using namespace lmt::test;

    double soundLoadMs = 0.0;

    struct Folder
    {
        Folder()    { folder.createDirectory(); }
        ~Folder()   { folder.deleteRecursively(); }

        const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                      .getChildFile ("lmt_bench_damaged_" + juce::Uuid().toString());
    };

    juce::MemoryBlock soundState()
    {
        LumentropePluginInstance source;
        source.getParams().setAutomatableParam (nullptr, EQ1_L_GAIN, 4.0f);
        return stateOf (source);
    }

    // Distinct attribute names in 0.9.0 XML, as many as fit under the preset size cap.
    juce::String distinctAttributesAtTheCap()
    {
        return damaged::v090WithDistinctAttributes (1200000);
    }

    // Nearly the most XML the checks let through: 65,000 attributes of 1,002 names, then text up to the cap.
    juce::String largestAcceptedXml()
    {
        juce::MemoryOutputStream out;
        out << "<KorvalinderEqV_0_9_0><Preset presetNo=\"0\"><Values paramNo_19=\"0.8\"";

        for (int i = 0; i < 64998; ++i)
            out << " x" << (i % 1000) << "=\"0.5\"";

        out << "/><Notes>";
        const auto filler = juce::String::repeatedString ("0123456789", 100);

        while (out.getDataSize() < (size_t) maxPresetFileBytes - 100000)
            out << filler;

        out << "</Notes></Preset></KorvalinderEqV_0_9_0>";
        return out.toUTF8();
    }

    void report (benchmark::State& state, double totalMs)
    {
        const auto perInputMs = totalMs / (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
        state.counters["ms"] = perInputMs;
        state.counters["within_1s"] = perInputMs < 1000.0 ? 1.0 : 0.0;

        if (soundLoadMs > 0.0)
            state.counters["x_sound_load"] = perInputMs / soundLoadMs;
    }

    // The message loop run until the load has been applied, in steps of a millisecond.
    void runUntilApplied (LumentropeParamsManager& store)
    {
        for (int i = 0; i < 5000 && (store.isLoadPending() || store.hasPendingStateLoads() || store.isUpdatePending()); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    // One input through a fresh instance each time, the message loop run until it settled.
    // "loaded" counts the inputs that loaded something.
    template <typename Load>
    void timeLoads (benchmark::State& state, Load&& load)
    {
        RecordingPresetDialogs dialogs;
        double totalMs = 0.0;
        int loaded = 0;

        for (auto _ : state)
        {
            LumentropePluginInstance instance;
            const auto before = stateOf (instance);
            const auto start = juce::Time::getMillisecondCounterHiRes();
            load (instance);
            runUntilApplied (instance.getParams());
            totalMs += juce::Time::getMillisecondCounterHiRes() - start;
            loaded += stateOf (instance) == before ? 0 : 1;
        }

        report (state, totalMs);
        state.counters["loaded"] = loaded;
    }

    void hostState (benchmark::State& state, const juce::MemoryBlock& block)
    {
        timeLoads (state, [&] (LumentropePluginInstance& instance) { instance.setStateInformation (block.getData(), (int) block.getSize()); });
    }

    void presetFile (benchmark::State& state, const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const Folder folder;
        const auto file = fixtures::write (folder.folder.getChildFile (name), bytes);
        timeLoads (state, [&] (LumentropePluginInstance& instance) { instance.getParams().openPresetFile (file); });
    }

    //==============================================================================
    void BM_SoundState (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        hostState (state, soundState());
        soundLoadMs = state.counters["ms"];
    }

    void BM_V090DistinctAttributesAsHostState (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        hostState (state, legacyXmlBlock (distinctAttributesAtTheCap()));
    }

    void BM_V090DistinctAttributesAsPreset (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        presetFile (state, "many.kvrp", legacyXmlBlock (distinctAttributesAtTheCap()));
    }

    void BM_LargestAcceptedV090Preset (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        presetFile (state, "largest.kvrp", legacyXmlBlock (largestAcceptedXml()));
    }

    void BM_AuPreset400kAttributes (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        presetFile (state, "many.aupreset", damaged::auPresetWithAttributes (soundState(), 400000));
    }

    void BM_TfxDistinctAttributes (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        presetFile (state, "many.tfx", fixtures::tfx (fixtures::textBlock (damaged::v090WithDistinctAttributes (1100000))));
    }

    void BM_SettingsOfEveryKindAtOnce (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        LumentropePluginInstance source;
        auto tree = source.getParams().createStateTree();

        for (int k = 0; k < numNonAutomatableParams; ++k)
            if (isSavedNonAutomatableParam (k))
                tree = damaged::withSetting (tree, k, k % 2 == 0 ? juce::var ("1e4294967297") : juce::var (1.0e300));

        hostState (state, blockOf (tree));
    }

    //==============================================================================
    void timeTrailerChecks (benchmark::State& state, const juce::MemoryBlock& chunk)
    {
        double totalMs = 0.0;

        for (auto _ : state)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            benchmark::DoNotOptimize (ComponentStateGuard::isTrailerReadable (chunk.getData(), chunk.getSize()));
            totalMs += juce::Time::getMillisecondCounterHiRes() - start;
        }

        report (state, totalMs);
    }

    void BM_TrailerClaiming0x7fffffffProperties (benchmark::State& state)
    {
        timeTrailerChecks (state, trailers::withTrailer (soundState(), trailers::treeClaiming (0x7fffffff, 0)));
    }

    void BM_TrailerNested20000Deep (benchmark::State& state)
    {
        timeTrailerChecks (state, trailers::withTrailer (soundState(), trailers::nestedTree (20000)));
    }

    void BM_TrailerOfAChunkAtTheCap (benchmark::State& state)
    {
        // A private tree as large as the chunk may be: one property holding nearly all of it.
        juce::ValueTree tree ("JUCEPrivateData");
        tree.setProperty ("Bypass", juce::MemoryBlock (ComponentStateGuard::maxChunkBytes - 1000, true), nullptr);
        timeTrailerChecks (state, trailers::withTrailer ({}, blockOf (tree)));
    }

    //==============================================================================
    void BM_StandaloneSettingsAtTheCap (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        const Folder folder;
        const auto file = folder.folder.getChildFile ("KV Lumentrope.settings");
        juce::MemoryBlock junk ((size_t) (StandaloneSettingsCheck::maxFileBytes * 3 / 4 - 1000), true);
        file.replaceWithText (damaged::standaloneSettings ({}, junk.toBase64Encoding()));
        double totalMs = 0.0;

        for (auto _ : state)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            benchmark::DoNotOptimize (StandaloneSettingsCheck::whyUnreadable (file));
            totalMs += juce::Time::getMillisecondCounterHiRes() - start;
        }

        report (state, totalMs);
    }
}

BENCHMARK (BM_SoundState)->Iterations (20)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_V090DistinctAttributesAsHostState)->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_V090DistinctAttributesAsPreset)->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LargestAcceptedV090Preset)->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_AuPreset400kAttributes)->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_TfxDistinctAttributes)->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SettingsOfEveryKindAtOnce)->Iterations (20)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_TrailerClaiming0x7fffffffProperties)->Iterations (20)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_TrailerNested20000Deep)->Iterations (20)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_TrailerOfAChunkAtTheCap)->Iterations (20)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_StandaloneSettingsAtTheCap)->Iterations (3)->Unit (benchmark::kMillisecond);
LMT_BENCHMARK_MAIN();
