#pragma once

#include "widgets/Kv_ComponentWithHint.h"

/**
    A text button of the header: its text in the look's font at 17.5, in the foreground
    grey at an alpha that tells on, hovered and pressed apart; clicking toggles it.

    Threads: message thread.
*/
class HeaderButton  : public Kv_ComponentWithHint<juce::Button>
{
public:
    explicit HeaderButton (const juce::String& buttonText);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void resized() override;

    /** The colour of a header button's text or icon for its state. */
    static juce::Colour stateColour (const juce::Button& button, bool highlighted, bool down);

    void applyStateColour (juce::Graphics&, bool highlighted, bool down) const;

    /** Design units the text keeps clear of each side of the button. */
    static constexpr int textMargin = 3;

private:
    juce::Font buttonFont { 17.5f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderButton)
};
