#pragma once

#include "panels/IOMeterPeak.h"

#include <vector>

/**
    One level bar: lit segments from the level down, in a red-yellow-green gradient, unlit
    ones above it in a dark grey. Segment paths and gradient are built per layout.

    Threads: message thread.
*/
class IOMeter  : public IOMeterPeak
{
public:
    explicit IOMeter (int channel);

    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::ColourGradient& getGradient() const noexcept    { return gradient; }

private:
    juce::ColourGradient gradient;
    std::vector<juce::Path> segments;
};
