#pragma once

#include "widgets/Kv_ComponentWithHint.h"

/**
    A channel's engage switch in the header: a rendered knob with a cap that lights red
    while the channel is engaged. Its three pictures (off, on, down) are rendered at twice
    the button's size once per process and shared through juce::ImageCache (codes 0, 1, 2).

    Threads: message thread.
*/
class HeaderPowerButton  : public Kv_ComponentWithHint<juce::Button>
{
public:
    HeaderPowerButton();

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void resized() override;

    enum CacheCode : juce::int64 { offImageCode = 0, onImageCode = 1, downImageCode = 2 };

    /** Renders the three pictures for a square of side `size` (off, on, down). */
    static std::array<juce::Image, 3> renderImages (int size);

    /** The three pictures for a button `height` high: from juce::ImageCache under the
        three codes (off, on, down) when they have that size, else rendered at twice the
        height and cached there. */
    static std::array<juce::Image, 3> cachedImages (int height, const std::array<juce::int64, 3>& codes);

    /** How many times this process rendered the pictures (a cached set is reused). */
    static int getNumRenders() noexcept;

private:
    juce::Image offImage, onImage, downImage;
    const juce::AffineTransform imageTransform = juce::AffineTransform::scale (0.5f);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderPowerButton)
};
