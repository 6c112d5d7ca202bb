#pragma once

#include "core/KvParamsManager.h"
#include <juce_gui_basics/juce_gui_basics.h>

/**
    The black bar at the bottom of the editor that explains the hovered control. The
    editor places it in window pixels (round(40 x scale) high), keeps it on top and shows
    it while HINTS VISIBLE is on. Clicks pass through it.

    This is the least of the bar the editor needs; the help texts and their formatted
    display come with the hint bar's own work.

    Threads: message thread.
*/
class HintBar  : public juce::Component
{
public:
    explicit HintBar (KvParamsManager* params);

    void paint (juce::Graphics&) override;

private:
    KvParamsManager* params;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HintBar)
};
