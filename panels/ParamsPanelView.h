#pragma once

#include "core/KvParamsManager.h"
#include <juce_gui_basics/juce_gui_basics.h>

/**
    The parameter panel of the root view (1250 x 165 design units): one box
    of knobs per filter section of the selected channel.

    This is the least the editor frame needs: the area itself, outlined. Its contents come
    with the parameter panel's own work.

    Threads: message thread.
*/
class ParamsPanelView  : public juce::Component
{
public:
    explicit ParamsPanelView (KvParamsManager* params);

    void paint (juce::Graphics&) override;

private:
    KvParamsManager* params;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamsPanelView)
};
