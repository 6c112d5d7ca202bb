#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <cmath>

namespace lmt::test
{
    /** Runs stereo blocks through a prepared processor at the pace of real time, on a thread
        of its own, as a host's audio thread does: white noise, a 1 kHz sine, or both. */
    class RealTimeAudioFeed  : public juce::Thread
    {
    public:
        enum class Signal { noise, sine, noiseAndSine };

        static constexpr double sampleRate = 48000.0;
        static constexpr int blockSize = 512;

        RealTimeAudioFeed (juce::AudioProcessor& p, Signal s)
            : juce::Thread ("audio feed"), processor (p), signal (s)
        {
            startThread (juce::Thread::Priority::high);
        }

        // Joined, never killed: a kill aborts the test program on a busy machine.
        ~RealTimeAudioFeed() override   { stopThread (-1); }

        juce::int64 getBlocksRun() const noexcept   { return blocks.load(); }

        void run() override
        {
            juce::AudioBuffer<float> block (2, blockSize);
            juce::MidiBuffer midi;
            juce::Random random (1);
            const auto blockMs = 1000.0 * blockSize / sampleRate;
            const auto withNoise = signal != Signal::sine, withSine = signal != Signal::noise;
            auto next = juce::Time::getMillisecondCounterHiRes();
            juce::int64 position = 0;

            while (! threadShouldExit())
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto noise = withNoise ? 0.25f * (random.nextFloat() * 2.0f - 1.0f) : 0.0f;
                    const auto sine = withSine ? 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) (position + i) / sampleRate) : 0.0f;
                    block.setSample (0, i, noise + sine);
                    block.setSample (1, i, noise + sine);
                }

                position += blockSize;
                processor.processBlock (block, midi);
                blocks.fetch_add (1);
                next += blockMs;
                const auto now = juce::Time::getMillisecondCounterHiRes();

                if (next > now)
                    wait ((int) (next - now));
                else
                    next = now;
            }
        }

    private:
        juce::AudioProcessor& processor;
        const Signal signal;
        std::atomic<juce::int64> blocks { 0 };
    };
}
