#pragma once

#include "dsp/analysis/EdgeFadePainter.h"
#include "dsp/analysis/KV_FFT_Analyser.h"
#include "dsp/analysis/KV_FFT_Scale.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/**
    A component that shows the older analyser: it pulls a new spectrum once per display
    frame (a vertical-blank callback, attached while it is visible) and repaints.

    Layout styles (defaults of this module): 1 the spectrum fills the view with the grid
    over it; 2 the same with the grid behind; 3 a 40-pixel level-label margin at the left;
    4 a 16-pixel frequency-label margin at the bottom; 5 both margins; 6 the spectrum
    alone. Default style 5 on background 0xff1d1f24, edges faded 12 pixels at the left
    and right of the plot.

    Thread: message thread.
*/
class KV_FFT_AnalyserView  : public juce::Component
{
public:
    explicit KV_FFT_AnalyserView (KV_FFT_Processor& engine, int style = 5);
    ~KV_FFT_AnalyserView() override;

    KV_FFT_Analyser& getAnalyser() noexcept         { return analyser; }
    KV_FFT_Scale& getScale() noexcept               { return scale; }
    EdgeFadePainter& getEdges() noexcept            { return edges; }

    void setStyle (int newStyle);
    int getStyle() const noexcept                   { return style; }
    void setBackgroundColour (juce::Colour c)       { background = c; repaint(); }

    /** Called once per frame instead of the default pull-and-repaint. */
    void setFrameCallback (std::function<void()> callback)  { frameCallback = std::move (callback); }

    bool isAttachedToFrames() const noexcept        { return vblank != nullptr; }
    juce::Rectangle<int> getPlotArea() const noexcept   { return plotArea; }
    int getFramesPulled() const noexcept            { return framesPulled; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

private:
    void frame();
    void syncScale();

    KV_FFT_Analyser analyser;
    KV_FFT_Scale scale;
    int style = 5;
    juce::Colour background { 0xff1d1f24 };
    std::function<void()> frameCallback;
    std::unique_ptr<juce::VBlankAttachment> vblank;
    EdgeFadePainter edges;
    juce::Rectangle<int> plotArea, levelLabelArea, frequencyLabelArea;
    int framesPulled = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KV_FFT_AnalyserView)
};
