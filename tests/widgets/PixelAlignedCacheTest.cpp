#include "widgets/KvPixelAlignedCache.h"
#include <gtest/gtest.h>

namespace
{
    // Text, hairlines and a see-through fill: what blurs first when a picture is resampled.
    struct Layer  : juce::Component
    {
        explicit Layer (bool opaque)    { setOpaque (opaque); }

        void paint (juce::Graphics& g) override
        {
            if (isOpaque())
                g.fillAll (juce::Colour (0xff181419));

            g.setColour (juce::Colour (0x80a0a0a0));
            g.fillRect (juce::Rectangle<float> (10.3f, 0.0f, 0.75f, 80.0f));
            g.drawLine (0.0f, 33.7f, 200.0f, 41.2f, 1.0f);
            g.setColour (juce::Colour (accent));
            g.setFont (14.0f);
            g.drawText ("-30 dB 1k", 20, 10, 120, 20, juce::Justification::left);
        }

        juce::uint32 accent = 0xffd0d0d0;
    };

    // The layer inside a scaled parent at a fractional position, over a backdrop, as the
    // editor's view puts its panels; painted whole into an image as a display frame would.
    struct Scene
    {
        explicit Scene (bool opaque) : layer (opaque)
        {
            root.setBounds (0, 0, 220, 120);
            view.setBounds (0, 0, 240, 130);
            view.setTransform (juce::AffineTransform::scale (0.92f).translated (0.0f, 3.0f));
            layer.setBounds (13, 9, 200, 80);
            root.addAndMakeVisible (view);
            view.addAndMakeVisible (layer);
        }

        /** A display frame, in either pixel format a window has, optionally with a hole in
            the clip where something opaque in front of the layer is painted by itself.
        */
        juce::Image render (juce::Image::PixelFormat format = juce::Image::ARGB, juce::Rectangle<int> hole = {})
        {
            juce::Image image (format, root.getWidth(), root.getHeight(), true, juce::SoftwareImageType());
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xff303a40));
            g.excludeClipRegion (hole);
            root.paintEntireComponent (g, true);
            return image;
        }

        juce::Component root, view;
        Layer layer;
    };

    int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);

                if (std::abs (p.getRed() - q.getRed()) > 2 || std::abs (p.getGreen() - q.getGreen()) > 2
                    || std::abs (p.getBlue() - q.getBlue()) > 2)
                    ++count;
            }

        return count;
    }
}

TEST (PixelAlignedCache, APictureFromTheCacheMatchesTheComponentPaintingItselfAtAFractionalScale)
{
    juce::ScopedJuceInitialiser_GUI gui;

    for (bool opaque : { true, false })
    {
        Scene direct (opaque), cached (opaque);
        KvPixelAlignedCache::attachTo (cached.layer);

        const auto expected = direct.render();
        EXPECT_EQ (differingPixels (expected, cached.render()), 0) << "opaque " << opaque;
        EXPECT_EQ (differingPixels (expected, cached.render()), 0) << "second frame, from the image, opaque " << opaque;

        for (auto format : { juce::Image::ARGB, juce::Image::RGB })
        {
            const juce::Rectangle<int> hole (60, 30, 40, 25);
            EXPECT_EQ (differingPixels (direct.render (format, hole), cached.render (format, hole)), 0)
                << "format " << (int) format << ", hole in the clip, opaque " << opaque;
        }
    }
}

TEST (PixelAlignedCache, OnlyARepaintOrANewScaleRedrawsThePicture)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Scene direct (true), cached (true);
    auto* cache = new KvPixelAlignedCache (cached.layer);
    cached.layer.setCachedComponentImage (cache);

    cached.render();
    cached.render();
    EXPECT_EQ (cache->getRenderCount(), 1);

    // A change the component repaints for shows in the next frame.
    for (auto* scene : { &direct, &cached })
    {
        scene->layer.accent = 0xffff0000;
        scene->layer.repaint (20, 10, 120, 20);
    }

    EXPECT_EQ (differingPixels (direct.render(), cached.render()), 0);
    EXPECT_EQ (cache->getRenderCount(), 2);

    // A new scale puts the picture on other pixels: drawn again, still the same pixels.
    for (auto* scene : { &direct, &cached })
        scene->view.setTransform (juce::AffineTransform::scale (1.1f).translated (0.4f, 0.0f));

    EXPECT_EQ (differingPixels (direct.render(), cached.render()), 0);
    EXPECT_EQ (cache->getRenderCount(), 3);
}

TEST (PixelAlignedCache, WhatIsPaintedAfterThePictureKeepsTheCallersTransform)
{
    // A caller that goes on drawing in the same state after the picture, e.g. a parent
    // painting over its children, must still draw in its own scaled space.
    juce::ScopedJuceInitialiser_GUI gui;
    Layer layer (true);
    layer.setBounds (0, 0, 100, 50);
    KvPixelAlignedCache cache (layer);

    juce::Image image (juce::Image::RGB, 200, 100, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (1.5f));

    {
        juce::Graphics::ScopedSaveState state (g);
        cache.paint (g);
        g.setColour (juce::Colours::red);
        g.fillRect (100, 10, 20, 20);     // 150..180 x 15..45 on the image
    }

    g.setColour (juce::Colours::lime);
    g.fillRect (100, 40, 20, 20);         // 150..180 x 60..90

    EXPECT_EQ (image.getPixelAt (165, 30), juce::Colours::red);
    EXPECT_NE (image.getPixelAt (110, 20), juce::Colours::red);   // where it lands unscaled
    EXPECT_EQ (image.getPixelAt (165, 75), juce::Colours::lime);
}
