#pragma once

#include "chart/curves/LMT_GraphPartNode.h"
#include "dsp/response/HpfStructCPP.h"

/**
    The curve of one channel's high-pass: the unit's stepped RC stage, once for 12 dB/oct
    and twice for 24 dB/oct. Its handle sits on the 0 dB line at the band's frequency; the
    handle's third value (its q) is the resonant switch, 1 or 0, which enables the handle's
    resonance box; the handle reads the resonance itself from its parameter.

    Threads: message thread.
*/
class HpfPartGraphNode  : public LMT_GraphPartNode
{
public:
    HpfPartGraphNode (ChartPanel& panel, int channel, juce::Colour colour);
    ~HpfPartGraphNode() override;

    void update() override;
    void setActive (bool active) override;
    void createHandle() override;
    void automatableParamChanged (int index, float value) override;
    void nonAutomatableParamChanged (int index, juce::var value) override;

    const HpfStructCPP& getModel() const noexcept   { return model; }

protected:
    void computeResponse() override;
    void updateHandlePosition() override;

private:
    const int bypassIndex, frequencyIndex, resonanceIndex, resonantIndex, slopeIndex;
    HpfStructCPP model;
    const juce::NormalisableRange<double> frequencyRangeOfParameter;
};
