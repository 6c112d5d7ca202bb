/*
 * Outlines the chart area with a dark line inside its own bounds; the instance and parameters are
 * held by reference, so both must outlive the view.
 */
#include "chart/ChartPanelView.h"
#include "core/constants/Palette.h"

ChartPanelView::ChartPanelView (LumentropePluginInstance& i, KvParamsManager& p)
    : instance (i), params (p)
{
    setName ("ChartPanelView");
}

void ChartPanelView::paint (juce::Graphics& g)
{
    g.setColour (Palette::shadeDark);
    g.drawRect (getLocalBounds());
}
