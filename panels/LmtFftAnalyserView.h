#pragma once

#include "core/KvParamsManager.h"
#include "dsp/analyser/KvFftChartBuilder.h"
#include "panels/KvSpectrumRaster.h"
#include "panels/LmtFftRuller.h"

class LumentropePluginInstance;

/**
    The live spectrum of the plug-in's input and output behind the filter chart. It pulls
    the analyser engine's newest spectrum once per display frame while the analyser runs,
    draws the two routes' paths and the level labels, and keeps the ruler whose cursor
    read-out the chart panel view paints over everything.

    It is configured only through the analyser's non-automatable values and keeps no copy
    of them. The display starts once the processor is ready to play, at the next tick of a
    one-second retry timer.

    Destroying it detaches the chart builder from the engine, which stops and joins the
    analyser's worker thread; the engine itself stays switched on.

    Threads: message thread.
*/
class LmtFftAnalyserView  : public juce::Component,
                            public KvParamsManager::NonAutomatableParamListener,
                            private juce::Timer
{
public:
    LmtFftAnalyserView (LumentropePluginInstance& instance, KvParamsManager* manager);
    ~LmtFftAnalyserView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void nonAutomatableParamChanged (int index, juce::var value) override;

    /** Starts or stops pulling spectra (and lays the unit's response over the input). */
    void setRunning (bool on);

    LmtFftRuller& getRuler() noexcept                       { return ruler; }
    KvFftChartBuilder& getChartBuilder() noexcept           { return builder; }
    bool isRunning() const noexcept                         { return ! refresh.isEmpty(); }
    bool isWaitingForProcessor() const noexcept             { return isTimerRunning(); }
    juce::Rectangle<float> getReadoutArea() const noexcept  { return { x1, y1, x2 - x1, y2 - y1 }; }

    static constexpr juce::uint32 backgroundColour = 0xff181419,
                                  inputFill = 0xbf3c323c, inputLine = 0xbf463c46,
                                  outputFill = 0x595a505a, outputLine = 0xcc969696;

    /** The one-second retry; public for tests that cannot wait for it. */
    void timerCallback() override;

private:
    bool storedFlag (int index) const;
    bool isCursorInReadoutArea() const noexcept;

    /** The read-out's two boxes in the parent's space while they show, else empty. */
    struct Readout
    {
        juce::Rectangle<float> level, frequency;
    };

    Readout getShownReadout() const noexcept;
    void repaintReadout (const Readout& shownBefore);
    static constexpr int readoutMargin = 8;

    void repaintCoveredLabels();
    void refreshFrame();

    KvFftProcessor& engine;
    KvFftChartBuilder builder;
    KvParamsManager* manager;
    mutable juce::VBlankAttachment refresh;     // its isEmpty is not const
    LmtFftRuller ruler;
    KvSpectrumRaster raster;
    bool mouseOverChart = false;
    float cursorX = 0.0f, cursorY = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LmtFftAnalyserView)
};
