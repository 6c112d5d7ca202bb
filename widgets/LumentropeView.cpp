/*
 * Creates, owns and stacks three child panels over a plain background; the header and the
 * parameter panel keep fixed heights.
 */
#include "widgets/LumentropeView.h"
#include "chart/panel/ChartPanelView.h"
#include "core/constants/Palette.h"
#include "panels/HeaderPanelView.h"
#include "panels/ParamsPanelView.h"

LumentropeView::LumentropeView (LumentropePluginInstance& instance, KvParamsManager& p)
    : params (&p)
{
    setName ("LumentropeView");

    header = std::make_unique<HeaderPanelView> (params);
    addAndMakeVisible (*header);

    chart = std::make_unique<ChartPanelView> (instance, *params);
    addAndMakeVisible (*chart);

    paramsPanel = std::make_unique<ParamsPanelView> (params);
    addAndMakeVisible (*paramsPanel);

    setOpaque (true);
}

LumentropeView::~LumentropeView()
{
    // The children go in the reverse of their creation order.
    paramsPanel.reset();
    chart.reset();
    header.reset();
}

void LumentropeView::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
}

void LumentropeView::resized()
{
    const int w = getWidth(), h = getHeight();
    header->setBounds (0, 0, w, headerHeight);
    // The chart takes what is left: at height 706 that is 706 - 100 - 165 = 441, from y 100 to
    // 541.
    chart->setBounds (0, headerHeight, w, h - headerHeight - paramsPanelHeight);
    paramsPanel->setBounds (0, h - paramsPanelHeight, w, paramsPanelHeight);
}
