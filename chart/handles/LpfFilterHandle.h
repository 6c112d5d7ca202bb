#pragma once

#include "chart/handles/DigitalFilterHandle.h"

/**
    The handle of a channel's low-pass band: a drag moves its cut-off frequency only, the
    wheel does nothing, and the value box sits above the handle.

    Threads: message thread.
*/
class LpfFilterHandle  : public DigitalFilterHandle
{
public:
    LpfFilterHandle (ChartPanel& panel, int sectionMask, int channel, juce::Colour colour, const juce::Point<float>* position);
    ~LpfFilterHandle() override;

    void setFrequency (const float&) override;
    void setValues (const float& f, const float& g, const float& q) override;

protected:
    void readValues() override;
    void snapValues() override;
    juce::var makeDragMessage() const override;
    void applyDraggedCentre (juce::Point<float> centre) override;
    void placeTextBox (juce::Point<float> centre) override;
    int getAuditionCode() const override;

private:
    const juce::NormalisableRange<double> frequencyParamRange;
};
