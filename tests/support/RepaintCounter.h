#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lmt::test
{
    /** Stands in for a component's cached image to count its repaint requests, which
        reach the cache even without a window (a child's repaint reaches its parent's). */
    struct RepaintCounter  : public juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override                           { ++repaints; return true; }
        bool invalidate (const juce::Rectangle<int>&) override  { ++repaints; return true; }
        void releaseResources() override {}
        int repaints = 0;
    };
}
