#pragma once

#include "chart/curves/LMT_GraphPartNode.h"
#include "dsp/response/LpfStructCPP.h"

/**
    The curve of one channel's low-pass: two equal RC poles on the unit's whole-kHz steps.
    Its handle sits on the 0 dB line at the band's frequency. The band shows as engaged
    only while the channel's ENGAGE is on as well.

    Threads: message thread.
*/
class LpfPartGraphNode  : public LMT_GraphPartNode
{
public:
    LpfPartGraphNode (ChartPanel& panel, int channel, juce::Colour colour);
    ~LpfPartGraphNode() override;

    void update() override;
    void setActive (bool active) override;
    void createHandle() override;
    void automatableParamChanged (int index, float value) override;
    void nonAutomatableParamChanged (int index, juce::var value) override;

    const LpfStructCPP& getModel() const noexcept   { return model; }

protected:
    void refreshAfterResize() override      { update(); }
    void computeResponse() override;
    void updateHandlePosition() override;

private:
    /** Engaged: the channel's ENGAGE on and the band's bypass off. */
    bool isEngagedNow() const;

    const int bypassIndex, frequencyIndex, engageIndex;
    LpfStructCPP model;
    float frequency = -1.0f;
    const juce::NormalisableRange<double> frequencyRangeOfParameter;
};
