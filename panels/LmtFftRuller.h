#pragma once

#include "dsp/analyser/KvFftRuller.h"

/**
    The analyser view's ruler: the level labels down the chart's left edge (the top one
    apart, which the chart panel view draws over everything) and the cursor read-out
    (level and frequency under the pointer; the level only while the analyser runs). It
    draws no grid: the chart background has one.

    Positions are the analyser view's own; the top label and the read-out are kept in the
    parent's coordinates, where the chart panel view paints them.

    Threads: message thread.
*/
class LmtFftRuller  : public KvFftRuller
{
public:
    LmtFftRuller();

    /** The view's bounds in its parent: the position is kept, the size marks everything
        for rebuilding. */
    void setArea (const int& x, const int& y, const int& width, const int& height) override;

    void buildAxisLabels (juce::Path& path) override;
    void buildGridLines (juce::Path& path) override     { path.clear(); }
    void buildCursorLabels (juce::Path& path) override;
    void paintCursorReadout (juce::Graphics& g) override;

    /** Fills the top label (the highest level) in the label colour. */
    void paintTopLabel (juce::Graphics& g);

    /** Whether the level part of the read-out shows. */
    void setAnalyserOn (bool on);

    bool isAnalyserOn() const noexcept                  { return analyserOn; }
    bool isCursorVisible() const noexcept               { return cursorVisible; }
    const juce::Path& getTopLabelPath() const noexcept  { return topLabelPath; }
    juce::Point<float> getCursor() const noexcept       { return { cursorX, cursorY }; }
    juce::Colour getLabelColour() const noexcept        { return juce::Colour (labelColour); }

private:
    float x = 0.0f, y = 0.0f;
    juce::Path topLabelPath;
    bool analyserOn = true;

    JUCE_DECLARE_NON_COPYABLE (LmtFftRuller)
};
