// Soaks the link between the built .vst3 and a unit while other threads keep every core busy:
// JUCE's VST3 hosting, audio processed on a thread of its own in real time, the stand-in unit
// preloaded and reporting every 40 ms. Round after round a thread of the host writes "EQ2 R
// frequency" to a new step, every few rounds the unit's cable is pulled and plugged back in,
// and every few rounds the A/B switch on the unit's front panel is pressed, 0 to 30 ms after
// the unit took the host's latest write, or 0 to 20 ms after or 0 to 40 ms before the host
// wrote; every few rounds the answers carrying the write are lost on the way or reach the
// unit late, and A/B is then pressed 0 to 800 ms later, sometimes twice within a second. It
// measures how long the unit takes to hold each written step, and how long a replugged unit
// takes to be attached again (the plug-in's first answer after opening it).
//
//   lmt_link_soak [--rounds N] [--replug-every K] [--switch-every S] [--faults-every F]
//                 [--load-threads T] [--seed X] [--log FILE] <path to KV Lumentrope.vst3>
//
// with LD_PRELOAD=<build>/tools/lmt_unit_stub/liblmt_unit_stub.so. The rounds (steps, delays,
// faults, which rounds switch how) follow from the seed, printed first; each run takes a new
// one unless --seed gives it, so that runs try different rounds and a failing one can be
// played again.
//
// A write is for the memory the plug-in takes for the one playing when it gets the write; the
// soak reads the plug-in's state as a host does to know when it took a switch or a write, and
// which memory a write made just before A/B was pressed is for.
//
// Fails when a write lands in a memory it was not made for (the host writes steps of its own
// to each memory, and every byte an answer changes is checked), when a write never reaches
// the memory it was made for (not within a minute, or not once that memory plays again) or a
// memory that held the host's latest write for it takes an older one, when a replugged unit
// is not attached again or a write made while it was away never reaches it, and when any
// other wait for the unit or the plug-in does not end within a minute. A busy machine makes
// a link slow, not wrong: a write on the unit later than the resend time (1000 ms) plus one
// report (40 ms), a second more for each lost answer, a replugged unit attached after 3 s, a
// write made while the unit was away that came after the push, and a switch the plug-in took
// after 5 s are reported as LATE and do not fail.
// Prints PASS, LATE or FAIL per check and the slowest times; exits with 1 when a check fails.
// Each failure says which write went where and when: the round and time the unit took it (from
// the stand-in's log) and the round, time and memory the host wrote it for. The stand-in's log
// tells the whole run: every line ends in its time (seconds of the monotonic clock) and round,
// and the soak adds its own ("soak: ...": each host write and the memory it is for, each A/B
// press the plug-in took, each write raced by a press and where it was found to belong).

