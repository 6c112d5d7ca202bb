#pragma once

#include "chart/handles/PultecHandle.h"

/**
    The handle of one of the passive section's four bands, sitting on the band's own curve.
    A drag moves the band's frequency knob across and its amount up and down: the chart
    shows the amount in dB, the unit's controls are knobs, so the dragged dB value goes
    through the band's curve (PassiveAmountCurves) before it is published. Lo boost and lo
    cut share one frequency knob; the hi boost also takes the wheel, for its bandwidth.

    While the user holds the handle, the value box shows the dragged frequency with one
    decimal (italic between two of the unit's steps); released, it follows the parameter.

    The four bands differ only in data (`Spec`).

    Threads: message thread.
*/
class PassiveBandHandle  : public PultecHandle
{
public:
    enum class AmountCurve { loBoost, loCut, hiBoost, hiCut };
    enum class BoxSide { above, below };

    struct Spec
    {
        int leftMask;
        int amountLeftIndex, frequencyLeftIndex, bandwidthLeftIndex;     // -1: none
        juce::Range<float> valueLimits;                                 // dB on the chart
        juce::Point<float> pointerOffset;
        float sizeFactor;
        int auditionCode;
        AmountCurve curve;
        BoxSide boxSide;
        int boxMargin;                      // kept clear at the area's right and bottom
        float glowBackgroundScale;
    };

    PassiveBandHandle (ChartPanel& panel, int sectionMask, int channel, juce::Colour colour,
                       const juce::Point<float>* position, const Spec& spec);
    ~PassiveBandHandle() override;

    void setHandleSize (float w, float h) override;
    void setFrequency (const float&) override;
    void setQ (const float&) override;
    void setValues (const float& f, const float& amount, const float& bandwidth) override;
    void endDrag() override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    /** The knob value of a dragged dB value (the band's curve; cuts take positive dB). */
    float amountForValue (float dB) const noexcept;

    const Spec& getSpec() const noexcept        { return spec; }
    float getWheelBandwidth() const noexcept    { return wheelValue; }

protected:
    void readValues() override;
    void snapValues() override;
    juce::var makeDragMessage() const override;
    void applyDraggedCentre (juce::Point<float> centre) override;
    void placeTextBox (juce::Point<float> centre) override;
    int getAuditionCode() const override        { return spec.auditionCode; }
    void pressBegan() override;
    bool mayStartAudition() const override;

private:
    bool hasBandwidth() const noexcept          { return spec.bandwidthLeftIndex >= 0; }

    const Spec spec;
    const juce::NormalisableRange<double> frequencyParamRange, amountParamRange, bandwidthParamRange;
    float lastFrequency = -1.0f;
};

class PassiveLoBoostFilterHandle  : public PassiveBandHandle
{
public:
    PassiveLoBoostFilterHandle (ChartPanel&, int sectionMask, int channel, juce::Colour, const juce::Point<float>* position);
};

class PassiveLoCutFilterHandle  : public PassiveBandHandle
{
public:
    PassiveLoCutFilterHandle (ChartPanel&, int sectionMask, int channel, juce::Colour, const juce::Point<float>* position);
};

class PassiveHiBoostFilterHandle  : public PassiveBandHandle
{
public:
    PassiveHiBoostFilterHandle (ChartPanel&, int sectionMask, int channel, juce::Colour, const juce::Point<float>* position);
};

class PassiveHiCutFilterHandle  : public PassiveBandHandle
{
public:
    PassiveHiCutFilterHandle (ChartPanel&, int sectionMask, int channel, juce::Colour, const juce::Point<float>* position);
};
