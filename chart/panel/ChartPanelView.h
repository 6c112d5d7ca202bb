#pragma once

#include "chart/panel/ChartBackground.h"
#include "chart/panel/ChartPanel.h"
#include "chart/panel/ZoomButton.h"
#include "core/KvParamsManager.h"
#include <memory>
#include "widgets/KvGradientMaskComponent.h"

class IOMeterPanel;
class LmtFftAnalyserView;
class LmtFftRuller;
class LumentropePluginInstance;

/**
    The chart area of the root view (1250 x 441 design units): the grid, the spectra behind
    the curves, the chart itself, the edge fades, the zoom button, and the unit's input and
    output meters at the sides, which it feeds with the unit's level readings.

    It assembles the chart and the editor panels (meters, analyser view), so it is built
    with the editor rather than in the chart's library.

    Threads: message thread.
*/
class ChartPanelView  : public juce::Component,
                        public KvParamsManager::NonAutomatableParamListener
{
public:
    ChartPanelView (LumentropePluginInstance& instance, KvParamsManager& manager);
    ~ChartPanelView() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void nonAutomatableParamChanged (int index, juce::var value) override;

    ChartPanel& getChartPanel() noexcept            { return chartPanel; }
    ChartBackground& getBackground() noexcept       { return background; }
    ZoomButton& getZoomButton() noexcept            { return zoomButton; }
    IOMeterPanel& getMeters (bool output) const     { return *meters[output ? 1 : 0]; }
    LmtFftAnalyserView& getAnalyserView() const     { return *analyserView; }
    bool isAnalyserOn() const noexcept              { return analyserOn; }

    static constexpr int designWidth = 1250, designHeight = 441;

private:
    void listenToLevels (int meterType, bool attach);

    KvParamsManager* manager;
    ChartPanel chartPanel;
    juce::OwnedArray<IOMeterPanel> meters;
    ChartBackground background;
    std::unique_ptr<LmtFftAnalyserView> analyserView;
    KvGradientMaskComponent mask;
    bool analyserOn = false;
    LmtFftRuller* ruler = nullptr;
    ZoomButton zoomButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChartPanelView)
};
