// Loads the built .vst3 bundle through JUCE's own VST3 hosting, with no display, and
// checks it the way hosts and validators do: identity, buses, parameters and their
// texts, bit-exact pass-through, blocks larger than announced, host writes racing the
// audio thread, the editor opened while processing and opened and closed a hundred times
// while another thread processes, two instances' editors closed in either order, state
// round trips, component chunks with sound, damaged and mutated trailers of JUCE's wrapper
// (the bypass state) and with plug-in parts cut short, damaged or missing (refused whole),
// preset files loaded through the host, one device manager (one HID thread)
// shared by every instance of the module in the process, the validators' state
// restoration (host writes on their way when a state is set), states taken on another
// thread while parameters are automated, and, once JUCE's hosting let the module go, that no
// thread of the plug-in is left and the module is unloaded.
//
//   lmt_host <path to KV Lumentrope.vst3>
//   lmt_host --unit-knob <path to KV Lumentrope.vst3>
//   lmt_host --state-calls <path to KV Lumentrope.vst3>
//   lmt_host --teardown <path to KV Lumentrope.vst3>
//
// --unit-knob needs the stand-in unit (tools/lmt_unit_stub) preloaded; it turns the unit's
// knobs with the editor closed, through a small host of its own that offers its run loop
// through the host context, or offers none and runs GLib's main context on its UI thread (this
// program's message thread), on another thread, or not at all: with a loop on the UI thread
// every call the plug-in makes into the host must come there, with the gesture and values of
// the turn; without one nothing may be called and the values must come with the processing.
// After each the host releases everything, checks that no thread of the plug-in is left and
// unloads the module. Then through JUCE's VST3 hosting, which offers no run loop either.
//
// --state-calls (under xvfb-run) gives states through the bundle's own interfaces from a small
// host with and without a run loop, editor closed and (with the run loop) open, from the host's
// UI thread and another: what the host takes back and reads back at once is what it gave, nothing of it
// reaches the host as an edit afterwards, and no request to read every value again comes
// inside the host's state calls.
//
// --teardown, with the stand-in unit preloaded, makes and releases 50 instances one after another
// through a small host with no run loop while every core is busy, each handing the unit's turn to
// the host from a thread of the plug-in's own: no thread may be ended by force (JUCE 7.0.5 kills
// a thread that outlives stopThread's timeout, which aborts the host), none may be left.

#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "core/PresetFiles.h"
#include "core/ValueRanges.h"
#include "core/host/ComponentStateGuard.h"
#include "hardware/platform/HidPlatform.h"
#include "tools/host/NoUnitsPlatform.h"
#include "tests/support/BusyCores.h"
#include "tests/support/HeadlessWithoutDisplay.h"
#include "tests/support/HostStream.h"
#include "tests/support/Mutation.h"
#include "tests/support/WrapperTrailers.h"
#include "tools/host/ChartGeometry.h"
#include "tools/host/HeardEdits.h"
#include "tools/host/ProcessThreads.h"
#include "tools/host/Vst3RunLoopHost.h"
#include "tools/host/X11TestScreen.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow-field-in-constructor", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant",
                                     "-Wextra-semi", "-Wshadow", "-Wdeprecated-declarations", "-Wunused-parameter",
                                     "-Wsign-conversion", "-Wconversion", "-Wfloat-equal", "-Woverloaded-virtual")
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <glib.h>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <thread>
#include <unistd.h>

namespace trailers = lmt::test::trailers;

namespace
{
    int passed = 0, failed = 0;

    void check (bool condition, const juce::String& what)
    {
        if (condition)
            ++passed;
        else
            ++failed;

        std::cout << (condition ? "PASS " : "FAIL ") << what << std::endl;
    }

    // Set while this program's UI thread also runs GLib's default main context, as GTK- and
    // Qt-based hosts do.
    bool uiThreadRunsGlib = false;

    void pump (int ms)
    {
        if (! uiThreadRunsGlib)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
            return;
        }

