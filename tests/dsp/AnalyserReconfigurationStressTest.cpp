/*
 * Runs the analyser under constant change to expose races between the host's audio thread, the
 * engine's worker and the message thread. HostThread keeps calling the instance with noise and
 * re-prepares it at random, while the test body, acting as the message thread, picks random
 * setting, builder and plot changes and refreshes the display after each. The engine must stop its
 * worker whenever the builder goes or the engine is switched off. A second test destroys complete
 * rigs while their workers run.
 */
#include <gtest/gtest.h>

#include "AnalyserRig.h"
#include "dsp/analyser/LMT_FilterSpectralPlot.h"

#include <atomic>
#include <cstdlib>
#include <thread>

using lmt::test::pumpMessages;
using lmt::test::pumpUntil;

namespace
{
    // The run time can be set through the environment, in milliseconds. Values below 100, and text
    // that is not a number, which atoi turns into 0, give 100.
    int stressMilliseconds()
    {
        if (const auto* text = std::getenv ("LMT_ANALYSER_STRESS_MS"))
            return juce::jmax (100, std::atoi (text));

        return 2500;
    }

    /** The host's audio thread: blocks of noise, and now and then a release and a
        prepare at another rate and block size, as a host does between blocks.
    */
    struct HostThread
    {
        explicit HostThread (LumentropePluginInstance& p) : instance (p)
        {
            // Started in the constructor body, once stop and the counters are initialised, because
            // run() uses them at once.
            thread = std::thread ([this] { run(); });
        }

        ~HostThread()
        {
            // The flag must be set before the join, or run() would never return and the join would
            // block.
            stop = true;
            thread.join();
        }

        void run()
        {
            juce::Random random (3);
            juce::MidiBuffer midi;
            const int blockSizes[] = { 64, 256, 512, 1024 };
            const double rates[] = { 44100.0, 48000.0, 96000.0 };
            auto block = 512;
            juce::AudioBuffer<float> buffer (2, 1024);

            while (! stop.load())
            {
                // Happens about once in 400 blocks. Releasing and preparing on this same thread
                // means neither can overlap processBlock(), only the worker and the message
                // thread.
                if (random.nextInt (400) == 0)
                {
                    instance.releaseResources();
                    block = blockSizes[random.nextInt (4)];
                    instance.prepareToPlay (rates[random.nextInt (3)], block);
                    ++prepares;
                }

                // Now and then a block longer than announced.
                const auto length = random.nextInt (50) == 0 ? block * 2 : block;
                // The last argument keeps the existing memory when it is large enough. A doubled
                // block of 1024 needs 2048 samples, more than the initial 1024, so the buffer can
                // grow here.
                buffer.setSize (2, length, false, false, true);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < length; ++i)
                        buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

                instance.processBlock (buffer, midi);
                ++blocks;
                // Far quicker than real time, where 512 samples at 48 kHz last about 10.7 ms, so
                // more blocks meet each change.
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        }

        LumentropePluginInstance& instance;
        std::atomic<bool> stop { false };
        // Atomic because the test reads them while the audio thread may still be counting.
        std::atomic<int> blocks { 0 }, prepares { 0 };
        std::thread thread;
    };
}

