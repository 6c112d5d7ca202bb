// How long the Standalone takes to write its settings file when it holds the largest settings its
// start takes beside the program's own values (save(): the file's text, the check that the next
// start takes it, the write), and to look at that file at the start; and both for 509 values of
// 1,024 distinct attribute names each, of which the file has room for one ("taken", "written":
// the others are set aside at the first write), and once more beside a value the start cannot
// read, so that it reads that file value by value. Reported against writing the same bytes bare,
// through the same replacement, in the same run ("x_bare_write"); "within_1s" is 1 when a write
// stays under a second.
//
// Before the written file was bounded as a whole, settings of 509 values with 1,024 distinct
// attribute names each (the framework pools every attribute name by sorted insertion) took
// 0.8 s to write at 32 values, 98.8 s at 128 and 281 s at 256; the start took them all.
#include "benchmarks/BenchmarkMain.h"
#include "core/KvFileReplace.h"
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "core/StandaloneSettingsCheck.h"
#include "core/StandaloneSettingsFile.h"
#include "core/StateFormat.h"
#include <benchmark/benchmark.h>

namespace
{
    double bareWriteMs = 0.0;

    struct Folder
    {
        Folder()    { folder.createDirectory(); }
        ~Folder()   { folder.deleteRecursively(); }

        const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                      .getChildFile ("lmt_bench_settings_" + juce::Uuid().toString());
        const juce::File file = folder.getChildFile ("KV Lumentrope.settings");
    };

    juce::String soundState()
    {
        LumentropePluginInstance source;
        source.getParams().setAutomatableParam (nullptr, EQ1_L_GAIN, 4.0f);
        juce::MemoryBlock state;
        source.getStateInformation (state);
        return state.toBase64Encoding();
    }

    juce::String frameOnly (const juce::StringPairArray& values)
    {
        return StandaloneSettingsFile::toText (values, StandaloneSettingsCheck::maxFileBytes).value_or ("");
    }

    // The plug-in's state and the window's place beside one plain value that fills the file up
    // to its size bound less the room kept for the program's own values.
    juce::StringPairArray largestPlainSettings()
    {
        juce::StringPairArray foreign (false);
        foreign.set ("foo", "");
        const auto frame = (juce::int64) frameOnly (foreign).getNumBytesAsUTF8();
        const auto room = StandaloneSettingsCheck::maxFileBytes - StandaloneSettingsFile::OwnValuesRoom::bytes - frame;

        juce::StringPairArray values (false);
        values.set ("filterState", soundState());
        values.set ("windowX", "0");
        values.set ("foo", juce::String::repeatedString ("x", (int) room));
        return values;
    }

    // The plug-in's state beside one value near every bound on the XML the file holds at once
    // beside the room kept for the program's own values: 429 elements, some 55,000 attributes
    // of 1,000 distinct names (in the descending order that costs the framework's string pool
    // most), entities near their budget, and long values up to 13 MB.
    juce::StringPairArray largestXmlSettings()
    {
        constexpr int elements = StateFormat::XmlBudget::maxElements - 12 - StandaloneSettingsFile::OwnValuesRoom::elements;
        constexpr int attributesEach = 128, names = 1000;
        const auto longValue = juce::String::repeatedString ("v", 220);
        juce::MemoryOutputStream xml;
        xml << "<r>";

        for (int e = 0; e < elements - 1; ++e)
        {
            xml << "<e";

            for (int a = 0; a < attributesEach; ++a)
            {
                const auto n = names - 1 - (e * attributesEach + a) % names;
                xml << " n" << juce::String (n).paddedLeft ('0', 4) << "=\"" << longValue << "\"";
            }

            xml << "/>";
        }

        // Entities: k of them in one attribute of about 5k characters cost about 5k squared.
        xml << "<x a=\"" << juce::String::repeatedString ("&amp;", 3000) << "\"/></r>";

        juce::StringPairArray values (false);
        values.set ("filterState", soundState());
        values.set ("windowX", "0");
        values.set ("foo", xml.toString());
        return values;
    }

    // 509 values of 1,024 distinct attribute names each, as they came in a settings file (in
    // quotes of their own, with no entities): more than one file can hold as XML.
    juce::StringPairArray manyDistinctNames()
    {
        juce::StringPairArray values (false);
        values.set ("filterState", soundState());
        values.set ("windowX", "0");

        for (int v = 0; v < 509; ++v)
        {
            juce::MemoryOutputStream xml;
            xml << "<a";

            for (int n = 1024; --n >= 0;)
                xml << " v" << v << "_" << juce::String (n).paddedLeft ('0', 4) << "=\"\"";

            xml << "/>";
            values.set ("v" + juce::String (v), xml.toString());
        }

        return values;
    }

