#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/**
    The dB scale beside a pair of level bars: "+3", "0", "-3" ... from the top level down
    to the bottom level, one label every `step` dB, as glyph outlines.

    Threads: message thread.
*/
class IOMeterRuller  : public juce::Component
{
public:
    IOMeterRuller();

    /** New levels at the top and bottom and a new step; the labels are rebuilt at once. */
    void setRange (int newTop, int newBottom, int newStep);

    void paint (juce::Graphics&) override;
    void resized() override;

    const std::vector<juce::Path>& getLabels() const noexcept  { return labels; }
    juce::StringArray getLabelTexts() const;

private:
    void rebuildLabels();

    int top = 3, bottom = -15, step = 3;
    std::vector<juce::Path> labels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IOMeterRuller)
};
