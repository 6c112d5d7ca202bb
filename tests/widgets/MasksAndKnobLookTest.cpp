/*
 * Renders the gradient mask and the knob into off-screen images and checks single pixels, colours
 * and geometry figures. The mask tests set fades and insets first and the bounds after, then read
 * how opaque chosen pixels are. The knob tests go from the numbers derived from a size, through
 * the dot paths and scale image built from them, to a slider painted through the look. Expected
 * positions follow from the bounds each test sets, so a changed size means new coordinates.
 */
#include "core/constants/Palette.h"
#include "widgets/KvGradientMaskComponent.h"
#include "widgets/LmtFftSliderLAF.h"
#include <gtest/gtest.h>

namespace
{
    // The image starts fully transparent, so an alpha read back is what the component itself drew.
    // It takes its size from the component, whose bounds must therefore be set first.
    juce::Image snapshotOf (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        return image;
    }
}

TEST (GradientMask, FadesEveryEdgeFromTheOpaqueBackgroundToTransparent)
{
    KvGradientMaskComponent mask;
    mask.mask.resetColours();
    mask.mask.setFadeLengths (15);
    mask.setBounds (0, 0, 1038, 379);
    // Both start true, so the check below passes only if the mask switches off clicks for itself
    // and for its children.
    bool self = true, children = true;
    mask.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);

    const auto image = snapshotOf (mask);
    const auto bg = Palette::background;

    // The outermost pixels are the background at (nearly) full cover: the fade starts at their edge.
    for (auto at : { juce::Point<int> (0, 190), juce::Point<int> (1037, 190), juce::Point<int> (500, 0), juce::Point<int> (500, 378) })
    {
        // The points are the first and last pixel of each axis (1037 = 1038 - 1, 378 = 379 - 1),
        // each taken mid-way along its edge, clear of the corners where two fades meet.
        const auto p = image.getPixelAt (at.x, at.y);
        // The colour comes from a pixel slightly less than opaque, so the three channel
        // differences may add up to 4 for rounding.
        EXPECT_LE (std::abs (p.getRed() - bg.getRed()) + std::abs (p.getGreen() - bg.getGreen()) + std::abs (p.getBlue() - bg.getBlue()), 4) << at.toString();
        EXPECT_GE (image.getPixelAt (at.x, at.y).getAlpha(), 240) << at.toString();
    }

    EXPECT_EQ (image.getPixelAt (500, 190).getAlpha(), 0);     // the middle shows what lies below
    EXPECT_EQ (image.getPixelAt (15, 190).getAlpha(), 0);      // each fade is 15 deep
    EXPECT_EQ (image.getPixelAt (500, 15).getAlpha(), 0);
    // The centre of pixel 7 lies at 7.5 of 15, so an even fade gives about 127; the bounds of 80
    // and 180 leave room for the renderer.
    EXPECT_GT (image.getPixelAt (7, 190).getAlpha(), 80);      // halfway: half covered
    EXPECT_LT (image.getPixelAt (7, 190).getAlpha(), 180);
    EXPECT_GT (image.getPixelAt (2, 190).getAlpha(), image.getPixelAt (10, 190).getAlpha());
}

TEST (GradientMask, InsetsAreSolidAndSwitchedOffEdgesDrawNothing)
{
    KvGradientMaskComponent mask;
    mask.mask.resetColours();
    // Along the left edge, columns 0 to 9 are solid and the fade covers the next 20, so column 31
    // is clear. At the bottom, rows 94 to 99 of 100 are solid, which is why row 96 is read.
    mask.mask.inset[KvGradientMask::left] = 10;
    mask.mask.inset[KvGradientMask::bottom] = 6;
    mask.mask.edgeEnabled[KvGradientMask::top] = false;
    mask.mask.setFadeLengths (20);
    mask.setBounds (0, 0, 200, 100);

    const auto image = snapshotOf (mask);
    EXPECT_EQ (image.getPixelAt (9, 50).getAlpha(), 255);      // solid inset
    EXPECT_GE (image.getPixelAt (10, 50).getAlpha(), 240);     // the fade starts opaque
    EXPECT_EQ (image.getPixelAt (100, 96).getAlpha(), 255);
    // Column 100 lies beyond the left and right fades and row 0 far above the bottom one, so only
    // the top edge could colour this pixel.
    EXPECT_EQ (image.getPixelAt (100, 0).getAlpha(), 0);       // top switched off
    EXPECT_EQ (image.getPixelAt (31, 50).getAlpha(), 0);

    // Colours are kept when the geometry changes.
    mask.setBounds (0, 0, 300, 100);
    EXPECT_EQ (mask.mask.gradients[KvGradientMask::right].getColour (1), Palette::background);
    // Setting the bounds alone moves the gradient: its background end goes to the new right edge
    // at 300.
    EXPECT_EQ (mask.mask.gradients[KvGradientMask::right].point2, juce::Point<float> (300.0f, 0.0f));
}

