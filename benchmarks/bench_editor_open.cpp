// Opening the editor when the preset folders are costly to walk: the preset folder holds links
// to /usr and /sys (a link to a sample library on the system disk, or one made by mistake), or
// a link that leads nowhere, or a library of 9,000 folders of its own (with links to /usr,
// /proc and /sys), against the bare baseline of a preset folder of a few presets, measured in
// the same run. One iteration is what the user waits for: the editor built (createEditor) and
// its first frame painted. It is measured for the first editor of the process, when no listing
// of the folders exists yet, and for an editor opened again while the instance lives. The
// ratios to the baseline follow the console report.
//
// Right after each editor opens, the preset menu is opened as the user's click opens it (not
// timed in the iteration): the counters say how long that took (menu_ms) and how many of the
// folder's presets it listed (menu_presets, of presets in the folder).
//
// The folders are made under a temporary HOME; nothing of the user's is read or written.
#include "benchmarks/BenchmarkMain.h"
#include "benchmarks/BenchmarkTiming.h"
#include "core/LumentropePluginInstance.h"
#include "core/PresetFiles.h"
#include "tests/support/FolderTimes.h"
#include "tests/support/TemporaryHome.h"
#include "widgets/LumentropeAudioProcessorEditor.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <iostream>
#include <map>

