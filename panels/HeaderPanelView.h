#pragma once

#include "core/KvParamsManager.h"
#include <juce_gui_basics/juce_gui_basics.h>

/**
    The header bar of the root view (1250 x 100 design units): engage,
    channel mode and selector, focus, output level and title.

    This is the least the editor frame needs: the area itself, outlined. Its contents come
    with the header's own work.

    Threads: message thread.
*/
class HeaderPanelView  : public juce::Component
{
public:
    explicit HeaderPanelView (KvParamsManager* params);

    void paint (juce::Graphics&) override;

private:
    KvParamsManager* params;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderPanelView)
};