TEST (KnobLook, GeometryFromTheKnobSize)
{
    // The unit is the shorter side over 75, so 150 by 90 gives 90 / 75 = 1.2 and a ring of 12. The
    // inner size is that side less two rings: 90 - 24 = 66, and 7 - 2 = 5.
    const struct { int w, h; float u; int ring, inner, bevel; } cases[] {
        { 75, 75, 1.0f, 10, 55, 2 },
        { 150, 90, 1.2f, 12, 66, 2 },
        { 7, 7, 7.0f / 75.0f, 1, 5, 1 },    // a tiny knob keeps a ring and bevel of a pixel
    };

    for (auto c : cases)
    {
        const auto k = LmtFftSliderLAF::Geometry::forSize (c.w, c.h);
        EXPECT_NEAR (k.u, c.u, 1e-6f);
        EXPECT_EQ (k.ring, c.ring) << c.w;
        EXPECT_EQ (k.inner, c.inner) << c.w;
        EXPECT_EQ (k.bevel, c.bevel) << c.w;
    }

    EXPECT_FLOAT_EQ (LmtFftSliderLAF::Geometry::forSize (75, 75).dotDistance(), 33.5f);
}

TEST (KnobLook, ScaleShowsSmallDotsOnlyForContinuousRangesAndTheLargeDotsItIsGiven)
{
    // An interval of 0 makes a JUCE slider continuous; 1 gives it whole steps.
    for (double interval : { 0.0, 1.0 })
    {
        juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        slider.setRange (0.0, 10.0, interval);
        // JUCE measures these angles clockwise from straight up. The sweep from 1.25 pi to 2.75 pi
        // has its middle at 2 pi, which is straight up again.
        slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
        // Set before the images are built, as the number of large dots is taken from it then.
        slider.getProperties().set (LmtFftSliderLAF::majorMarksProperty, 5);

        LmtFftSliderLAF look;
        look.updateKnobImages (75, 75, slider);

        ASSERT_EQ (look.getLargeDotPaths().size(), 5);
        const auto large = look.getLargeDotPaths()[2].getBounds();   // the middle one, straight up
        EXPECT_NEAR (large.getWidth(), 5.0f, 0.01f);
        EXPECT_NEAR (large.getCentreX(), 37.5f, 0.01f);
        EXPECT_NEAR (37.5f - large.getCentreY(), 33.5f, 0.01f);

        // Small dot 5 of 40 lies between the first two large dots.
        const auto& scale = look.getScaleImage();
        // The large dots stand at quarters of the sweep, at 0, 10, 20, 30 and 40 of 40, so 5 is
        // midway between two of them and no large dot can colour the pixel.
        const float a = juce::MathConstants<float>::pi * (1.25f + 1.5f * 5.0f / 40.0f);
        // The angle is 1.4375 pi, which gives about (4.6, 44.0), so pixel (4, 44) is read.
        const auto small = juce::Point<float> (37.5f, 37.5f).getPointOnCircumference (33.5f, a);
        // One check serves both rounds: the dot must be there for interval 0 and missing for
        // interval 1.
        EXPECT_EQ (scale.getPixelAt ((int) small.x, (int) small.y).getAlpha() > 0, interval < 1.0) << interval;
    }
}

TEST (KnobLook, PaintCompositesTheLayersWithThePointerAtTheValue)
{
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setRange (0.0, 1.0, 0.0);
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    slider.setValue (0.5);
    slider.setBounds (0, 0, 75, 75);

    LmtFftSliderLAF look;
    slider.setLookAndFeel (&look);
    look.updateKnobImages (75, 75, slider);

    const auto image = snapshotOf (slider);
    // The look is declared after the slider and so destroyed before it; JUCE wants a look detached
    // from its components by then.
    slider.setLookAndFeel (nullptr);

    EXPECT_EQ (image.getPixelAt (37, 22).getARGB(), 0xff000000u);   // the pointer, straight up at mid value
    // Below the centre, on the side away from the pointer, so the pointer cannot be what fills it.
    EXPECT_GT (image.getPixelAt (37, 50).getAlpha(), 200);           // the body
    EXPECT_LT (image.getPixelAt (1, 1).getAlpha(), 10);              // outside the knob
}
