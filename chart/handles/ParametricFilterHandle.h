#pragma once

#include "chart/handles/DigitalFilterHandle.h"

/**
    The handle of one of the parametric bands EQ1-EQ4: a drag moves the band's frequency
    (across) and gain (up and down), over the whole gain range whatever the gain lock says;
    the wheel sets its Q (switching AUTO Q off first, a shelf ignores it); the value box
    sits on the side of the handle away from the chart's middle.

    Threads: message thread.
*/
class ParametricFilterHandle  : public DigitalFilterHandle
{
public:
    ParametricFilterHandle (ChartPanel& panel, int sectionMask, int channel, juce::Colour colour,
                            const juce::Point<float>* position, int band);
    ~ParametricFilterHandle() override;

    /** The gain lock's limits: they reach the gain value box, not the handle's own drag. */
    void setGainLimits (float low, float high) override;
    juce::Range<float> getGainLimits() const override       { return gainLimits; }

    void setActive (bool shown) override;
    void automatableParamChanged (int index, float value) override;

    void setQ (const float&) override;
    void setValues (const float& f, const float& g, const float& q) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    int getBand() const noexcept                { return band; }
    bool isAutoQOn() const noexcept             { return autoQOn; }
    bool isShelfOn() const noexcept             { return shelfOn; }
    float getWheelQ() const noexcept            { return wheelValue; }

protected:
    void readValues() override;
    void snapValues() override;
    juce::var makeDragMessage() const override;
    void applyDraggedCentre (juce::Point<float> centre) override;
    void placeTextBox (juce::Point<float> centre) override;
    int getAuditionCode() const override;
    bool dragStepStartsAudition() const override    { return true; }

private:
    const int band;
    const juce::NormalisableRange<double> frequencyParamRange, gainParamRange, qParamRange;
    const int autoQIndex;
    const int shelfIndex;
    bool autoQOn = false;
    bool shelfOn = false;
    juce::Range<float> gainLimits;
};
