#pragma once

#include "chart/handles/DigitalFilterHandle.h"

/**
    What the high-pass and the low-pass handles share: a drag moves the cut-off frequency
    only (the band node keeps the handle on the 0 dB line), and the value box sits above
    the handle, even beyond the box area.

    Threads: message thread.
*/
class CutFilterHandle  : public DigitalFilterHandle
{
public:
    void setValues (const float& f, const float& g, const float& q) override;

protected:
    /** The indices of the band's frequency and bypass on the first channel. */
    CutFilterHandle (ChartPanel& panel, int sectionMask, int channel, juce::Colour colour, const juce::Point<float>* position,
                     int frequencyLeftIndex, int bypassLeftIndex);

    void readValues() override;
    void snapValues() override;
    void applyDraggedCentre (juce::Point<float> centre) override;
    void placeTextBox (juce::Point<float> centre) override;

    const juce::NormalisableRange<double> frequencyParamRange;
};
