/*
 * Checks drawing helpers by the geometry and pixels they produce. Icon paths are asked for by type
 * number, filled or stroked, and their bounds and starting points compared with worked-out
 * coordinates. Text becomes glyph outlines in a path, where a small rectangle put there beforehand
 * shows whether old content was kept or cleared. A conic gradient is painted into a transparent
 * image and sampled at a few pixels for colour order, position, ring width and wrap-around.
 */
#include "widgets/LmtLafHelpers.h"
#include "core/constants/Fonts.h"
#include <gtest/gtest.h>

namespace
{
    void expectBounds (juce::Rectangle<float> actual, juce::Rectangle<float> expected, const char* what)
    {
        EXPECT_NEAR (actual.getX(), expected.getX(), 0.01f) << what;
        EXPECT_NEAR (actual.getY(), expected.getY(), 0.01f) << what;
        EXPECT_NEAR (actual.getRight(), expected.getRight(), 0.01f) << what;
        EXPECT_NEAR (actual.getBottom(), expected.getBottom(), 0.01f) << what;
    }
}

TEST (FilterShapeIcons, EveryBandKindHasAnIconAndOtherTypesNone)
{
    for (int type = 0; type <= 10; ++type)
        for (bool stroked : { false, true })
            EXPECT_FALSE (LmtLafHelpers::createFilterShapePath (type, stroked).isEmpty()) << type;

    for (int type : { -1, 11, 100 })
        for (bool stroked : { false, true })
            EXPECT_TRUE (LmtLafHelpers::createFilterShapePath (type, stroked).isEmpty()) << type;
}

TEST (FilterShapeIcons, BoundsInIconUnitsScaledByOneAndAQuarter)
{
    // Rounded corners keep the polylines' end points, so each icon spans its polyline.
    const struct { int type; juce::Rectangle<float> bounds; } cases[] {
        { 0,  juce::Rectangle<float>::leftTopRightBottom (2.0f, 5.0f, 34.0f, 18.0f) },
        { 1,  juce::Rectangle<float>::leftTopRightBottom (8.0f, 5.0f, 34.0f, 18.0f) },
        { 4,  juce::Rectangle<float>::leftTopRightBottom (2.0f, 1.0f, 34.0f, 18.0f) },
        { 6,  juce::Rectangle<float>::leftTopRightBottom (4.0f, 2.0f, 40.0f, 20.0f) },
        { 7,  juce::Rectangle<float>::leftTopRightBottom (4.0f, 4.0f, 40.0f, 18.0f) },
        { 8,  juce::Rectangle<float>::leftTopRightBottom (-40.0f, -18.0f, -4.0f, -4.0f) },   // a half-turn of 7
        { 9,  juce::Rectangle<float>::leftTopRightBottom (2.0f, 5.0f, 34.0f, 18.0f) },       // 0 mirrored in place
    };

    // The bounds are already scaled: type 0 runs from 2 to 34, which is 1.6 to 27.2 in icon units.
    // Type 8 lies wholly at negative coordinates, because its half-turn is about the origin.
    for (auto c : cases)
    {
        expectBounds (LmtLafHelpers::createFilterShapePath (c.type, false).getBounds(), c.bounds, "filled");
        // The outline of a 1-unit stroke lies within half a unit (and a round cap) of the line.
        const auto stroked = LmtLafHelpers::createFilterShapePath (c.type, true).getBounds();
        EXPECT_TRUE (c.bounds.expanded (0.6f).contains (stroked)) << c.type;
        // Containment alone would also pass for a stroke covering only part of the icon, so the
        // width has a lower limit too: over 29 for type 0, which is 32 wide.
        EXPECT_GT (stroked.getWidth(), c.bounds.getWidth() - 3.0f) << c.type;
    }
}

TEST (FilterShapeIcons, MirroredAndStretchedKinds)
{
    // 9 is 0 mirrored: the left end of 0 (its low start) is the right end of 9.
    const auto zero = LmtLafHelpers::createFilterShapePath (0, false);
    const auto nine = LmtLafHelpers::createFilterShapePath (9, false);
    juce::Path::Iterator first (zero), second (nine);
    ASSERT_TRUE (first.next() && second.next());
    EXPECT_NEAR (first.x1, 2.0f, 0.01f);
    // Mirrored about x = 18, the middle of 2 and 34, so only x changes and the heights match.
    EXPECT_NEAR (second.x1, 34.0f, 0.01f);
    EXPECT_NEAR (first.y1, second.y1, 0.01f);

    // 10 is stretched by 1.35 about its centre.
    const auto passive = LmtLafHelpers::createFilterShapePath (10, false).getBounds();
    // 1.35 * 1.25 * 8.2 is about 13.84.
    EXPECT_NEAR (passive.getHeight(), 1.35f * 1.25f * (12.2f - 4.0f), 0.3f);
    EXPECT_NEAR (passive.getX(), 2.0f, 0.01f);
    EXPECT_NEAR (passive.getRight(), 52.5f, 0.01f);
}

TEST (FittedTextPath, AppendsOneLineOfGlyphOutlinesToWhatThePathHolds)
{
    const auto font = Fonts::latoRegular().withHeight (20.0f);

    juce::Path path;
    path.addRectangle (0.0f, 0.0f, 2.0f, 2.0f);
    addFittedTextToPath (path, font, "1 kHz", 10.0f, 10.0f, 200.0f, 30.0f, juce::Justification::centredLeft);

    const auto bounds = path.getBounds();
    EXPECT_EQ (bounds.getX(), 0.0f);                            // the rectangle is kept
    // The text starts near x = 10; centred in the 200-wide box it would reach past 110.
    EXPECT_GT (bounds.getRight(), 40.0f);
    EXPECT_LT (bounds.getRight(), 80.0f);
    EXPECT_GT (bounds.getBottom(), 20.0f);
    EXPECT_LT (bounds.getBottom(), 40.0f);

    juce::Path empty;
    addFittedTextToPath (empty, font, {}, 0.0f, 0.0f, 100.0f, 20.0f, juce::Justification::centred);
    EXPECT_TRUE (empty.isEmpty());
}

