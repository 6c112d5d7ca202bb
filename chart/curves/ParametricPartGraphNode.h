#pragma once

#include "chart/curves/LMT_GraphPartNode.h"
#include "dsp/response/BandCoefficients.h"

/**
    The curve of EQ1-EQ4 of one channel: the bell, or for EQ1 and EQ4 with their SHELF
    switch on, the low or high shelf at Q 0.707.

    Threads: message thread.
*/
class ParametricPartGraphNode  : public LMT_GraphPartNode
{
public:
    /** band: 0-3 for EQ1-EQ4. */
    ParametricPartGraphNode (ChartPanel& panel, int channel, juce::Colour colour, int band);
    ~ParametricPartGraphNode() override;

    void update() override;
    void setActive (bool active) override;
    void createHandle() override;
    void automatableParamChanged (int index, float value) override;
    void nonAutomatableParamChanged (int index, juce::var value) override;

    int getBand() const noexcept        { return band; }
    bool isShelfOn() const noexcept     { return shelfOn; }

protected:
    void computeResponse() override;
    void updateHandlePosition() override;

private:
    void setBlocks();

    const int band;
    const int bypassIndex, frequencyIndex, gainIndex, qIndex, shelfIndex;
    const bool lowShelfBand;
    PeakingCoefficients peaking;
    LowShelfCoefficients lowShelf;
    HighShelfCoefficients highShelf;
    float frequency = -1.0f, gain = -1.0f, q = -1.0f;
    bool shelfOn = false;
};
