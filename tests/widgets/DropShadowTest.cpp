/*
 * Paints shadows into small off-screen images and checks the alpha of single pixels, so no window
 * is needed. render hands a fresh transparent image to a drawing lambda and returns it, which
 * makes a non-zero alpha in the result proof that something was painted there. Two tests leave out
 * the drawing methods and run stackBlur directly on single-channel images.
 */
#include "widgets/KvDropShadow.h"
#include <gtest/gtest.h>

namespace
{
    juce::Image render (const std::function<void (juce::Graphics&)>& draw, int w = 80, int h = 80)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        draw (g);
        return image;
    }

    juce::uint8 alphaAt (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y).getAlpha();
    }

    juce::Path rectangle (float x, float y, float w, float h)
    {
        juce::Path p;
        p.addRectangle (x, y, w, h);
        return p;
    }

    bool sameImages (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }
}

TEST (DropShadow, WithNoOffsetAndNoBlurCoversExactlyTheShape)
{
    const auto shape = rectangle (20, 30, 25, 10);
    const auto image = render ([&] (auto& g) { KvDropShadow (juce::Colours::black, {}, 0, 0).drawDropShadow (g, shape); });

    // Compares at pixel centres: the shape spans x 20 to 45, so pixel 44 (centre 44.5) must be 255
    // and pixel 45 (centre 45.5) must be 0. Whole-number edges leave no partly covered pixels.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (alphaAt (image, x, y), shape.contains ((float) x + 0.5f, (float) y + 0.5f) ? 255 : 0) << x << "," << y;
}

TEST (DropShadow, OffsetSpreadAndBlurMoveGrowAndSoftenTheShadow)
{
    const auto shape = rectangle (20, 20, 20, 20);
    const auto moved = render ([&] (auto& g) { KvDropShadow (juce::Colours::black, { 5, 7 }, 0, 0).drawDropShadow (g, shape); });
    // The shadow lies at 25..45 across and 27..47 down. Pixel (21, 21) is in the shape but not in
    // the shadow, so the shape itself must not be painted; (44, 46) is the last covered pixel.
    EXPECT_EQ (alphaAt (moved, 21, 21), 0);
    EXPECT_EQ (alphaAt (moved, 26, 28), 255);
    EXPECT_EQ (alphaAt (moved, 44, 46), 255);

    const auto spread = render ([&] (auto& g) { KvDropShadow (juce::Colours::black, {}, 0, 3).drawDropShadow (g, shape); });
    EXPECT_EQ (alphaAt (spread, 17, 30), 255);    // three pixels out of the shape
    EXPECT_EQ (alphaAt (spread, 15, 30), 0);

    const auto blurred = render ([&] (auto& g) { KvDropShadow (juce::Colours::black, {}, 6, 0).drawDropShadow (g, shape); });
    EXPECT_GT (alphaAt (blurred, 17, 30), 0);     // soft outside
    EXPECT_LT (alphaAt (blurred, 20, 30), 200);   // and soft along the inside of the edge
    EXPECT_EQ (alphaAt (blurred, 30, 30), 255);
    EXPECT_EQ (alphaAt (blurred, 10, 30), 0);
}

TEST (DropShadow, HardEdgedWithoutBlur)
{
    const auto image = render ([&] (auto& g) { KvDropShadow (juce::Colours::black, { 3, 3 }, 0, 2).drawDropShadow (g, rectangle (10, 10, 30, 30)); });

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_TRUE (alphaAt (image, x, y) == 0 || alphaAt (image, x, y) == 255);
}

TEST (DropShadow, InnerShadowStaysInsideTheShapeAndDarkensTheEdgeFacingAwayFromTheOffset)
{
    juce::Path shape;
    shape.addRoundedRectangle (15.0f, 15.0f, 50.0f, 40.0f, 8.0f);

    const auto image = render ([&] (auto& g) { KvDropShadow (juce::Colours::black, { 0, 4 }, 5, 0).drawInnerShadow (g, shape); });

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // The rounded corners are antialiased, so a pixel can be partly covered while its
            // centre is outside. A pixel therefore also counts as touching when its diagonal
            // crosses the outline.
            const bool touchesShape = shape.intersectsLine ({ (float) x, (float) y, (float) x + 1.0f, (float) y + 1.0f })
                                       || shape.contains ((float) x + 0.5f, (float) y + 0.5f);
            if (! touchesShape)
            {
                ASSERT_EQ (alphaAt (image, x, y), 0) << x << "," << y;
            }
        }

    // The shape spans y 15 to 55 and the offset points down by 4, so the shade comes in from the
    // top. Row 35 is 20 pixels from both edges, out of reach of offset 4 plus blur 5.
    EXPECT_GT (alphaAt (image, 40, 16), 100);                       // top inside edge
    EXPECT_LT (alphaAt (image, 40, 53), alphaAt (image, 40, 16));   // the bottom edge gets little
    EXPECT_EQ (alphaAt (image, 40, 35), 0);                         // the middle none
}

