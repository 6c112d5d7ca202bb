#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The fades of the four edges of a component into the background colour. Edges are
    indexed 0 bottom, 1 top, 2 left, 3 right; each has a fade depth, a solid inset between
    the edge and its fade, and can be switched off.

    Threads: message thread.
*/
struct KvGradientMask
{
    enum Edge { bottom = 0, top = 1, left = 2, right = 3 };

    /** Two stops of the background colour per edge: opaque at the outer edge, transparent
        inside. Gradients that already have two stops keep their positions. */
    void resetColours();

    void setFadeLengths (int length);

    /** Places each gradient for the current size, insets and fade lengths. */
    void updateGradients();

    /** Draws the enabled edges in the order left, top, right, bottom. */
    void paint (juce::Graphics&) const;

    juce::ColourGradient gradients[4];
    int fadeLength[4] { 80, 80, 80, 80 };
    int inset[4] { 0, 0, 0, 0 };
    int width = 0, height = 0;
    bool edgeEnabled[4] { true, true, true, true };
};

/**
    A transparent component laid over another whose edges it fades into the background,
    so curves and spectra end softly. Clicks pass through to what lies below.
*/
class KvGradientMaskComponent  : public juce::Component
{
public:
    KvGradientMaskComponent();

    void paint (juce::Graphics&) override;
    void resized() override;

    KvGradientMask mask;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvGradientMaskComponent)
};