TEST (FittedTextPath, TooWideTextIsSqueezedOntoOneLine)
{
    const auto font = Fonts::latoRegular().withHeight (20.0f);
    const juce::String text ("A label much too long for the small box it is given here");

    juce::Path path;
    addFittedTextToPath (path, font, text, 0.0f, 0.0f, 120.0f, 60.0f, juce::Justification::centred);

    const auto bounds = path.getBounds();
    EXPECT_FALSE (path.isEmpty());
    EXPECT_LE (bounds.getRight(), 121.0f);
    EXPECT_LT (bounds.getHeight(), 25.0f);                      // one line, not wrapped into the 60-high box
}

TEST (ConicGradient, ColoursGoRoundTheCentreByAngle)
{
    // Red stands at both ends so that the colours join without a seam where the turn closes.
    juce::ColourGradient gradient (juce::Colours::red, 0.0f, 0.0f, juce::Colours::red, 0.0f, 400.0f, false);
    gradient.addColour (0.25, juce::Colours::lime);
    gradient.addColour (0.5, juce::Colours::blue);
    gradient.addColour (0.75, juce::Colours::yellow);

    // Paints a 40-unit picture into a transparent 80 x 80 image, so an alpha of 0 marks a pixel
    // left unpainted. A ring of 0 gives the disc; dx shifts the picture sideways.
    auto draw = [&] (float outer, float ring, int dx)
    {
        juce::Image image (juce::Image::ARGB, 80, 80, true);
        juce::Graphics g (image);
        LmtLafHelpers::createConicGradientImage (g, gradient, 40.0f, outer, dx, 0, ring);
        return image;
    };

    // The margin of 40 per channel allows for samples slightly beside a colour's exact angle, but
    // the pixel must be fully opaque.
    auto near = [] (juce::Colour actual, juce::Colour expected)
    {
        return std::abs (actual.getRed() - expected.getRed()) < 40
            && std::abs (actual.getGreen() - expected.getGreen()) < 40
            && std::abs (actual.getBlue() - expected.getBlue()) < 40
            && actual.getAlpha() == 255;
    };

    const auto disc = draw (40.0f, 0.0f, 0);
    // Around the centre (20, 20), position 0 is at the left, 0.25 at the top, 0.5 at the right and
    // 0.75 at the bottom: clockwise from the left.
    EXPECT_TRUE (near (disc.getPixelAt (4, 20), juce::Colours::red));
    EXPECT_TRUE (near (disc.getPixelAt (20, 4), juce::Colours::lime));
    EXPECT_TRUE (near (disc.getPixelAt (36, 20), juce::Colours::blue));
    EXPECT_TRUE (near (disc.getPixelAt (20, 36), juce::Colours::yellow));
    EXPECT_EQ (disc.getPixelAt (1, 1).getAlpha(), 0);           // outside the disc

    // The outer size centres the picture: 80 outer puts a 40 disc at (20, 20).
    const auto centred = draw (80.0f, 0.0f, 0);
    EXPECT_TRUE (near (centred.getPixelAt (24, 40), juce::Colours::red));
    EXPECT_EQ (centred.getPixelAt (4, 20).getAlpha(), 0);

    // A ring shows only its band; the middle stays empty.
    const auto ring = draw (40.0f, 6.0f, 0);
    // (3, 20) is 17 from the centre, inside the 6-wide band from 14 to 20; (12, 20) is only 8
    // away, so it is in the hole.
    EXPECT_TRUE (near (ring.getPixelAt (3, 20), juce::Colours::red));
    EXPECT_TRUE (near (ring.getPixelAt (20, 3), juce::Colours::lime));
    EXPECT_EQ (ring.getPixelAt (20, 20).getAlpha(), 0);
    EXPECT_EQ (ring.getPixelAt (12, 20).getAlpha(), 0);

    // A shift by half the size wraps the picture round: the left now shows the right's colour.
    const auto shifted = draw (40.0f, 0.0f, 20);
    // Pixel 4 shows what stood at 24, just right of the centre, hence blue. With a width of 40, a
    // shift of 20 gives the same picture in either direction.
    EXPECT_TRUE (near (shifted.getPixelAt (4, 20), juce::Colours::blue));
}

TEST (FittedTextPath, ClearFirstReplacesWhatThePathHeld)
{
    const auto font = Fonts::latoRegular().withHeight (20.0f);

    juce::Path path;
    path.addRectangle (0.0f, 0.0f, 2.0f, 2.0f);
    addFittedTextToPath (path, font, "-12 dB", 50.0f, 50.0f, 100.0f, 30.0f, juce::Justification::centred, 0.5f, true);

    // The old rectangle began at x = 0, so any of it left over would pull the left edge below 50.
    EXPECT_GT (path.getBounds().getX(), 50.0f);

    juce::Path cleared;
    cleared.addRectangle (0.0f, 0.0f, 2.0f, 2.0f);
    // The path is cleared even when there is no text to add.
    addFittedTextToPath (cleared, font, {}, 0.0f, 0.0f, 100.0f, 20.0f, juce::Justification::centred, 0.0f, true);
    EXPECT_TRUE (cleared.isEmpty());
}
