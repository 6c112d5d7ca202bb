/*
 * Builds test sines and measures levels, doing the maths in double and keeping samples in float.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <cmath>

namespace lmt::test
{
    /** A sine of the given peak amplitude on every channel, starting at phase 0. */
    inline juce::AudioBuffer<float> makeSine (int channels, int samples, double hz, double rate, float amplitude,
                                              int startSample = 0)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int i = 0; i < samples; ++i)
        {
            /* Passing the running sample count as startSample keeps the phase continuous from one
               block to the next. */
            const auto v = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (startSample + i) / rate);
            for (int c = 0; c < channels; ++c)
                buffer.setSample (c, i, v);
        }
        return buffer;
    }

    /* Amplitude ratio, so 20 dB gives 10 and -20 dB gives 0.1. */
    inline float dbToGain (double db)    { return (float) std::pow (10.0, db / 20.0); }

    inline double rms (const float* data, int n)
    {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += (double) data[i] * data[i];
        /* n must be above 0 because it divides the sum. Whole cycles of a sine with peak 1 give
           about 0.707. */
        return std::sqrt (sum / n);
    }
}
