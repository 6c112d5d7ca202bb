#pragma once

#include "chart/curves/LMT_GraphPartNode.h"
#include "dsp/response/PultecStructCPP.h"

/**
    The curve of one of the passive section's four bands of one channel (lo boost, lo cut,
    hi boost, hi cut), taken from the node's own copy of the R-L-C network: the band's knobs
    move their part of the network, and the whole network's response is drawn. The handle
    sits on the curve at the band's frequency.

    The four kinds differ only in data: which knobs they follow, how each reaches the
    model and the handle, and the layout of their drag message (`Spec`).

    Threads: message thread.
*/
class PassivePartGraphNode  : public LMT_GraphPartNode
{
public:
    using Setter = void (PultecStructCPP::*) (float);
    using Getter = float (PultecStructCPP::*) () const;

    struct Knob
    {
        int leftIndex = -1;         // -1: the band has no such knob
        Setter set = nullptr;
    };

    struct Spec
    {
        int leftMask;
        Knob amount, frequency, bandwidth;
        Getter bandFrequency;
        bool amountSnapped;             // through the parameter's steps, else clamped to 0..10
        int siblingLeftMask;            // the band sharing the frequency knob, or 0
        bool frequencyWrittenFirst;     // order of a drag's parameter writes
    };

    PassivePartGraphNode (ChartPanel& panel, int channel, juce::Colour colour, const Spec& spec);
    ~PassivePartGraphNode() override;

    void update() override;
    void setActive (bool active) override;
    void createHandle() override;
    void automatableParamChanged (int index, float value) override;
    void nonAutomatableParamChanged (int index, juce::var value) override;

    const PultecStructCPP& getModel() const noexcept    { return model; }

protected:
    void refreshAfterResize() override      { update(); }
    void computeResponse() override;
    void updateHandlePosition() override;

private:
    int indexOf (const Knob& knob) const noexcept   { return knob.leftIndex < 0 ? -1 : knob.leftIndex + channel; }
    float amountValue (float value) const;
    void showEngagedState();
    void applyDrag (const juce::var& message);
    void followSiblingFrequency (float frequencyHz);

    const Spec spec;
    const int engageIndex, passiveBypassIndex, amountIndex, frequencyIndex, bandwidthIndex, siblingMask;
    PultecStructCPP model;
    juce::NormalisableRange<double> amountRange, frequencyRangeOfParameter;
    float cachedAmount = -1.0f, cachedFrequency = -1.0f, cachedBandwidth = -1.0f;
};

class LoBoostPartGraphNode  : public PassivePartGraphNode
{
public:
    LoBoostPartGraphNode (ChartPanel& panel, int channel, juce::Colour colour);
};

class LoCutPartGraphNode  : public PassivePartGraphNode
{
public:
    LoCutPartGraphNode (ChartPanel& panel, int channel, juce::Colour colour);
};

class HiBoostPartGraphNode  : public PassivePartGraphNode
{
public:
    HiBoostPartGraphNode (ChartPanel& panel, int channel, juce::Colour colour);
};

class HiCutPartGraphNode  : public PassivePartGraphNode
{
public:
    HiCutPartGraphNode (ChartPanel& panel, int channel, juce::Colour colour);
};