namespace
{
    struct Folders
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> links;    // name in the preset folder, where it leads
        int ownFolders = 0;                                         // of a library in the preset folder
    };

    const std::vector<Folders> folderKinds {
        { "a few presets", {} },
        { "links to /usr and /sys", { { "usr", "/usr" }, { "sys", "/sys" } } },
        { "a link that leads nowhere", { { "gone", "/nowhere/at/all" } } },
        { "9,000 folders of its own, links to /usr, /proc and /sys", { { "Z usr", "/usr" }, { "Z proc", "/proc" }, { "Z sys", "/sys" } }, 9000 },
    };

    // The presets of every kind; a library of its own holds two more, early and late in it.
    const char* const presetPaths[] { "Mastering/Bright.kvrp", "Mastering/Warm.kvrp", "Mix.kvrp", "Vocals.kvrp" };
    const char* const libraryPresetPaths[] { "Library/f00/g00/Early.kvrp", "Library/f89/g99/Late.kvrp" };

    enum Opening { firstOfTheProcess, again };

    struct PresetHome
    {
        explicit PresetHome (const Folders& kind)
        {
            const auto presets = getPresetFolder();
            std::vector<const char*> names (std::begin (presetPaths), std::end (presetPaths));

            for (int i = 0; i < kind.ownFolders; ++i)
                presets.getChildFile (juce::String::formatted ("Library/f%02d/g%02d", i / 100, i % 100)).createDirectory();

            if (kind.ownFolders > 0)
                names.insert (names.end(), std::begin (libraryPresetPaths), std::end (libraryPresetPaths));

            for (auto* name : names)
            {
                presets.getChildFile (name).getParentDirectory().createDirectory();
                presets.getChildFile (name).replaceWithText ("x");
            }

            numPresets = (int) names.size();

            for (const auto& [name, target] : kind.links)
                juce::File (target).createSymbolicLink (presets.getChildFile (name), true);

            // Made a while ago, as a user's folders are.
            lmt::test::backdateFolders (home.folder, 3600);
        }

        lmt::test::TemporaryHome home;
        int numPresets = 0;
    };

    // What the preset menus opened right after the editors showed.
    struct MenusSeen
    {
        double ms = 0.0;
        int presets = 0, menus = 0;
    };

    int countPresetItems (const juce::PopupMenu& menu)
    {
        int presets = 0;

        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            const auto& item = it.getItem();

            if (item.subMenu == nullptr && ! item.isSeparator
                 && ! juce::StringArray { "Save", "Save as...", "Save as default", "Open preset from file...", "Show preset folder..." }.contains (item.text))
                ++presets;
        }

        return presets;
    }

    double editorOpenedAndPaintedSeconds (LumentropePluginInstance& instance, MenusSeen* menus = nullptr)
    {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditor());
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            editor->paintEntireComponent (g, true);
        }
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (image.getPixelData());

        if (menus != nullptr)
        {
            if (auto* opened = dynamic_cast<LumentropeAudioProcessorEditor*> (editor.get()))
            {
                auto* mainMenu = &opened->getMainMenu();
                const auto menuStart = juce::Time::getMillisecondCounterHiRes();
                mainMenu->showPresetMenu();
                menus->ms += juce::Time::getMillisecondCounterHiRes() - menuStart;
                menus->presets += mainMenu->getPresetMenu() != nullptr ? countPresetItems (*mainMenu->getPresetMenu()) : 0;
                ++menus->menus;
            }
        }

        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return seconds;
    }

    // range(0): the kind of preset folder; range(1): the first editor of the process, or one
    // opened again.
    void BM_EditorOpened (benchmark::State& state)
    {
        const auto& kind = folderKinds[(size_t) state.range (0)];
        const auto opening = (Opening) state.range (1);
        const PresetHome home (kind);
        std::unique_ptr<LumentropePluginInstance> kept;

        // Fonts, images and the like are made by the first editor of any run: not timed.
        editorOpenedAndPaintedSeconds (*std::make_unique<LumentropePluginInstance>());

        if (opening == again)
        {
            // The editor was open before: the folders were listed then (in the background, for
            // as long as it took) and not changed since.
            kept = std::make_unique<LumentropePluginInstance>();
            const auto start = juce::Time::getMillisecondCounterHiRes();
            editorOpenedAndPaintedSeconds (*kept);
            auto& listing = kept->getPresetListing();

            for (const auto request = listing.requestCheck (0); ! listing.hasChecked (request, PresetListing::Answer::everything);)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

            state.counters["listed_after_ms"] = juce::Time::getMillisecondCounterHiRes() - start;
        }

        MenusSeen menus;

        for (auto _ : state)
        {
            if (opening == again)
            {
                state.SetIterationTime (editorOpenedAndPaintedSeconds (*kept, &menus));
                continue;
            }

            // A fresh instance, the only one: the process has no listing yet. Its going ends
            // the listing's walk; that is not timed.
            auto instance = std::make_unique<LumentropePluginInstance>();
            state.SetIterationTime (editorOpenedAndPaintedSeconds (*instance, &menus));
            instance.reset();
        }

        if (kept != nullptr)
            state.counters["walks"] = (double) kept->getPresetListing().getNumWalks();

        if (menus.menus > 0)
        {
            state.counters["menu_ms"] = menus.ms / menus.menus;
            state.counters["menu_presets"] = (double) menus.presets / menus.menus;
            state.counters["presets"] = home.numPresets;
        }

        state.SetLabel (juce::String (kind.name).toStdString() + (opening == again ? ", opened again" : ", first editor"));
    }

    /** The console report followed by each kind of folder's time against the baseline's. */
    class RatioReporter  : public lmt::bench::TimeKeepingReporter
    {
    public:
        void Finalize() override
        {
            ConsoleReporter::Finalize();

            for (int opening : { firstOfTheProcess, again })
            {
                const auto time = [this, opening] (size_t kind)
                {
                    const auto prefix = "BM_EditorOpened/" + std::to_string (kind) + "/" + std::to_string (opening) + "/";

                    for (const auto& [name, t] : times)
                        if (name.rfind (prefix, 0) == 0)
                            return t;

                    return 0.0;
                };

                for (size_t kind = 1; kind < folderKinds.size(); ++kind)
                    if (time (kind) > 0.0 && time (0) > 0.0)
                        std::cout << folderKinds[kind].name << " / " << folderKinds[0].name
                                  << (opening == again ? ", opened again: " : ", first editor: ")
                                  << time (kind) / time (0) << "\n";
            }
        }
    };
}

BENCHMARK (BM_EditorOpened)->ArgsProduct ({ { 0, 1, 2, 3 }, { firstOfTheProcess, again } })
    ->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    lmt::bench::stayHeadlessWithoutDisplay();
    juce::ScopedJuceInitialiser_GUI juce;
    RatioReporter reporter;
    return lmt::bench::runBenchmarks (argc, argv, &reporter);
}
