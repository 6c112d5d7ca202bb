#pragma once

#include "chart/controls/ForwardedClickButton.h"
#include "widgets/Kv_ComponentWithHint.h"

/**
    The power button in the corner of a band's read-out on the chart: on while the band is
    engaged. It takes no clicks itself: the band's handle forwards its press, drag and
    release, and the read-out its hover. The read-out brackets each click with a change
    gesture on the band's bypass switch (the press callback begins it, the release callback
    ends it), so one click is one undoable step.

    Threads: message thread.
*/
class FilterEngageButton  : public ForwardedClickButton<Kv_ComponentWithHint<juce::ToggleButton>>
{
public:
    FilterEngageButton();

    void setBandColour (juce::Colour c)         { colour = c; repaint(); }

    /** The symbol's colour as it would be painted now. */
    juce::Colour getSymbolColour (bool highlighted, bool down) const noexcept;

    void resized() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    /** The click flips the switch (onClick: the read-out's write). */
    void forwardedClick() override;

    juce::Colour colour { 0xffffffff };
    juce::Path powerSymbol;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterEngageButton)
};
