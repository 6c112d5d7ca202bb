#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The two halves of the AUTO-Q icon, shared by the panel's and the chart's AUTO-Q
    toggles: a round body and its tail, each a filled outline. Drawn apart by a few pixels
    each way while AUTO Q is off, together while it is on.

    Pure: any thread (the toggles use it on the message thread).
*/
struct AutoQIcon
{
    juce::Path first, second;

    /** The two outlines placed for a toggle of the given size. */
    static AutoQIcon layout (float width, float height);

    /** The outlines as drawn: the first moved left and the second right by `spread`. */
    void fill (juce::Graphics&, float spread) const;
};