        for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, ms);
             juce::Time::getMillisecondCounter() < end;)
        {
            while (g_main_context_iteration (nullptr, FALSE))
            {
            }

            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
    }

    // Runs the message loop until the condition holds or the time is up; whether it held.
    bool pumpUntil (const std::function<bool()>& condition, int ms)
    {
        for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, ms);;)
        {
            if (condition())
                return true;

            if (juce::Time::getMillisecondCounter() >= end)
                return false;

            pump (20);
        }
    }

    std::unique_ptr<juce::AudioPluginInstance> load (juce::VST3PluginFormat& format, const juce::String& path,
                                                     double rate, int block, juce::String* errorOut = nullptr)
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, path);

        if (types.isEmpty())
        {
            if (errorOut != nullptr)
                *errorOut = "JUCE's VST3 hosting finds no plug-in in it";

            return {};
        }

        juce::String error;
        auto instance = format.createInstanceFromDescription (*types[0], rate, block, error);

        if (instance == nullptr)
        {
            if (errorOut != nullptr)
                *errorOut = error.isNotEmpty() ? error : juce::String ("the plug-in in it could not be made");
            else
                std::cout << "load error: " << error << std::endl;
        }

        return instance;
    }

    // A path that does not load gets one line saying so, not a list of failed checks.
    int cannotLoad (const juce::String& path, const juce::String& reason)
    {
        std::cerr << "lmt_host: cannot load " << path << ": " << reason << std::endl;
        return 1;
    }

    // Why a path cannot be a VST3 bundle before anything is loaded from it; empty when it may be one.
    juce::String reasonPathIsNoBundle (const juce::String& path)
    {
        const juce::File file (path);

        if (! file.exists())
            return "no such file or folder";

        if (! juce::VST3PluginFormat().fileMightContainThisPluginType (path))
            return "not a .vst3 bundle";

        return {};
    }

    void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    }

    bool processesBitExact (juce::AudioPluginInstance& plugin, int blockSize, int blocks, juce::Random& random)
    {
        juce::AudioBuffer<float> buffer (2, blockSize), reference (2, blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < blocks; ++b)
        {
            fillNoise (buffer, random);
            reference.makeCopyOf (buffer);
            midi.clear();
            plugin.processBlock (buffer, midi);

            for (int c = 0; c < 2; ++c)
                if (std::memcmp (buffer.getReadPointer (c), reference.getReadPointer (c),
                                 sizeof (float) * (size_t) blockSize) != 0)
                    return false;
        }

        return true;
    }

    void checkIdentity (juce::AudioPluginInstance& plugin)
    {
        check (plugin.getName() == "KV Lumentrope", "name is \"KV Lumentrope\" (" + plugin.getName() + ")");
        const auto desc = plugin.getPluginDescription();
        check (desc.manufacturerName == "Korvalinder", "vendor is Korvalinder (" + desc.manufacturerName + ")");
        check (desc.version == "1.3.3", "version is 1.3.3 (" + desc.version + ")");
        check (desc.category.contains ("Analyzer") && desc.category.contains ("EQ") && desc.category.contains ("Mastering"),
               "subcategories Fx|Analyzer|EQ|Mastering (" + desc.category + ")");
        check (! plugin.acceptsMidi(), "accepts no MIDI");
        check (plugin.getTailLengthSeconds() == 0.0, "tail is 0 s");
        check (plugin.getNumPrograms() <= 1, "at most one program");
        check (plugin.getTotalNumInputChannels() == 2 && plugin.getTotalNumOutputChannels() == 2, "stereo in and out");
        check (plugin.getBusCount (true) == 1 && plugin.getBus (true, 0)->getName() == "Input", "one input bus \"Input\"");
        check (plugin.getBusCount (false) == 1 && plugin.getBus (false, 0)->getName() == "Output", "one output bus \"Output\"");
    }

    void checkParameters (juce::AudioPluginInstance& plugin, LumentropePluginInstance& reference)
    {
        const auto& params = plugin.getParameters();
        const auto& expected = reference.getParameters();

        check (params.size() == expected.size() + 1, "86 parameters plus the wrapper's Bypass ("
                                                       + juce::String (params.size()) + ")");
        if (params.size() < expected.size())
            return;

        int nameMismatches = 0, textMismatches = 0;

        for (int i = 0; i < expected.size(); ++i)
        {
            auto* p = params[i];
            auto* e = expected[i];

            if (p->getName (128) != e->getName (128))
            {
                ++nameMismatches;
                std::cout << "  name " << i << ": " << p->getName (128) << " != " << e->getName (128) << std::endl;
            }

            for (auto v : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, e->getDefaultValue() })
            {
                // The wrapper quantises discrete parameters to their steps; compare at that value.
                const auto hostText = p->getText (v, 128);
                const auto ownText = e->getText (v, 128);

                if (hostText != ownText)
                {
                    ++textMismatches;
                    std::cout << "  text " << i << " @" << v << ": " << hostText << " != " << ownText << std::endl;
                }
            }
        }

        check (nameMismatches == 0, "parameter names in index order");
        check (textMismatches == 0, "parameter value texts through the host");
        check (params[3]->getText (0.5f, 128) == "+2.1 dB", "OUT LEVEL L at 0.5 reads +2.1 dB (" + params[3]->getText (0.5f, 128) + ")");
        check (params[5]->getText (1.0f, 128) == "ON" && params[5]->getText (0.0f, 128) == "OFF", "switches read OFF/ON");
        check (params[85]->getName (128) == "SNAPSHOT", "index 85 is SNAPSHOT");
        check (params.getLast()->getName (128) == "Bypass", "the wrapper's Bypass comes last");
    }

    void checkPassThrough (juce::VST3PluginFormat& format, const juce::String& path)
    {
        juce::Random random (1234);

        for (auto rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        {
            for (auto block : { 32, 64, 128, 256, 512, 1024, 2048, 4096 })
            {
                auto plugin = load (format, path, rate, block);

                if (plugin == nullptr)
                {
                    check (false, "load at " + juce::String (rate));
                    return;
                }

                plugin->enableAllBuses();
                plugin->prepareToPlay (rate, block);
                const auto ok = processesBitExact (*plugin, block, 8, random)
                             && processesBitExact (*plugin, juce::jmax (1, block / 3), 4, random);
                plugin->releaseResources();
                check (ok, "bit-exact pass-through at " + juce::String (rate) + " Hz, block " + juce::String (block));
            }
        }
    }

    // The device manager is the module's own, out of reach of a host; what shows from outside
    // is its one I/O thread. Linux refuses thread names over 15 characters, so that thread
    // goes unnamed there and is counted instead: the threads of the process, by difference.
    int countThreads()
    {
       #if JUCE_LINUX
        return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
       #else
        return -1;
       #endif
    }

    bool threadsSettleAt (int expected)
    {
        for (int i = 0; i < 200 && countThreads() != expected; ++i)
            pump (10);

        return countThreads() == expected;
    }

    void checkSharedDeviceManager (juce::VST3PluginFormat& format, const juce::String& path)
    {
        if (countThreads() < 0)
        {
            std::cout << "SKIP shared device manager: threads cannot be counted on this system" << std::endl;
            return;
        }

        pump (300);
        const auto none = countThreads();

        // The same code linked into this host: a device manager is exactly one thread, and a
        // second instance shares it.
        {
            LumentropePluginInstance local;
            pump (300);
            const auto one = countThreads();
            check (one == none + 1, "a device manager runs one thread (" + juce::String (one - none) + ")");

            LumentropePluginInstance other;
            pump (300);
            check (countThreads() == one, "a second instance in the process starts no thread of its own");
        }

        check (threadsSettleAt (none), "the last instance released stops the device manager's thread");

        // The module loaded twice through the host: the second instance adds nothing, and its
        // threads go only with the last instance.
        auto first = load (format, path, 48000.0, 512);
        pump (300);
        const auto withFirst = countThreads();
        check (first != nullptr && withFirst > none, "the module's first instance starts its threads ("
                                                        + juce::String (withFirst - none) + ")");

        auto second = load (format, path, 48000.0, 512);
        pump (300);
        check (second != nullptr && countThreads() == withFirst,
               "the module's second instance shares its device manager: no new thread");

        first.reset();
        pump (300);
        check (countThreads() == withFirst, "the device manager outlives the first instance released");

        second.reset();
        check (threadsSettleAt (none), "releasing the last instance stops every thread the module started");

        // The description query of a scan builds and destroys a whole instance.
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, path);
        check (! types.isEmpty() && threadsSettleAt (none), "a temporary instance gives its device manager back");
    }

    void checkRacingWritesAndEditor (juce::VST3PluginFormat& format, const juce::String& path)
    {
        auto plugin = load (format, path, 48000.0, 256);

        if (plugin == nullptr)
        {
            check (false, "load for the racing-writes check");
            return;
        }

        plugin->prepareToPlay (48000.0, 256);

        // Blocks larger than announced are checked in-process: JUCE's VST3 wrapper sizes its
        // channel scratch buffer to the announced maximum and cannot take more.
        juce::Random random (99);
        check (processesBitExact (*plugin, 1, 16, random) && processesBitExact (*plugin, 17, 4, random),
               "blocks of 1 and 17 samples pass through unchanged");

        std::atomic<bool> running { true };
        std::vector<std::thread> writers;
        auto& params = plugin->getParameters();

        for (int t = 0; t < 4; ++t)
            writers.emplace_back ([&, t]
            {
                juce::Random r (t);
                while (running.load())
                {
                    auto* p = params[r.nextInt (params.size() - 1)];
                    p->setValue (r.nextFloat());
                }
            });

        bool ok = true;
        for (int i = 0; i < 200; ++i)
        {
            ok = processesBitExact (*plugin, 256, 1, random) && ok;
            if (i % 10 == 0)
                pump (1);
        }

        running = false;
        for (auto& w : writers)
            w.join();

        pump (50);
        check (ok, "host writes from four threads racing processBlock leave audio unchanged");

        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        check (editor != nullptr, "editor opens while processing");
        check (processesBitExact (*plugin, 256, 4, random), "audio unchanged with the editor open");
        editor.reset();
        pump (20);
        plugin->releaseResources();
    }

    // Counts the host gestures of every parameter, as a host's automation would see them.
    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        explicit GestureCounter (juce::AudioPluginInstance& p) : plugin (p)
        {
            for (auto* param : plugin.getParameters())
                param->addListener (this);
        }

        ~GestureCounter() override
        {
            for (auto* param : plugin.getParameters())
                param->removeListener (this);
        }

        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override   { ++(starting ? begins : ends); }

        juce::AudioPluginInstance& plugin;
        std::atomic<int> begins { 0 }, ends { 0 };
    };

    void checkEditorLifecycle (juce::VST3PluginFormat& format, const juce::String& path)
    {
        {
            auto plugin = load (format, path, 48000.0, 256);
            if (plugin == nullptr)
                return;

            GestureCounter gestures (*plugin);
            plugin->prepareToPlay (48000.0, 256);

            std::atomic<bool> running { true }, exact { true };
            std::atomic<int> blocks { 0 };
            std::thread audio ([&]
            {
                juce::Random random (7);
                while (running.load())
                {
                    if (! processesBitExact (*plugin, 256, 1, random))
                        exact = false;
                    ++blocks;
                }
            });

            int opened = 0;
            for (int i = 0; i < 100; ++i)
            {
                std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
                opened += editor != nullptr ? 1 : 0;
                pump (2);
                editor.reset();
                pump (1);
            }

            running = false;
            audio.join();
            pump (50);

            check (opened == 100 && blocks.load() > 0, "editor opened and closed 100 times while another thread processes ("
                                                          + juce::String (blocks.load()) + " blocks)");
            check (exact.load(), "audio unchanged while the editor opens and closes");
            check (gestures.begins.load() == gestures.ends.load(), "every host gesture begun was ended");
            plugin->releaseResources();
        }

        for (bool firstClosesFirst : { true, false })
        {
            auto a = load (format, path, 48000.0, 512);
            auto b = load (format, path, 48000.0, 512);
            if (a == nullptr || b == nullptr)
                return;

            std::unique_ptr<juce::AudioProcessorEditor> editorA (a->createEditorIfNeeded());
            std::unique_ptr<juce::AudioProcessorEditor> editorB (b->createEditorIfNeeded());
            pump (20);
            const bool bothOpen = editorA != nullptr && editorB != nullptr;

            if (firstClosesFirst)
            {
                editorA.reset(); a.reset(); pump (10);
                editorB.reset(); b.reset();
            }
            else
            {
                editorB.reset(); b.reset(); pump (10);
                editorA.reset(); a.reset();
            }

            pump (20);
            check (bothOpen, juce::String ("two instances' editors open at once and close, ")
                               + (firstClosesFirst ? "the first first" : "the second first"));
        }
    }

    juce::MemoryBlock stateOf (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock block;
        plugin.getStateInformation (block);
        return block;
    }

    // The host's block with the plug-in's own chunk replaced: how a damaged project reaches it.
    juce::MemoryBlock withComponentChunk (const juce::MemoryBlock& hostBlock, const juce::MemoryBlock& chunk)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostBlock.getData(), (int) hostBlock.getSize());
        juce::MemoryBlock result;

        if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
            return result;

        auto* component = xml->getChildByName ("IComponent");
        component->deleteAllChildElements();
        component->addTextElement (chunk.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
        return result;
    }

    void checkStateRoundTrips (juce::VST3PluginFormat& format, const juce::String& path)
    {
        auto source = load (format, path, 48000.0, 512);
        auto target = load (format, path, 48000.0, 512);
        auto threaded = load (format, path, 48000.0, 512);
        auto damaged = load (format, path, 48000.0, 512);

        if (source == nullptr || target == nullptr || threaded == nullptr || damaged == nullptr)
        {
            check (false, "loads four instances for the state checks");
            return;
        }

        auto& params = source->getParameters();
        params[85]->setValue (3.0f / 31.0f);     // snapshot 4
        pump (100);
        params[19]->setValue (0.8f);             // EQ1 L gain
        params[7]->setValue (0.3f);              // HPF L frequency
        params[0]->setValue (1.0f);              // DUAL MONO
        pump (100);

        const auto saved = stateOf (*source);
        check (saved.getSize() > 100000, "the state block carries 32 snapshots (" + juce::String ((int) saved.getSize()) + " bytes)");

        target->setStateInformation (saved.getData(), (int) saved.getSize());
        pump (100);
        check (stateOf (*target) == saved, "a state set into a fresh instance is taken back byte for byte");
        check (target->getParameters()[19]->getValue() == params[19]->getValue()
                && target->getParameters()[85]->getValue() == params[85]->getValue(),
               "the loaded instance shows the saved snapshot and values to the host");

        // Another thread: the framework's host holds the message manager lock for the call, so
        // the message loop keeps running here until it is done.
        std::atomic<bool> done { false };
        std::thread setter ([&] { threaded->setStateInformation (saved.getData(), (int) saved.getSize()); done = true; });

        for (int i = 0; i < 2000 && ! done.load(); ++i)
            pump (5);

        setter.join();
        pump (100);
        check (stateOf (*threaded) == saved, "a state set from a non-message thread loads the same state");

        const auto before = stateOf (*damaged);
        juce::Random random (5);
        bool unchanged = true;

        for (int n = 0; n < 40; ++n)
        {
            juce::MemoryBlock chunk;

            if (n % 2 == 0)
            {
                chunk.setSize ((size_t) random.nextInt (4096) + 1);
                for (size_t i = 0; i < chunk.getSize(); ++i)
                    chunk[i] = (char) random.nextInt (256);
            }
            else
            {
                const auto inner = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
                chunk.fromBase64Encoding (inner->getChildElementAllSubText ("IComponent", {}));
                chunk.setSize ((size_t) random.nextInt ((int) chunk.getSize() - 1));
            }

            const auto block = withComponentChunk (saved, chunk);
            damaged->setStateInformation (block.getData(), (int) block.getSize());
            pump (20);
            unchanged = unchanged && stateOf (*damaged) == before;
        }

        check (unchanged, "random and truncated state chunks leave the state as it was");
    }

    //==============================================================================
    // Preset files through the host: the host's own ".vstpreset" of one instance loaded into
    // another, and a ".kvrp" this plug-in wrote handed to the bundle as its state. The
    // parameters are read back through the host each time.
    void withVst3Client (juce::AudioPluginInstance& plugin, std::function<void (const juce::ExtensionsVisitor::VST3Client&)> use)
    {
        struct Visitor  : public juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override   { use (client); }
            std::function<void (const VST3Client&)> use;
        };

        Visitor visitor;
        visitor.use = std::move (use);
        plugin.getExtensions (visitor);
    }

    // Compared as the host shows them: a value the host set between two of the unit's steps
    // reads as the step the plug-in snapped it to.
    int countDifferentParameters (juce::AudioProcessor& a, juce::AudioProcessor& b)
    {
        int differences = 0;

        for (int i = 0; i < 86; ++i)
        {
            const auto textA = a.getParameters()[i]->getCurrentValueAsText();
            const auto textB = b.getParameters()[i]->getCurrentValueAsText();

            if (textA != textB)
            {
                std::cout << "  parameter " << i << ": " << textA << " != " << textB << std::endl;
                ++differences;
            }
        }

        return differences;
    }

    void checkPresetFiles (juce::VST3PluginFormat& format, const juce::String& path)
    {
        auto source = load (format, path, 48000.0, 512);
        auto target = load (format, path, 48000.0, 512);
        auto kvrpTarget = load (format, path, 48000.0, 512);

        if (source == nullptr || target == nullptr || kvrpTarget == nullptr)
        {
            check (false, "loads three instances for the preset checks");
            return;
        }

        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("lmt_host_presets_" + juce::Uuid().toString());
        folder.createDirectory();

        auto& params = source->getParameters();
        params[19]->setValue (0.8f);             // EQ1 L gain
        params[8]->setValue (0.3f);              // HPF R frequency
        params[0]->setValue (0.5f);              // MS MODE
        pump (100);

        const auto hostPreset = folder.getChildFile ("host.vstpreset");
        withVst3Client (*source, [&] (const auto& client)
        {
            const auto preset = client.getPreset();
            hostPreset.replaceWithData (preset.getData(), preset.getSize());
        });
        check (hostPreset.getSize() > 100000, "the host writes a .vstpreset of the instance ("
                                               + juce::String (hostPreset.getSize()) + " bytes)");

        juce::MemoryBlock bytes;
        hostPreset.loadFileAsData (bytes);
        bool loaded = false;
        withVst3Client (*target, [&] (const auto& client) { loaded = client.setPreset (bytes); });
        pumpUntil ([&] { return countDifferentParameters (*source, *target) == 0; }, 3000);
        check (loaded && countDifferentParameters (*source, *target) == 0,
               "a .vstpreset file loaded through the host gives back every parameter ("
                 + juce::String (countDifferentParameters (*source, *target)) + " differ)");

        // The same host file through the plug-in's own preset loader.
        {
            LumentropePluginInstance local;
            const auto result = local.getParams().openPresetFile (hostPreset);
            pumpUntil ([&] { return countDifferentParameters (*source, local) == 0; }, 3000);
            check (result.wasOk() && countDifferentParameters (*source, local) == 0,
                   "the plug-in's own loader reads the host's .vstpreset alike" + (result.failed() ? " (" + result.getErrorMessage() + ")" : juce::String()));
        }

        // A ".kvrp" written by the plug-in, given to the bundle as its state.
        LumentropePluginInstance writer;
        writer.getParams().setAutomatableParam (nullptr, 27, 5.5f);     // EQ2 L gain
        writer.getParams().setAutomatableParam (nullptr, 13, 20000.0f); // LPF L frequency
        pump (100);
        juce::MemoryBlock state;
        writer.getStateInformation (state);
        const auto kvrp = folder.getChildFile ("written.kvrp");
        kvrp.replaceWithData (state.getData(), state.getSize());

        juce::MemoryBlock kvrpBytes;
        kvrp.loadFileAsData (kvrpBytes);
        const auto block = withComponentChunk (stateOf (*kvrpTarget), kvrpBytes);
        kvrpTarget->setStateInformation (block.getData(), (int) block.getSize());
        pumpUntil ([&] { return countDifferentParameters (writer, *kvrpTarget) == 0; }, 3000);
        check (! block.isEmpty() && countDifferentParameters (writer, *kvrpTarget) == 0,
               "a .kvrp file set into the bundle shows its parameters to the host ("
                 + juce::String (countDifferentParameters (writer, *kvrpTarget)) + " differ)");

        folder.deleteRecursively();
    }

    //==============================================================================
    // JUCE's wrapper takes its own trailer off the component chunk (the bypass state) before
    // the plug-in sees it. Sound trailers load, bypass included; damaged ones are refused
    // quickly, before the wrapper reads them, and leave the state as it was; mutated ones
    // never bring the host down.
    float bypassOf (juce::AudioPluginInstance& plugin)
    {
        auto* bypass = plugin.getBypassParameter();
        return bypass != nullptr ? bypass->getValue() : -1.0f;
    }

    void checkWrapperTrailers (juce::VST3PluginFormat& format, const juce::String& path)
    {
        auto source = load (format, path, 48000.0, 512);
        auto target = load (format, path, 48000.0, 512);
        auto damaged = load (format, path, 48000.0, 512);

        if (source == nullptr || target == nullptr || damaged == nullptr
             || source->getBypassParameter() == nullptr || damaged->getBypassParameter() == nullptr)
        {
            check (false, "loads three instances with the wrapper's Bypass for the trailer checks");
            return;
        }

        // A session the host saved: its chunk carries the wrapper's trailer with bypass on.
        source->getParameters()[19]->setValue (0.8f);
        source->getBypassParameter()->setValue (1.0f);
        pump (100);
        const auto saved = stateOf (*source);
        target->setStateInformation (saved.getData(), (int) saved.getSize());
        pumpUntil ([&] { return countDifferentParameters (*source, *target) == 0 && bypassOf (*target) == 1.0f; }, 3000);
        check (countDifferentParameters (*source, *target) == 0 && bypassOf (*target) == 1.0f,
               "a chunk with the wrapper's own trailer loads, bypass on included (bypass "
                 + juce::String (bypassOf (*target)) + ")");

        // The plug-in's own state with a trailer written here: bypass off, then on.
        LumentropePluginInstance writer;
        writer.getParams().setAutomatableParam (nullptr, 27, 5.5f);     // EQ2 L gain
        pump (50);
        juce::MemoryBlock plain;
        writer.getStateInformation (plain);

        for (auto bypassed : { false, true })
        {
            const auto block = withComponentChunk (saved, trailers::withTrailer (plain, trailers::privateTree (bypassed)));
            target->setStateInformation (block.getData(), (int) block.getSize());
            const auto loaded = [&] { return countDifferentParameters (writer, *target) == 0 && bypassOf (*target) == (bypassed ? 1.0f : 0.0f); };
            pumpUntil (loaded, 3000);
            check (loaded(),
                   juce::String ("a chunk with a sound trailer, bypass ") + (bypassed ? "on" : "off") + ", loads the state and the bypass");
        }

        damaged->getParameters()[19]->setValue (0.3f);
        pump (100);
        const auto before = stateOf (*damaged);

        for (const auto& chunk : trailers::damaged (plain))
        {
            const auto block = withComponentChunk (saved, chunk.bytes);
            const auto start = juce::Time::getMillisecondCounterHiRes();
            damaged->setStateInformation (block.getData(), (int) block.getSize());
            const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
            pump (50);
            check (stateOf (*damaged) == before && bypassOf (*damaged) == 0.0f && elapsedMs < 1000.0,
                   juce::String ("a chunk whose trailer is damaged is refused and changes nothing: ") + chunk.what
                     + " (" + juce::String (elapsedMs, 1) + " ms)");
        }

        // Mutated trailers after a sound state: the host stays up and every value in range.
        juce::Random random (33);
        const auto trailerSeed = trailers::withTrailer ({}, trailers::privateTree (true));
        bool inRange = true;

        for (int n = 0; n < 200; ++n)
        {
            auto chunk = plain;
            const auto trailer = lmt::test::mutate (trailerSeed, random);
            chunk.append (trailer.getData(), trailer.getSize());
            const auto block = withComponentChunk (saved, chunk);
            damaged->setStateInformation (block.getData(), (int) block.getSize());
            pump (5);

            for (auto* parameter : damaged->getParameters())
                inRange = inRange && parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f;
        }

        check (inRange && stateOf (*damaged).getSize() > 100000, "200 mutated trailers leave the host up and every value in range");
    }

    //==============================================================================
    // The host's own call, IComponent::setState, whose result JUCE's hosting drops. The
    // wrapper applies the trailer's bypass before the plug-in sees its part: a chunk whose
    // part the plug-in cannot read is refused whole, with a failure result, the state and
    // the bypass as they were; a sound chunk loads whole, bypass included.
    juce::MemoryBlock componentChunkOf (juce::AudioPluginInstance& plugin)
    {
        const auto block = stateOf (plugin);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        juce::MemoryBlock chunk;

        if (xml != nullptr)
            chunk.fromBase64Encoding (xml->getChildElementAllSubText ("IComponent", {}));

        return chunk;
    }

    Steinberg::tresult setComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& chunk)
    {
        Steinberg::Vst::IComponent* component = nullptr;
        withVst3Client (plugin, [&] (const auto& client) { component = client.getIComponentPtr(); });

        if (component == nullptr)
            return Steinberg::kNotInitialized;

        lmt::test::HostStream stream (chunk);
        return component->setState (&stream);
    }

    void checkUnreadablePluginParts (juce::VST3PluginFormat& format, const juce::String& path)
    {
        auto sound = load (format, path, 48000.0, 512);
        auto damaged = load (format, path, 48000.0, 512);

        if (sound == nullptr || damaged == nullptr || damaged->getBypassParameter() == nullptr)
        {
            check (false, "loads two instances with the wrapper's Bypass for the plug-in part checks");
            return;
        }

        LumentropePluginInstance writer;
        writer.getParams().setAutomatableParam (nullptr, 27, 5.5f);     // EQ2 L gain
        writer.getParams().setAutomatableParam (nullptr, 85, 6.0f);     // snapshot 7
        pump (50);
        juce::MemoryBlock plain;
        writer.getStateInformation (plain);

        const auto soundChunk = trailers::withTrailer (plain, trailers::privateTree (true));
        const auto soundResult = setComponentState (*sound, soundChunk);
        pump (100);
        check (soundResult == Steinberg::kResultOk && componentChunkOf (*sound) == soundChunk,
               "a sound chunk with bypass on loads whole through IComponent::setState: the state and the bypass");

        damaged->getParameters()[19]->setValue (0.3f);
        pump (100);
        const auto before = stateOf (*damaged);
        const auto chunkBefore = componentChunkOf (*damaged);
        int refused = 0, cases = 0;

        for (const auto& part : trailers::unreadableStates (plain))
        {
            for (auto withTrailer : { false, true })
            {
                const auto chunk = withTrailer ? trailers::withTrailer (part.bytes, trailers::privateTree (true)) : part.bytes;
                const auto result = setComponentState (*damaged, chunk);
                pump (20);
                const auto asItWas = stateOf (*damaged) == before && componentChunkOf (*damaged) == chunkBefore
                                      && bypassOf (*damaged) == 0.0f;
                ++cases;

                if (result != Steinberg::kResultOk && asItWas)
                    ++refused;
                else
                    std::cout << "  " << part.what << (withTrailer ? ", with a trailer (bypass on)" : "")
                              << ": result " << result << (asItWas ? "" : ", the state or the bypass changed") << std::endl;
            }
        }

        check (cases == 16 && refused == cases,
               "a chunk whose plug-in part is cut, damaged or missing, with or without a trailer with bypass on, "
               "is refused with a failure result and changes neither the state nor the bypass ("
                 + juce::String (refused) + " of " + juce::String (cases) + ")");

        // A block that carries no value, and a trailer damaged so that the wrapper would apply
        // the values without the bypass: refused whole.
        auto wholeOrNothing = trailers::damagedTrailers (plain);

        for (const auto& nothing : trailers::carryingNothing (plain))
        {
            wholeOrNothing.push_back (nothing);
            wholeOrNothing.push_back ({ nothing.what + ", with a trailer (bypass on)",
                                        trailers::withTrailer (nothing.bytes, trailers::privateTree (true)) });
        }

        int refusedWhole = 0;

        for (const auto& chunk : wholeOrNothing)
        {
            const auto result = setComponentState (*damaged, chunk.bytes);
            pump (20);
            const auto asItWas = stateOf (*damaged) == before && componentChunkOf (*damaged) == chunkBefore
                                  && bypassOf (*damaged) == 0.0f;

            if (result != Steinberg::kResultOk && asItWas)
                ++refusedWhole;
            else
                std::cout << "  " << chunk.what << ": result " << result
                          << (asItWas ? "" : ", the state or the bypass changed") << std::endl;
        }

        check (wholeOrNothing.size() == 47 && refusedWhole == (int) wholeOrNothing.size(),
               "a chunk that carries no value or whose trailer is damaged (identifier, size, private tree, cut short) "
               "is refused with a failure result and changes neither the state nor the bypass ("
                 + juce::String (refusedWhole) + " of " + juce::String ((int) wholeOrNothing.size()) + ")");

        // Mutated chunks: each one refused changes nothing, bypass included.
        juce::Random random (4040);
        int mutatedRefused = 0, mutatedChanged = 0;

        for (int n = 0; n < 300; ++n)
        {
            const auto current = componentChunkOf (*damaged);
            const auto result = setComponentState (*damaged, lmt::test::mutate (soundChunk, random));
            pump (result == Steinberg::kResultOk ? 30 : 5);

            if (result == Steinberg::kResultOk)
                continue;

            ++mutatedRefused;

            if (componentChunkOf (*damaged) != current)
                ++mutatedChanged;
        }

        check (mutatedRefused > 0 && mutatedChanged == 0,
               "300 mutated chunks: the " + juce::String (mutatedRefused) + " refused ones change neither the state nor the bypass");

        // The same instance still loads a sound chunk afterwards.
        const auto afterwards = setComponentState (*damaged, soundChunk);
        pump (100);
        check (afterwards == Steinberg::kResultOk && componentChunkOf (*damaged) == soundChunk,
               "after the refused chunks a sound chunk loads whole");
    }
}

