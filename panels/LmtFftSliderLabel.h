#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class LmtFftSlider;

/**
    A step caption beside an analyser settings knob ("min", "max", "-6dB" ...). Pressing
    it sets its knob to the step's value.

    Threads: message thread.
*/
class LmtFftSliderLabel  : public juce::Label
{
public:
    LmtFftSliderLabel (LmtFftSlider* owner, const juce::String& text, double value);

    void mouseDown (const juce::MouseEvent&) override;

    bool hasValue = false;
    double value = 0.0;
    LmtFftSlider* owner = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LmtFftSliderLabel)
};
