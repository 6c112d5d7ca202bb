/*
 * Tests the builder that turns spectra into the analyser's curve: bins are grouped into pixel
 * columns, a spline through the columns gives the display points, and a combiner moves each point
 * towards its new value over time. The spectra made up here already hold pixel rows, where a
 * smaller number is higher on screen and so louder. A test lays out the chart first, because the
 * floor and the spectrum sizes come from that, and then alternates fill and frame. The spline is
 * also tested on its own.
 */
#include <gtest/gtest.h>

#include "dsp/analyser/KvFftChartBuilder.h"

#include <cmath>

namespace
{
    using Column = KvFftChartBuilder::ColumnPoint;

    /** A builder on an engine that was never prepared: the geometry and the builds are
        driven by hand, with spectra made up by the test and a clock it moves.
    */
    struct BuilderFixture : ::testing::Test
    {
        void SetUp() override
        {
            builder = std::make_unique<KvFftChartBuilder> (engine);
            // Elapsed time comes from now alone, so the decay in a test does not depend on how
            // fast the machine runs.
            builder->setClock ([this] { return now; });
        }

        // The floor row follows from the range and the size, so the fill with it has to come last.
        void layOut (int width, int height, int sampleRate, int fftSize, int routes = 2)
        {
            builder->setFrequencyRange (6.0f, 50000.0f);
            builder->setDbRange (-90.0f, 0.0f);
            builder->setSize (width, height);
            builder->prepare (sampleRate, fftSize, routes);

            for (int r = 0; r < routes; ++r)
                builder->setRouteVisible (r, true);

            spectra.assign ((size_t) routes, juce::AudioBuffer<float> (1, 2 * fftSize));
            fill (builder->getFloorY());
        }

        void fill (float row)
        {
            for (auto& s : spectra)
                juce::FloatVectorOperations::fill (s.getWritePointer (0), row, s.getNumSamples());
        }

        // The clock moves before the build, so the builder sees afterMs as the elapsed time. The
        // default is one frame at 60 Hz.
        void frame (double afterMs = 16.666)
        {
            now += afterMs;
            builder->build (spectra);
        }

        // Members are destroyed in reverse order, so standing before the builder lets the engine
        // outlive the builder made from it.
        KvFftProcessor engine;
        std::unique_ptr<KvFftChartBuilder> builder;
        KvFftProcessor::SpectrumSet spectra;
        double now = 1000.0;
    };
}

TEST_F (BuilderFixture, GeometryMatchesTheWorkedNumbers)
{
    EXPECT_FLOAT_EQ (builder->getDecayPerMs(), 0.04f) << "before the first layout";

    layOut (1000, 379, 44100, 8192);

    // The range spans ln (50000 / 6) = 9.028 nepers, so 1000 px give 110.766 px per neper, and 1
    // kHz lies at 110.766 * ln (1000 / 6) = 566.7, rounded to 567. Points run from x = -1 to 1001
    // inclusive, which makes 1003.
    EXPECT_EQ (builder->getNumPoints(), 1003);
    EXPECT_EQ (builder->getPointX().front(), -1);
    EXPECT_EQ (builder->getPointX().back(), 1001);
    EXPECT_NEAR (builder->getPixelsPerNeper(), 110.766f, 0.001f);
    EXPECT_EQ (builder->getSlopePivotX(), 567);
    EXPECT_NEAR (builder->getFloorY(), 403.211f, 0.001f);
    // One decibel is 379 / 90 = 4.211 px, so 202.13 px per second is a fall of 48 dB per second. A
    // bin is 44100 / 8192 = 5.3833 Hz wide, and the column table has room for 4096 bins and two
    // lead-in columns.
    EXPECT_NEAR (builder->getLinearFallPxPerSecond(), 202.13f, 0.01f);
    EXPECT_NEAR (builder->getBinWidthHz(), 5.3833f, 0.0001f);
    EXPECT_EQ (builder->getColumnCapacity(), 4098);

    // A slope of 6 lowers the floor by 505.33 px, which is 120 dB at 4.211 px per dB.
    builder->setSlope (6.0f);
    EXPECT_NEAR (builder->getFloorY(), 908.544f, 0.001f);
    EXPECT_NEAR (builder->getLinearFallPxPerSecond(), 202.13f, 0.01f) << "the slope leaves the linear fall";

    struct SpeedCase { float speed; float decay; };
    // The decay is the fraction of the way covered per millisecond: at speed 1 the whole way takes
    // 1 / 0.0046154 = 217 ms, at speed 0 it takes 2550 ms.
    for (const auto& c : { SpeedCase { 1.0f, 0.0046154f }, SpeedCase { 0.75f, 0.0027721f }, SpeedCase { 0.0f, 0.00039216f } })
    {
        builder->setSpeed (c.speed);
        EXPECT_NEAR (builder->getDecayPerMs(), c.decay, 1.0e-7f) << "speed " << c.speed;
    }
}