namespace
{
    // Validators run their checks on a thread of their own and make the state calls on the
    // message thread (posted there and waited for), while the message loop keeps running.
    void runOffMessageThread (const std::function<void()>& body)
    {
        std::atomic<bool> done { false };
        std::thread worker ([&] { body(); done = true; });

        while (! done.load())
            pump (2);

        worker.join();
    }

    void callOnMessageThreadAndWait (const std::function<void()>& function)
    {
        juce::WaitableEvent called;
        juce::MessageManager::callAsync ([&] { function(); called.signal(); });
        called.wait();
    }

    std::vector<float> hostValuesOf (juce::AudioPluginInstance& plugin, int count)
    {
        std::vector<float> values;

        for (int i = 0; i < count; ++i)
            values.push_back (plugin.getParameters()[i]->getValue());

        return values;
    }

    int countMismatches (const std::vector<float>& values, const std::vector<float>& expected, juce::String& first)
    {
        int mismatches = 0;

        for (size_t i = 0; i < values.size(); ++i)
        {
            if (std::abs (values[i] - expected[i]) <= 1.0e-6f)
                continue;

            if (mismatches++ == 0)
                first = "index " + juce::String ((int) i) + ": " + juce::String (values[i]) + " != " + juce::String (expected[i]);
        }

        return mismatches;
    }

    // Plays blocks the way an audio callback does, on a thread of its own, until stopped.
    struct AudioThread
    {
        AudioThread (juce::AudioPluginInstance& p, int blockSize) : plugin (p), block (blockSize)
        {
            plugin.prepareToPlay (48000.0, block);
            thread = std::thread ([this]
            {
                juce::AudioBuffer<float> buffer (2, block);
                juce::MidiBuffer midi;
                juce::Random random (7);

                while (running.load())
                {
                    fillNoise (buffer, random);
                    midi.clear();
                    plugin.processBlock (buffer, midi);
                    ++blocks;
                    std::this_thread::sleep_for (std::chrono::microseconds (500));
                }
            });
        }

        ~AudioThread()
        {
            running = false;
            thread.join();
            plugin.releaseResources();
        }

        juce::AudioPluginInstance& plugin;
        const int block;
        std::atomic<bool> running { true };
        std::atomic<int> blocks { 0 };
        std::thread thread;
    };

    enum class RestorationRig { plain, editorOpen, processing };

    // The validator's state restoration: for each parameter in turn a random host write from
    // the validator's thread, then the saved state set on the message thread. The load must
    // win over the write that was still on its way: every parameter shows the saved value
    // when setStateInformation returns and after the message loop has run, and the state
    // taken at the end is the saved one, byte for byte.
    void checkStateRestoration (juce::VST3PluginFormat& format, const juce::String& path, RestorationRig rig)
    {
        const juce::String name (rig == RestorationRig::plain ? "" : rig == RestorationRig::editorOpen ? " (editor open)"
                                                                                                    : " (processBlock running)");
        auto plugin = load (format, path, 48000.0, 256);

        if (plugin == nullptr)
        {
            check (false, "load for the state restoration" + name);
            return;
        }

        constexpr int numParams = 86;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<AudioThread> audio;

        if (rig == RestorationRig::editorOpen)
            editor.reset (plugin->createEditorIfNeeded());
        else if (rig == RestorationRig::processing)
            audio = std::make_unique<AudioThread> (*plugin, 256);

        pump (100);

        for (auto seed : { 1, 2, 3 })
        {
            juce::MemoryBlock saved, final;
            std::vector<float> original;
            int atOnce = 0, afterLoop = 0;
            juce::String firstAtOnce, firstAfterLoop;

            runOffMessageThread ([&]
            {
                juce::Random random (seed);
                callOnMessageThreadAndWait ([&] { saved = stateOf (*plugin); });
                original = hostValuesOf (*plugin, numParams);

                for (int i = 0; i < numParams; ++i)
                {
                    plugin->getParameters()[i]->setValue (random.nextFloat());
                    callOnMessageThreadAndWait ([&] { plugin->setStateInformation (saved.getData(), (int) saved.getSize()); });

                    juce::String first;
                    if (countMismatches (hostValuesOf (*plugin, numParams), original, first) > 0 && atOnce++ == 0)
                        firstAtOnce = "after the load for " + juce::String (i) + ", " + first;
                }

                std::this_thread::sleep_for (std::chrono::milliseconds (200));
                callOnMessageThreadAndWait ([&] { final = stateOf (*plugin); });
                afterLoop = countMismatches (hostValuesOf (*plugin, numParams), original, firstAfterLoop);
            });

            const auto suffix = name + ", seed " + juce::String (seed);
            check (atOnce == 0, "every parameter shows the saved value when setStateInformation returns" + suffix
                                  + (atOnce > 0 ? " (" + juce::String (atOnce) + " of 86 loads wrong; " + firstAtOnce + ")" : juce::String()));
            check (afterLoop == 0, "every parameter still shows it after the message loop has run" + suffix
                                     + (afterLoop > 0 ? " (" + juce::String (afterLoop) + " wrong; " + firstAfterLoop + ")" : juce::String()));
            check (final == saved, "the state taken at the end is the saved one, byte for byte" + suffix);
        }

        if (audio != nullptr)
            check (audio->blocks.load() > 100, "blocks were processed during the loads (" + juce::String (audio->blocks.load()) + ")");

        audio.reset();
        editor.reset();
        pump (50);
    }

