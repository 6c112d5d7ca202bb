#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The chart's fixed grid: logarithmic frequency lines from 10 Hz to 40 kHz with their
    labels (10, 20, 50 ... 20k) and the dB lines with theirs (+/-15 or +/-6 dB), all in one
    path of lines and glyph outlines, rebuilt only on a resize or a scale change.

    Threads: message thread.
*/
class ChartBackground  : public juce::Component
{
public:
    ChartBackground();

    /** 0 for +/-15 dB, 1 for +/-6 dB; rebuilds the grid when laid out. */
    void setScale (int newScale);
    int getScale() const noexcept               { return scale; }

    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::Path& getGridPath() const noexcept  { return gridPath; }

    /** The label texts in the order they are laid out: the dB labels top down, then the
        frequency labels left to right. */
    juce::StringArray getLabels() const;

    /** Where the glyphs of each frequency label run across the chart, left to right, in the
        background's coordinates (the labels' row starts at bottom). */
    static std::vector<juce::Range<float>> getFrequencyLabelSpans();

    // The chart area inside the background, in its coordinates.
    static constexpr float left = 42.5f, right = 1080.0f, top = 15.0f, bottom = 393.75f;

private:
    int scale = 0;
    juce::Path gridPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChartBackground)
};
