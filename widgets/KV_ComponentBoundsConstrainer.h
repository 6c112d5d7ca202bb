#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Size limits and a fixed aspect ratio for the editor's resize corner. The corner drives
    the size through SCALE FACTOR, so a resize's start and end need no bracketing. */
class KV_ComponentBoundsConstrainer  : public juce::ComponentBoundsConstrainer
{
public:
    void resizeStart() override {}
    void resizeEnd() override {}
};
