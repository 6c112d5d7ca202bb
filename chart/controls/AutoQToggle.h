#pragma once

#include "chart/controls/AutoQIcon.h"
#include "chart/controls/GestureClickButton.h"

/**
    A band's AUTO Q switch in the parameter panel. The owner writes AUTO Q in onClick and
    brackets the click with the press and release callbacks (see GestureClickButton), so
    the write lies inside the owner's gesture.

    Threads: message thread.
*/
class AutoQToggle  : public GestureClickButton<juce::ToggleButton>
{
public:
    AutoQToggle (juce::Colour bandColour, const juce::String& name);

    void setBandEngaged (bool engaged);
    bool isBandEngaged() const noexcept     { return bandEngaged; }

    /** How far each half is drawn from its place: 0 while on, apart while off. */
    float getSpread() const noexcept        { return getToggleState() ? 0.0f : 3.125f; }

    void resized() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    const juce::Colour bandColour;
    bool bandEngaged = false;
    AutoQIcon icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoQToggle)
};
