/*
 * Checks a special-purpose spectrum painter against JUCE's software renderer, which draws the same
 * outlines as ordinary paths. Both pictures are made from one list of routes and one transform,
 * then compared pixel by pixel against two limits; a second test proves that those limits notice a
 * small shift or exchanged colours. The remaining tests cover refusal: for an outline or a clip it
 * cannot handle, the painter must return false and leave the image untouched, so that the caller
 * can draw the paths instead.
 */
#include "panels/KvSpectrumRaster.h"
#include "panels/LmtFftAnalyserView.h"
#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr int width = 400, height = 160;
    // That is 357, far below the 160 of the picture, so the outline's bottom edge stays out of
    // sight at each scale used here.
    constexpr float floorY = 2.1f * 170.0f;

    /** An outline as the chart builder closes it: up from the floor, one point per step,
        one step on from the last, down to the floor and back along it.
    */
    juce::Path spectrumOutline (const std::function<float (int)>& levelAt, int step = 1)
    {
        // The outline starts at -1 and runs past the width, which keeps its vertical sides outside
        // the visible 0 to 400.
        juce::Path path;
        const auto first = -1;
        path.startNewSubPath ((float) first, floorY);
        auto x = first;

        for (; x <= width + 1; x += step)
            path.lineTo ((float) x, levelAt (x));

        // The loop leaves x one step too far. With step 5 the last point is 399 and x is 404;
        // stepping back gives 399, whose level is repeated at 404 before the line drops to the
        // floor at 399. The shape therefore folds back by one step at its right end.
        x -= step;
        path.lineTo ((float) (x + step), levelAt (x));
        path.lineTo ((float) x, floorY);
        path.lineTo ((float) first, floorY);
        path.closeSubPath();
        return path;
    }

    // What the analyser draws: a noisy floor with a sine's narrow peak, and a smooth hill.
    float noisyWithPeak (int x)
    {
        // Seeding from x gives the same noise for the same x on each call, so separately built
        // outlines are identical and a failure can be repeated.
        juce::Random random (x * 7919);
        // The peak is five points wide: 95 at x = 211, then 65 and 35 on either side, and 0 from
        // three points away. Smaller y is higher, so it is subtracted; the tip lands between about
        // 3 and 21, still inside the picture.
        const auto peak = std::abs (x - 211) < 3 ? 95.0f - 30.0f * (float) std::abs (x - 211) : 0.0f;
        return 110.0f - 18.0f * random.nextFloat() - peak + 0.3f * (float) x * 0.1f;
    }

    float smoothHill (int x)    { return 120.0f - 70.0f * std::exp (-0.5f * std::pow (((float) x - 150.0f) / 40.0f, 2.0f)); }

    // The routes hold pointers to the paths, so both must outlive the returned list. Passing a
    // temporary would compile and leave a dangling pointer.
    std::vector<KvSpectrumRaster::Route> analyserRoutes (const juce::Path& input, const juce::Path& output)
    {
        return { { &input, juce::Colour (LmtFftAnalyserView::inputFill), juce::Colour (LmtFftAnalyserView::inputLine), 0.6f },
                 { &output, juce::Colour (LmtFftAnalyserView::outputFill), juce::Colour (LmtFftAnalyserView::outputLine), 1.0f } };
    }

    /** The picture the software renderer makes of the same routes, as general paths. */
    juce::Image paintedAsPaths (const std::vector<KvSpectrumRaster::Route>& routes, const juce::AffineTransform& toImage)
    {
        // The image takes its size from the transform's diagonal, which is the scale as long as
        // there is no rotation or shear: 0.92 gives 368 by 147. It is not cleared, because the
        // fill below covers it.
        juce::Image image (juce::Image::RGB, juce::roundToInt (width * toImage.mat00), juce::roundToInt (height * toImage.mat11),
                           false, juce::SoftwareImageType());
        juce::Graphics g (image);
        // Filled before the transform is added, so the background also reaches the edge pixels
        // that a fractional offset would leave partly uncovered.
        g.fillAll (juce::Colour (LmtFftAnalyserView::backgroundColour));
        g.addTransform (toImage);

        KvSpectrumRaster::paintAsPaths (g, routes.data(), (int) routes.size());
        return image;
    }

    /** The picture the raster paints through the Graphics, as the analyser view does. */
    juce::Image paintedByRaster (const std::vector<KvSpectrumRaster::Route>& routes, const juce::AffineTransform& toImage,
                                 juce::Image::PixelFormat format = juce::Image::RGB)
    {
        // Cleared, unlike the reference image, so anything the raster fails to paint has a fixed
        // value and not leftover memory.
        juce::Image image (format, juce::roundToInt (width * toImage.mat00), juce::roundToInt (height * toImage.mat11),
                           true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (toImage);
        KvSpectrumRaster raster;
        // A refusal is reported here, since otherwise it would appear only as a large difference
        // between the pictures.
        EXPECT_TRUE (raster.paint (g, { (float) width, (float) height }, juce::Colour (LmtFftAnalyserView::backgroundColour),
                                   routes.data(), (int) routes.size()));
        return image;
    }

    struct Difference
    {
        double meanLevels = 0.0;        // per channel, over every pixel
        double shareAbove16 = 0.0;      // of pixels with a channel 16 levels or more apart
        int largest = 0;
    };

    // Both images must have the same size, as the loops follow the first. Alpha is left out, so an
    // RGB and an ARGB picture can be compared.
    Difference compare (const juce::Image& a, const juce::Image& b)
    {
        Difference d;
        auto total = 0.0;
        auto far = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                const int channels[] { std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                       std::abs (p.getBlue() - q.getBlue()) };
                // A pixel counts once, by its worst channel. Differences of 20, 3 and 1 add 24 to
                // the total and 1 to the far count.
                const auto worst = *std::max_element (std::begin (channels), std::end (channels));
                total += channels[0] + channels[1] + channels[2];
                far += worst >= 16 ? 1 : 0;
                d.largest = juce::jmax (d.largest, worst);
            }

        const auto pixels = (double) a.getWidth() * a.getHeight();
        d.meanLevels = total / (3.0 * pixels);
        d.shareAbove16 = far / pixels;
        return d;
    }
}

