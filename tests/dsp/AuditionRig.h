/*
 * Sends generated signals through a real plug-in instance and measures what comes out. The rig
 * prepares the instance, writes to its parameter store and returns matching input and output
 * buffers; the free functions supply the signals and measure level, the strength of a single
 * frequency, or bitwise equality. The generators here depend only on channel and absolute sample
 * index, and the rig's position runs on between calls. Two rigs taken through the same runs
 * therefore receive identical input, and a tone has no phase jump between runs.
 */
#pragma once

#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "support/MessageLoop.h"
#include <cmath>
#include <functional>
#include <memory>

namespace lmt::test
{
    /** A real plug-in instance driven the way a host drives it: prepared, fed blocks of a
        generated signal, with the store written on the message thread between blocks.
    */
    struct AuditionRig
    {
        using Generator = std::function<float (int channel, juce::int64 sampleIndex)>;

        explicit AuditionRig (double rate = 48000.0, int block = 512)
            : instance (dynamic_cast<LumentropePluginInstance*> (createPluginFilter())),
              store (instance->getParams())
        {
            prepare (rate, block);
        }

        /* Can be called again to change rate or block size. It leaves position alone, so the
           signal goes on from the same sample index. */
        void prepare (double rate, int block)
        {
            sampleRate = rate;
            blockSize = block;
            instance->setRateAndBufferSizeDetails (rate, block);
            instance->prepareToPlay (rate, block);
        }

        void setParam (int index, float value)          { store.setAutomatableParam (nullptr, index, value); }
        float param (int index) const                   { return store.getAutomatableParam (index); }
        void setValue (int index, juce::var value)      { store.setNonAutomatableParam (nullptr, index, value); }

        /* Switches auditing on before writing the codes. A code of 0 means that no band is held on
           that side. */
        void audition (int leftCode, int rightCode)
        {
            setValue (NonAutomatableParamId::AUDITING_OPTION, true);
            setValue (NonAutomatableParamId::FILTER_AUDITION_LEFT, leftCode);
            setValue (NonAutomatableParamId::FILTER_AUDITION_RIGHT, rightCode);
        }

        /** Runs numSamples of the generator through processBlock; returns input and output. */
        std::pair<juce::AudioBuffer<float>, juce::AudioBuffer<float>> run (int numSamples, const Generator& generator)
        {
            juce::AudioBuffer<float> in (2, numSamples), out (2, numSamples), block (2, blockSize);
            juce::MidiBuffer midi;

            for (int start = 0; start < numSamples; start += blockSize)
            {
                /* The length follows the blockSize member, not the prepared size, so a test can
                   raise the member to send blocks longer than the instance was prepared for. */
                const auto length = juce::jmin (blockSize, numSamples - start);
                block.setSize (2, length, false, false, true);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < length; ++i)
                        block.setSample (c, i, generator (c, position + i));

                /* Copied first, because processBlock() overwrites the block with its output. */
                for (int c = 0; c < 2; ++c)
                    in.copyFrom (c, start, block, c, 0, length);

                instance->processBlock (block, midi);

                for (int c = 0; c < 2; ++c)
                    out.copyFrom (c, start, block, c, 0, length);

                position += length;
            }

            return { std::move (in), std::move (out) };
        }

        juce::AudioBuffer<float> output (int numSamples, const Generator& generator)
        {
            return run (numSamples, generator).second;
        }

        /* Rounded, not truncated, so that 0.1 s at 48000 Hz is 4800 samples even if the product
           lands just below it. */
        int samples (double seconds) const      { return (int) std::lround (seconds * sampleRate); }

        std::unique_ptr<LumentropePluginInstance> instance;
        /* Refers into instance, so it must stay declared after it. */
        LumentropeParamsManager& store;
        double sampleRate = 48000.0;
        int blockSize = 512;
        juce::int64 position = 0;
    };

    inline AuditionRig::Generator sine (double frequency, double sampleRate, float amplitude = 0.5f)
    {
        return [=] (int, juce::int64 n)
        {
            return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) n / sampleRate);
        };
    }

    inline AuditionRig::Generator constant (float left, float right)
    {
        return [=] (int channel, juce::int64) { return channel == 0 ? left : right; };
    }

    /** White noise in -0.5..0.5 that depends only on seed, channel and sample index. */
    inline AuditionRig::Generator noise (juce::uint64 seed = 1)
    {
        return [seed] (int channel, juce::int64 n)
        {
            /* The sum 2n + channel gives each sample of each channel its own number, and the
               shifts and multiplications then scatter neighbouring numbers. With no stored state,
               the same index gives the same value again. */
            auto x = seed * 0x9E3779B97F4A7C15ull + (juce::uint64) n * 2 + (juce::uint64) channel;
            x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
            x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
            x ^= x >> 31;
            /* Keeps the top 24 bits, which a float holds exactly. Dividing by 2^24 gives 0 up to
               just below 1, so the result runs from -0.5 to just below 0.5. */
            return (float) (x >> 40) / (float) (1 << 24) - 0.5f;
        };
    }

    inline double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
    {
        double sum = 0.0;

        /* The window must lie inside the buffer and must not be empty, since the sum is divided by
           its length. */
        for (int i = start; i < start + length; ++i)
            sum += juce::square ((double) buffer.getSample (channel, i));

        return std::sqrt (sum / length);
    }

    /** Amplitude of one frequency over a window holding a whole number of its periods. */
    inline double amplitudeAt (const juce::AudioBuffer<float>& buffer, int channel, int start, int length,
                               double frequency, double sampleRate)
    {
        /* Correlates the window with a cosine and a sine, so the result does not depend on the
           tone's phase. A tone of amplitude A adds up to A * length / 2, which the factor 2 /
           length turns back into A. Other tones cancel when they too fit the window a whole number
           of times. */
        double re = 0.0, im = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const auto phase = juce::MathConstants<double>::twoPi * frequency * (double) (start + i) / sampleRate;
            re += buffer.getSample (channel, start + i) * std::cos (phase);
            im += buffer.getSample (channel, start + i) * std::sin (phase);
        }

        return 2.0 * std::sqrt (re * re + im * im) / length;
    }

    /* The floor of 1e-12 makes silence read -240 dB instead of minus infinity. */
    inline double decibels (double ratio)   { return 20.0 * std::log10 (std::max (ratio, 1.0e-12)); }

    inline bool channelsEqual (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b,
                               int channel, int start, int length)
    {
        /* Compares bits, which is stricter than comparing values: 0.0 and -0.0 count as different. */
        return std::memcmp (a.getReadPointer (channel, start), b.getReadPointer (channel, start),
                            sizeof (float) * (size_t) length) == 0;
    }
}
