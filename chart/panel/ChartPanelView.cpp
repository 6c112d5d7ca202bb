/*
 * Lays out the chart page and feeds it from parameter changes. Grid, analyser, chart panel and
 * mask are placed to share one rectangle, with a meter on each side. nonAutomatableParamChanged
 * sends level values to the meters and the scale to the background, and keeps the analyser state
 * that paintOverChildren and visibilityChanged read. LEVEL_METER_TYPE decides which set of level
 * parameters the page listens to.
 */
#include "chart/panel/ChartPanelView.h"

#include "core/ParameterTables.h"
#include "core/constants/Palette.h"
#include "panels/IOMeterPanel.h"
#include "panels/LmtFftAnalyserView.h"

namespace
{
    // Matches the grid's area: the background sits at x 78, so its left and right of 42.5 and 1080
    // come to 120.5 and 1158, the latter being this rectangle's right edge.
    const juce::Rectangle<int> chartBounds { 120, 15, 1038, 379 };

    // The level values of a meter type, in the order the meters take them.
    constexpr int peakLevels[] = { IN_LVL_PEAK_L, IN_LVL_PEAK_R, IN_LVL_PEAK_PH_L, IN_LVL_PEAK_PH_R,
                                   OUT_LVL_PEAK_L, OUT_LVL_PEAK_R, OUT_LVL_PEAK_PH_L, OUT_LVL_PEAK_PH_R };
    constexpr int rmsLevels[] = { IN_LVL_RMS_L, IN_LVL_RMS_R, IN_LVL_RMS_PH_L, IN_LVL_RMS_PH_R,
                                  OUT_LVL_RMS_L, OUT_LVL_RMS_R, OUT_LVL_RMS_PH_L, OUT_LVL_RMS_PH_R };
}

ChartPanelView::ChartPanelView (LumentropePluginInstance& instance, KvParamsManager& m)
    : manager (&m), chartPanel (m),
      analyserView (std::make_unique<LmtFftAnalyserView> (instance, &m)),
      ruler (&analyserView->getRuler()), zoomButton (m)
{
    setName ("ChartPanelView");

    chartPanel.setFrequencyRange (6.0f, 50000.0f);

    addAndMakeVisible (background);
    addAndMakeVisible (chartPanel);

    // The order fixes the indices used later: meters[0] is input, meters[1] output.
    for (auto output : { false, true })
        addAndMakeVisible (meters.add (new IOMeterPanel (output)));

    // Behind everything; its visibility is the analyser's own.
    addChildComponent (*analyserView, 0);

    for (auto& enabled : mask.mask.edgeEnabled)
        enabled = true;

    mask.mask.resetColours();
    addAndMakeVisible (mask);
    mask.setAlwaysOnTop (true);
    mask.setInterceptsMouseClicks (false, false);

    addAndMakeVisible (zoomButton);
    zoomButton.setAlwaysOnTop (true);

    for (auto index : { LEVEL_METER_TYPE, GRAPH_SCALE, ANALYSER_ON_OFF })
        manager->addNonAutomatableListener (this, index);

    manager->addNonAutomatableListener (&zoomButton, GRAPH_SCALE);
    setOpaque (true);
}

ChartPanelView::~ChartPanelView()
{
    manager->removeNonAutomatableListener (&zoomButton, GRAPH_SCALE);

    for (auto index : { LEVEL_METER_TYPE, GRAPH_SCALE, ANALYSER_ON_OFF })
        manager->removeNonAutomatableListener (this, index);

    for (int index = IN_LVL_PEAK_L; index <= OUT_LVL_RMS_PH_R; ++index)
        manager->removeNonAutomatableListener (this, index);
}

void ChartPanelView::listenToLevels (int meterType, bool attach)
{
    for (auto index : meterType == 0 ? peakLevels : rmsLevels)
    {
        if (attach)
            manager->addNonAutomatableListener (this, index);
        else
            manager->removeNonAutomatableListener (this, index);
    }
}

void ChartPanelView::nonAutomatableParamChanged (int index, juce::var value)
{
    if (index == LEVEL_METER_TYPE)
    {
        // The other type's stored readings show at once.
        const auto type = (int) value != 0 ? 1 : 0;

        for (auto* panel : meters)
            panel->setMeterType (type);

        // type was reduced to 0 or 1, so 1 - type names the other set, which is dropped before the
        // new one is added.
        listenToLevels (1 - type, false);
        listenToLevels (type, true);
        return;
    }

    if (index >= IN_LVL_PEAK_L && index <= OUT_LVL_RMS_PH_R)
    {
        const auto level = (float) (double) value;
        auto& panel = *meters[index >= OUT_LVL_PEAK_L ? 1 : 0];
        // Relies on the level indices running in groups of four, with both input groups ahead of
        // OUT_LVL_PEAK_L. An index 6 past IN_LVL_PEAK_L gives 2, the left hold level.
        const auto which = (index - IN_LVL_PEAK_L) % 4;     // L, R, hold L, hold R

        if (which < 2)
            panel.setLevel (which, level);
        else
            panel.setPeakHoldLevel (which - 2, level);

        return;
    }

    if (index == GRAPH_SCALE)
    {
        background.setScale (value == juce::var (0) ? 0 : 1);
        return;
    }

    if (index == ANALYSER_ON_OFF)
    {
        analyserOn = (bool) value;
        repaint();
    }
}

void ChartPanelView::resized()
{
    background.setBounds (78, 0, 1095, 418);

    // The analyser's frequency read-out shares the row of the background's frequency labels.
    auto labelSpans = ChartBackground::getFrequencyLabelSpans();

    // The spans come in the background's coordinates; adding its x of 78 puts them in this view's,
    // so the background's bounds must be set first.
    for (auto& span : labelSpans)
        span = span.movedToStartAt (span.getStart() + (float) background.getX());

    ruler->setFrequencyLabelSpans (std::move (labelSpans));

    meters[0]->setBounds (0, 0, 78, 432);
    chartPanel.setBounds (chartBounds);
    analyserView->setBounds (chartBounds);
    mask.setBounds (chartBounds);
    mask.mask.setFadeLengths (15);
    meters[1]->setBounds (1173, 0, 78, 432);
    // The chart ends at 394, so y is 380 and the 28 high button straddles that edge; chartPanel
    // needs its bounds first.
    zoomButton.setBounds (89, chartPanel.getBottom() - 14, 38, 28);
    // Setting the flag to the value it already has does nothing, so it goes off and on again to
    // bring the button to the front.
    zoomButton.setAlwaysOnTop (false);
    zoomButton.setAlwaysOnTop (true);
}

void ChartPanelView::paint (juce::Graphics& g)
{
    // setOpaque (true) in the constructor obliges this to cover the whole view.
    g.fillAll (Palette::background);
}

void ChartPanelView::paintOverChildren (juce::Graphics& g)
{
    if (analyserOn)
        ruler->paintTopLabel (g);

    ruler->paintCursorReadout (g);
}

void ChartPanelView::visibilityChanged()
{
    // Shown with this view only while the analyser is on: a hidden view would otherwise
    // show its level labels over an analyser that is off.
    analyserView->setVisible (isVisible() && analyserOn);

    // Both are raised again, the button last so that it ends above the mask.
    mask.setAlwaysOnTop (false);
    mask.setAlwaysOnTop (true);
    zoomButton.setAlwaysOnTop (false);
    zoomButton.setAlwaysOnTop (true);
}
