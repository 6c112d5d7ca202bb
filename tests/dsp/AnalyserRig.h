/*
 * Runs the analyser of a real plug-in instance from a test so that its results can be read at a
 * known point. The constructor prepares everything and lets the analyser settle on silence; feed()
 * then sends generated audio block by block and waits for the worker after each, and level() and
 * row() read the front data. The sample position runs on from one feed to the next, so a generator
 * continues without a phase jump.
 */
#pragma once

#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "dsp/analyser/AnalyserLockstep.h"
#include "dsp/analyser/AnalyserRoute.h"
#include "dsp/analyser/KvFftChartBuilder.h"
#include "support/MessageLoop.h"

#include <cmath>
#include <functional>
#include <memory>

namespace lmt::test
{
    /** A real plug-in instance with its analyser running the way the editor's analyser
        view runs it (6..50000 Hz, -90..0 dB, a chart builder attached, one spectrum taken
        per block), fed by the host's processBlock in lockstep with the worker.
    */
    struct AnalyserRig
    {
        using Generator = std::function<float (int channel, juce::int64 sampleIndex)>;

        explicit AnalyserRig (double rate = 48000.0, int resolution = 10, int block = 512,
                              int width = 1000, int height = 379)
            : instance (dynamic_cast<LumentropePluginInstance*> (createPluginFilter())),
              engine (instance->getFftProcessor()),
              sampleRate (rate),
              blockSize (block)
        {
            /* The builder, the resolution and the enabled state are set before prepareToPlay();
               settling comes last because it calls processBlock(). */
            builder = AnalyserLockstep::makeViewBuilder (engine, width, height);
            setResolution (resolution);
            engine.setEnabled (true);
            instance->setRateAndBufferSizeDetails (rate, block);
            instance->prepareToPlay (rate, block);
            settle();
        }

        /* The builder was made for the engine, which belongs to the instance, so it goes before
           the resources are released. */
        ~AnalyserRig()
        {
            builder.reset();
            instance->releaseResources();
        }

        void setResolution (int resolution)     { AnalyserLockstep::applyResolution (engine, resolution); }

        bool settle()
        {
            juce::AudioBuffer<float> silence (2, blockSize);
            juce::MidiBuffer midi;

            /* processBlock() works in place, so the buffer is cleared on each pass. Settling does
               not advance position: the first feed still starts at sample 0. */
            return AnalyserLockstep::settle (engine, [&]
            {
                silence.clear();
                instance->processBlock (silence, midi);
            });
        }

        /** numSamples of the generator, one spectrum asked for per block. */
        void feed (int numSamples, const Generator& generator, bool takeSpectra = true)
        {
            juce::AudioBuffer<float> block (2, blockSize);
            juce::MidiBuffer midi;

            for (int done = 0; done < numSamples; done += blockSize)
            {
                /* The last block may be short: 1200 samples in blocks of 512 run as 512, 512 and
                   176. */
                const auto length = juce::jmin (blockSize, numSamples - done);
                /* The final true lets the buffer keep its allocation when it shrinks. */
                block.setSize (2, length, false, false, true);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < length; ++i)
                        block.setSample (c, i, generator (c, position + i));

                if (takeSpectra)
                    engine.deliverSpectrum();

                instance->processBlock (block, midi);
                /* Without this wait the spectra would depend on how the two threads happen to be
                   scheduled. */
                AnalyserLockstep::waitUntilConsumed (engine);
                position += length;
            }

            /* Inside the loop each request comes before its block, so one more is needed after the
               last block. */
            if (takeSpectra)
                engine.deliverSpectrum();
        }

        void feedSilence (int numSamples)    { feed (numSamples, [] (int, juce::int64) { return 0.0f; }); }

        /** A sine of the given peak amplitude, the same on both channels unless given. */
        static Generator sine (double frequency, double rate, float amplitude = 1.0f, int onlyChannel = -1)
        {
            /* An onlyChannel of -1 drives both channels; 0 or 1 leaves the other one at zero. The
               phase comes from the absolute index in double precision, so it does not drift over
               long feeds. */
            return [=] (int channel, juce::int64 i)
            {
                if (onlyChannel >= 0 && channel != onlyChannel)
                    return 0.0f;

                return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) i / rate);
            };
        }

        int fftSize() const     { return engine.getActiveFftSize(); }
        /* Follows the active FFT size: at 48000 Hz a size of 4096 would give about 11.72 Hz per
           bin. */
        double binHz() const    { return sampleRate / fftSize(); }

        float level (int route, int bin) const
        {
            /* Missing levels become NaN, which fails a near or equal comparison instead of passing
               for silence. */
            const auto* levels = engine.getFrontLevels (route);
            return levels != nullptr ? levels[bin] : std::nanf ("");
        }

        float row (int route, int bin) const
        {
            return engine.getFrontSpectra()[(size_t) route].getSample (0, bin);
        }

        void setValue (int index, juce::var value)  { instance->getParams().setNonAutomatableParam (nullptr, index, value); }
        void setParam (int index, float value)      { instance->getParams().setAutomatableParam (nullptr, index, value); }

        std::unique_ptr<LumentropePluginInstance> instance;
        /* Bound to an object inside instance, so it must stay declared after it. */
        KvFftProcessor& engine;
        std::unique_ptr<KvFftChartBuilder> builder;
        double sampleRate;
        int blockSize;
        juce::int64 position = 0;
    };
}
