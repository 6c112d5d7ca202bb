#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    What a handle knows of the chart to turn its centre into values: the chart's size, its
    frequency range (logarithmic across the width) and value range (dB, linear up the
    height), and the limits the band holds its dragged values in.

    Plain value type: any thread (the handles use it on the message thread).
*/
struct HandleAxes
{
    juce::Range<float> valueRange { -20.0f, 20.0f };
    juce::Range<float> frequencyRange { 10.0f, 5000.0f };
    juce::Range<float> valueLimits { -20.0f, 20.0f };
    juce::Range<float> frequencyLimits { 10.0f, 5000.0f };
    int width = 0, height = 0;

    /** Both ranges known and a size: a position can be computed. */
    bool isDrawable() const noexcept;

    /** The frequency of a column, held in the frequency limits. */
    float xToFrequency (float x) const noexcept;

    /** The value of a row, held in the value limits. */
    float yToValue (float y) const noexcept;
};