TEST_F (BuilderFixture, BinsOnOnePixelShareAColumnThatShowsTheLoudest)
{
    layOut (1000, 379, 44100, 8192);
    fill (300.0f);
    auto* s = spectra[0].getWritePointer (0);
    // Bin 4000 lies near 21.5 kHz, where neighbouring bins are only about 0.03 px apart. This one
    // louder bin among rows of 300 must set its whole column to 50; an average would hide it.
    s[4000] = 50.0f;
    frame();

    const auto& bins = builder->getBinsPerColumn();
    const auto& columns = builder->getColumns (0);
    auto total = 0, binIndex = 0, loudColumn = -1;

    for (int c = builder->getFirstColumn(); c < builder->getNumColumns(); ++c)
    {
        ASSERT_GE (bins[(size_t) c], 1);

        // binIndex is the first bin of column c, because each column takes the next bins[c] bins
        // in order.
        if (binIndex <= 4000 && 4000 < binIndex + bins[(size_t) c])
            loudColumn = c;

        binIndex += bins[(size_t) c];
        total += bins[(size_t) c];

        if (c > builder->getFirstColumn())
        {
            ASSERT_GT (columns[(size_t) c].x, columns[(size_t) c - 1].x);
        }
    }

    EXPECT_EQ (total, 4096) << "bins 0..4095 mapped";
    ASSERT_GE (loudColumn, 0);
    EXPECT_GT (bins[(size_t) loudColumn], 1) << "high bins crowd onto one pixel";
    EXPECT_FLOAT_EQ (columns[(size_t) loudColumn].y, 50.0f);
}

TEST_F (BuilderFixture, LowResolutionsGetTwoLeadInColumnsExtrapolatedFromTheFirstTwo)
{
    layOut (1000, 379, 48000, 512);

    auto* s = spectra[0].getWritePointer (0);
    // A ramp gives the first two real columns different rows, so the extrapolated slope is not
    // zero.
    for (int b = 0; b < 256; ++b)
        s[b] = 100.0f + (float) b;

    frame();
    ASSERT_EQ (builder->getFirstColumn(), 2) << "bin 0 lies right of the first point";
    const auto& c = builder->getColumns (0);
    // The first point is at x = -1, so the lead-ins lie at -21 and -11. Their rows continue the
    // line through columns 2 and 3 to the left.
    EXPECT_EQ (c[0].x, builder->getPointX().front() - 20);
    EXPECT_EQ (c[1].x, builder->getPointX().front() - 10);

    const auto slope = (c[3].y - c[2].y) / (float) (c[3].x - c[2].x);
    EXPECT_NEAR (c[1].y, c[2].y - (float) (c[2].x - c[1].x) * slope, 1.0e-3f);
}

TEST_F (BuilderFixture, EveryBinOnItsOwnPixelBehindTwoLeadInsStaysInsideTheColumnTable)
{
    // 255 bins over 20000 pixels: no two share a pixel, so the table is full.
    layOut (20000, 300, 48000, 512);
    fill (100.0f);
    frame();

    ASSERT_EQ (builder->getFirstColumn(), 2);
    ASSERT_EQ (builder->getNumColumns(), builder->getColumnCapacity());

    const auto& points = builder->getDisplayPoints (0);
    const auto lastColumnX = builder->getColumns (0)[(size_t) builder->getNumColumns() - 1].x;

    // The check ends at the last column, beyond which there is no further column to interpolate
    // towards.
    for (size_t k = 0; k < points.size() && builder->getPointX()[k] <= lastColumnX; ++k)
        ASSERT_TRUE (std::isfinite (points[k].y)) << "point " << k;
}

