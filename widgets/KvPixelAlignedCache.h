#pragma once

#include "widgets/KvSoftwareRendererState.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A component's picture kept in an image on the display's own pixel grid, for layers
    that change rarely (header, panels, meters, the chart's grid) while something next to
    or under them repaints every frame. A see-through layer is kept with its transparency
    and blended over what lies beneath when it is copied back.

    JUCE's own buffering (setBufferedToImage) keeps the image in the component's space and
    draws it scaled back onto the display; at a fractional scale that resamples it, which
    blurs text and hairlines. This cache instead renders with the exact transform the
    display would use, shifted by whole pixels, and copies the image back unscaled: the
    pixels are the ones the component would have painted itself. Only the areas repainted
    since the last frame are drawn again; a new scale or sub-pixel position redraws it all.

    Where the transform cannot be read (another renderer, a rotation) the component paints
    itself as usual, and so does a component drawn with an opacity below 1.

    Threads: message thread.
*/
class KvPixelAlignedCache  : public juce::CachedComponentImage
{
public:
    explicit KvPixelAlignedCache (juce::Component& component) noexcept  : owner (component) {}

    /** Gives `component` a cache of its own (the component owns it). */
    static void attachTo (juce::Component& component);

    void paint (juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

    /** How many times some part was drawn into the image (tests watch it). */
    int getRenderCount() const noexcept  { return renders; }

private:
    bool copyOpaque (KvSoftwareRendererState::State&, juce::Point<int> topLeft) const;

    juce::Component& owner;
    juce::Image image;
    juce::AffineTransform imageTransform;      // component space -> image pixels
    juce::RectangleList<int> validArea;        // in component space
    int renders = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvPixelAlignedCache)
};
