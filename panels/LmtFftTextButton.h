#pragma once

#include "panels/LmtFftShapeButton.h"

/**
    A text toggle of the analyser settings window ("Freeze"): a rounded outline, filled
    while on, with its text as glyph outlines, bright while on and dimmed while off; a
    faint look while it or its parent is disabled.

    Threads: message thread.
*/
class LmtFftTextButton  : public LmtFftShapeButton
{
public:
    LmtFftTextButton() = default;

    void resized() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    const juce::Path& getTextPath() const noexcept      { return text; }
    const juce::Path& getBodyPath() const noexcept      { return body; }
    const juce::Path& getOutlinePath() const noexcept   { return outline; }

protected:
    /** Outline, body while on, then the text at the given alpha. */
    void paintEnabled (juce::Graphics&, juce::uint8 textAlphaWhileOff);

    juce::Path text, body, outline;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LmtFftTextButton)
};
