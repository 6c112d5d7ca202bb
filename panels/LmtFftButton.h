#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The base of the analyser settings window's buttons: a button named "button" whose
    click toggles its state, with the window's line and text colours.

    Threads: message thread.
*/
class LmtFftButton  : public juce::Button
{
public:
    LmtFftButton() : juce::Button ("button")
    {
        setClickingTogglesState (true);

        // Only the pointer toggles it: keys typed while no value box is open must not.
        setWantsKeyboardFocus (false);
        setMouseClickGrabsKeyboardFocus (false);
    }

    juce::Colour lineColour { 0x26ffffff };
    juce::Colour textColour { 0xffb3b6bd };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LmtFftButton)
};
