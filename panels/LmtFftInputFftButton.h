#pragma once

#include "panels/LmtFftTextButton.h"

/**
    A route toggle of the analyser settings window ("Input", "Output"): drawn as the text
    buttons are, without their disabled look.

    Threads: message thread.
*/
class LmtFftInputFftButton  : public LmtFftTextButton
{
public:
    LmtFftInputFftButton() = default;

    void paintButton (juce::Graphics& g, bool, bool) override   { paintEnabled (g, 0x66); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LmtFftInputFftButton)
};