#include "core/KvDawParameter.h"
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "core/StateFormat.h"
#include "core/host/ComponentStateGuard.h"
#include "hardware/LumentropeHidBridge.h"
#include "hardware/platform/HidPlatform.h"
#include "tools/host/NoUnitsPlatform.h"
#include "tools/ToolOutput.h"
#include "tests/support/BusyCores.h"
#include "tests/support/HeadlessWithoutDisplay.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace
{
    constexpr int reportIntervalMs = 40;
    constexpr int resendIntervalMs = 1000;
    constexpr int writeLimitMs = resendIntervalMs + reportIntervalMs;
    constexpr int heldWriteLimitMs = 3 * resendIntervalMs;
    constexpr int switchLimitMs = 5000;
    constexpr int attachLimitMs = 3000;
    constexpr int switchSettleMs = 8 * reportIntervalMs;

    // How long anything may take on a busy machine before it counts as never happening: a
    // write that lands later than its limit but within this is late, which is reported; one
    // that has not landed by then is lost, which fails.
    constexpr int neverMs = 60000;
    const juce::String withinNever ("within 60 s");
    constexpr int memoryByteOfEq2RightFrequency = 13 + 28;

    void pump (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    // Seconds of the monotonic clock to the millisecond, as the stand-in's log gives them.
    juce::String clockNow()
    {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
        return juce::String (ms / 1000) + "." + juce::String (ms % 1000).paddedLeft ('0', 3);
    }

    // One line of the stand-in's log: what it says, and when (its time, its round).
    struct UnitLine
    {
        juce::String text, time;
        int round = -1;

        static UnitLine parse (const juce::String& line)
        {
            // "TEXT | 12.345 s | round 7"
            const auto roundAt = line.lastIndexOf (" | round ");
            const auto timeAt = roundAt > 0 ? line.substring (0, roundAt).lastIndexOf (" | ") : -1;

            if (timeAt < 0)
                return { line, {}, -1 };

            return { line.substring (0, timeAt), line.substring (timeAt + 3, roundAt).upToFirstOccurrenceOf (" s", false, false),
                     line.substring (roundAt + 9).getIntValue() };
        }

        juce::String when() const   { return "at " + time + " s, round " + juce::String (round); }
    };

    // The stand-in unit: commands through its FIFO, and its log read as it grows. Every line
    // read is also shown to everyLine, when set. The soak's own lines ("soak: ...") go into the
    // same log, stamped the same way, so that it reads as one story of the run.
    struct StandInUnit
    {
        juce::File fifo, log;
        juce::int64 readUpTo = 0;
        std::function<void (const UnitLine&)> everyLine;
        int round = 0;

        // Set by the plug-in's first answer after an open, cleared once the plug-in has read the
        // unit's next status report, which carries what that answer set back.
        bool statusEchoAwaited = false;

        void send (const juce::String& line) const
        {
            std::ofstream out (fifo.getFullPathName().toStdString());
            out << line << std::endl;
        }

        // Appends one line of the soak's own, as one write, beside the stand-in's.
        void note (const juce::String& what) const
        {
            const auto line = ("soak: " + what + " | " + clockNow() + " s | round " + juce::String (round) + "\n").toStdString();
            const auto fd = ::open (log.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND);

            if (fd >= 0)
            {
                [[maybe_unused]] const auto written = ::write (fd, line.data(), line.size());
                ::close (fd);
            }
        }

        // Waits until a line of the log from now on matches; the time it took, or -1.
        int waitFor (std::function<bool (const juce::String&)> matches, int timeoutMs)
        {
            const auto start = juce::Time::getMillisecondCounter();

            for (;;)
            {
                juce::MemoryBlock block;

                if (juce::FileInputStream in (log); in.openedOk() && in.setPosition (readUpTo))
                    in.readIntoMemoryBlock (block);

                const auto* data = static_cast<const char*> (block.getData());
                size_t lineStart = 0;

                // Only whole lines: one still being written is read again next time.
                for (size_t i = 0; i < block.getSize(); ++i)
                {
                    if (data[i] != '\n')
                        continue;

                    const auto line = UnitLine::parse (juce::String::fromUTF8 (data + lineStart, (int) (i - lineStart)));
                    lineStart = i + 1;

                    if (line.text.startsWith ("answered "))
                        statusEchoAwaited = true;
                    else if (line.text.startsWith ("echo ") && line.text.endsWith (" S"))
                        statusEchoAwaited = false;

                    if (everyLine != nullptr)
                        everyLine (line);

                    if (matches (line.text))
                    {
                        readUpTo += (juce::int64) lineStart;
                        return (int) (juce::Time::getMillisecondCounter() - start);
                    }
                }

                readUpTo += (juce::int64) lineStart;

                if (timeoutMs <= 0 || juce::Time::getMillisecondCounter() - start > (juce::uint32) timeoutMs)
                    return -1;

                pump (2);
            }
        }

        // Reads past every line written so far.
        void skipToEnd()    { waitFor ([] (const juce::String&) { return false; }, 0); }

        // Reads the log until the condition holds; the time it took, or -1.
        int waitUntil (std::function<bool()> condition, int timeoutMs)
        {
            const auto start = juce::Time::getMillisecondCounter();

            for (;;)
            {
                skipToEnd();

                if (condition())
                    return (int) (juce::Time::getMillisecondCounter() - start);

                if (juce::Time::getMillisecondCounter() - start > (juce::uint32) timeoutMs)
                    return -1;

                pump (2);
            }
        }

        // Every line the stand-in logs from now on names this round; false when it did not
        // take the command within a minute.
        bool startRound (int newRound)
        {
            round = newRound;
            const auto command = "round " + juce::String (newRound);
            send (command);
            return waitFor ([&] (const juce::String& l) { return l.startsWith (command + " ->"); }, 60000) >= 0;
        }
    };

    // The step each memory holds for EQ2 R frequency, from the stand-in's dump of its reports.
    bool readMemoryBytes (StandInUnit& unit, int (&held)[2])
    {
        const auto file = juce::File::createTempFile (".dump");
        unit.send ("dump " + file.getFullPathName());
        const auto dumped = unit.waitFor ([] (const juce::String& l) { return l.startsWith ("dump "); }, neverMs) >= 0;
        juce::StringArray lines;
        lines.addLines (file.loadFileAsString());
        file.deleteFile();

        if (! dumped || lines.size() < 3)
            return false;

        for (int memory = 0; memory < 2; ++memory)
        {
            const auto bytes = juce::StringArray::fromTokens (lines[1 + memory], " ", {});

            if (bytes.size() != HidReport::size)
                return false;

            held[memory] = bytes[memoryByteOfEq2RightFrequency].getHexValue32();
        }

        return true;
    }

    // What the plug-in holds, read as a host reads its state: the memory it takes for the one
    // playing (HARDWARE AB) and the step of EQ2 R frequency; -1 for what could not be read.
    struct PluginHolds
    {
        int memory = -1, step = -1;
    };

    PluginHolds readPlugin (juce::AudioPluginInstance& plugin, const std::function<int (float)>& toUnit)
    {
        juce::MemoryBlock block;
        plugin.getStateInformation (block);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        PluginHolds holds;

        if (xml == nullptr)
            return holds;

        juce::MemoryBlock chunk;

        if (! chunk.fromBase64Encoding (xml->getChildElementAllSubText ("IComponent", {})))
            return holds;

        const auto state = StateFormat::decode (chunk.getData(), ComponentStateGuard::pluginStateBytes (chunk.getData(), chunk.getSize()), false);

        if (state->selectsBank)
        {
            constexpr int snapshot = (int) AutomatableParamId::SNAPSHOT;
            const auto& live = state->banks[(size_t) StateFormat::truncatedBankNumber (state->banks[0][(size_t) snapshot])];
            holds.step = toUnit (live[(size_t) AutomatableParamId::EQ2_R_FREQUENCY]);
        }

        for (const auto& setting : state->settings)
            if (setting.index == (int) NonAutomatableParamId::HARDWARE_AB)
                holds.memory = (int) setting.value;

        return holds;
    }

    struct Options
    {
        int rounds = 200, replugEvery = 10, switchEvery = 4, faultsEvery = 3, loadThreads = (int) std::max (1u, std::thread::hardware_concurrency());
        juce::int64 seed = -1;      // none given: a fresh one
        juce::String path;
        juce::File logCopy;         // where the stand-in's log is kept, pass or fail
    };

    bool parse (int argc, char** argv, Options& options, juce::String& error)
    {
        for (int i = 1; i < argc; ++i)
        {
            const juce::String arg (argv[i]);

            // Digits only, and few enough that the number cannot overflow.
            auto digits = [&] (int maxDigits, juce::String& text)
            {
                if (i + 1 >= argc)
                    return false;

                text = juce::String (argv[++i]);
                return text.isNotEmpty() && text.length() <= maxDigits && text.containsOnly ("0123456789");
            };

            auto number = [&] (int& target, int minimum)
            {
                juce::String text;

                if (! digits (9, text))
                    return false;

                target = text.getIntValue();
                return target >= minimum;
            };

            if (arg == "--rounds")                  { if (! number (options.rounds, 1)) { error = "--rounds takes a number of 1 or more"; return false; } }
            else if (arg == "--replug-every")       { if (! number (options.replugEvery, 1)) { error = "--replug-every takes a number of 1 or more"; return false; } }
            else if (arg == "--switch-every")       { if (! number (options.switchEvery, 0)) { error = "--switch-every takes a number (0: never)"; return false; } }
            else if (arg == "--faults-every")       { if (! number (options.faultsEvery, 0)) { error = "--faults-every takes a number (0: never)"; return false; } }
            else if (arg == "--load-threads")       { if (! number (options.loadThreads, 0)) { error = "--load-threads takes a number"; return false; } }
            else if (arg == "--log")
            {
                if (i + 1 >= argc || juce::String (argv[i + 1]).isEmpty()) { error = "--log takes a file"; return false; }

                options.logCopy = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[++i]));
            }
            else if (arg == "--seed")
            {
                juce::String text;

                if (! digits (18, text)) { error = "--seed takes a number (at most 18 digits)"; return false; }

                options.seed = text.getLargeIntValue();
            }
            else if (arg.startsWith ("-"))          { error = "unknown option " + arg; return false; }
            else if (options.path.isEmpty())        options.path = juce::File::getCurrentWorkingDirectory().getChildFile (arg).getFullPathName();
            else                                    { error = "one bundle only"; return false; }
        }

        if (options.path.isEmpty())
            error = "no bundle given";

        return options.path.isNotEmpty();
    }

    // The host's audio thread: blocks of 256 samples at 48 kHz, in real time.
    struct AudioThread
    {
        explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p)
        {
            thread = std::thread ([this]
            {
                juce::AudioBuffer<float> buffer (2, 256);
                juce::MidiBuffer midi;
                auto next = std::chrono::steady_clock::now();

                while (running.load())
                {
                    buffer.clear();
                    midi.clear();
                    plugin.processBlock (buffer, midi);
                    next += std::chrono::microseconds (5333);
                    std::this_thread::sleep_until (next);
                }
            });
        }

        ~AudioThread()
        {
            running = false;
            thread.join();
        }

        juce::AudioPluginInstance& plugin;
        std::atomic<bool> running { true };
        std::thread thread;
    };

    int run (const Options& options, StandInUnit& unit)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, options.path);
        juce::String error;
        auto plugin = types.isEmpty() ? nullptr : format.createInstanceFromDescription (*types[0], 48000.0, 256, error);

        if (plugin == nullptr)
        {
            std::cout << "FAIL loads " << options.path << " " << error << std::endl;
            return 1;
        }

        // The plug-in's own steps for the parameter, from the same code linked into this tool.
        LumentropePluginInstance reference;
        constexpr int index = (int) AutomatableParamId::EQ2_R_FREQUENCY;
        auto* referenceParameter = dynamic_cast<KvDawParameter*> (reference.getParameters()[index]);
        auto* hostParameter = plugin->getParameters()[index];
        const auto toUnit = LumentropeHidBridge::makeAutomatableToHardware (index);
        const auto fromUnit = LumentropeHidBridge::makeAutomatableFromHardware (index);

        plugin->prepareToPlay (48000.0, 256);
        AudioThread audio (*plugin);

        unit.send ("interval " + juce::String (reportIntervalMs));
        const auto firstAttach = unit.waitFor ([] (const juce::String& l) { return l.startsWith ("answered "); }, neverMs);

        if (firstAttach < 0)
        {
            std::cout << "FAIL the plug-in attaches the unit" << std::endl;
            return 1;
        }

        // Busy threads at the host's own priority, one a core by default.
        const lmt::test::BusyCores load (options.loadThreads, lmt::test::BusyCores::exactCount);
        // The rounds follow from the seed: the same seed plays the same rounds again (the
        // machine's timing aside).
        juce::Random random (options.seed);

        // Each memory gets steps of its own (even ones for A, odd ones for B), none of them
        // what either memory held before, so a step found in a memory it was not written for
        // can only have been carried there.
        const auto defaultStep = toUnit (reference.getParams().getAutomatableParam (index));
        std::vector<int> stepsFor[2];

        for (int raw = 1; raw <= 40; ++raw)
            if (toUnit (fromUnit (raw)) == raw && raw != defaultStep)
                stepsFor[raw % 2 == 0 ? 0 : 1].push_back (raw);

        int held[2] {};

        if (! readMemoryBytes (unit, held))
        {
            std::cout << "FAIL reads the unit's memories" << std::endl;
            return 1;
        }

        // As after every attach: the unit's next status report confirms the settings the
        // plug-in wrote when it attached (HARDWARE AB among them), and an A/B press before the
        // plug-in has read it would be taken for the unit not having taken them, and undone.
        if (unit.waitUntil ([&] { return ! unit.statusEchoAwaited; }, neverMs) < 0)
        {
            std::cout << "FAIL the plug-in reads the unit's status back after attaching" << std::endl;
            return 1;
        }

        auto memoryLetter = [] (int memory) { return juce::String (memory == 0 ? "A" : "B"); };

        // The host's last write of each step: for which memory, in which round, when. What a
        // failure names, beside the stand-in's line of what the unit took.
        struct WriteMade
        {
            int memory = -1, round = -1;
            juce::String time, how;
        };

        std::map<int, WriteMade> writesMade;

        auto describeWrite = [&] (int step) -> juce::String
        {
            const auto found = writesMade.find (step);

            if (found == writesMade.end())
                return "never written by the host";

            const auto& w = found->second;
            return "written for memory " + memoryLetter (w.memory) + " in round " + juce::String (w.round) + " at " + w.time + " s"
                   + (w.how.isEmpty() ? juce::String() : " (" + w.how + ")");
        };
        int crossedWrites = 0, undoneWrites = 0, checkedWrites = 0, switchesNotTaken = 0, timedOutWaits = 0, racingWrites = 0, takenOverWrites = 0;
        juce::String lastSwitch;   // how the unit last switched, for what goes wrong after it

        // Every host write is for the memory the plug-in showed when the write reached it; it
        // must land there (once that memory plays again, if the other one came meanwhile), and
        // never in the other.
        int waitingFor[2] { -1, -1 };

        // The step each memory took last.
        int lastTaken[2] { held[0], held[1] };

        // Late answers: set on the stand-in, taken by it, dropped by it before any answer came.
        int lateSet = 0, lateTaken = 0, lateDropped = 0;
        bool lateWaiting = false, losing = false;

        // Steps of the other memory's kind that the plug-in took for this one: A/B was pressed
        // right after the host wrote them, and the plug-in learnt of the switch first.
        std::set<int> takenOverFor[2];

        // A write made just before A/B was pressed: which memory it is for shows in the
        // plug-in's state. Read as a host reads it, that state is one moment of the plug-in's
        // message thread, published once per turn of its loop, so the write and the switch
        // may show in the same read. Then the plug-in's next state tells (the other memory's
        // own value once its report came: the write waits for the first memory), or where the
        // write lands first.
        // What a state shows counts only within one stay in a memory: a memory's values come
        // with its own report, after the switch, so the first reads of a stay may still show
        // the values of the memory left (after a visit there, the step it took).
        struct WriteBeforeSwitch
        {
            bool open = false;
            int step = -1, madeIn = -1, decided = -1;
            int waitingBefore[2] { -1, -1 }, heldBefore[2] { -1, -1 };
            int stay = -1;                  // the memory the state showed last
            bool ownShownInStay = false;    // a step other than this one shown in this stay
            bool stepShownFirstInStay = false;
            bool tookIn[2] { false, false };
            juce::String tookAt[2];     // the stand-in's line of each memory taking it
            int tookFirst = -1;         // the memory that took it first
            juce::String decidedBy;
        } racing;

        auto decideRacing = [&] (int memory, const juce::String& by)
        {
            if (racing.decided >= 0)
                return;

            racing.decided = memory;
            racing.decidedBy = by;
            unit.note ("step " + juce::String (racing.step) + ", written as A/B was pressed, is for memory " + memoryLetter (memory)
                       + ": " + by);
        };

        // One read of the plug-in's state while a write races a switch.
        auto observeRacing = [&] (const PluginHolds& holds)
        {
            if (! racing.open || racing.decided >= 0 || holds.memory < 0 || holds.step < 0)
                return;

            if (holds.memory != racing.stay)
            {
                racing.stay = holds.memory;
                racing.ownShownInStay = false;
                racing.stepShownFirstInStay = false;
            }

            const auto shown = holds.memory, left = 1 - holds.memory;

            if (holds.step == racing.step)
            {
                // Taken while the plug-in showed this memory: it is this memory's.
                if (racing.ownShownInStay)
                    decideRacing (shown, "the plug-in's state showed memory " + memoryLetter (shown) + " with another step, then this one");
                else if (racing.tookFirst >= 0)
                    decideRacing (racing.tookFirst, "the plug-in's state showed it as memory " + memoryLetter (shown) + " began to play, and memory "
                                                      + memoryLetter (racing.tookFirst) + " had taken it first");
                else
                    racing.stepShownFirstInStay = true;
            }
            else if (racing.stepShownFirstInStay)
            {
                // Shown as this memory began to play, then this memory's own: it was carried
                // from the memory left, and waits for it.
                decideRacing (left, "the plug-in's state showed it as memory " + memoryLetter (shown) + " began to play, then that memory's own step");
            }
            else
            {
                racing.ownShownInStay = true;
            }
        };

        // The step the host's parameter shows (the nearest of the unit's steps).
        auto hostStep = [&]
        {
            const auto shown = hostParameter->getValue();
            auto nearest = -1;
            auto distance = 2.0f;

            for (int raw = 0; raw <= 255; ++raw)
            {
                if (toUnit (fromUnit (raw)) != raw)
                    continue;

                if (const auto d = std::abs (referenceParameter->normalisedPositionOf (fromUnit (raw)) - shown); d < distance)
                {
                    distance = d;
                    nearest = raw;
                }
            }

            return nearest;
        };

        // What the plug-in's state showed when last read: each change goes into the log, with
        // what the host's parameter shows then.
        PluginHolds lastShown;

        auto readAndObserve = [&]
        {
            const auto holds = readPlugin (*plugin, toUnit);

            if (holds.memory != lastShown.memory || holds.step != lastShown.step)
            {
                lastShown = holds;
                unit.note ("the plug-in's state shows memory " + (holds.memory < 0 ? juce::String ("?") : memoryLetter (holds.memory))
                           + ", step " + juce::String (holds.step) + "; the host's parameter shows step " + juce::String (hostStep()));
            }

            observeRacing (holds);
            return holds;
        };

        auto timedOut = [&] (const juce::String& what)
        {
            ++timedOutWaits;
            std::cout << "  " << what << " (at " << clockNow() << " s)" << std::endl;
            unit.note ("FAIL: " + what);
        };

        // A late answer still on its way could take an older step after a newer one: it is
        // let arrive. A lost or late answer the stand-in still keeps for the plug-in's next
        // answers (the write was held for the other memory, or has not gone out yet) is
        // dropped, so that it never meets a later write.
        auto settleFaults = [&] (const juce::String& when)
        {
            if (losing)
            {
                losing = false;
                unit.send ("lose 0");

                if (unit.waitFor ([] (const juce::String& l) { return l.startsWith ("lose 0 ->"); }, neverMs) < 0)
                    timedOut (when + ": the stand-in unit did not take \"lose 0\" " + withinNever);
            }

            if (! lateWaiting)
                return;

            lateWaiting = false;
            unit.send ("late 0");
            juce::String outcome;

            if (unit.waitFor ([&] (const juce::String& l)
                {
                    if (! l.startsWith ("late 0 ->"))
                        return false;

                    outcome = l;
                    return true;
                }, neverMs) < 0)
            {
                timedOut (when + ": the stand-in unit did not take \"late 0\" " + withinNever);
                return;
            }

            if (outcome.contains ("dropped"))
                ++lateDropped;

            if (unit.waitUntil ([&] { return lateTaken >= lateSet - lateDropped; }, neverMs) < 0)
                timedOut (when + ": a late answer had not reached the unit " + juce::String (neverMs / 1000) + " s later");
        };

        unit.everyLine = [&] (const UnitLine& unitLine)
        {
            const auto& line = unitLine.text;
            const auto words = juce::StringArray::fromTokens (line, " ", {});

            if (words.size() == 3 && words[0] == "late" && ! line.contains ("->"))
                ++lateTaken;

            if (words.size() != 5 || words[0] != "set" || words[3] != juce::String (memoryByteOfEq2RightFrequency)
                || (words[2] != "A" && words[2] != "B"))
                return;

            const auto memory = words[2] == "A" ? 0 : 1;
            const auto& own = stepsFor[memory];
            const auto& others = stepsFor[1 - memory];
            const auto taken = words[4].getIntValue();
            const auto before = std::exchange (lastTaken[memory], taken);
            ++checkedWrites;

            // A write racing a switch is checked once it is known which memory it is for.
            if (racing.open && taken == racing.step)
            {
                racing.tookIn[memory] = true;
                racing.tookAt[memory] = unitLine.when();

                if (racing.tookFirst < 0)
                    racing.tookFirst = memory;

                if (racing.stepShownFirstInStay)
                    decideRacing (memory, "the plug-in's state showed it as memory " + memoryLetter (racing.stay)
                                            + " began to play, then memory " + memoryLetter (memory) + " took it first");

                return;
            }

            if (taken == waitingFor[memory])
                waitingFor[memory] = -1;

            // The memory held the host's latest write for it and took an older one after it:
            // that write is undone.
            if (before == held[memory] && taken != held[memory] && std::find (own.begin(), own.end(), taken) != own.end())
            {
                ++undoneWrites;
                std::cout << "  memory " << memoryLetter (memory) << " took step " << taken << " " << unitLine.when()
                          << " after the host's later write of step " << held[memory] << " for it (" << describeWrite (held[memory])
                          << "; step " << taken << ": " << describeWrite (taken) << "; last switch: " << lastSwitch << ")" << std::endl;
            }

            if (std::find (others.begin(), others.end(), taken) != others.end() && takenOverFor[memory].count (taken) == 0)
            {
                ++crossedWrites;
                std::cout << "  memory " << memoryLetter (memory) << " took step " << taken << " " << unitLine.when() << ", "
                          << describeWrite (taken) << " (last switch: " << lastSwitch << ")" << std::endl;
            }
        };

        // A new step for the memory active, written as the host does: from a thread of its own.
        auto writeNewStep = [&] (int memory)
        {
            for (;;)
            {
                const auto expected = stepsFor[memory][(size_t) random.nextInt ((int) stepsFor[memory].size())];

                // Neither memory holds it: a write racing a switch may count for either, and
                // shows where it lands.
                if (expected == held[0] || expected == held[1])
                    continue;

                const auto normalised = referenceParameter->normalisedPositionOf (fromUnit (expected));

                // Nor does the plug-in show it: after a switch back it shows the memory's older
                // value until the write held for it has landed, and JUCE's VST3 wrapper passes
                // a plug-in no host value equal to its parameter's own, so such a write never
                // reaches it.
                if (expected == readPlugin (*plugin, toUnit).step)
                    continue;

                unit.skipToEnd();
                waitingFor[memory] = expected;
                const auto time = clockNow();
                std::thread ([hostParameter, normalised] { hostParameter->setValue (normalised); }).join();
                held[memory] = expected;
                writesMade[expected] = { memory, unit.round, time, {} };
                unit.note ("the host writes step " + juce::String (expected) + " for memory " + memoryLetter (memory)
                           + ", the one the plug-in showed");
                return expected;
            }
        };

        // Waits until the write made for that memory is on the unit; the time it took, or -1.
        auto waitUntilLanded = [&] (int memory, int timeoutMs)
        {
            if (waitingFor[memory] < 0)
                return 0;

            return unit.waitUntil ([&] { return waitingFor[memory] < 0; }, timeoutMs);
        };

        // The racing write is for that memory: it waits there, and any memory that took it
        // before this was known is checked.
        auto closeRacing = [&] (int memory)
        {
            const auto other = 1 - memory;

            if (memory != racing.madeIn)
            {
                waitingFor[memory] = racing.step;
                held[memory] = racing.step;
                takenOverFor[memory].insert (racing.step);
                waitingFor[other] = racing.waitingBefore[other];
                held[other] = racing.heldBefore[other];
            }

            writesMade[racing.step].memory = memory;
            writesMade[racing.step].how = "A/B pressed as it was written; taken for memory " + memoryLetter (memory) + " as "
                                          + racing.decidedBy;
            racing.open = false;
            ++racingWrites;
            takenOverWrites += memory != racing.madeIn ? 1 : 0;

            if (racing.tookIn[memory] && waitingFor[memory] == racing.step)
                waitingFor[memory] = -1;

            if (racing.tookIn[other])
            {
                ++crossedWrites;
                std::cout << "  memory " << memoryLetter (other) << " took step " << racing.step << " " << racing.tookAt[other] << ", "
                          << describeWrite (racing.step) << (racing.tookIn[memory] ? "; memory " + memoryLetter (memory) + " took it "
                                                                                       + racing.tookAt[memory] : juce::String())
                          << " (last switch: " << lastSwitch << ")" << std::endl;
            }
        };

        std::vector<int> writeTimes, attachTimes;
        int lateWrites = 0, lateAttaches = 0, notAttached = 0, lostWhileAway = 0, lateWhileAway = 0, switches = 0, active = 0, step = -1;
        int lostWrites = 0, heldWrites = 0, faults = 0, returnsWithinSecond = 0, lateSwitches = 0;

        // Presses A/B on the unit; returns when it was pressed.
        auto pressOnly = [&] (int memory)
        {
            // A write held for the memory coming back, waiting to land there.
            unit.skipToEnd();
            heldWrites += waitingFor[memory] >= 0 ? 1 : 0;
            active = memory;
            unit.send ("ab " + memoryLetter (active));
            return juce::Time::getMillisecondCounter();
        };

        // Reads the plug-in's state for that long.
        auto observeFor = [&] (int ms)
        {
            const auto start = juce::Time::getMillisecondCounter();

            while (juce::Time::getMillisecondCounter() - start < (juce::uint32) ms)
            {
                unit.skipToEnd();
                readAndObserve();
                pump (1);
            }
        };

        // Waits until the plug-in has taken the press made at start.
        auto waitForSwitch = [&] (int memory, juce::uint32 start)
        {
            // The host writes next for the memory the plug-in takes for the one playing, which
            // it learns from the unit's next status report: on a busy machine that may take
            // longer than any fixed time. Its state tells.
            const auto took = unit.waitUntil ([&] { return readAndObserve().memory == memory; }, neverMs);
            const auto sincePress = (int) (juce::Time::getMillisecondCounter() - start);

            if (took < 0)
            {
                ++switchesNotTaken;
                std::cout << "  round " << unit.round << ": A/B pressed for memory " << memoryLetter (memory) << ": the plug-in did not take the switch "
                          << withinNever << " (at " << clockNow() << " s; last switch: " << lastSwitch << ")" << std::endl;
                unit.note ("FAIL: the plug-in did not take the press for memory " + memoryLetter (memory) + " " + withinNever);
            }
            else
            {
                unit.note ("the plug-in shows memory " + memoryLetter (memory) + ", " + juce::String (sincePress) + " ms after the press");

                if (sincePress > switchLimitMs)
                {
                    ++lateSwitches;
                    std::cout << "  late: A/B pressed for memory " << memoryLetter (memory) << ": the plug-in took the switch after " << sincePress << " ms" << std::endl;
                }
            }

            // A few reports more, so that the new memory's values have come too.
            while (juce::Time::getMillisecondCounter() - start < (juce::uint32) switchSettleMs)
            {
                unit.skipToEnd();
                readAndObserve();
                pump (5);
            }

            ++switches;
        };

        auto pressAB = [&] (int memory)
        {
            waitForSwitch (memory, pressOnly (memory));
        };

        // The memory plays now: the write held for it must land, within the resend time on
        // a machine that keeps up.
        auto landHeldWrite = [&] (int memory, int round)
        {
            if (waitingFor[memory] < 0)
                return;

            const auto heldStep = waitingFor[memory];
            const auto took = waitUntilLanded (memory, neverMs);

            if (took < 0)
            {
                ++lostWrites;
                std::cout << "  round " << round << ": step " << heldStep << ", " << describeWrite (heldStep)
                          << ", never reached it after it played again (at " << clockNow() << " s; last switch: " << lastSwitch << ")" << std::endl;
                unit.note ("FAIL: step " + juce::String (heldStep) + " never reached memory " + memoryLetter (memory));
                waitingFor[memory] = -1;
            }
            else if (took > heldWriteLimitMs)
            {
                ++lateWrites;
                std::cout << "  late: round " << round << ": step " << heldStep << ", written for memory " << memoryLetter (memory)
                          << ", reached it " << took << " ms after it played again" << std::endl;
            }
        };

        // A write waited for in its round: on the unit in time, late, or never (lost).
        auto landedOrLate = [&] (int took, int limitMs, const juce::String& what, int memory, int round)
        {
            if (took < 0)
            {
                ++lostWrites;
                waitingFor[memory] = -1;
                std::cout << "  round " << round << ": " << what << " did not reach the unit " << withinNever << " (at " << clockNow() << " s)" << std::endl;
                unit.note ("FAIL: " + what + " did not reach the unit " + withinNever);
            }
            else if (took > limitMs)
            {
                ++lateWrites;
                std::cout << "  late: round " << round << ": " << what << " reached the unit after " << took << " ms" << std::endl;
            }
        };

        // Plays that memory until the write held for it has landed, then goes back.
        auto visit = [&] (int memory, int round)
        {
            if (waitingFor[memory] < 0)
                return;

            const auto back = active;
            pressAB (memory);
            landHeldWrite (memory, round);
            pressAB (back);
        };

        for (int round = 1; round <= options.rounds; ++round)
        {
            if (! unit.startRound (round))
                timedOut ("round " + juce::String (round) + ": the stand-in unit did not take \"round\" " + withinNever);

            settleFaults ("round " + juce::String (round));
            landHeldWrite (active, round);

            // The write's answer is lost once or more, or reaches the unit late.
            const auto fault = options.faultsEvery > 0 && round % options.faultsEvery == 0 ? 1 + random.nextInt (4) : 0;
            const auto lateMs = fault == 4 ? 100 + random.nextInt (1400) : 0;

            // Taken by the stand-in before the host writes, so that it meets this write's answer.
            if (fault >= 1 && fault <= 3)
            {
                losing = true;
                unit.send ("lose " + juce::String (fault));

                if (unit.waitFor ([] (const juce::String& l) { return l.startsWith ("lose "); }, neverMs) < 0)
                    timedOut ("round " + juce::String (round) + ": the stand-in unit did not take \"lose\" " + withinNever);
            }
            else if (fault == 4)
            {
                ++lateSet;
                lateWaiting = true;
                unit.send ("late " + juce::String (lateMs));

                if (unit.waitFor ([] (const juce::String& l) { return l.startsWith ("late ") && l.contains ("->"); }, neverMs) < 0)
                    timedOut ("round " + juce::String (round) + ": the stand-in unit did not take \"late\" " + withinNever);
            }

            faults += fault > 0 ? 1 : 0;
            // A hand presses A/B on the unit: 0-30 ms after the unit took the write, or around
            // it before the plug-in may have got it (0-20 ms after the host wrote, or 0-40 ms
            // before: the plug-in learns of a press from the unit's next status report), or
            // 0-800 ms after a write whose answer was lost or is late.
            const auto switchRound = options.switchEvery > 0 && round % options.switchEvery == 0;
            const auto how = ! switchRound ? -1 : fault > 0 ? 2 : random.nextInt (2);
            const auto pressFirst = how == 1 && random.nextBool();
            const auto writtenFor = active;
            const int waitingBefore[2] { waitingFor[0], waitingFor[1] };
            const int heldBefore[2] { held[0], held[1] };
            juce::uint32 pressedAt = 0;

            if (pressFirst)
            {
                const int before[] { 0, 5, 10, 20, 30, 40 };
                pressedAt = pressOnly (1 - writtenFor);
                observeFor (before[random.nextInt ((int) std::size (before))]);
            }

            step = writeNewStep (writtenFor);

            if (switchRound)
            {
                if (how == 0)
                {
                    const auto took = waitUntilLanded (writtenFor, neverMs);
                    writeTimes.push_back (took < 0 ? neverMs : took);
                    landedOrLate (took, writeLimitMs, "the write of step " + juce::String (step), writtenFor, round);

                    const int delays[] { 0, 2, 5, 10, 20, 30 };
                    pump (delays[random.nextInt ((int) std::size (delays))]);
                }
                else
                {
                    // JUCE's hosting hands the write over at its next flush or audio block,
                    // and the plug-in learns of the switch from the unit's next status report:
                    // on a busy machine either may come first. The write is for the memory
                    // the plug-in showed when it got it, which its state tells.
                    racing = {};
                    racing.open = true;
                    racing.step = step;
                    racing.madeIn = writtenFor;

                    // Written while the plug-in showed that memory with another step.
                    racing.stay = writtenFor;
                    racing.ownShownInStay = true;
                    std::copy (std::begin (waitingBefore), std::end (waitingBefore), racing.waitingBefore);
                    std::copy (std::begin (heldBefore), std::end (heldBefore), racing.heldBefore);

                    if (! pressFirst)
                    {
                        const int soon[] { 0, 2, 5, 10, 15, 20 };
                        const int later[] { 0, 5, 20, 100, 200, 400, 800 };
                        observeFor (how == 1 ? soon[random.nextInt ((int) std::size (soon))]
                                             : later[random.nextInt ((int) std::size (later))]);
                    }
                }

                lastSwitch = "round " + juce::String (round) + ": A/B pressed " + (pressFirst ? "before" : "after") + " the host wrote step "
                           + juce::String (step) + (how == 0 ? " and the unit took it" : how == 1 ? ", before the plug-in may have got it"
                                                                                         : " with a lost or late answer");

                if (pressFirst)
                    waitForSwitch (1 - writtenFor, pressedAt);
                else
                    pressAB (1 - writtenFor);

                if (racing.open)
                {
                    // Once the switch is taken the plug-in's state shows the write within a
                    // report or two (one that waits for the first memory shows no more).
                    const auto start = juce::Time::getMillisecondCounter();

                    if (unit.waitUntil ([&]
                        {
                            readAndObserve();
                            return racing.decided >= 0
                                || (racing.stay == 1 - racing.madeIn && racing.ownShownInStay && ! racing.stepShownFirstInStay
                                    && juce::Time::getMillisecondCounter() - start > (juce::uint32) resendIntervalMs);
                        }, neverMs) < 0)
                        timedOut ("round " + juce::String (round) + ": the plug-in's state did not tell " + withinNever + " which memory step "
                                  + juce::String (step) + " is for");

                    auto reachedNeither = false;

                    if (racing.decided < 0)
                    {
                        // Shown in neither memory's values: it waits for the memory that does
                        // not play, or has not reached the plug-in yet. The memory that takes it
                        // first is the one; the other must never take it.
                        const auto back = active;

                        auto tookOne = [&] { return racing.tookIn[0] || racing.tookIn[1]; };

                        if (unit.waitUntil ([&] { return racing.decided >= 0 || tookOne(); }, writeLimitMs + 500) < 0)
                        {
                            // The other memory, for a while; then this one again, for as long
                            // as a busy machine may take.
                            pressAB (1 - back);
                            auto landed = unit.waitUntil (tookOne, heldWriteLimitMs) >= 0;
                            pressAB (back);
                            landed = landed || unit.waitUntil (tookOne, neverMs) >= 0;

                            if (! landed)
                            {
                                ++lostWrites;
                                reachedNeither = true;
                                std::cout << "  round " << round << ": step " << step << " reached neither memory (at " << clockNow()
                                          << " s; last switch: " << lastSwitch << ")" << std::endl;
                                unit.note ("FAIL: step " + juce::String (step) + " reached neither memory");
                            }
                        }

                        decideRacing (racing.tookIn[1 - back] && ! racing.tookIn[back] ? 1 - back : back,
                                      "where it landed, the plug-in's state having shown it in neither memory");
                    }

                    const auto memory = racing.decided;
                    closeRacing (memory);

                    // Counted once.
                    if (reachedNeither)
                        waitingFor[memory] = -1;
                }

                // Sometimes the first memory is back within the resend second.
                if (random.nextInt (3) == 0)
                {
                    pressAB (writtenFor);
                    ++returnsWithinSecond;
                }
            }
            else
            {
                // No switch: the write lands within the resend time of each lost answer.
                const auto limit = fault == 0 ? writeLimitMs
                                              : writeLimitMs + (fault >= 1 && fault <= 3 ? fault * resendIntervalMs : lateMs) + 500;
                const auto took = waitUntilLanded (writtenFor, neverMs);

                if (fault == 0)
                    writeTimes.push_back (took < 0 ? neverMs : took);

                landedOrLate (took, limit, "the write of step " + juce::String (step)
                                             + (fault == 0 ? juce::String() : fault == 4 ? " with a late answer" : " with " + juce::String (fault) + " lost answers"),
                              writtenFor, round);
            }

            if (round % options.replugEvery == 0)
            {
                // The plug-in that gets the unit back pushes the memory playing: a write held
                // for the other one is let land first.
                settleFaults ("round " + juce::String (round) + ", before the unit is unplugged");

                visit (1 - active, round);
                landHeldWrite (active, round);

                // Cables come back after any time: at once, during the plug-in's next look for
                // units, or long after.
                const int gaps[] { 0, 20, 100, 300, 700, 1200, 2500 };
                unit.send ("unplug");
                pump (gaps[random.nextInt ((int) std::size (gaps))]);

                // The host writes while the unit is away: the push after attaching carries it.
                step = writeNewStep (active);
                unit.send ("plug");
                const auto attached = unit.waitFor ([] (const juce::String& l) { return l.startsWith ("answered "); }, neverMs);
                attachTimes.push_back (attached < 0 ? neverMs : attached);

                if (attached < 0)
                {
                    ++notAttached;
                    waitingFor[active] = -1;
                    std::cout << "  round " << round << ": the replugged unit was not attached " << withinNever << " (at " << clockNow() << " s)" << std::endl;
                    unit.note ("FAIL: the replugged unit was not attached " + withinNever);
                }
                else if (attached > attachLimitMs)
                {
                    ++lateAttaches;
                    std::cout << "  late: round " << round << ": the replugged unit was attached after " << attached << " ms" << std::endl;
                }

                // The push follows the first answer within a report or two. On a busy machine
                // the host's write may reach the plug-in only after it, or the push may come
                // late: the write then lands later, as any other.
                if (attached >= 0 && waitUntilLanded (active, reportIntervalMs * 5) < 0)
                {
                    const auto took = waitUntilLanded (active, neverMs);

                    if (took < 0)
                    {
                        ++lostWhileAway;
                        waitingFor[active] = -1;
                        std::cout << "  round " << round << ": step " << step << ", written while the unit was away, never reached it after it came back (at "
                                  << clockNow() << " s)" << std::endl;
                        unit.note ("FAIL: step " + juce::String (step) + ", written while the unit was away, never reached it");
                    }
                    else
                    {
                        ++lateWhileAway;
                        std::cout << "  late: round " << round << ": the step written while the unit was away reached it "
                                  << reportIntervalMs * 5 + took << " ms after the plug-in's first answer" << std::endl;
                    }
                }

                // The unit's next status report confirms the settings the plug-in wrote when
                // attaching (HARDWARE AB among them): an A/B press before the plug-in has read it
                // would be taken for the unit not having taken them, and be undone a second later.
                if (attached >= 0 && unit.waitUntil ([&] { return ! unit.statusEchoAwaited; }, neverMs) < 0)
                    timedOut ("round " + juce::String (round) + ": the plug-in did not read the unit's status back after attaching it "
                              + withinNever);
            }
        }

        // Every write still held lands once its memory plays.
        settleFaults ("at the end");

        visit (1 - active, options.rounds);
        landHeldWrite (active, options.rounds);

        // A write carried into the other memory would be sent again after the resend time.
        pump (resendIntervalMs + 4 * reportIntervalMs);
        unit.skipToEnd();
        int heldAtEnd[2] {};
        const auto readAtEnd = readMemoryBytes (unit, heldAtEnd);

        if (! readAtEnd || heldAtEnd[0] != held[0] || heldAtEnd[1] != held[1])
        {
            ++crossedWrites;
            std::cout << "  the memories hold steps " << heldAtEnd[0] << " (A) and " << heldAtEnd[1] << " (B) at the end (at " << clockNow()
                      << " s), the host wrote " << held[0] << " and " << held[1] << " last (" << describeWrite (held[0]) << "; "
                      << describeWrite (held[1]) << ")" << std::endl;
        }

        plugin->releaseResources();

        auto slowest = [] (std::vector<int> v) { return v.empty() ? 0 : *std::max_element (v.begin(), v.end()); };
        auto median = [] (std::vector<int> v) { if (v.empty()) return 0; std::sort (v.begin(), v.end()); return v[v.size() / 2]; };

        // Late is what a busy machine does to a link: reported (LATE), never failed. A write in
        // the wrong memory, one lost or undone, and a wait that never ends fail.
        std::cout << (lateWrites == 0 ? "PASS " : "LATE ") << "every host write on the unit within " << writeLimitMs << " ms, a second more "
                  << "for each lost answer (" << writeTimes.size() << " writes, median " << median (writeTimes) << " ms, slowest "
                  << slowest (writeTimes) << " ms, " << lateWrites << " late)" << std::endl;
        std::cout << (lateAttaches == 0 ? "PASS " : "LATE ") << "every replugged unit attached within " << attachLimitMs << " ms ("
                  << attachTimes.size() << " replugs, median " << median (attachTimes) << " ms, slowest " << slowest (attachTimes)
                  << " ms, " << lateAttaches << " late)" << std::endl;
        std::cout << (lateWhileAway == 0 ? "PASS " : "LATE ") << "every host write made while the unit was away on it with the push after "
                  << "attaching (" << lateWhileAway << " later)" << std::endl;
        std::cout << (lateSwitches == 0 ? "PASS " : "LATE ") << "the plug-in took every A/B press on the unit within " << switchLimitMs / 1000
                  << " s (" << lateSwitches << " later)" << std::endl;

        std::cout << (notAttached == 0 ? "PASS " : "FAIL ") << "every replugged unit attached again (" << notAttached << " not "
                  << withinNever << ")" << std::endl;

        std::cout << (lostWhileAway == 0 ? "PASS " : "FAIL ") << "every host write made while the unit was away reached it once it was back ("
                  << lostWhileAway << " missing)" << std::endl;

        std::cout << (crossedWrites == 0 ? "PASS " : "FAIL ") << "no memory ever took a step written for the other ("
                  << checkedWrites << " steps taken, " << switches << " switches on the unit, " << crossedWrites << " carried over)" << std::endl;

        std::cout << (lostWrites == 0 && undoneWrites == 0 ? "PASS " : "FAIL ") << "every host write reached the memory it was made for and stayed ("
                  << faults << " writes with lost or late answers, " << lateSet << " late answers set ("
                  << lateDropped << " dropped as no answer came in their round), " << heldWrites << " held for a memory while the other played, "
                  << returnsWithinSecond << " returns within the resend second, " << lostWrites << " lost, " << undoneWrites
                  << " undone by an older step)" << std::endl;

        std::cout << (switchesNotTaken == 0 ? "PASS " : "FAIL ") << "the plug-in took every A/B press on the unit ("
                  << switchesNotTaken << " not " << withinNever << ")" << std::endl;

        std::cout << (timedOutWaits == 0 ? "PASS " : "FAIL ") << "every other wait for the unit or the plug-in ended ("
                  << racingWrites << " writes with A/B pressed before the plug-in may have got them, " << takenOverWrites
                  << " of them for the memory switched to; " << timedOutWaits << " not " << withinNever << ")" << std::endl;

        return notAttached == 0 && lostWhileAway == 0 && crossedWrites == 0 && lostWrites == 0 && undoneWrites == 0
                 && switchesNotTaken == 0 && timedOutWaits == 0 ? 0 : 1;
    }
}

