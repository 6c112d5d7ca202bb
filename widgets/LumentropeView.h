#pragma once

#include "core/KvParamsManager.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

class LumentropePluginInstance;
class HeaderPanelView;
class ChartPanelView;
class ParamsPanelView;

/**
    The editor's root view, laid out in design units (1250 x 706): the header 100 high at
    the top, the parameter panel 165 high at the bottom and the chart area between.

    Threads: message thread.
*/
class LumentropeView  : public juce::Component
{
public:
    LumentropeView (LumentropePluginInstance& instance, KvParamsManager& params);
    ~LumentropeView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    HeaderPanelView& getHeader() noexcept       { return *header; }
    ChartPanelView& getChart() noexcept         { return *chart; }
    ParamsPanelView& getParamsPanel() noexcept  { return *paramsPanel; }

    static constexpr int designWidth = 1250;
    static constexpr int designHeight = 706;
    static constexpr int headerHeight = 100;
    static constexpr int paramsPanelHeight = 165;

private:
    KvParamsManager* params;
    std::unique_ptr<HeaderPanelView> header;
    std::unique_ptr<ChartPanelView> chart;
    std::unique_ptr<ParamsPanelView> paramsPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumentropeView)
};
