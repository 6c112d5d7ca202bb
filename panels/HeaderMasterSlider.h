#pragma once

#include "core/KvParamsManager.h"
#include "widgets/KvAutomatableGesture.h"
#include "widgets/KvSlider.h"
#include "widgets/TypedValueLabel.h"

/**
    The output level of one channel (OUT LEVEL L or R) in the header: a small dial icon
    whose needle turns 153 degrees for 10 dB, and the value text beside it, which a double
    click edits. A drag, a wheel step and a typed value are each one change gesture.

    Threads: message thread.
*/
class HeaderMasterSlider  : public KvSlider,
                            public juce::Slider::Listener,
                            public juce::Label::Listener,
                            public KvParamsManager::AutomatableParamListener
{
public:
    HeaderMasterSlider (KvParamsManager* params, int paramIndex);
    ~HeaderMasterSlider() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    void automatableParamChanged (int index, float value) override;
    void sliderValueChanged (juce::Slider*) override;
    void labelTextChanged (juce::Label*) override;

    void updateIcon (float value);
    void setValueInGesture (float value);

    juce::Label& getValueLabel() noexcept       { return valueLabel; }
    const juce::Path& getIcon() const noexcept  { return icon; }
    int getParamIndex() const noexcept          { return paramIndex; }

    /** The needle's turn for a value: 2.670354 rad (153 degrees) per 10 dB. */
    static constexpr float radiansPerUnit = 2.670354f / 10.0f;

private:
    /** The parameter's own text for a value (the framework's text would add the unit). */
    juce::String valueText (double value) const  { return textFromValueFunction != nullptr ? textFromValueFunction (value) : juce::String (value); }

    TypedValueLabel valueLabel;
    juce::Path icon;
    KvParamsManager* params;
    const int paramIndex;
    const juce::Colour editingTextColour;
    juce::NormalisableRange<double> range { 0.0, 1.0 };
    KvAutomatableGesture gesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderMasterSlider)
};
