#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The title above an analyser settings knob ("RESOLUTION", "SPEED" ...): a plain
    centred label in the knobs' caption colour.

    Threads: message thread.
*/
class LmtFftSliderDescLabel  : public juce::Label
{
public:
    LmtFftSliderDescLabel()
    {
        setJustificationType (juce::Justification::centred);
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LmtFftSliderDescLabel)
};
