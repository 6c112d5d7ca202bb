#pragma once

#include "chart/controls/AutoQIcon.h"
#include "chart/controls/ForwardedClickButton.h"
#include "widgets/Kv_ComponentWithHint.h"
#include <functional>

/**
    A band's AUTO Q switch on the chart's value box. It takes no clicks itself: the box
    forwards its mouse events (and its hover) to it. As with the panel's toggle, the
    release callback comes after the click, so the owner's write lies inside its gesture.

    Threads: message thread.
*/
class ChartAutoQToggle  : public ForwardedClickButton<Kv_ComponentWithHint<juce::ToggleButton>>
{
public:
    ChartAutoQToggle (juce::Colour bandColour, const juce::String& name);

    void setBandEngaged (bool engaged);

    float getSpread() const noexcept        { return getToggleState() ? 0.0f : 1.875f; }

    void resized() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    std::function<void()> onEnter = [] {};

private:
    /** The click flips the switch (onClick: the owner's write). */
    void forwardedClick() override;

    const juce::Colour bandColour;
    bool bandEngaged = false;
    AutoQIcon icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChartAutoQToggle)
};
