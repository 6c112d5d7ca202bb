#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    A soft shadow of a path: inside the shape (so it looks recessed) or under it.

    The shadow is rendered through a temporary single-channel image only as large as
    the visible part of the shadow; callers that draw the same shape often cache the
    result themselves.

    Threads: message thread, inside paint calls.
*/
struct KvDropShadow
{
    KvDropShadow() = default;
    KvDropShadow (juce::Colour colour, juce::Point<int> offset, int radius, int spread) noexcept;

    /** Shadow inside the shape: darkest along the edges facing away from the offset. */
    void drawInnerShadow (juce::Graphics& g, const juce::Path& shape) const;

    /** Shadow of the shape, drawn whole (also under the shape itself). */
    void drawDropShadow (juce::Graphics& g, const juce::Path& shape) const;

    juce::Colour colour { 0x90000000 };
    juce::Point<int> offset;
    int radius = 0;     // blur radius, 0 = a hard edge
    int spread = 0;     // growth of the shape before blurring

    /** The drop shadow, whole (`drawWholeShadow` true) or only the part of it that lies
        outside the path, so a shape drawn with holes or translucency shows no shadow
        through it. */
    void drawForPathClippedToOutside (juce::Graphics& g, const juce::Path& shape, bool drawWholeShadow) const;

    /** Stack blur of a single-channel image, horizontally then vertically; the radius is
        clamped to 2..254, the range of the algorithm's tables. */
    static void stackBlur (juce::Image& singleChannelImage, int radius);

private:
    enum class Kind { inner, drop, dropOutside };
    void draw (juce::Graphics& g, const juce::Path& shape, Kind kind) const;
};
