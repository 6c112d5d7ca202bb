#pragma once

#include "dsp/analyser/KvFftRuller.h"

/**
    The analyser view's ruler: the level labels down the chart's left edge (the top one
    apart, which the chart panel view draws over everything) and the cursor read-out
    (level and frequency under the pointer; the level only while the analyser runs). It
    draws no grid: the chart background has one.

    Positions are the analyser view's own; the top label and the read-out are kept in the
    parent's coordinates, where the chart panel view paints them. Each part of the read-out
    sits on an opaque chip of its own, so that no axis label or curve is read as part of it:
    a level label it would cover is left out, and the frequency chip widens over the
    chart's frequency label it touches (those labels are drawn by the chart background, on
    the same row).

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

    /** After the cursor, its visibility or the analyser state changed: a level label that
        the level read-out covers is left out (and comes back once it is clear), so that
        the read-out is read alone. True when the labels must be drawn again. */
    bool updateCoveredLevelLabels();

    /** The level labels left out for the read-out now. */
    const std::vector<float>& getCoveredLevels() const noexcept     { return coveredLevels; }

    bool isAnalyserOn() const noexcept                  { return analyserOn; }
    bool isCursorVisible() const noexcept               { return cursorVisible; }
    const juce::Path& getTopLabelPath() const noexcept  { return topLabelPath; }
    juce::Point<float> getCursor() const noexcept       { return { cursorX, cursorY }; }
    juce::Colour getLabelColour() const noexcept        { return juce::Colour (labelColour); }

    /** The opaque chips under the level and the frequency read-out for the present cursor,
        in the parent's coordinates (the level's is empty while the analyser is off). */
    juce::Rectangle<float> getLevelChip() const;
    juce::Rectangle<float> getFrequencyChip() const;

    /** Where the glyphs of other labels on the frequency read-out's row run, in the
        parent's coordinates: the frequency chip widens over any it touches. */
    void setFrequencyLabelSpans (std::vector<juce::Range<float>> spans)     { frequencyLabelSpans = std::move (spans); }

    /** The chips' colour: the zoom button's face. */
    static constexpr juce::uint32 chipColour = 0xff211f23;

private:
    float x = 0.0f, y = 0.0f;
    juce::Path topLabelPath;
    std::vector<float> coveredLevels;
    std::vector<juce::Range<float>> frequencyLabelSpans;

    bool isCovered (float level) const;
    bool analyserOn = true;

    JUCE_DECLARE_NON_COPYABLE (LmtFftRuller)
};
