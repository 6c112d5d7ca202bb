#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The maker's logo: one outline, filled in the foreground grey and fitted into the
    component keeping its proportions.

    Threads: message thread.
*/
class KvLogoComponent  : public juce::Component
{
public:
    KvLogoComponent();

    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::Path& getLogoPath() const noexcept  { return logoPath; }

private:
    juce::Path logoPath;
    juce::Colour colour;
    juce::AffineTransform fitTransform;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvLogoComponent)
};
