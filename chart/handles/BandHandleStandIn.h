#pragma once

#include "chart/handles/ChartHandle.h"

/**
    The handle every band has until its own kind is built: it sits at its band node's
    handle centre with the band kind's size, so that the chart finds the band under the
    pointer, and keeps the values its node gives it. It draws nothing and drags nothing.

    Threads: message thread.
*/
class BandHandleStandIn  : public ChartHandle
{
public:
    /** `centre` is the band node's handle position, read whenever the handle moves. */
    BandHandleStandIn (ChartPanel& panel, int sectionMask, int channel, juce::Colour colour,
                       const juce::Point<float>* centre, float size);

    void setFrequency (const float& f) override                     { frequency = f; updatePosition(); }
    void setGain (const float& g) override                          { gain = g; updatePosition(); }
    void setQ (const float& newQ) override                          { q = newQ; updatePosition(); }
    void setValues (const float& f, const float& g, const float& newQ) override;
    void updatePosition() override;

    float getFrequency() const noexcept     { return frequency; }
    float getGain() const noexcept          { return gain; }
    float getQ() const noexcept             { return q; }

private:
    const juce::Point<float>* centre;
};
