#include "widgets/KvPixelAlignedCache.h"

#include "widgets/KvSoftwareRendererState.h"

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

    // Copied back one pixel to one, in the display's own space. Saved and restored on the
    // renderer itself: the Graphics defers its saves until it draws, so a save through it
    // would keep the cleared transform for whatever the caller paints next.
    renderer->saveState();
    KvSoftwareRendererState::of (*renderer).transform = {};
    renderer->setFill (juce::Colours::black);
    renderer->setOpacity (1.0f);
    renderer->drawImage (image, juce::AffineTransform::translation ((float) area.getX(), (float) area.getY()));
    renderer->restoreState();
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