// Under ThreadSanitizer and AddressSanitizer this is the check that nothing is
// reallocated under the audio thread, the worker or the display.
TEST (AnalyserReconfiguration, SettingsBuildersAndPlotsChangeWhileAudioFlows)
{
    std::unique_ptr<LumentropePluginInstance> instance (dynamic_cast<LumentropePluginInstance*> (createPluginFilter()));
    auto& engine = instance->getFftProcessor();
    auto& store = instance->getParams();
    instance->prepareToPlay (48000.0, 512);

    auto makeBuilder = [&] { return AnalyserLockstep::makeViewBuilder (engine, 640, 240); };

    auto builder = makeBuilder();
    engine.setEnabled (true);

    // Declared after the instance and the builder, so it is destroyed before them: the audio
    // thread is joined first, even when a failed ASSERT leaves the test early.
    HostThread host (*instance);
    juce::Random random (11);
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) stressMilliseconds();
    auto detaches = 0, switchOffs = 0, resolutions = 0;

    while (juce::Time::getMillisecondCounter() < end)
    {
        switch (random.nextInt (9))
        {
            case 0:
            {
                // Gives 6 to 12. The FFT order and the overlap are set by separate calls, so the
                // audio thread and the worker may run between the two.
                const auto r = 6 + random.nextInt (7);
                engine.setFftOrder (analyserFftOrderForResolution (r));
                engine.setOverlapOrder (analyserOverlapOrderForResolution (r));
                store.setNonAutomatableParam (nullptr, ANALYSER_RESOLUTION, r);
                ++resolutions;
                break;
            }

            case 1:
                if (builder != nullptr)
                {
                    builder.reset();
                    // Checked without pumping: the worker must have stopped by the time the
                    // builder's destructor returns.
                    ASSERT_FALSE (engine.isWorkerRunning()) << "detaching stops the worker";
                    ++detaches;
                }
                else
                {
                    builder = makeBuilder();
                }
                break;

            case 2:
                engine.setEnabled (false);
                // The host thread may request another reconfiguration during the wait. If none of
                // them finishes within two seconds, the check is skipped and the switch-off is not
                // counted.
                if (pumpUntil ([&] { return ! engine.isReconfigurationPending(); }, 2000))
                {
                    ASSERT_FALSE (engine.isWorkerRunning()) << "switching off stops the worker";
                    ++switchOffs;
                }
                // Not waited for, so the next random change can arrive while the restart is still
                // pending.
                engine.setEnabled (true);
                break;

            case 3:
                if (builder != nullptr)
                    builder->setRouteVisible (random.nextInt (2), random.nextBool());
                break;

            case 4:
                // A null plot removes the current one, so plots are added, replaced and removed
                // while the worker may be using them.
                engine.setFilterPlot (random.nextBool() ? std::make_unique<LMT_FilterSpectralPlot> (store) : nullptr, 0);
                break;

            case 5:
                store.setAutomatableParam (nullptr, EQ1_L_GAIN, random.nextFloat() * 30.0f - 15.0f);
                store.setAutomatableParam (nullptr, EQ1_L_BYPASS, (float) random.nextInt (2));
                break;

            case 6:
                if (builder != nullptr)
                    builder->reset (random.nextBool());
                break;

            case 7:
                if (builder != nullptr)
                    builder->setSize (200 + random.nextInt (1200), 100 + random.nextInt (400));
                break;

            case 8:
            {
                // Another processing mode (the cross spectrum among them) while the worker runs.
                const auto mode = random.nextInt (6);
                // The engine and the builder change mode in separate calls, so the worker can meet
                // one already changed and the other not yet.
                engine.setMode (mode);

                if (builder != nullptr)
                    builder->setMode (mode == 5 ? KvFftChartBuilder::correlationMode : KvFftChartBuilder::linesMode);
                break;
            }

            default:
                break;
        }

        // Pumping between refreshes lets pending reconfigurations run, so the display reads both
        // before and after they are applied.
        for (int frame = 0; frame < 3; ++frame)
        {
            engine.deliverSpectrum();
            pumpMessages (2);
        }
    }

    // This only asks the thread to end; the join comes with host's destructor. The builder is
    // therefore detached while a last block may still be in progress.
    host.stop = true;
    builder.reset();
    EXPECT_FALSE (engine.isWorkerRunning());
    // These lower bounds make sure the run really exercised the engine and did not pass by doing
    // nothing.
    EXPECT_GT (host.blocks.load(), 100);
    EXPECT_GT (detaches + switchOffs + resolutions, 10);
    RecordProperty ("blocks", host.blocks.load());
    RecordProperty ("prepares", host.prepares.load());
    RecordProperty ("detaches", detaches);
    RecordProperty ("switchOffs", switchOffs);
}

TEST (AnalyserReconfiguration, DestroyingARunningInstanceStopsItsWorker)
{
    for (int i = 0; i < 5; ++i)
    {
        lmt::test::AnalyserRig rig;
        ASSERT_TRUE (rig.engine.isWorkerRunning());
        rig.feed (4096, lmt::test::AnalyserRig::sine (1000.0, 48000.0));
        // No audio follows, so the rig may be torn down before the worker has taken the new plot.
        rig.engine.setFilterPlot (std::make_unique<LMT_FilterSpectralPlot> (rig.instance->getParams()), 0);
        // The rig's destructor releases the builder while the worker runs, then the instance.
    }
}