    void report (benchmark::State& state, double totalMs)
    {
        const auto perWriteMs = totalMs / (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
        state.counters["ms"] = perWriteMs;
        state.counters["within_1s"] = perWriteMs < 1000.0 ? 1.0 : 0.0;

        if (bareWriteMs > 0.0)
            state.counters["x_bare_write"] = perWriteMs / bareWriteMs;
    }

    // The settings written by the settings file, each time as after a change; "written" is 1
    // when the write was made (0 when it was refused, the old file kept).
    void timeSaves (benchmark::State& state, const juce::StringPairArray& values)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        const Folder folder;
        StandaloneSettingsFile settings (folder.file, std::nullopt);
        settings.getSettings().getAllProperties().addArray (values);
        double totalMs = 0.0;
        bool written = false;
        int windowX = 0;

        for (auto _ : state)
        {
            settings.getSettings().setValue ("windowX", ++windowX % 10);
            const auto start = juce::Time::getMillisecondCounterHiRes();
            written = settings.save().wasOk();
            totalMs += juce::Time::getMillisecondCounterHiRes() - start;
        }

        report (state, totalMs);
        state.counters["written"] = written ? 1.0 : 0.0;
        state.counters["file_MiB"] = (double) folder.file.getSize() / (1024.0 * 1024.0);
    }

    // The same values as a file holds them unescaped, in single quotes: the file itself costs
    // its parser nothing.
    juce::String inSingleQuotes (const juce::StringPairArray& values)
    {
        juce::MemoryOutputStream text;
        text << "<PROPERTIES>";

        for (int i = 0; i < values.size(); ++i)
            if (! values.getAllValues()[i].containsChar ('\''))
                text << "<VALUE name=\"" << values.getAllKeys()[i] << "\" val='" << values.getAllValues()[i] << "'/>";

        text << "</PROPERTIES>";
        return text.toString();
    }

    // The start's reading of a file ("whole": 1 when it took the file whole, 0 when it read it
    // value by value).
    void timeStartChecks (benchmark::State& state, const juce::String& fileText)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        const Folder folder;
        folder.file.replaceWithText (fileText);
        double totalMs = 0.0;
        StandaloneSettingsCheck::Reading reading;

        for (auto _ : state)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            reading = StandaloneSettingsCheck::read (folder.file);
            totalMs += juce::Time::getMillisecondCounterHiRes() - start;
        }

        report (state, totalMs);
        state.counters["taken"] = reading.whyUnreadable.isEmpty() ? 1.0 : 0.0;
        state.counters["whole"] = reading.isTakenWhole ? 1.0 : 0.0;
    }

    // The same values beside one of 2,000 elements, which no file the start takes whole holds:
    // the start reads it value by value.
    juce::String valueByValue (const juce::StringPairArray& values)
    {
        return inSingleQuotes (values).replace ("</PROPERTIES>", "<VALUE name=\"otherTool\"><r>"
                                                + juce::String::repeatedString ("<e/>", 1999) + "</r></VALUE></PROPERTIES>");
    }

    //==============================================================================
    void BM_BareWriteOfTheLargestFile (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        const Folder folder;
        const auto text = frameOnly (largestPlainSettings());
        const juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
        double totalMs = 0.0;

        for (auto _ : state)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            benchmark::DoNotOptimize (KvFileReplace::replaceContent (folder.file, bytes).wasOk());
            totalMs += juce::Time::getMillisecondCounterHiRes() - start;
        }

        report (state, totalMs);
        bareWriteMs = state.counters["ms"];
    }

    void BM_WriteOfTheLargestPlainSettings (benchmark::State& state)      { timeSaves (state, largestPlainSettings()); }
    void BM_WriteOfTheLargestXmlSettings (benchmark::State& state)        { timeSaves (state, largestXmlSettings()); }
    void BM_WriteOf509ValuesOf1024Names (benchmark::State& state)         { timeSaves (state, manyDistinctNames()); }

    void BM_StartCheckOfTheLargestPlainSettings (benchmark::State& state) { timeStartChecks (state, frameOnly (largestPlainSettings())); }
    void BM_StartCheckOfTheLargestXmlSettings (benchmark::State& state)   { timeStartChecks (state, frameOnly (largestXmlSettings())); }
    void BM_StartCheckOf509ValuesOf1024Names (benchmark::State& state)    { timeStartChecks (state, inSingleQuotes (manyDistinctNames())); }
    void BM_StartReadValueByValueOf509ValuesOf1024Names (benchmark::State& state) { timeStartChecks (state, valueByValue (manyDistinctNames())); }
}

BENCHMARK (BM_BareWriteOfTheLargestFile)->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WriteOfTheLargestPlainSettings)->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WriteOfTheLargestXmlSettings)->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WriteOf509ValuesOf1024Names)->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_StartCheckOfTheLargestPlainSettings)->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_StartCheckOfTheLargestXmlSettings)->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_StartCheckOf509ValuesOf1024Names)->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_StartReadValueByValueOf509ValuesOf1024Names)->Iterations (3)->Unit (benchmark::kMillisecond);
LMT_BENCHMARK_MAIN();