TEST (SpectrumRaster, PaintsTheSpectraAsTheRendererPaintsTheirPathsAtEveryScale)
{
    const auto input = spectrumOutline (noisyWithPeak);
    const auto output = spectrumOutline (smoothHill);
    const auto coarse = spectrumOutline (smoothHill, 5);
    const auto routes = analyserRoutes (input, output);

    // The editor's scales put the component's pixels on fractional display positions.
    const struct { float scale, dx, dy; } placements[] { { 1.0f, 0.0f, 0.0f }, { 0.92f, 0.37f, 0.61f },
                                                        { 0.68f, 0.2f, 0.9f }, { 1.6f, 0.5f, 0.25f }, { 2.0f, 0.0f, 0.0f } };

    for (const auto& place : placements)
    {
        // The offset is added after scaling, so it is in image pixels: at 0.92, x = 100 lands on
        // 92.37.
        const auto toImage = juce::AffineTransform::scale (place.scale).translated (place.dx, place.dy);

        // Three sets for each placement: both spectra, the output with a point at every fifth x
        // only, and the output alone.
        for (const auto& shown : { routes, analyserRoutes (input, coarse), std::vector<KvSpectrumRaster::Route> { routes[1] } })
        {
            const auto expected = paintedAsPaths (shown, toImage);

            // The same picture but for anti-aliasing and the mitred tips of the sharpest peaks.
            for (auto format : { juce::Image::RGB, juce::Image::ARGB })
            {
                const auto d = compare (expected, paintedByRaster (shown, toImage, format));
                SCOPED_TRACE (testing::Message() << "scale " << place.scale << ", routes " << shown.size() << ", format " << (int) format
                                                 << ": mean " << d.meanLevels << ", share >= 16 levels " << d.shareAbove16
                                                 << ", largest " << d.largest);
                EXPECT_LT (d.meanLevels, 1.0);
                // At scale 1 the picture has 64000 pixels, so fewer than 128 may differ by 16
                // levels or more. The mean limit catches the opposite case, a slight error spread
                // over a wide area.
                EXPECT_LT (d.shareAbove16, 0.002);
            }
        }
    }
}

TEST (SpectrumRaster, ARouteMovedByOnePixelOrInTheOtherColoursIsCaught)
{
    // The comparison above tells apart a picture off by what a real fault would do.
    const auto input = spectrumOutline (noisyWithPeak);
    const auto output = spectrumOutline (smoothHill);
    // One unit further down, which is 0.92 of a pixel at the scale used here.
    const auto moved = spectrumOutline ([] (int x) { return smoothHill (x) + 1.0f; });
    const auto toImage = juce::AffineTransform::scale (0.92f).translated (0.37f, 0.61f);
    const auto expected = paintedAsPaths (analyserRoutes (input, output), toImage);

    auto swapped = analyserRoutes (input, output);
    // Only the fills change places; the line colours stay with their own routes.
    std::swap (swapped[0].fill, swapped[1].fill);

    for (const auto& wrong : { analyserRoutes (input, moved), swapped })
    {
        const auto d = compare (expected, paintedByRaster (wrong, toImage));
        // The exact opposite of the two limits in the test above, where reaching either one is
        // enough. Change the numbers in both places together, or this no longer proves anything
        // about that comparison.
        EXPECT_TRUE (d.meanLevels >= 1.0 || d.shareAbove16 >= 0.002) << d.meanLevels << " " << d.shareAbove16;
    }
}