TEST_F (BuilderFixture, PointsRiseHalfwayAndFallAtTheSpeedSetting)
{
    layOut (1000, 379, 44100, 8192);
    const auto floorY = builder->getFloorY();
    const auto k = 500;

    fill (100.0f);
    frame();
    // From the floor at 403.21 the first frame gets to 251.61 and the second to 175.80, each
    // closing half of the gap to 100.
    const auto first = builder->getDisplayPoints (0)[k].y;
    EXPECT_NEAR (first, floorY + (100.0f - floorY) * 0.5f, 1.0e-3f) << "halfway up";

    frame();
    EXPECT_NEAR (builder->getDisplayPoints (0)[k].y, first + (100.0f - first) * 0.5f, 1.0e-3f);

    // Falling: a fraction elapsedMs x decayPerMs of the way to the new value.
    const auto top = builder->getDisplayPoints (0)[k].y;
    fill (300.0f);
    // With a decay of 1 / 216.7 per ms, 20 ms close 9.2 % of the gap: 175.80 + 124.20 * 0.0923 =
    // 187.27.
    frame (20.0);
    EXPECT_NEAR (builder->getDisplayPoints (0)[k].y, top + (300.0f - top) * 20.0f * builder->getDecayPerMs(), 1.0e-3f);

    // Equal values: the decay keeps them.
    fill (builder->getDisplayPoints (0)[k].y);
    const auto held = builder->getDisplayPoints (0)[k].y;
    frame();
    EXPECT_NEAR (builder->getDisplayPoints (0)[k].y, held, 1.0e-3f);
}

TEST_F (BuilderFixture, ALateFrameFallsToTheNewValueAndNotPastIt)
{
    layOut (1000, 379, 44100, 8192);
    fill (100.0f);

    // Each frame halves the remaining distance, so after 30 of them the points stand at 100 within
    // far less than the tolerance.
    for (int i = 0; i < 30; ++i)
        frame();

    fill (250.0f);
    frame (1000.0);     // far more than 1 / decayPerMs (about 217 ms)

    // Without a limit the fraction would be 4.6 and the point would land near row 792, so it has
    // to stop at 1.
    EXPECT_NEAR (builder->getDisplayPoints (0)[500].y, 250.0f, 1.0e-3f);
}

TEST_F (BuilderFixture, TheLinearFallMovesEvenEqualValuesDownUntilTheFloor)
{
    layOut (1000, 379, 44100, 8192);
    builder->setCombinerKind (1);
    fill (100.0f);

    for (int i = 0; i < 30; ++i)
        frame();

    // Read back and not assumed to be 100, because this combiner also moves a point that has
    // reached its value. Filling with the same row then isolates the fall: 100 ms at 202.13 px per
    // second is 20.2 px.
    const auto top = builder->getDisplayPoints (0)[500].y;
    fill (top);
    frame (100.0);
    EXPECT_NEAR (builder->getDisplayPoints (0)[500].y, top + 100.0f * builder->getLinearFallPxPerSecond() / 1000.0f, 1.0e-2f);

    fill (builder->getFloorY());
    // 100 seconds would be a fall of about 20213 px, so only the limit at the floor can give the
    // expected row.
    frame (100000.0);
    EXPECT_FLOAT_EQ (builder->getDisplayPoints (0)[500].y, builder->getFloorY());
}

TEST_F (BuilderFixture, FreezeOnlyMovesPointsUpAndFallingResumesFromThere)
{
    layOut (1000, 379, 44100, 8192);
    fill (100.0f);

    for (int i = 0; i < 30; ++i)
        frame();

    const auto top = builder->getDisplayPoints (0)[500].y;
    builder->setFreeze (true);
    fill (300.0f);
    // Half a second is longer than the 217 ms a whole fall takes, so without the freeze the point
    // would already be at 300.
    frame (500.0);
    EXPECT_FLOAT_EQ (builder->getDisplayPoints (0)[500].y, top);

    fill (50.0f);
    frame();
    EXPECT_FLOAT_EQ (builder->getDisplayPoints (0)[500].y, 50.0f) << "a louder value is taken at once";

    builder->setFreeze (false);
    fill (300.0f);
    frame (20.0);
    EXPECT_GT (builder->getDisplayPoints (0)[500].y, 50.0f);
}

