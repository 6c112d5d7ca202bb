#pragma once

#include "chart/AutoQIcon.h"
#include "widgets/Kv_ComponentWithHint.h"
#include <functional>

/**
    A band's AUTO Q switch in the parameter panel. The owner writes AUTO Q in onClick and
    brackets the click with the press and release callbacks; the release callback runs
    after the framework's release, which clicks, so the write lies inside the owner's
    gesture.

    Threads: message thread.
*/
class AutoQToggle  : public Kv_ComponentWithHint<juce::ToggleButton>
{
public:
    AutoQToggle (juce::Colour bandColour, const juce::String& name);

    void setBandEngaged (bool engaged);
    bool isBandEngaged() const noexcept     { return bandEngaged; }

    /** How far each half is drawn from its place: 0 while on, apart while off. */
    float getSpread() const noexcept        { return getToggleState() ? 0.0f : 3.125f; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void resized() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    std::function<void()> onPress = [] {};
    std::function<void()> onEnter = [] {};
    std::function<void()> onRelease = [] {};

private:
    const juce::Colour bandColour;
    bool bandEngaged = false;
    float hoverAlpha = 0.7f;
    AutoQIcon icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoQToggle)
};
