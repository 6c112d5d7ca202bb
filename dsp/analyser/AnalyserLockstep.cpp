/*
 * Drives the analyser engine and its display side from one thread, at the caller's pace. The two
 * waits poll the engine, keep it moving between polls, and give up with false once their time is
 * over.
 */
#include "dsp/analyser/AnalyserLockstep.h"

#include "dsp/analyser/AnalyserRoute.h"

#include <thread>

namespace AnalyserLockstep
{
    std::unique_ptr<KvFftChartBuilder> makeViewBuilder (KvFftProcessor& engine, int width, int height)
    {
        // The ranges come before the size: without a size they are only stored, so the one layout
        // in setSize already uses them.
        auto builder = std::make_unique<KvFftChartBuilder> (engine);
        builder->setFrequencyRange (6.0f, 50000.0f);
        builder->setDbRange (-90.0f, 0.0f);
        builder->setSize (width, height);
        return builder;
    }

    void applyResolution (KvFftProcessor& engine, int resolution)
    {
        engine.setFftOrder (analyserFftOrderForResolution (resolution));
        engine.setOverlapOrder (analyserOverlapOrderForResolution (resolution));
    }

    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    bool settle (KvFftProcessor& engine, const std::function<void()>& processSilentBlock, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        // Checked before the time, so an engine with nothing pending returns true at once.
        while (engine.isReconfigurationPending())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            processSilentBlock();
            engine.deliverSpectrum();
            pumpMessages (10);
        }

        return true;
    }

    bool waitUntilConsumed (KvFftProcessor& engine, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        // The lower bound of 1 lets the loop end when the hop size is 0. With a hop of 512 and
        // 1300 samples waiting, it ends at 276.
        while (engine.getNumSamplesWaiting() >= juce::jmax (1, engine.getHopSize()))
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            engine.wakeWorker();
            std::this_thread::yield();
        }

        return true;
    }
}
