#pragma once

#include "widgets/Kv_ComponentWithHint.h"

/**
    The switch that links the two channels' engage buttons (LINKED ENGAGE), drawn as a
    chain link in the header buttons' state colours.

    Threads: message thread.
*/
class HeaderLinkButton  : public Kv_ComponentWithHint<juce::ToggleButton>
{
public:
    HeaderLinkButton();

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void resized() override;

    const juce::Path& getLinkIcon() const noexcept  { return linkIcon; }

private:
    juce::Path linkIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderLinkButton)
};
