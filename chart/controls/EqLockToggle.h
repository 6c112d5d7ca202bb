#pragma once

#include "chart/controls/GestureClickButton.h"

/**
    A band's gain LOCK switch in the parameter panel, drawn as a chain link. The owner sets
    onClick (the write, in its own gesture).

    Threads: message thread.
*/
class EqLockToggle  : public GestureClickButton<juce::ToggleButton>
{
public:
    EqLockToggle (juce::Colour bandColour, const juce::String& name);

    void setBandEngaged (bool engaged);
    bool isBandEngaged() const noexcept     { return bandEngaged; }

    void resized() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    const juce::Path& getIcon() const noexcept  { return icon; }

private:
    const juce::Colour bandColour;
    bool bandEngaged = false;
    juce::Path icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqLockToggle)
};