TEST (SpectrumRaster, AnOutlineThatIsNotASpectrumIsLeftToTheCallerAndTheImageKept)
{
    // Each path breaks one expectation: curves, a second sub-path, x running from right to left, a
    // missing close, and a single NaN among 403 levels.
    juce::Path ellipse, twoParts, backwards, unclosed, withNaN;
    ellipse.addEllipse (10.0f, 10.0f, 100.0f, 50.0f);
    twoParts = spectrumOutline (smoothHill);
    twoParts.addRectangle (5.0f, 5.0f, 20.0f, 20.0f);
    backwards = spectrumOutline ([] (int x) { return (float) x; });
    backwards.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f));
    unclosed.startNewSubPath (0.0f, floorY);
    unclosed.lineTo (0.0f, 20.0f);
    unclosed.lineTo (50.0f, 30.0f);
    unclosed.lineTo (60.0f, 30.0f);
    unclosed.lineTo (50.0f, floorY);
    unclosed.lineTo (0.0f, floorY);
    withNaN = spectrumOutline ([] (int x) { return x == 40 ? std::numeric_limits<float>::quiet_NaN() : 50.0f; });

    juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    image.clear (image.getBounds(), juce::Colours::red);

    for (const auto* path : { &ellipse, &twoParts, &backwards, &unclosed, &withNaN })
    {
        const KvSpectrumRaster::Route route { path, juce::Colours::white, juce::Colours::white, 1.0f };
        KvSpectrumRaster raster;
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
        // Both entries must refuse, the direct one into the pixels and the one through a Graphics.
        EXPECT_FALSE (raster.render (pixels, image.getBounds(), {}, juce::Colours::black, &route, 1));

        juce::Graphics g (image);
        EXPECT_FALSE (raster.paint (g, image.getBounds().toFloat(), juce::Colours::black, &route, 1));
    }

    // This point lies below the hill's curve, which is at about y = 88 there, so a painted fill
    // would have turned it white and a painted background black.
    EXPECT_EQ (image.getPixelAt (200, 100), juce::Colours::red);
}

TEST (SpectrumRaster, PaintsOnlyInsideTheClipAndLeavesAClipItCannotFollowToTheCaller)
{
    const auto output = spectrumOutline (smoothHill);
    const KvSpectrumRaster::Route route { &output, juce::Colours::white, juce::Colours::white, 1.0f };
    KvSpectrumRaster raster;
    juce::Image image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    image.clear (image.getBounds(), juce::Colours::red);

    {
        // An opaque sibling in front of it leaves a hole in the clip.
        juce::Graphics g (image);
        // Set before the transform, so the hole is in image pixels: x from 100 to 149 and y from
        // 20 to 69, whatever the scale.
        g.excludeClipRegion ({ 100, 20, 50, 50 });
        g.addTransform (juce::AffineTransform::scale (0.92f));
        EXPECT_TRUE (raster.paint (g, { 0.0f, 0.0f, (float) width, (float) height }, juce::Colours::black, &route, 1));
    }

    // The first two points both lie above the curve, where the background is painted, so they
    // differ only in the hole. The third is past the scaled bounds, which end at 400 * 0.92 = 368.
    EXPECT_EQ (image.getPixelAt (120, 40), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (90, 40), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (390, 155), juce::Colours::red) << "outside its bounds";

    {
        // A clip to a shape is not a list of rectangles: the caller paints the paths.
        image.clear (image.getBounds(), juce::Colours::red);
        // A new Graphics starts with the full clip and no transform, so nothing carries over from
        // the block above.
        juce::Graphics g (image);
        juce::Path round;
        round.addEllipse (image.getBounds().toFloat());
        g.reduceClipRegion (round);
        EXPECT_FALSE (raster.paint (g, image.getBounds().toFloat(), juce::Colours::black, &route, 1));
    }

    // The centre lies inside the ellipse, so it would have changed if the raster had painted
    // before refusing.
    EXPECT_EQ (image.getPixelAt (200, 80), juce::Colours::red);
}
