#pragma once

#include "core/KvParamsManager.h"
#include <juce_gui_basics/juce_gui_basics.h>

class LumentropePluginInstance;

/**
    The chart area of the root view (1250 x 441 design units at the design size): grid,
    curves, handles, analyser, meters and the zoom button.

    This is the least the editor frame needs: the area itself, outlined. Its contents come
    with the chart's own work.

    Threads: message thread.
*/
class ChartPanelView  : public juce::Component
{
public:
    ChartPanelView (LumentropePluginInstance& instance, KvParamsManager& params);

    void paint (juce::Graphics&) override;

private:
    LumentropePluginInstance& instance;
    KvParamsManager& params;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChartPanelView)
};
