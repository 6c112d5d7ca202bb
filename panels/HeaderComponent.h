#pragma once

#include "core/KvParamsManager.h"
#include <juce_gui_basics/juce_gui_basics.h>

/**
    Base of the header's controls: an optional title in the upper half (the look's font,
    Lato Bold, at 16.25), the buttons below it.

    Threads: message thread.
*/
class HeaderComponent  : public juce::Component
{
public:
    HeaderComponent (const juce::String& title, KvParamsManager* params);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Rectangle<int> getTitleArea() const noexcept  { return titleArea; }

protected:
    /** The y and the height of the buttons in the lower half. */
    int buttonRowHeight() const noexcept    { return juce::roundToInt ((float) getHeight() * 0.5f); }

    /** Whether this control shows the first channel's parameter (see ShownChannel.h). */
    bool showsFirstChannel() const;

    KvParamsManager* params;
    const juce::String title;
    const bool hasTitle;
    juce::Rectangle<int> titleArea;
    juce::Font titleFont { 16.25f };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderComponent)
};
