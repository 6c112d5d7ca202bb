#pragma once

#include "chart/handles/CutFilterHandle.h"

/**
    The handle of a channel's high-pass band: a drag moves its cut-off frequency only (the
    band node keeps the handle on the 0 dB line), the wheel raises or lowers its resonance
    and switches the resonant mode on, and the value box sits above the handle. While the
    resonant mode is off, the resonance value box is disabled.

    Threads: message thread.
*/
class HpfFilterHandle  : public CutFilterHandle
{
public:
    HpfFilterHandle (ChartPanel& panel, int sectionMask, int channel, juce::Colour colour, const juce::Point<float>* position);
    ~HpfFilterHandle() override;

    /** The resonant switch (0 or 1): enables the resonance value box. */
    void setQ (const float&) override;
    void setValues (const float& f, const float& g, const float& resonant) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    bool isResonantOn() const noexcept      { return resonantOn; }

protected:
    juce::var makeDragMessage() const override;
    int getAuditionCode() const override;

    /** The band node hands back the stepped frequency during the drag and the handle takes it. */
    void pressBegan() override {}

private:
    void setResonantOn (bool on);

    const juce::NormalisableRange<double> resonanceParamRange;
    const int resonantEnableIndex;
    bool resonantOn = false;
};
