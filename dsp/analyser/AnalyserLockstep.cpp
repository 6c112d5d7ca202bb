#include "dsp/analyser/AnalyserLockstep.h"

#include <thread>

namespace AnalyserLockstep
{
    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    bool waitForReconfiguration (KvFftProcessor& engine, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (engine.isReconfigurationPending())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            pumpMessages (5);
        }

        return true;
    }

    bool waitUntilConsumed (const KvFftProcessor& engine, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (engine.getNumSamplesWaiting() >= juce::jmax (1, engine.getHopSize()))
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            std::this_thread::yield();
        }

        return true;
    }
}
