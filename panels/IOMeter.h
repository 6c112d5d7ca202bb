#pragma once

#include "panels/IOMeterPeak.h"

#include <vector>

/**
    One level bar: lit segments from the level down, in a red-yellow-green gradient, unlit
    ones above it in a dark grey. Segment paths and gradient are built per layout; the lit
    and the unlit segments are filled as one path each, rebuilt only when the level moves
    the boundary between them (one fill per colour instead of one per segment).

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
    void joinSegments (int unlit);

    std::vector<juce::Path> segments;
    juce::Path unlitSegments, litSegments;
    int joinedUnlit = -1;
};
