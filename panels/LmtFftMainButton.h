#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The analyser settings window's POWER button: the header's power knob, whose click
    toggles it, with its own three pictures (off, on, down) shared by every such button
    of the process through juce::ImageCache (codes 57, 58, 59), apart from the header's.

    Threads: message thread.
*/
class LmtFftMainButton  : public juce::Button
{
public:
    LmtFftMainButton();

    void resized() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    enum CacheCode : juce::int64 { offImageCode = 57, onImageCode = 58, downImageCode = 59 };

private:
    juce::Image offImage, onImage, downImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LmtFftMainButton)
};