    // The plug-in's own chunk inside the host's state block.
    juce::ValueTree pluginTreeOf (const juce::MemoryBlock& hostBlock)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (hostBlock.getData(), (int) hostBlock.getSize());

        if (xml == nullptr)
            return {};

        juce::MemoryBlock chunk;
        chunk.fromBase64Encoding (xml->getChildElementAllSubText ("IComponent", {}));
        return juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
    }

    // The SNAPSHOT value is kept in all 32 banks at once: in any one moment of the store
    // they agree, so a state whose banks disagree mixes two moments.
    bool snapshotSlotsAgree (const juce::ValueTree& tree)
    {
        if (tree.getNumChildren() < 32)
            return false;

        const auto first = tree.getChild (0).getChild (85).getProperty ("VALUE");

        for (int bank = 1; bank < 32; ++bank)
            if (tree.getChild (bank).getChild (85).getProperty ("VALUE") != first)
                return false;

        return true;
    }

    // Hosts save state on threads of their own. Here one thread automates parameters and
    // switches snapshots, the message loops apply the changes, and another thread takes
    // states meanwhile: each must be one moment of the plug-in, and load back as it was.
    void checkStatesTakenWhileAutomating (juce::VST3PluginFormat& format, const juce::String& path)
    {
        auto plugin = load (format, path, 48000.0, 512);
        auto reader = load (format, path, 48000.0, 512);

        if (plugin == nullptr || reader == nullptr)
        {
            check (false, "loads two instances for the states taken while automating");
            return;
        }

        auto& params = plugin->getParameters();
        const int automated[] = { 3, 7, 17, 19, 20, 27, 28, 35, 36, 43, 44, 49, 59 };

        std::atomic<bool> automating { true };
        std::thread automation ([&]
        {
            juce::Random random (11);

            for (int n = 0; automating.load(); ++n)
            {
                if (n % 16 == 0)
                    params[85]->setValue ((float) random.nextInt (4) / 31.0f);
                else
                    params[automated[random.nextInt ((int) std::size (automated))]]->setValue (random.nextFloat());

                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        });

        std::vector<juce::MemoryBlock> states;

        runOffMessageThread ([&]
        {
            for (int n = 0; n < 60; ++n)
            {
                states.push_back (stateOf (*plugin));
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
        });

        automating = false;
        automation.join();
        pump (50);

        int mixed = 0, notLoadedBack = 0;

        for (const auto& state : states)
        {
            if (! snapshotSlotsAgree (pluginTreeOf (state)))
                ++mixed;

            reader->setStateInformation (state.getData(), (int) state.getSize());
            pump (20);

            if (stateOf (*reader) != state)
                ++notLoadedBack;
        }

        check (mixed == 0, "states taken on another thread while automating are each one moment ("
                             + juce::String (mixed) + " of " + juce::String ((int) states.size()) + " mixed)");
        check (notLoadedBack == 0, "each of them loads back as it was taken ("
                                     + juce::String (notLoadedBack) + " differ)");
    }

    //==============================================================================
    // The stand-in unit, preloaded: its knobs are turned through its control FIFO, and it logs
    // every open of a unit.
    struct StandInUnit
    {
        juce::File fifo, log;

        bool send (const juce::String& line) const
        {
            for (int i = 0; i < 200 && ! fifo.exists(); ++i)
                pump (10);

            std::ofstream out (fifo.getFullPathName().toStdString());
            out << line << std::endl;
            return out.good();
        }

        int countOpens() const
        {
            juce::StringArray lines;
            lines.addLines (log.loadFileAsString());
            return (int) std::count_if (lines.begin(), lines.end(), [] (const juce::String& l) { return l.startsWith ("open "); });
        }

        // The device manager opens a new unit once to read its serial number, then the plug-in
        // opens it to attach; a second more lets the handshake end.
        bool waitForAttach (int opensBefore, int expectedOpens) const
        {
            for (int i = 0; i < 1000 && countOpens() < opensBefore + expectedOpens; ++i)
                pump (10);

            pump (1000);
            return countOpens() >= opensBefore + expectedOpens;
        }
    };

    bool isStandInUnitPreloaded()
    {
        const auto preload = juce::SystemStats::getEnvironmentVariable ("LD_PRELOAD", {});
        return preload.contains ("lmt_unit_stub");
    }

    // Knob steps 135 and 145 of the gain table: +1.0 and +2.0 dB, normalised 0.54 and 0.58.
    constexpr int eq1GainLeftByte = 11;

    // How the small host serves its UI thread.
    enum class UiLoop
    {
        runLoopOffered,     // its run loop, offered through the host context
        glibOnUiThread,     // no run loop offered; GLib's main context runs on the UI thread
        glibElsewhere,      // no run loop offered; GLib's main context runs on another thread
        nothing             // no run loop offered and GLib's context run by nobody
    };

    juce::String describe (UiLoop loop)
    {
        switch (loop)
        {
            case UiLoop::runLoopOffered:    return "host offering its run loop";
            case UiLoop::glibOnUiThread:    return "host running GLib on its UI thread";
            case UiLoop::glibElsewhere:     return "host running GLib on another thread";
            case UiLoop::nothing:           return "host with no run loop";
        }

        return {};
    }

    // GLib's default main context run by a thread that is not the host's UI thread.
    struct GlibLoopElsewhere
    {
        GlibLoopElsewhere() : loop (g_main_loop_new (nullptr, FALSE)), thread ([this] { g_main_loop_run (loop); }) {}

        ~GlibLoopElsewhere()
        {
            while (! g_main_loop_is_running (loop))
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            g_main_loop_quit (loop);
            thread.join();
            g_main_loop_unref (loop);
        }

        GMainLoop* loop;
        std::thread thread;
    };

    // The threads started since the earlier set that are still running, once they had up to two
    // seconds to end.
    juce::StringArray threadsLeftSince (const std::set<int>& threadsBefore)
    {
        return ProcessThreads::leftSince (threadsBefore, pump);
    }

    // After the host released everything of the module (and stopped its own threads): none of
    // the module's threads may be left. Then it unloads the module and goes on: a thread of the
    // module still running there would crash the program.
    void checkTeardown (Vst3RunLoopHost& host, const std::set<int>& threadsBefore, const juce::String& what)
    {
        const auto left = host.unloadOnceThreadsEnded (threadsBefore, pump);
        check (left.threads.isEmpty(), what + ": once the host released the last instance and the factory, no thread of the plug-in remains ("
                                         + (left.threads.isEmpty() ? juce::String ("none") : left.threads.joinIntoString (", ")) + ")");

        if (left.threads.isEmpty())
            check (! left.moduleMapped, what + ": the module is unloaded and the program goes on");
    }

    struct TurnRecord
    {
        int offThread = 0, handlerCalls = 0, begins = 0, ends = 0, outside = 0;
        std::vector<double> values, processedValues;
        juce::uint32 firstValueMs = 0;
    };

    TurnRecord record (const std::vector<Vst3RunLoopHost::Call>& calls, juce::int64 id)
    {
        TurnRecord r;
        int depth = 0;

        for (auto& c : calls)
        {
            using Kind = Vst3RunLoopHost::Call::Kind;

            if (c.kind == Kind::outputChange)
            {
                if ((juce::int64) c.parameterId == id)
                    r.processedValues.push_back (c.value);

                continue;
            }

            r.offThread += c.onHostThread ? 0 : 1;

            if ((juce::int64) c.parameterId != id)
                continue;

            ++r.handlerCalls;

            switch (c.kind)
            {
                case Kind::beginEdit:    ++r.begins; ++depth; break;
                case Kind::endEdit:      ++r.ends; --depth; break;
                case Kind::performEdit:
                    if (r.values.empty())
                        r.firstValueMs = c.timeMs;

                    r.values.push_back (c.value);
                    r.outside += depth > 0 ? 0 : 1;
                    break;
                case Kind::restartComponent:
                case Kind::outputChange:
                default: break;
            }
        }

        return r;
    }

    bool areTheTurnsValues (const std::vector<double>& values)
    {
        return values.size() == 2 && std::abs (values[0] - 0.54) < 1.0e-6 && std::abs (values[1] - 0.58) < 1.0e-6;
    }

    // The unit's knob turned with the editor closed, through the small host: with a run loop
    // on the host's UI thread (offered, or GLib's context there) every call comes on that
    // thread, the turn as one gesture around its values; without one nothing is called into the
    // host and the values come back with the processing. Then the module is released and
    // unloaded.
    // A state handed over as a host's preset menu does (the component's, then the same bytes
    // to the controller): the host reads the state's values back when its call returns, and
    // the request to read every value again never comes inside the host's call, where a host
    // that holds a lock across it (Ardour 7.3) would wait for itself; it is not needed while
    // the values are still the ones read, and comes on the host's UI thread where that can be
    // reached.
    void checkStateLoadThroughOwnHost (Vst3RunLoopHost& host, const juce::String& what, bool served)
    {
        constexpr int paramValuesChanged = 1 << 2;     // Steinberg::Vst::kParamValuesChanged

        const auto id = (unsigned int) host.findParameterId ("EQ1 L gain");
        const auto state = host.getState (0);
        host.takeCalls();
        const auto loaded = host.setState (0, state);
        const auto readBack = host.getParamNormalized (0, id);
        pump (1000);

        int inside = 0, after = 0, afterOffThread = 0;

        for (auto& c : host.takeCalls())
        {
            if (c.kind != Vst3RunLoopHost::Call::Kind::restartComponent)
                continue;

            if (c.insideStateCall)
            {
                ++inside;
            }
            else if ((juce::roundToInt (c.value) & paramValuesChanged) != 0)
            {
                ++after;
                afterOffThread += c.onHostThread ? 0 : 1;
            }
        }

        // Where no thread of the host can be reached, one would come from a thread of the plug-in's own.
        const auto stillRead = std::abs (host.getParamNormalized (0, id) - readBack) < 1.0e-9;
        check (loaded && inside == 0 && (stillRead || after >= 1) && (! served || afterOffThread == 0),
               what + ": a state loaded as a preset menu does: " + juce::String (inside) + " restart requests inside the host's call, "
                 + juce::String (after) + " after it (" + juce::String (afterOffThread) + " off the UI thread), the host "
                 + (stillRead ? "still reads what it read back then" : "reads other values now"));
    }

    void checkUnitKnobThroughOwnHost (const juce::String& path, const StandInUnit& unit, UiLoop loop)
    {
        const auto what = describe (loop);
        const auto served = loop == UiLoop::runLoopOffered || loop == UiLoop::glibOnUiThread;
        const auto threadsBefore = ProcessThreads::current();
        const auto opensBefore = unit.countOpens();

        const juce::ScopedValueSetter<bool> glibHere (uiThreadRunsGlib, loop == UiLoop::glibOnUiThread);
        auto elsewhere = loop == UiLoop::glibElsewhere ? std::make_unique<GlibLoopElsewhere>() : nullptr;

        Vst3RunLoopHost host (loop == UiLoop::runLoopOffered ? Vst3RunLoopHost::RunLoopOffer::throughHostContext
                                                             : Vst3RunLoopHost::RunLoopOffer::none);
        juce::String error;

        if (! host.load (path, error))
        {
            check (false, what + ": the small host loads the module (" + error + ")");
            return;
        }

        const auto id = host.findParameterId ("EQ1 L gain");
        check (id >= 0, what + ": the host finds \"EQ1 L gain\"");

        if (loop == UiLoop::runLoopOffered)
            check (host.wasRunLoopQueried(), what + ": the plug-in asks for the run loop offered through the host context");

        check (host.startProcessing (48000.0, 256), what + ": the processor runs on the host's audio thread");
        check (unit.waitForAttach (opensBefore, 2), what + ": the plug-in attaches the unit");
        host.takeCalls();

        const auto turnStartMs = juce::Time::getMillisecondCounter();
        unit.send ("knob " + juce::String (eq1GainLeftByte) + " 135");
        pump (250);
        unit.send ("knob " + juce::String (eq1GainLeftByte) + " 145");
        pump (2000);

        const auto calls = host.takeCalls();
        const auto turn = record (calls, id);

        if (served)
        {
            check (turn.handlerCalls > 0 && turn.offThread == 0, what + ": every call into the host comes on its UI thread ("
                                                                     + juce::String (turn.offThread) + " elsewhere)");
            check (turn.begins == 1 && turn.ends == 1, what + ": the turn is one gesture (" + juce::String (turn.begins)
                                                         + " begins, " + juce::String (turn.ends) + " ends)");
            check (areTheTurnsValues (turn.values) && turn.outside == 0,
                   what + ": the host gets +1.0 dB then +2.0 dB inside the gesture, the first "
                     + juce::String ((int) (turn.firstValueMs - turnStartMs)) + " ms after the turn began ("
                     + juce::String ((int) turn.values.size()) + " values)");

            // The A/B switch on the unit changes every parameter that differs between the memories.
            unit.send ("ab B");
            pump (6000);
            std::map<unsigned int, int> open;
            int offThread = 0, handlerCalls = 0;

            for (auto& c : host.takeCalls())
            {
                if (c.kind == Vst3RunLoopHost::Call::Kind::outputChange)
                    continue;

                ++handlerCalls;
                offThread += c.onHostThread ? 0 : 1;
                if (c.kind == Vst3RunLoopHost::Call::Kind::beginEdit)  ++open[c.parameterId];
                if (c.kind == Vst3RunLoopHost::Call::Kind::endEdit)    --open[c.parameterId];
            }

            const auto unclosed = std::count_if (open.begin(), open.end(), [] (auto& p) { return p.second != 0; });
            check (handlerCalls > 2 && offThread == 0 && unclosed == 0,
                   what + ": the unit's A/B switch: " + juce::String (handlerCalls) + " calls, all on the UI thread ("
                     + juce::String (offThread) + " elsewhere), every gesture closed (" + juce::String ((int) unclosed) + " open)");

            for (auto& p : open)
                if (p.second != 0)
                    std::cout << "  " << host.getParameterTitle (p.first) << ": " << p.second << " more begins than ends" << std::endl;

            unit.send ("ab A");
            pump (1500);
        }
        else
        {
            check (turn.handlerCalls == 0 && turn.offThread == 0,
                   what + ": nothing of the turn is called into the host, nothing from another thread ("
                     + juce::String (turn.handlerCalls) + " calls, " + juce::String (turn.offThread) + " elsewhere)");

            // The processing hands back the latest value of each block: both steps, in order.
            std::vector<double> distinct;

            for (auto v : turn.processedValues)
                if (distinct.empty() || std::abs (distinct.back() - v) > 1.0e-6)
                    distinct.push_back (v);

            check (areTheTurnsValues (distinct), what + ": the host gets +1.0 dB then +2.0 dB with the processing ("
                                                   + juce::String ((int) distinct.size()) + " distinct values)");
        }

        checkStateLoadThroughOwnHost (host, what, served);
        host.release();
        elsewhere.reset();
        checkTeardown (host, threadsBefore, what);
    }

    // JUCE's hosting offers no run loop outside an open editor, and hands the processing's
    // output changes only to the plug-in's own edit controller: the host's parameter hears
    // nothing of the turn, and nothing may come from another thread. The turn is not lost:
    // the state the host saves holds it.
    void checkUnitKnobThroughJuceHosting (juce::VST3PluginFormat& format, const juce::String& path, const StandInUnit& unit)
    {
        struct Recorder  : public juce::AudioProcessorParameter::Listener
        {
            void parameterValueChanged (int, float) override            { note(); }
            void parameterGestureChanged (int, bool) override           { note(); }
            void note()     { (juce::MessageManager::getInstance()->isThisTheMessageThread() ? onThread : offThread)++; }

            std::atomic<int> onThread { 0 }, offThread { 0 };
        } recorder;

        const auto opensBefore = unit.countOpens();
        auto plugin = load (format, path, 48000.0, 256);

        if (plugin == nullptr)
        {
            check (false, "load for the check through JUCE's hosting");
            return;
        }

        for (auto* p : plugin->getParameters())
            p->addListener (&recorder);

        plugin->prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        auto run = [&] (int ms)
        {
            for (auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms; juce::Time::getMillisecondCounter() < end;)
            {
                buffer.clear();
                plugin->processBlock (buffer, midi);
                pump (5);
            }
        };

        for (int i = 0; i < 200 && unit.countOpens() < opensBefore + 2; ++i)
            run (10);

        run (1000);
        unit.send ("knob " + juce::String (eq1GainLeftByte) + " 155");
        run (250);
        unit.send ("knob " + juce::String (eq1GainLeftByte) + " 165");
        run (2000);

        plugin->releaseResources();

        for (auto* p : plugin->getParameters())
            p->removeListener (&recorder);

        check (recorder.offThread == 0, "JUCE's hosting, editor closed: nothing reaches the host from another thread ("
                                          + juce::String (recorder.offThread.load()) + " calls elsewhere)");

        // Steps 155 and 165: +3.0 and +4.0 dB.
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        const auto tree = pluginTreeOf (state);
        const auto snapshot = tree.isValid() ? tree.getChild (0) : juce::ValueTree();
        const auto gain = snapshot.isValid() ? (double) snapshot.getChild (19).getProperty ("VALUE") : -100.0;
        check (std::abs (gain - 4.0) < 1.0e-3, "JUCE's hosting, editor closed: the state the host saves holds the turn (EQ1 L gain "
                                                 + juce::String (gain, 1) + " dB)");
    }

    int runUnitKnobChecks (const juce::String& path)
    {
        if (! isStandInUnitPreloaded())
        {
            std::cout << "--unit-knob needs the stand-in unit: LD_PRELOAD=<build>/tools/lmt_unit_stub/liblmt_unit_stub.so" << std::endl;
            return 2;
        }

        // The stand-in's own control thread starts with its first use, here: it is the stand-in
        // library's, not the plug-in's.
        if (auto* init = reinterpret_cast<int (*)()> (dlsym (RTLD_DEFAULT, "hid_init")))
            init();

        StandInUnit unit { juce::File (juce::SystemStats::getEnvironmentVariable ("LMT_UNIT_STUB_CONTROL", {})),
                           juce::File (juce::SystemStats::getEnvironmentVariable ("LMT_UNIT_STUB_LOG", {})) };

        // This program's own timer thread, which the small host's run loop uses, runs from here on.
        struct Tick : juce::Timer { void timerCallback() override {} } tick;
        tick.startTimer (10);
        pump (100);

        for (auto loop : { UiLoop::runLoopOffered, UiLoop::glibOnUiThread, UiLoop::glibElsewhere, UiLoop::nothing })
        {
            checkUnitKnobThroughOwnHost (path, unit, loop);
            pump (500);
        }

        juce::VST3PluginFormat format;
        checkUnitKnobThroughJuceHosting (format, path, unit);
        pump (100);

        std::cout << passed << " passed, " << failed << " failed" << std::endl;
        return failed == 0 ? 0 : 1;
    }
}

namespace
{
    // Clicks, a drag, typing and wheel notches on the open editor, through the X server as a
    // user's pointer and keyboard, and what the host hears of them: each is one gesture with
    // the values written inside it. Positions are in the root view's design units
    // (1250 x 706, the view at the bottom of the editor).
    struct EditorClick
    {
        const char* what;
        const char* parameter;
        double x, y;
        double expected;
    };

    HeardEdits takeEditsOf (Vst3RunLoopHost& host, juce::int64 id, bool withValues, int decimals = 1)
    {
        return editsOf (host.takeCalls(), id, withValues, decimals);
    }

    using namespace ChartGeometry;

    float plainOf (int index, double normalised)
    {
        return (float) parameterRangeFor (index).convertFrom0to1 (normalised);
    }

    // EQ2's handle (537 Hz, 0 dB, engaged by the click before) dragged up and to the right in
    // steps: the host hears one gesture on the frequency and one on the gain, ending where
    // the pointer put the handle's centre. Returns the values it ended at.
    juce::Point<float> checkHandleDrag (X11TestScreen& screen, Vst3RunLoopHost& host, double scale, double top)
    {
        const auto toScreen = [scale, top] (double x, double y) { return juce::Point<int> (juce::roundToInt (x * scale), juce::roundToInt (top + y * scale)); };
        const auto handle = juce::Point<double> (chartX (537.0), chartY (0.0));
        const auto pressAt = toScreen (chartLeft + handle.x, chartTop + handle.y);
        const auto releaseAt = pressAt + juce::Point<int> (juce::roundToInt (90.0 * scale), juce::roundToInt (-60.0 * scale));
        host.takeCalls();
        screen.moveTo (pressAt.x, pressAt.y);
        pump (150);
        screen.pressLeft();
        pump (100);

        for (int step = 1; step <= 6; ++step)
        {
            const auto at = pressAt + (releaseAt - pressAt) * step / 6;
            screen.moveTo (at.x, at.y);
            pump (50);
        }

        screen.releaseLeft();
        pump (400);

        // The handle's centre moved by the pointer's travel; the release snaps it.
        const auto travel = (releaseAt - pressAt).toDouble() / scale;
        const auto expectedHz = (float) parameterRangeFor (EQ2_L_FREQUENCY).snapToLegalValue (frequencyAt (handle.x + travel.x));
        const auto expectedDb = (float) parameterRangeFor (EQ2_L_GAIN).snapToLegalValue (gainAt (handle.y + travel.y));
        const auto calls = host.takeCalls();

        for (auto [title, index, expected] : { std::tuple { "EQ2 L frequency", (int) EQ2_L_FREQUENCY, expectedHz },
                                               std::tuple { "EQ2 L gain", (int) EQ2_L_GAIN, expectedDb } })
        {
            const auto heard = editsOf (calls, host.findParameterId (title), false);

            const auto last = heard.values.empty() ? -1.0f : plainOf (index, heard.values.back());
            check (heard.isOneGesture() && heard.values.size() >= 2 && heard.offThread == 0
                     && std::abs (last - expected) <= 0.011f * std::abs (expected) + 0.05f,
                   juce::String ("a drag of EQ2's handle: the host hears one gesture on ") + title + " ending at "
                     + juce::String (expected, 2) + " (" + juce::String ((int) heard.values.size()) + " values, last "
                     + juce::String (last, 2) + ", " + heard.text() + ")");
        }

        return { expectedHz, expectedDb };
    }

    // The value box beside EQ2's handle, placed as the chart places it: a double click on its
    // frequency field opens the editor, and typed digits with Return set the frequency.
    void checkTypedValue (X11TestScreen& screen, Vst3RunLoopHost& host, double scale, double top, juce::Point<float> handleValues)
    {
        const auto field = valueFieldOfHandleAt (chartX (handleValues.x), chartY (handleValues.y));
        screen.moveTo (juce::roundToInt (field.x * scale), juce::roundToInt (top + field.y * scale));
        pump (300);

        screen.doubleClickLeft();

        // Generous waits: under a sanitizer the field's editor takes a while to open and the
        // typed value a while to arrive.
        pump (800);
        host.takeCalls();
        screen.typeText ("1000");
        screen.pressKey ("Return");
        pump (1000);

        const auto expected = (float) parameterRangeFor (EQ2_L_FREQUENCY).snapToLegalValue (1000.0);
        const auto heard = takeEditsOf (host, host.findParameterId ("EQ2 L frequency"), true);
        const auto typed = heard.values.empty() ? -1.0f : plainOf (EQ2_L_FREQUENCY, heard.values.back());
        check (heard.calls.size() == 3 && heard.isOneGesture() && std::abs (typed - expected) < 0.5f && heard.offThread == 0,
               "1000 typed into EQ2's frequency field: the host hears begin, " + juce::String (expected, 0) + " Hz, end ("
                 + heard.text() + ", " + juce::String (typed, 1) + " Hz)");
    }

    // Three wheel notches on EQ2's gain knob (the centre of its third row), 150 ms apart as
    // a hand turns a wheel: the host must hear one gesture holding the three values, ending
    // a moment after the last notch, so that a DAW in Touch mode records them. Returns the
    // value the wheel left.
    double checkWheelBurst (X11TestScreen& screen, Vst3RunLoopHost& host, double scale, double top)
    {
        const juce::String parameter ("EQ2 L gain");
        const auto id = host.findParameterId (parameter);
        screen.moveTo (juce::roundToInt (348.0 * scale), juce::roundToInt (top + 685.5 * scale));
        pump (300);
        host.takeCalls();

        juce::uint32 lastNotch = 0;

        for (int i = 0; i < 3; ++i)
        {
            screen.wheelNotch (true);
            lastNotch = juce::Time::getMillisecondCounter();
            pump (150);
        }

        pump (1500);

        const auto heard = takeEditsOf (host, id, false);
        const auto endedAfter = (int) (heard.endTime - lastNotch);
        check (heard.text() == "begin, value, value, value, end" && heard.offThread == 0
                 && endedAfter >= 400 && endedAfter <= 1400,
               "three wheel notches on " + parameter + ": the host hears one gesture holding three values, ending "
                 + juce::String (endedAfter) + " ms after the last notch (" + heard.text() + ")");
        return heard.values.empty() ? -1.0 : heard.values.back();
    }

    //==============================================================================
    // A component chunk as the wrapper writes it: the plug-in's EQ1 L gain in its live bank
    // and the bypass in the wrapper's trailer (NaN and -1 when they cannot be read).
    struct ChunkContents
    {
        double gain = std::numeric_limits<double>::quiet_NaN();
        int bypass = -1;
    };

    ChunkContents contentsOf (const juce::MemoryBlock& chunk)
    {
        ChunkContents contents;
        const auto pluginBytes = ComponentStateGuard::pluginStateBytes (chunk.getData(), chunk.getSize());

        if (pluginBytes == 0 || pluginBytes >= chunk.getSize())
            return contents;

        const auto tree = juce::ValueTree::readFromData (chunk.getData(), pluginBytes);
        const auto liveBank = tree.getChild (0).getChild ((int) AutomatableParamId::SNAPSHOT).getProperty ("VALUE");
        const auto bank = tree.getChild (juce::roundToInt ((double) liveBank));

        if (bank.isValid())
            contents.gain = (double) bank.getChild ((int) AutomatableParamId::EQ1_L_GAIN).getProperty ("VALUE", contents.gain);

        // 8 zero bytes, the private tree, its size and the identifier.
        const auto* bytes = static_cast<const char*> (chunk.getData());
        const auto treeStart = pluginBytes + sizeof (juce::int64);
        const auto treeBytes = chunk.getSize() - treeStart - sizeof (juce::int64) - std::strlen (ComponentStateGuard::trailerIdentifier);
        const auto privateTree = juce::ValueTree::readFromData (bytes + treeStart, treeBytes);

        if (privateTree.hasProperty ("Bypass"))
            contents.bypass = (bool) privateTree.getProperty ("Bypass") ? 1 : 0;

        return contents;
    }

    struct GivenState
    {
        juce::MemoryBlock chunk;
        double gain, normalisedGain;
        bool bypass;
    };

    GivenState makeGivenState (float gain, bool bypass)
    {
        LumentropePluginInstance reference;
        reference.getParams().setAutomatableParam (nullptr, (int) AutomatableParamId::EQ1_L_GAIN, gain);
        juce::MemoryBlock state;
        reference.getStateInformation (state);

        return { trailers::withTrailer (state, trailers::privateTree (bypass)), (double) gain,
                 (double) reference.getParameters()[(int) AutomatableParamId::EQ1_L_GAIN]->getValue(), bypass };
    }

    // A host's state calls through the bundle's own interfaces (IComponent::setState and
    // getState, the edit controller's setComponentState and getParamNormalized), through the
    // small host, which offers no run loop or offers one through the host context, with the
    // editor closed and open, each call from the host's UI thread or another of its threads:
    // - the state the host takes back at once, on the thread that gave it and on the other,
    //   holds the values and the bypass just given;
    // - once the state calls have returned, the controller gives the host the state's values;
    // - no request to read every value again comes inside the host's calls (a host holding a
    //   lock across them, as Ardour 7.3 does, would wait for itself for good); afterwards the
    //   host still reads what it read when they returned, or hears the request;
    // - no value of the states is handed to the host as an edit afterwards.
    void checkStateCallsThroughOwnHost (const juce::String& path, X11TestScreen& screen, Vst3RunLoopHost::RunLoopOffer offer)
    {
        constexpr int paramValuesChanged = 1 << 2;     // Steinberg::Vst::kParamValuesChanged
        constexpr int rounds = 20;
        const juce::String hostName (offer == Vst3RunLoopHost::RunLoopOffer::none ? "a host offering no run loop"
                                                                                : "a host offering its run loop");
        const GivenState given[] { makeGivenState (4.0f, true), makeGivenState (-3.0f, false) };

        // An editor's frame that offers no run loop leaves JUCE's message loop on its own
        // thread while the host works the view from its UI thread: hosts offer one with the
        // editor, so the editor is opened only where the host offers its run loop.
        for (const bool editorOpen : { false, true })
        {
            if (editorOpen && offer == Vst3RunLoopHost::RunLoopOffer::none)
                continue;

            for (const bool fromAnotherThread : { false, true })
            {
                const auto what = hostName + ", editor " + (editorOpen ? "open" : "closed") + ", state given on "
                                    + (fromAnotherThread ? "another thread" : "the host's UI thread");
                Vst3RunLoopHost host (offer);
                juce::String error;

                if (! host.load (path, error))
                {
                    check (false, what + ": the small host loads the module (" + error + ")");
                    continue;
                }

                const auto gainId = host.findParameterId ("EQ1 L gain");
                const auto bypassId = host.findParameterId ("Bypass");
                check (gainId >= 0 && bypassId >= 0, what + ": the host finds \"EQ1 L gain\" and \"Bypass\"");

                int width = 0, height = 0;

                if (editorOpen)
                {
                    const auto window = screen.createWindow (1600, 1000);
                    check (host.openEditor (window, width, height), what + ": the editor opens");
                }

                pump (500);
                host.takeCalls();

                int wrongAtOnce = 0, wrongElsewhere = 0, wrongReadBack = 0, refused = 0;
                juce::String firstWrong;

                for (int round = 0; round < rounds; ++round)
                {
                    const auto& state = given[round % 2];
                    ChunkContents here, elsewhere;
                    double readBack = -1.0, bypassReadBack = -1.0;

                    // The host's own sequence: the state in, its values read, the state taken back.
                    auto giveAndTake = [&]
                    {
                        refused += host.setState (0, state.chunk) ? 0 : 1;
                        readBack = host.getParamNormalized (0, (unsigned int) gainId);
                        bypassReadBack = host.getParamNormalized (0, (unsigned int) bypassId);
                        here = contentsOf (host.getState (0));
                    };

                    auto takeOnly = [&] { elsewhere = contentsOf (host.getState (0)); };

                    if (fromAnotherThread)
                    {
                        std::thread (giveAndTake).join();
                        takeOnly();
                    }
                    else
                    {
                        giveAndTake();
                        std::thread (takeOnly).join();
                    }

                    const auto holds = [&] (const ChunkContents& c) { return std::abs (c.gain - state.gain) < 1.0e-3 && c.bypass == (state.bypass ? 1 : 0); };

                    if (! holds (here) && wrongAtOnce++ == 0 && firstWrong.isEmpty())
                        firstWrong = "round " + juce::String (round) + ": gain " + juce::String (here.gain, 1) + " dB, bypass " + juce::String (here.bypass);

                    if (! holds (elsewhere) && wrongElsewhere++ == 0 && firstWrong.isEmpty())
                        firstWrong = "round " + juce::String (round) + ", other thread: gain " + juce::String (elsewhere.gain, 1)
                                       + " dB, bypass " + juce::String (elsewhere.bypass);

                    if (std::abs (readBack - state.normalisedGain) > 1.0e-6 || std::abs (bypassReadBack - (state.bypass ? 1.0 : 0.0)) > 1.0e-6)
                        if (wrongReadBack++ == 0 && firstWrong.isEmpty())
                            firstWrong = "round " + juce::String (round) + ": read back " + juce::String (readBack, 4) + " for "
                                           + juce::String (state.normalisedGain, 4) + ", bypass " + juce::String (bypassReadBack, 1);
                }

                check (refused == 0, what + ": every state is taken (" + juce::String (refused) + " refused)");
                check (wrongAtOnce == 0 && wrongElsewhere == 0,
                       what + ": the state taken back at once holds the values and the bypass just given, on the same thread ("
                         + juce::String (wrongAtOnce) + " of " + juce::String (rounds) + " wrong) and on the other ("
                         + juce::String (wrongElsewhere) + " wrong)" + (firstWrong.isNotEmpty() ? "; " + firstWrong : juce::String()));
                check (wrongReadBack == 0, what + ": once the state calls have returned the controller gives the state's values ("
                                             + juce::String (wrongReadBack) + " of " + juce::String (rounds) + " wrong)");

                int inside = 0, after = 0, edits = 0, gainToldInside = 0;

                const auto countRequests = [&]
                {
                    for (auto& c : host.takeCalls())
                    {
                        if (c.kind == Vst3RunLoopHost::Call::Kind::performEdit)
                        {
                            edits += c.insideStateCall ? 0 : 1;
                            gainToldInside += c.insideStateCall && (juce::int64) c.parameterId == gainId ? 1 : 0;
                        }

                        if (c.kind != Vst3RunLoopHost::Call::Kind::restartComponent || (juce::roundToInt (c.value) & paramValuesChanged) == 0)
                            continue;

                        if (c.insideStateCall)
                            ++inside;
                        else
                            ++after;
                    }

                    return after > 0;
                };

                // The host read every value back when its calls returned: while they are
                // still those, there is nothing to read again.
                const auto lastRead = given[(rounds - 1) % 2].normalisedGain;
                const auto valuesMoved = [&] { return std::abs (host.getParamNormalized (0, (unsigned int) gainId) - lastRead) > 1.0e-6; };
                pumpUntil ([&] { countRequests(); return after > 0 || valuesMoved(); }, 1500);
                pump (200);
                countRequests();
                check (inside == 0 && (after > 0 || ! valuesMoved()),
                       what + ": the request to read every value again never comes inside the host's state calls (" + juce::String (inside)
                         + " did); afterwards the host still reads what it read then, or hears the request (" + juce::String (after) + ")");

                // The host read every value back when its calls returned: a value handed to it
                // afterwards would count as a change made after the state (Ardour marks the
                // preset it loaded as changed).
                check (edits == 0, what + ": no value of the states reaches the host as an edit after its calls ("
                                     + juce::String (edits) + " did)");

                // Hosts that update their controls only from edits (Ardour 7.3) hear each value
                // the state changed inside their call.
                check (gainToldInside == rounds, what + ": the gain each state changed is told to the host inside its calls ("
                                                   + juce::String (gainToldInside) + " of " + juce::String (rounds) + ")");

                host.closeEditor();
                pump (100);
                host.release();
                pump (100);
            }
        }
    }

    int runStateCallChecks (const juce::String& path)
    {
        auto screen = X11TestScreen::open();

        if (screen == nullptr)
        {
            check (false, "an X display for the editor's window (run under xvfb-run)");
            return 1;
        }

        // The reference instances that make the states see no units.
        HidPlatform::setDefault (std::make_shared<NoUnitsPlatform>());

        for (auto offer : { Vst3RunLoopHost::RunLoopOffer::none, Vst3RunLoopHost::RunLoopOffer::throughHostContext })
            checkStateCallsThroughOwnHost (path, *screen, offer);

        std::cout << passed << " passed, " << failed << " failed" << std::endl;
        return failed == 0 ? 0 : 1;
    }

    int runEditorClickChecks (const juce::String& path)
    {
        auto screen = X11TestScreen::open();

        if (screen == nullptr)
        {
            check (false, "an X display with XTest for the editor clicks (run under xvfb-run)");
            return 1;
        }

        Vst3RunLoopHost host;
        juce::String error;

        if (! host.load (path, error))
            return cannotLoad (path, error);

        const auto window = screen->createWindow (1600, 1000);
        int width = 0, height = 0;
        const bool opened = host.openEditor (window, width, height);
        check (opened && width > 0 && height > 0, "the editor view opens in the host's window ("
                                                    + juce::String (width) + "x" + juce::String (height) + ")");
        if (! opened)
            return 1;

        pump (1500);
        host.takeCalls();

        const double scale = width / 1250.0, top = height - 706.0 * scale;
        const EditorClick clicks[] {
            { "a click on EQ2's on/off button", "EQ2 L bypass", 279.0 + 69.0, 542.0 + 20.0, 0.0 },
            { "a click on EQ2's AUTO-Q toggle", "EQ2 L autoQ", 279.0 + 99.0 + 16.5, 542.0 + 86.0 + 16.5, 1.0 },
        };

        // A press and release at a point of the root view or, with y negative, of the menu bar
        // and the strip above it (design units from the editor's top).
        auto clickAt = [&] (double x, double y)
        {
            screen->moveTo (juce::roundToInt (x * scale), juce::roundToInt (y < 0 ? -y * scale : top + y * scale));
            pump (150);
            screen->pressLeft();
            pump (150);
            screen->releaseLeft();
            pump (400);
        };

        for (auto& click : clicks)
        {
            const auto id = host.findParameterId (click.parameter);
            clickAt (click.x, click.y);

            const auto heard = takeEditsOf (host, id, true);
            const juce::String expected ("begin, value " + juce::String (click.expected, 1) + ", end");
            check (heard.text() == expected && heard.offThread == 0,
                   juce::String (click.what) + ": the host hears " + expected + " on " + click.parameter
                     + " (" + heard.text() + ")");
        }

        const auto handleValues = checkHandleDrag (*screen, host, scale, top);
        checkTypedValue (*screen, host, scale, top, handleValues);
        const auto afterWheel = checkWheelBurst (*screen, host, scale, top);

        // A drag up on EQ2's gain knob, then Undo in the menu bar: the gain goes back to where
        // the wheel left it before the drag, on the host's UI thread.
        {
            const auto id = host.findParameterId ("EQ2 L gain");
            const auto knobX = juce::roundToInt ((279.0 + 69.0) * scale), knobY = juce::roundToInt (top + (665.0 + 20.5) * scale);
            host.takeCalls();
            screen->moveTo (knobX, knobY);
            pump (150);
            screen->pressLeft();
            pump (150);

            for (int step = 1; step <= 8; ++step)
            {
                screen->moveTo (knobX, knobY - 5 * step);
                pump (40);
            }

            screen->releaseLeft();
            pump (800);   // the undo history opens an entry at the gesture's start

            const auto dragged = takeEditsOf (host, id, true, 3);
            const auto before = afterWheel;
            check (dragged.calls.size() >= 3 && dragged.calls[0] == "begin" && dragged.calls[dragged.calls.size() - 1] == "end"
                     && dragged.offThread == 0,
                   "a drag on EQ2's gain knob: the host hears one gesture (" + dragged.text() + ")");

            clickAt (392.5, -15.5);   // Undo
            const auto undone = takeEditsOf (host, id, true, 3);
            juce::String last;

            for (auto& event : undone.calls)
                if (event.startsWith ("value"))
                    last = event;

            check (last == "value " + juce::String (before, 3) && undone.offThread == 0,
                   "Undo in the menu bar puts EQ2's gain back: the host hears value " + juce::String (before, 3)
                     + " (" + undone.text() + ")");
        }

        // "Snapshot:" shows the strip; a click on its button 5 selects snapshot 5 (index 4).
        {
            const auto id = host.findParameterId ("SNAPSHOT");
            clickAt (511.0, -15.5);
            pump (1000);
            host.takeCalls();
            clickAt (366.0, -62.5);
            pump (400);

            const auto heard = takeEditsOf (host, id, true, 3);
            const juce::String expected ("value " + juce::String (4.0 / 31.0, 3));
            check (heard.calls.contains (expected) && heard.offThread == 0,
                   "a click on the strip's button 5: the host hears SNAPSHOT " + expected + " (" + heard.text() + ")");
        }

        host.closeEditor();
        pump (100);

        std::cout << passed << " passed, " << failed << " failed" << std::endl;
        return failed == 0 ? 0 : 1;
    }
}

namespace
{
    // A preset chosen from a submenu of the editor's preset menu, through the X server as a
    // user's pointer, with the pointer left where it clicked: once the menu has gone, the area
    // it covered must show the editor again as before it opened. The framework raises the
    // editor's window when a popup menu closes, and waits for the X server's answer meanwhile,
    // which takes what the server sent before it (the area to paint again) off the plug-in's
    // connection; without more from the server the host's run loop never wakes for it.
    struct MenuChoice
    {
        const char* what;
        std::vector<int> rows;      // the row at each level, the folders' then the preset's
        int presetRows;             // rows of the preset's submenu
        const char* preset;         // its name, as the state names the preset selected
    };

    // The framework's popup rows at a scale of 1: every item 22 high, a separator 10, the
    // border 2 above and below; a menu is drawn at its editor's scale.
    int rowCentre (const std::vector<int>& menu, int items, int separators, int row)
    {
        const auto scale = menu[3] / (22.0 * items + 10.0 * separators + 4.0);
        return juce::roundToInt (menu[1] + scale * (2.0 + 22.0 * row + 11.0));
    }

    // Pixels of two pictures that differ by more than a few steps in any colour.
    int countDifferent (const std::vector<unsigned int>& a, const std::vector<unsigned int>& b)
    {
        int different = 0;

        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            for (int shift : { 0, 8, 16 })
                if (std::abs ((int) ((a[i] >> shift) & 0xff) - (int) ((b[i] >> shift) & 0xff)) > 5)
                {
                    ++different;
                    break;
                }

        return different + (int) (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
    }

    int runClosedMenuChecks (const juce::String& path)
    {
        auto screen = X11TestScreen::open();

        if (screen == nullptr)
        {
            check (false, "an X display with XTest for the preset menu (run under xvfb-run)");
            return 1;
        }

        // A HOME of its own, whose preset folder holds folders of presets, each the state a
        // fresh instance has: a preset chosen changes nothing the editor shows under the menu.
        const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("lmt-host-closed-menus", {}, false);
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        struct RemovedAtEnd { juce::File folder; ~RemovedAtEnd() { folder.deleteRecursively(); } } removeHome { home };
        juce::MemoryBlock fresh;
        LumentropePluginInstance().getStateInformation (fresh);

        for (auto* preset : { "A One/First", "B Two/Left", "B Two/Right", "C Three/Deep/Down" })
        {
            const auto file = getPresetFolder().getChildFile (juce::String (preset) + ".kvrp");
            file.getParentDirectory().createDirectory();
            file.replaceWithData (fresh.getData(), fresh.getSize());
        }

        Vst3RunLoopHost host;
        juce::String error;

        if (! host.load (path, error))
            return cannotLoad (path, error);

        const auto window = screen->createWindow (1600, 1000);
        int width = 0, height = 0;
        const bool opened = host.openEditor (window, width, height);
        check (opened && width > 0 && height > 0, "the editor view opens in the host's window ("
                                                    + juce::String (width) + "x" + juce::String (height) + ")");
        if (! opened)
            return 1;

        pump (1500);
        const auto [left, top] = screen->screenPositionOf (window);
        const double scale = width / 1250.0;
        const auto presetButton = juce::Point<int> (left + juce::roundToInt (204.0 * scale), top + juce::roundToInt (15.5 * scale));
        const auto menus = [&] { return screen->findWindowsNamed ("menu"); };

        // Top level: the three folders, then "Save", "Save as...", "Save as default", "Open
        // preset from file..." and "Show preset folder...", with one separator.
        // What is left unread depends on what else the X server sends meanwhile, so each is
        // chosen several times.
        constexpr int rounds = 6;
        const MenuChoice choices[] {
            { "the preset of the first folder", { 0, 0 }, 1, "A One/First" },
            { "the second of two presets in a folder", { 1, 1 }, 2, "B Two/Right" },
            { "a preset in a folder inside a folder", { 2, 0, 0 }, 1, "C Three/Deep/Down" },
        };

        for (int round = 1; round <= rounds; ++round)
        {
            for (const auto& choice : choices)
            {
                const auto what = juce::String (choice.what) + " (" + juce::String (round) + ")";
                screen->moveTo (presetButton.x, presetButton.y);
                pump (1000);
                const auto before = screen->grab (left, top, width, height);

                screen->pressLeft();
                pump (100);
                screen->releaseLeft();

                if (! pumpUntil ([&] { return menus().size() == 1; }, 60000))
                {
                    check (false, what + ": the preset menu opens at a click on the preset button");
                    continue;
                }

                pump (500);
                const auto topLevel = menus().front();
                auto menu = topLevel;
                int items = 8, separators = 1;
                bool reached = true;

                for (size_t level = 0; level < choice.rows.size(); ++level)
                {
                    const auto y = rowCentre (menu, items, separators, choice.rows[level]);
                    screen->moveTo (menu[0] + menu[2] / 2, y);
                    pump (300);

                    if (level + 1 == choice.rows.size())
                        break;

                    // Along the row into the submenu it opens, the rightmost.
                    reached = pumpUntil ([&] { return menus().size() > level + 1; }, 60000);

                    if (! reached)
                        break;

                    auto open = menus();
                    menu = *std::max_element (open.begin(), open.end(), [] (auto& a, auto& b) { return a[0] < b[0]; });
                    screen->moveTo (menu[0] + 10, y);
                    pump (300);
                    items = level + 2 == choice.rows.size() ? choice.presetRows : 1;
                    separators = 0;
                }

                screen->pressLeft();
                pump (100);
                screen->releaseLeft();

                check (reached && pumpUntil ([&] { return menus().empty(); }, 60000),
                       what + ": chosen with the mouse from its submenu, the menu goes");

                // The area the top-level menu covered, in the editor's picture.
                const auto area = juce::Rectangle<int> (topLevel[0] - left, topLevel[1] - top, topLevel[2], topLevel[3])
                                      .getIntersection ({ 0, 0, width, height });
                std::vector<unsigned int> expected;

                for (int y = area.getY(); y < area.getBottom(); ++y)
                    for (int x = area.getX(); x < area.getRight(); ++x)
                        expected.push_back (before[(size_t) (y * width + x)]);

                int different = (int) expected.size();
                pumpUntil ([&]
                {
                    different = countDifferent (expected, screen->grab (left + area.getX(), top + area.getY(), area.getWidth(), area.getHeight()));
                    return different <= area.getWidth() * area.getHeight() / 100;
                }, 60000);

                check (! area.isEmpty() && different <= area.getWidth() * area.getHeight() / 100,
                       what + ": the area the menu covered shows the editor as before (" + juce::String (different)
                         + " of " + juce::String (area.getWidth() * area.getHeight()) + " pixels differ)");

                const auto named = [&]
                {
                    const auto state = host.getState (0);
                    const auto* bytes = static_cast<const char*> (state.getData());
                    const std::string name = std::string ("/") + choice.preset + ".kvrp";
                    return std::search (bytes, bytes + state.getSize(), name.begin(), name.end()) != bytes + state.getSize();
                };

                check (pumpUntil (named, 60000), what + ": the state the host takes names the preset as the one selected");
            }
        }

        host.closeEditor();
        pump (100);

        std::cout << passed << " passed, " << failed << " failed" << std::endl;
        return failed == 0 ? 0 : 1;
    }

    // While it lives, what is written to the standard error (the plug-in's copy of JUCE writes
    // "!! killing thread by force !!" there before it kills a thread whose stop timed out) is
    // kept in a file; finish() gives it back and writes it through. An abort meanwhile (a thread
    // killed inside C++ code ends the process so) is told on the real standard error with what
    // was caught until then.
    class StderrCapture
    {
    public:
        StderrCapture()
        {
            const auto file = juce::File::createTempFile (".stderr");
            file.getFullPathName().copyToUTF8 (path, sizeof (path));
            captured = ::open (path, O_RDWR | O_CREAT | O_TRUNC, 0600);
            std::cerr.flush();
            std::fflush (stderr);
            realStderr = ::dup (STDERR_FILENO);

            if (captured >= 0 && realStderr >= 0)
                ::dup2 (captured, STDERR_FILENO);

            previousAbort = std::signal (SIGABRT, onAbort);
        }

        ~StderrCapture()    { finish(); }

        juce::String finish()
        {
            if (realStderr < 0)
                return text;

            std::signal (SIGABRT, previousAbort);
            std::cerr.flush();
            std::fflush (stderr);
            ::dup2 (realStderr, STDERR_FILENO);
            ::close (realStderr);
            realStderr = -1;

            if (captured >= 0)
                ::close (captured);

            const juce::File file (path);
            text = file.loadFileAsString();
            file.deleteFile();
            std::cerr << text << std::flush;
            return text;
        }

    private:
        static void onAbort (int)
        {
            static const char message[] = "FAIL the host process aborted (a thread of the plug-in ended by force?); its standard error until then:\n";
            [[maybe_unused]] auto ignored = ::write (realStderr, message, sizeof (message) - 1);

            if (const auto fd = ::open (path, O_RDONLY); fd >= 0)
            {
                char buffer[4096];

                for (auto n = ::read (fd, buffer, sizeof (buffer)); n > 0; n = ::read (fd, buffer, sizeof (buffer)))
                    ignored = ::write (realStderr, buffer, (size_t) n);

                ::close (fd);
            }

            std::signal (SIGABRT, SIG_DFL);
            std::raise (SIGABRT);
        }

        static inline int realStderr = -1;
        static inline char path[4096] {};
        int captured = -1;
        void (*previousAbort) (int) = SIG_DFL;
        juce::String text;
    };

    int countThreadsNamed (const juce::String& name)
    {
        int count = 0;

        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
            count += entry.getFile().getChildFile ("comm").loadFileAsString().trim() == name ? 1 : 0;

        return count;
    }

    // Instances made and released one after another by a host that offers no run loop, with the
    // stand-in unit: each attaches it, its knob is turned, and the plug-in hands the turn to the
    // host from a thread of its own ("KV host values"), with the processing. Each instance is
    // released right after, while that thread runs, with twice as many busy threads as cores
    // keeping every core busy. No thread may be ended by force (JUCE 7.0.5 does that to a thread
    // that outlives stopThread's timeout, and the process aborts), and once the host let the
    // module go no thread of the plug-in may be left.
    void checkTeardownUnderLoad (const juce::String& path, const StandInUnit& unit, int instances)
    {
        const juce::String what (juce::String (instances) + " instances released while their threads hand values to the host, every core busy");
        const auto threadsBefore = ProcessThreads::current();
        Vst3RunLoopHost host (Vst3RunLoopHost::RunLoopOffer::none);
        juce::String error;

        if (! host.load (path, error))
        {
            check (false, what + ": the small host loads the module (" + error + ")");
            return;
        }

        const auto id = host.findParameterId ("EQ1 L gain");
        int made = 0, attached = 0, valuesBack = 0, handingOver = 0;

        auto countAnswered = [&unit]
        {
            juce::StringArray lines;
            lines.addLines (unit.log.loadFileAsString());
            return (int) std::count_if (lines.begin(), lines.end(), [] (const juce::String& l) { return l.startsWith ("answered "); });
        };

        {
            const lmt::test::BusyCores busy (2);

            for (int i = 0; i < instances; ++i)
            {
                const auto answeredBefore = countAnswered();
                const auto instance = i == 0 ? 0 : host.addInstance (error);

                if (instance < 0 || ! host.startProcessing (instance, 48000.0, 256))
                    break;

                ++made;

                // Each waits for the unit (the one before let it go) and its first answer, or a
                // minute: a hang bound.
                if (! pumpUntil ([&] { return countAnswered() > answeredBefore; }, 60000))
                {
                    host.releaseInstance (instance);
                    continue;
                }

                ++attached;

                // Turned until the host has the turn with the processing, or a minute: a turn
                // made during the handshake is undone by the plug-in's push.
                bool valueBack = false;
                auto turns = 0;

                pumpUntil ([&]
                {
                    for (auto& call : host.takeCalls (instance))
                        valueBack = valueBack || (call.kind == Vst3RunLoopHost::Call::Kind::outputChange && (juce::int64) call.parameterId == id
                                                  && (std::abs (call.value - 0.54) < 1.0e-6 || std::abs (call.value - 0.58) < 1.0e-6));

                    if (! valueBack && turns++ % 25 == 0)
                        unit.send ("knob " + juce::String (eq1GainLeftByte) + ((turns / 25) % 2 == 0 ? " 135" : " 145"));

                    return valueBack;
                }, 60000);

                valuesBack += valueBack ? 1 : 0;
                handingOver += countThreadsNamed ("KV host values") > 0 ? 1 : 0;
                host.releaseInstance (instance);
            }
        }

        check (made == instances && attached == made, what + ": " + juce::String (made) + " of " + juce::String (instances)
                                                        + " instances made and processing, " + juce::String (attached) + " attached the unit");
        check (valuesBack == attached && handingOver == attached,
               what + ": each gave the host the unit's turn with the processing from a thread of its own ("
                 + juce::String (valuesBack) + " of " + juce::String (attached) + "; the thread ran in " + juce::String (handingOver) + ")");

        host.release();
        checkTeardown (host, threadsBefore, what);
    }

    int runTeardownChecks (const juce::String& path)
    {
        if (! isStandInUnitPreloaded())
        {
            std::cout << "--teardown needs the stand-in unit: LD_PRELOAD=<build>/tools/lmt_unit_stub/liblmt_unit_stub.so" << std::endl;
            return 2;
        }

        // The stand-in's own control thread, and this program's own timer thread, run from here
        // on: they are not the plug-in's.
        if (auto* init = reinterpret_cast<int (*)()> (dlsym (RTLD_DEFAULT, "hid_init")))
            init();

        struct Tick : juce::Timer { void timerCallback() override {} } tick;
        tick.startTimer (10);
        pump (100);

        const StandInUnit unit { juce::File (juce::SystemStats::getEnvironmentVariable ("LMT_UNIT_STUB_CONTROL", {})),
                                 juce::File (juce::SystemStats::getEnvironmentVariable ("LMT_UNIT_STUB_LOG", {})) };

        StderrCapture errors;
        checkTeardownUnderLoad (path, unit, 50);
        const auto text = errors.finish();
        check (! text.contains ("killing thread by force"), "no thread of the plug-in was ended by force (JUCE's \"killing thread by force\")");

        std::cout << passed << " passed, " << failed << " failed" << std::endl;
        return failed == 0 ? 0 : 1;
    }
}

int main (int argc, char** argv)
{
    // --editor-clicks and --closed-menus run under xvfb-run, which sets DISPLAY.
    lmt::test::stayHeadlessWithoutDisplay();

    const juce::String usage ("usage: lmt_host <path to .vst3>\n"
                              "       lmt_host --unit-knob <path to .vst3>\n"
                              "       lmt_host --editor-clicks <path to .vst3>\n"
                              "       lmt_host --state-calls <path to .vst3>\n"
                              "       lmt_host --closed-menus <path to .vst3>\n"
                              "       lmt_host --teardown <path to .vst3>\n"
                              "Loads the bundle through JUCE's VST3 hosting and checks it as hosts and validators do;\n"
                              "prints PASS or FAIL per check and exits with 1 when any check fails. A path that does\n"
                              "not load prints one \"cannot load\" line and exits with 1; bad arguments exit with 2.\n"
                              "--unit-knob, with the stand-in unit preloaded\n"
                              "(LD_PRELOAD=<build>/tools/lmt_unit_stub/liblmt_unit_stub.so), turns the unit's knobs with\n"
                              "the editor closed through hosts with and without a run loop on their UI thread (offered,\n"
                              "GLib's main context, none) and checks that every call into the host comes on its UI\n"
                              "thread with the turn's gesture and values, or that the values come with the processing;\n"
                              "after each, that no thread of the plug-in is left once it is released and unloaded.\n"
                              "--editor-clicks, on an X display with XTest (xvfb-run -a), opens the editor in a window of\n"
                              "its own and, through the X server, clicks a band's on/off button and AUTO-Q toggle, drags\n"
                              "EQ2's handle on the chart, types a frequency into its value box and turns a knob three\n"
                              "wheel notches; each must reach the host as one gesture (begin, values, end) with the\n"
                              "values where the pointer put them. It then drags a gain knob and clicks Undo in the menu\n"
                              "bar (the gain must come back), and shows the snapshot strip and clicks a snapshot button\n"
                              "(the host must hear SNAPSHOT change).\n"
                              "--state-calls, on an X display (xvfb-run -a), gives states through the bundle's IComponent and\n"
                              "edit controller from a small host with and without a run loop, editor closed and (run loop) open, from\n"
                              "its UI thread and another: the state taken back at once must hold the values and bypass just\n"
                              "given, the controller must give the state's values when the calls return, no value may be\n"
                              "handed to the host as an edit afterwards, and no request to read every value again may come\n"
                              "inside the host's calls.\n"
                              "--closed-menus, on an X display with XTest (xvfb-run -a), with a HOME of its own (a temporary\n"
                              "folder, removed afterwards) whose presets hold a fresh instance's state, opens the editor and\n"
                              "chooses presets from submenus of its preset menu through the X server, the pointer left where\n"
                              "it clicked: once the menu has gone, the area it covered must show the editor as before it\n"
                              "opened, and the state the host takes must name the preset chosen.\n"
                              "--teardown, with the stand-in unit preloaded, makes and releases 50 instances one after another\n"
                              "through a small host with no run loop while every core is busy, each handing the unit's turn to\n"
                              "the host from a thread of its own: no thread may be ended by force (JUCE's \"killing thread by\n"
                              "force\", an abort), none may be left.");

    if (argc >= 2 && (juce::String (argv[1]) == "--help" || juce::String (argv[1]) == "-h"))
    {
        std::cout << usage << std::endl;
        return 0;
    }

    const auto unitKnobChecks = argc >= 2 && juce::String (argv[1]) == "--unit-knob";
    const auto editorClickChecks = argc >= 2 && juce::String (argv[1]) == "--editor-clicks";
    const auto stateCallChecks = argc >= 2 && juce::String (argv[1]) == "--state-calls";
    const auto closedMenuChecks = argc >= 2 && juce::String (argv[1]) == "--closed-menus";
    const auto teardownChecks = argc >= 2 && juce::String (argv[1]) == "--teardown";
    const bool modeGiven = unitKnobChecks || editorClickChecks || stateCallChecks || closedMenuChecks || teardownChecks;

    if (argc != (modeGiven ? 3 : 2) || (! modeGiven && juce::String (argv[1]).startsWith ("-")))
    {
        std::cerr << "lmt_host: expected one .vst3 bundle, after --unit-knob, --editor-clicks, --state-calls, --closed-menus or --teardown if given\n\n"
                  << usage << std::endl;
        return 2;
    }

    // The stand-in unit reads its control FIFO's path when the plug-in first looks for units.
    const auto fifo = juce::File::createTempFile (".fifo");

    if ((unitKnobChecks || teardownChecks) && juce::SystemStats::getEnvironmentVariable ("LMT_UNIT_STUB_CONTROL", {}).isEmpty())
        setenv ("LMT_UNIT_STUB_CONTROL", fifo.getFullPathName().toRawUTF8(), 1);

    const auto unitLog = juce::File::createTempFile (".log");

    if ((unitKnobChecks || teardownChecks) && juce::SystemStats::getEnvironmentVariable ("LMT_UNIT_STUB_LOG", {}).isEmpty())
        setenv ("LMT_UNIT_STUB_LOG", unitLog.getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::String path = juce::File::getCurrentWorkingDirectory().getChildFile (argv[modeGiven ? 2 : 1]).getFullPathName();
    const auto noBundle = reasonPathIsNoBundle (path);

    if (noBundle.isNotEmpty())
    {
        fifo.deleteFile();
        return cannotLoad (path, noBundle);
    }

    if (editorClickChecks)
    {
        const auto result = runEditorClickChecks (path);
        juce::DeletedAtShutdown::deleteAll();
        return result;
    }

    if (closedMenuChecks)
    {
        const auto result = runClosedMenuChecks (path);
        juce::DeletedAtShutdown::deleteAll();
        return result;
    }

    if (stateCallChecks)
    {
        const auto result = runStateCallChecks (path);
        juce::DeletedAtShutdown::deleteAll();
        return result;
    }

    if (teardownChecks)
    {
        const auto result = runTeardownChecks (path);
        fifo.deleteFile();
        unitLog.deleteFile();
        juce::DeletedAtShutdown::deleteAll();
        return result;
    }

    if (unitKnobChecks)
    {
        const auto result = runUnitKnobChecks (path);
        fifo.deleteFile();
        unitLog.deleteFile();
        juce::DeletedAtShutdown::deleteAll();
        return result;
    }

    // The reference instances built into this tool see no units: only the bundle's own copy
    // of the HID layer talks to hidapi, as it would in a host.
    HidPlatform::setDefault (std::make_shared<NoUnitsPlatform>());

    const auto threadsAtStart = ProcessThreads::current();
    juce::VST3PluginFormat format;

    {
        juce::String error;
        auto plugin = load (format, path, 48000.0, 512, &error);

        if (plugin == nullptr)
            return cannotLoad (path, error);

        check (true, "loads " + path);
        LumentropePluginInstance reference;
        checkIdentity (*plugin);
        checkParameters (*plugin, reference);
    }

    checkPassThrough (format, path);
    checkRacingWritesAndEditor (format, path);
    pump (50);
    checkEditorLifecycle (format, path);
    pump (50);
    checkSharedDeviceManager (format, path);
    checkStateRoundTrips (format, path);
    pump (50);
    checkWrapperTrailers (format, path);
    pump (50);
    checkUnreadablePluginParts (format, path);
    pump (50);
    checkPresetFiles (format, path);
    pump (50);

    for (auto rig : { RestorationRig::plain, RestorationRig::editorOpen, RestorationRig::processing })
        checkStateRestoration (format, path, rig);

    checkStatesTakenWhileAutomating (format, path);
    pump (50);

    // JUCE's hosting lets the module go with the rest of this program's framework objects: the
    // factory released, the module's exit function called, the module closed.
    const auto binary = juce::File (path).getFileNameWithoutExtension() + ".so";
    juce::DeletedAtShutdown::deleteAll();
    const auto left = threadsLeftSince (threadsAtStart);
    check (left.isEmpty(), "once JUCE's hosting released every instance and the factory, no thread of the plug-in remains ("
                             + (left.isEmpty() ? juce::String ("none") : left.joinIntoString (", ")) + ")");
    check (! ProcessThreads::isMapped (binary), "JUCE's hosting unloads the module and the program goes on");

    std::cout << passed << " passed, " << failed << " failed" << std::endl;
    return failed == 0 ? 0 : 1;
}
