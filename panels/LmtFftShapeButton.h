#pragma once

#include "panels/LmtFftButton.h"

/**
    An analyser settings button with a slot for a shape, drawn by subclasses; on its own
    it paints and lays out nothing.

    Threads: message thread.
*/
class LmtFftShapeButton  : public LmtFftButton
{
public:
    LmtFftShapeButton() = default;

    void paintButton (juce::Graphics&, bool, bool) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LmtFftShapeButton)
};