TEST_F (BuilderFixture, ThePathIsClosedBelowTheVisibleAreaAndShearedAboutOneKilohertz)
{
    layOut (1000, 379, 44100, 8192);
    fill (100.0f);
    frame();

    const auto& path = builder->getPath (0);
    const auto bounds = path.getBounds();
    EXPECT_NEAR (bounds.getBottom(), 2.1f * builder->getFloorY(), 1.0e-3f);
    EXPECT_NEAR (bounds.getX(), -1.0f, 1.0e-3f);

    auto closed = false;
    // closed is overwritten for each element, so after the loop it tells whether the last one
    // closes the path.
    for (juce::Path::Iterator it (path); it.next();)
        closed = it.elementType == juce::Path::Iterator::closePath;
    EXPECT_TRUE (closed);

    builder->setSlope (3.0f);
    const auto pivot = (float) builder->getSlopePivotX();
    const auto& t = builder->getSlopeTransform();
    float x = pivot, y = 200.0f;
    t.transformPoint (x, y);
    EXPECT_FLOAT_EQ (y, 200.0f) << "the pivot stays";

    // An octave is 110.766 * ln 2 = 76.8 px wide. At 3 dB per octave and 4.211 px per dB the curve
    // rises 12.6 px over it, and since rows get smaller going up, the rise is 200 - y.
    x = pivot + builder->getPixelsPerNeper() * std::log (2.0f);
    y = 200.0f;
    t.transformPoint (x, y);
    EXPECT_NEAR (200.0f - y, 3.0f * 379.0f / 90.0f, 1.0e-3f) << "one octave up rises by the slope";
}

TEST_F (BuilderFixture, AHiddenRouteKeepsItsPathAndAResetStartsFromTheFloor)
{
    layOut (1000, 379, 44100, 8192);
    fill (100.0f);
    frame();
    // This is a copy, so the comparison below is with the path as it was before the route was
    // hidden.
    const auto kept = builder->getPath (1);

    builder->setRouteVisible (1, false);
    fill (200.0f);
    frame();
    EXPECT_TRUE (builder->getPath (1) == kept);
    EXPECT_FALSE (builder->isRouteVisible (1));
    // The layout has routes 0 and 1 only; an unknown index counts as hidden.
    EXPECT_FALSE (builder->isRouteVisible (7));

    builder->reset (false);
    EXPECT_FLOAT_EQ (builder->getDisplayPoints (0)[500].y, builder->getFloorY());
    frame();
    EXPECT_NEAR (builder->getDisplayPoints (0)[500].y, builder->getFloorY() + (200.0f - builder->getFloorY()) * 0.5f, 1.0e-3f);
}

TEST (CentripetalSpline, PassesThroughItsEndsAndStaysFiniteOnFlatOrRepeatedPoints)
{
    const Column p0 { 0, 10.0f }, p1 { 10, 20.0f }, p2 { 20, 40.0f }, p3 { 30, 50.0f };

    // The spline covers the stretch from p1 to p2, with p0 and p3 only shaping it, so x = 5 and x
    // = 25 are held at the rows of the two ends.
    EXPECT_FLOAT_EQ (KvFftChartBuilder::centripetalSplineY (p0, p1, p2, p3, 5), 20.0f);
    EXPECT_FLOAT_EQ (KvFftChartBuilder::centripetalSplineY (p0, p1, p2, p3, 25), 40.0f);

    const auto mid = KvFftChartBuilder::centripetalSplineY (p0, p1, p2, p3, 15);
    EXPECT_GT (mid, 20.0f);
    EXPECT_LT (mid, 40.0f);

    // Coinciding points make a knot interval zero long, and dividing by it would give NaN. Here
    // both the first two and the last two points coincide.
    const Column flat { 10, 20.0f };
    EXPECT_TRUE (std::isfinite (KvFftChartBuilder::centripetalSplineY (flat, p1, p2, p2, 15)));
    EXPECT_TRUE (std::isfinite (KvFftChartBuilder::splineYWithExponent (flat, p1, p2, p2, 15, 0.2f)));

    const auto approx = KvFftChartBuilder::splineYWithExponent (p0, p1, p2, p3, 15, 0.2f);
    EXPECT_GT (approx, 20.0f);
    EXPECT_LT (approx, 40.0f);
}