TEST (DropShadow, NothingIsDrawnForAnAreaOfTwoPixelsOrLess)
{
    // A negative spread cancels the margin, so the area is the shape's own bounds.
    const struct { float size; bool drawn; } cases[] { { 2.0f, false }, { 3.0f, true } };

    for (auto c : cases)
    {
        const auto image = render ([&] (auto& g) { KvDropShadow (juce::Colours::black, {}, 0, -1).drawDropShadow (g, rectangle (10, 10, c.size, c.size)); });
        EXPECT_EQ (alphaAt (image, 10, 10) > 0, c.drawn) << c.size;
    }
}

TEST (DropShadow, OnlyTheClipIsPaintedAndTheClipIsRestoredAfterwards)
{
    const auto image = render ([&] (auto& g)
    {
        g.saveState();
        g.reduceClipRegion (0, 0, 30, 80);
        KvDropShadow (juce::Colours::black, {}, 4, 0).drawDropShadow (g, rectangle (10, 10, 60, 60));
        g.restoreState();
    });

    EXPECT_EQ (alphaAt (image, 25, 40), 255);
    EXPECT_EQ (alphaAt (image, 50, 40), 0);

    const auto after = render ([&] (auto& g)
    {
        // The shape ends at 30, so a clip to it that stayed in force would swallow the white
        // square at 60..65.
        KvDropShadow (juce::Colours::black, {}, 4, 0).drawInnerShadow (g, rectangle (10, 10, 20, 20));
        g.setColour (juce::Colours::white);
        g.fillRect (60, 60, 5, 5);
    });

    EXPECT_EQ (after.getPixelAt (62, 62), juce::Colours::white);
}

TEST (DropShadow, BlurRadiusIsClampedToTheTables)
{
    // Radius 1 must act as 2 and 300 as 254. The third radius is a neighbour inside the range and
    // must give a different image, otherwise equal images would prove nothing about clamping.
    const struct { int given, used, other; int width; } cases[] { { 1, 2, 3, 40 }, { 300, 254, 253, 700 } };

    for (auto c : cases)
    {
        auto blurOf = [&] (int radius)
        {
            juce::Image image (juce::Image::SingleChannel, c.width, 9, true);
            // The temporary Graphics is gone at the end of this statement, so the fill is complete
            // before the blur reads the pixels.
            juce::Graphics (image).fillRect (c.width / 4, 0, c.width / 2, 9);
            KvDropShadow::stackBlur (image, radius);
            return image;
        };

        EXPECT_TRUE (sameImages (blurOf (c.given), blurOf (c.used))) << c.given;
        EXPECT_FALSE (sameImages (blurOf (c.used), blurOf (c.other))) << c.given;
    }
}

TEST (DropShadow, StackBlurKeepsAFlatImageFlatAndSpreadsAPointSymmetrically)
{
    juce::Image flat (juce::Image::SingleChannel, 30, 30, false);
    flat.clear (flat.getBounds(), juce::Colours::white.withAlpha ((juce::uint8) 200));
    KvDropShadow::stackBlur (flat, 7);

    // Pixels at the border must hold 200 as well, so the blur may not mix in zeros from beyond the
    // edge. The margin of 1 allows for integer rounding.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_NEAR (flat.getPixelAt (x, y).getAlpha(), 200, 1);

    juce::Image dot (juce::Image::SingleChannel, 41, 41, true);
    dot.setPixelAt (20, 20, juce::Colours::white);
    juce::Graphics (dot).fillRect (18, 18, 5, 5);
    KvDropShadow::stackBlur (dot, 5);

    for (int d = 1; d <= 8; ++d)
    {
        EXPECT_EQ (dot.getPixelAt (20 - d, 20), dot.getPixelAt (20 + d, 20)) << d;
        EXPECT_EQ (dot.getPixelAt (20, 20 - d), dot.getPixelAt (20, 20 + d)) << d;
        EXPECT_NEAR (dot.getPixelAt (20, 20 - d).getAlpha(), dot.getPixelAt (20 + d, 20).getAlpha(), 1) << d;
        EXPECT_GE (dot.getPixelAt (20 + d - 1, 20).getAlpha(), dot.getPixelAt (20 + d, 20).getAlpha()) << d;
    }

    EXPECT_EQ (dot.getPixelAt (20 + 8, 20).getAlpha(), 0);   // 2 + radius 5 + 1 away: untouched
}

TEST (DropShadow, ClippedToOutsideLeavesTheShapeItselfUntouched)
{
    const auto shape = rectangle (20, 20, 30, 30);

    for (bool whole : { true, false })
    {
        const auto image = render ([&] (auto& g) { KvDropShadow (juce::Colours::black, { 4, 4 }, 3, 0).drawForPathClippedToOutside (g, shape, whole); });
        EXPECT_EQ (alphaAt (image, 35, 35), whole ? 255 : 0) << whole;   // inside the shape
        // The shadow spans 24 to 54 and the shape ends at 50, so row 50 is the first below the
        // shape. Its centre is 3.5 from the shadow's edge, past the softening of blur 3.
        EXPECT_EQ (alphaAt (image, 45, 50), 255) << whole;               // below it, offset
        EXPECT_EQ (alphaAt (image, 10, 10), 0) << whole;
    }
}
