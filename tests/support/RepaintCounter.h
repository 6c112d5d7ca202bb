#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lmt::test
{
    /** Stands in for a component's cached image to count its repaint requests, which
        reach the cache even without a window (a child's repaint reaches its parent's), and
        to keep the area they asked for. */
    struct RepaintCounter  : public juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override                           { ++repaints; whole = true; return true; }
        bool invalidate (const juce::Rectangle<int>& r) override { ++repaints; areas.add (r); return true; }
        void releaseResources() override {}
        void reset()                                            { repaints = 0; whole = false; areas.clear(); }

        int repaints = 0;
        bool whole = false;                 // invalidateAll was asked for
        juce::RectangleList<int> areas;     // the areas asked for
    };
}
