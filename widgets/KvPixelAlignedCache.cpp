#include "widgets/KvPixelAlignedCache.h"

#include "widgets/KvSoftwareRendererState.h"

#include <cstring>

void KvPixelAlignedCache::attachTo (juce::Component& component)
{
    component.setCachedComponentImage (new KvPixelAlignedCache (component));
}

void KvPixelAlignedCache::paint (juce::Graphics& g)
{
    auto* renderer = KvSoftwareRendererState::rendererOf (g);
    const auto bounds = owner.getLocalBounds();

    if (renderer == nullptr || KvSoftwareRendererState::of (*renderer).transform.isRotated
        || owner.getAlpha() < 1.0f || bounds.isEmpty())
    {
        owner.paintEntireComponent (g, false);
        return;
    }

    const auto toDisplay = KvSoftwareRendererState::of (*renderer).transform.getTransform();
    const auto area = bounds.toFloat().transformedBy (toDisplay).getSmallestIntegerContainer();
    const auto toImage = toDisplay.translated ((float) -area.getX(), (float) -area.getY());

    const auto format = owner.isOpaque() ? juce::Image::RGB : juce::Image::ARGB;

    if (image.isNull() || image.getBounds() != area.withZeroOrigin() || toImage != imageTransform || image.getFormat() != format)
    {
        image = juce::Image (format, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
        imageTransform = toImage;
        validArea.clear();
    }

    if (! validArea.containsRectangle (bounds))
    {
        // Whole image pixels around what changed, so no pixel keeps half an old picture.
        juce::RectangleList<int> stale (bounds);
        stale.subtract (validArea);
        juce::RectangleList<int> pixels;

        for (auto r : stale)
            pixels.addWithoutMerging (r.toFloat().transformedBy (toImage).getSmallestIntegerContainer());

        juce::Graphics ig (image);
        ig.getInternalContext().clipToRectangleList (pixels);

        if (! owner.isOpaque())
        {
            // A see-through layer is kept on transparent pixels and blended when copied.
            ig.getInternalContext().setFill (juce::Colours::transparentBlack);
            ig.getInternalContext().fillRect (image.getBounds(), true);
        }

        ig.addTransform (toImage);
        owner.paintEntireComponent (ig, true);
        validArea = bounds;
        ++renders;
    }

    // Copied back one pixel to one, in the display's own space: an opaque picture row by row
    // into the pixels the clip leaves (the renderer would go through an edge table and
    // blend every pixel), anything else through the renderer.
    if (owner.isOpaque() && copyOpaque (KvSoftwareRendererState::of (*renderer), area.getPosition()))
        return;

    // Saved and restored on the renderer itself: the Graphics defers its saves until it
    // draws, so a save through it would keep the cleared transform for whatever the caller
    // paints next.
    renderer->saveState();
    KvSoftwareRendererState::of (*renderer).transform = {};
    renderer->setFill (juce::Colours::black);
    renderer->setOpacity (1.0f);
    renderer->drawImage (image, juce::AffineTransform::translation ((float) area.getX(), (float) area.getY()));
    renderer->restoreState();
}

bool KvPixelAlignedCache::copyOpaque (KvSoftwareRendererState::State& state, juce::Point<int> topLeft) const
{
    const auto* clip = KvSoftwareRendererState::rectanglesOf (state);
    const auto format = state.image.getFormat();

    if (clip == nullptr || image.getFormat() != juce::Image::RGB || (format != juce::Image::ARGB && format != juce::Image::RGB))
        return false;

    const auto area = image.getBounds() + topLeft;
    const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pixels (state.image, juce::Image::BitmapData::readWrite);

    for (const auto& part : *clip)
    {
        const auto copied = part.getIntersection (area).getIntersection (state.image.getBounds());

        for (auto y = copied.getY(); y < copied.getBottom(); ++y)
        {
            const auto* from = source.getPixelPointer (copied.getX() - topLeft.x, y - topLeft.y);
            auto* to = pixels.getPixelPointer (copied.getX(), y);

            if (format == juce::Image::RGB && pixels.pixelStride == source.pixelStride)
            {
                std::memcpy (to, from, (size_t) (copied.getWidth() * source.pixelStride));
                continue;
            }

            for (auto x = 0; x < copied.getWidth(); ++x, from += source.pixelStride, to += pixels.pixelStride)
            {
                const auto& pixel = *reinterpret_cast<const juce::PixelRGB*> (from);

                if (format == juce::Image::ARGB)
                    reinterpret_cast<juce::PixelARGB*> (to)->set (pixel);
                else
                    reinterpret_cast<juce::PixelRGB*> (to)->set (pixel);
            }
        }
    }

    return true;
}

bool KvPixelAlignedCache::invalidateAll()
{
    validArea.clear();
    return true;
}

bool KvPixelAlignedCache::invalidate (const juce::Rectangle<int>& area)
{
    validArea.subtract (area);
    return true;
}

void KvPixelAlignedCache::releaseResources()
{
    image = {};
    validArea.clear();
}
