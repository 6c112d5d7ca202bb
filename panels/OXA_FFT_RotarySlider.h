#pragma once

#include "panels/LmtFftSlider.h"
#include "widgets/LmtFftSliderLAF.h"

/**
    An analyser settings knob drawn in its own metal look, with one large scale mark per
    step caption; pressing a mark jumps to that step. `setKnobBounds` places the knob and
    lays its title, captions and value box out around it.

    Threads: message thread.
*/
class OXA_FFT_RotarySlider  : public LmtFftSlider
{
public:
    OXA_FFT_RotarySlider();
    ~OXA_FFT_RotarySlider() override;

    /** The knob is the largest square at (x, y) within width x height; everything around
        it scales with it (75 pixels being one unit). */
    void setKnobBounds (int x, int y, int width, int height);

    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;

    int getMarkUnderPointer() const noexcept        { return markUnderPointer; }
    LmtFftSliderLAF& getLook() noexcept             { return look; }

protected:
    int findMarkAt (juce::Point<float>) const override;

private:
    LmtFftSliderLAF look;
    int markUnderPointer = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OXA_FFT_RotarySlider)
};
