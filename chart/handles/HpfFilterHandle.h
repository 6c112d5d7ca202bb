#pragma once

#include "chart/handles/DigitalFilterHandle.h"

/**
    The handle of a channel's high-pass band: a drag moves its cut-off frequency only (the
    band node keeps the handle on the 0 dB line), the wheel raises or lowers its resonance
    and switches the resonant mode on, and the value box sits above the handle. While the
    resonant mode is off, the resonance value box is disabled.

    Threads: message thread.
*/
class HpfFilterHandle  : public DigitalFilterHandle
{
public:
    HpfFilterHandle (ChartPanel& panel, int sectionMask, int channel, juce::Colour colour, const juce::Point<float>* position);
    ~HpfFilterHandle() override;

    void setFrequency (const float&) override;

    /** The resonant switch (0 or 1): enables the resonance value box. */
    void setQ (const float&) override;
    void setValues (const float& f, const float& g, const float& resonant) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    bool isResonantOn() const noexcept      { return resonantOn; }

protected:
    void readValues() override;
    void snapValues() override;
    juce::var makeDragMessage() const override;
    void applyDraggedCentre (juce::Point<float> centre) override;
    void placeTextBox (juce::Point<float> centre) override;
    int getAuditionCode() const override;

    /** The band node hands back the stepped frequency during the drag and the handle takes it. */
    void pressBegan() override {}

private:
    void setResonantOn (bool on);

    const juce::NormalisableRange<double> frequencyParamRange, resonanceParamRange;
    const int resonantEnableIndex;
    bool resonantOn = false;
};