int main (int argc, char** argv)
{
    lmt::test::stayHeadlessWithoutDisplay();

    const juce::String usage ("usage: lmt_link_soak [--rounds N] [--replug-every K] [--switch-every S] [--faults-every F]\n"
                              "                     [--load-threads T] [--seed X] [--log FILE] <path to .vst3>\n"
                              "With the stand-in unit preloaded (LD_PRELOAD=<build>/tools/lmt_unit_stub/liblmt_unit_stub.so),\n"
                              "loads the bundle through JUCE's VST3 hosting, processes audio on a thread of its own and keeps\n"
                              "T threads busy (default: one a core) while, N rounds long (default 200), a host thread writes\n"
                              "\"EQ2 R frequency\", every K rounds (default 10) the unit is unplugged and plugged back, and\n"
                              "every S rounds (default 4; 0 never) A/B is pressed on the unit, 0-30 ms after it took a write\n"
                              "or 0-20 ms after or 0-40 ms before the host wrote, and every F rounds (default 3; 0 never) the\n"
                              "write's answer is lost 1-3 times or reaches the unit 0.1-1.5 s late, A/B then pressed 0-800 ms\n"
                              "after it.\n"
                              "The rounds follow from the seed X, printed first (default: a new one each run); --seed with\n"
                              "that number plays the same rounds again.\n"
                              "Fails when a write lands in a memory it was not made for, never reaches the unit (60 s), or\n"
                              "is undone by an older step, when a replugged unit is not attached again, a write made while\n"
                              "the unit was away never reaches it, the plug-in never takes an A/B press, or another wait\n"
                              "for the unit or the plug-in never ends: exits with 1. Reports as LATE, without failing, a\n"
                              "write on the unit after 1040 ms (a second more a lost answer), a replugged unit attached after\n"
                              "3 s, a write made while away that missed the push, and a switch taken after 5 s.\n"
                              "The stand-in's log, with the soak's own lines (\"soak: ...\"), every line ending in its time\n"
                              "(seconds of the monotonic clock) and round, is kept when a check failed and named last;\n"
                              "--log FILE writes it to FILE (replaced whole) pass or fail.");

    if (argc >= 2 && (juce::String (argv[1]) == "--help" || juce::String (argv[1]) == "-h"))
    {
        std::cout << usage << std::endl;
        return 0;
    }

    Options options;
    juce::String error;

    if (! parse (argc, argv, options, error))
    {
        std::cerr << "lmt_link_soak: " << error << "\n" << usage << std::endl;
        return 2;
    }

    if (options.logCopy != juce::File() && ! ToolOutput::mayWrite ("lmt_link_soak", options.logCopy))
        return ToolOutput::refusedExitCode;

    if (! juce::SystemStats::getEnvironmentVariable ("LD_PRELOAD", {}).contains ("lmt_unit_stub"))
    {
        std::cerr << "lmt_link_soak needs the stand-in unit: LD_PRELOAD=<build>/tools/lmt_unit_stub/liblmt_unit_stub.so" << std::endl;
        return 2;
    }

    // The stand-in reads these when the plug-in first looks for units. The FIFO is made here:
    // a command written before the stand-in made it would make a plain file of that name,
    // and the stand-in would read that file once and no command after it.
    const auto fifo = juce::File::createTempFile (".fifo");
    const auto log = juce::File::createTempFile (".log");

    if (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600) != 0)
    {
        std::cerr << "lmt_link_soak: cannot make the FIFO " << fifo.getFullPathName() << ": " << std::strerror (errno) << std::endl;
        return 1;
    }

    setenv ("LMT_UNIT_STUB_CONTROL", fifo.getFullPathName().toRawUTF8(), 1);
    setenv ("LMT_UNIT_STUB_LOG", log.getFullPathName().toRawUTF8(), 1);
    setenv ("LMT_UNIT_STUB_SERIALS", "4660", 1);

    int result = 1;

    {
        juce::ScopedJuceInitialiser_GUI juce;

        // The reference instance linked into this tool sees no units: only the bundle talks to
        // the stand-in, as it would in a host.
        HidPlatform::setDefault (std::make_shared<NoUnitsPlatform>());

        if (options.seed < 0)
            options.seed = juce::Random().nextInt (std::numeric_limits<int>::max());

        std::cout << "seed " << options.seed << " (--seed " << options.seed << " plays these rounds again)" << std::endl;

        StandInUnit unit { fifo, log, 0, {} };
        result = run (options, unit);
        juce::DeletedAtShutdown::deleteAll();
    }

    fifo.deleteFile();

    if (options.logCopy != juce::File())
    {
        juce::MemoryBlock bytes;
        log.loadFileAsData (bytes);

        if (const auto written = ToolOutput::writeBytes (options.logCopy, bytes); written.failed())
        {
            std::cerr << "lmt_link_soak: cannot write " << options.logCopy.getFullPathName() << ": " << written.getErrorMessage() << std::endl;
            result = 1;
        }
        else
        {
            std::cout << "the stand-in unit's log: " << options.logCopy.getFullPathName() << " (seed " << options.seed << ")" << std::endl;
            log.deleteFile();
            return result;
        }
    }

    // The stand-in's log tells what the unit took and when: kept when a check failed.
    if (result != 0 && log.existsAsFile())
        std::cout << "the stand-in unit's log: " << log.getFullPathName() << " (seed " << options.seed << ")" << std::endl;
    else
        log.deleteFile();

    return result;
}
