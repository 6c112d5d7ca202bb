#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

/**
    The older analyser's grid: frequency lines at 1-2-5 steps with labels ("20", "1k",
    "10k") and level lines every 10 dB (every 20 dB when the range passes 90 dB) with
    labels, drawn in the analyser's own mapping.

    Thread: message thread.
*/
class KV_FFT_Scale
{
public:
    std::function<float (float hz)> frequencyToX;
    float minHz = 20.0f, maxHz = 20000.0f;
    float maxDb = 0.0f, minDb = -90.0f;
    juce::Colour lineColour { 0x30ffffff }, textColour { 0xa0ffffff };
    bool showFrequencyLabels = true, showLevelLabels = true;

    /** Draws into the plot area; labels go inside it, or into the margins when given. */
    void paint (juce::Graphics&, juce::Rectangle<int> plotArea,
                juce::Rectangle<int> levelLabelArea = {}, juce::Rectangle<int> frequencyLabelArea = {}) const;

    static juce::String frequencyText (float hz);
};
