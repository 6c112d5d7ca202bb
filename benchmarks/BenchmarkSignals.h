#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace lmt::bench
{
    /** A stereo block of repeatable white noise at about -6 dBFS peak. */
    inline juce::AudioBuffer<float> makeNoise (int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        juce::Random random (7);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);
        return buffer;
    }
}
