/*
 * Turns the engine's spectra, which arrive as pixel rows (a smaller row is louder), into a path or
 * a set of points per route. Bins that round to the same pixel are folded into columns, a spline
 * through the columns gives the row at each display point, and a combiner smooths the movement
 * from frame to frame. Setters and layout() prepare the geometry and only mark the column table
 * dirty; the next frame rebuilds it in beginFrame(). build() runs the function that setMode()
 * chose.
 */
#include "dsp/analyser/KvFftChartBuilder.h"

#include "dsp/analyser/AtomicFlag.h"
#include "dsp/analyser/KvDummyFilterSpectralPlotGUI.h"

#include <cmath>
#include <cstring>

namespace
{
    constexpr float frameMs = 16.666666f;
    constexpr float leadInFloorFactor = 2.1f;

    enum Shape
    {
        barShape,
        dotShape,
        // Only the display points are filled; the path stays empty.
        noShape
    };

    // The square root of the distance, which makes the spline centripetal: 3 across and 4 down is
    // a distance of 5 and gives about 2.24. The lower limit keeps coinciding points from causing a
    // division by zero in hermite().
    float chordLength (const KvFftChartBuilder::ColumnPoint& a, const KvFftChartBuilder::ColumnPoint& b) noexcept
    {
        const auto dx = (float) (b.x - a.x);
        const auto dy = b.y - a.y;
        return std::sqrt (std::sqrt (juce::jmax (1.0e-7f, dx * dx + dy * dy)));
    }

    // x^(alpha/2) of a squared distance from the high word of its double.
    float fastChordLength (const KvFftChartBuilder::ColumnPoint& a, const KvFftChartBuilder::ColumnPoint& b,
                           float alpha) noexcept
    {
        const auto dx = (double) (b.x - a.x);
        const auto dy = (double) (b.y - a.y);
        const auto squared = juce::jmax (1.0e-7, dx * dx + dy * dy);

        // The high word of a double holds the exponent and the top of the mantissa, so it runs
        // roughly like a logarithm. Scaling its distance from a fixed offset therefore
        // approximates a power, without calling pow. With alpha 0.2, a squared distance of 100
        // gives about 1.6.
        juce::uint64 bits = 0;
        std::memcpy (&bits, &squared, sizeof (bits));
        const auto high = (juce::int32) (bits >> 32);
        const auto resultHigh = (juce::int32) ((double) (high - 1072632447) * (double) alpha * 0.5 + 1072632447.0);
        const auto resultBits = (juce::uint64) (juce::uint32) resultHigh << 32;

        double result = 0.0;
        std::memcpy (&result, &resultBits, sizeof (result));
        return (float) result;
    }

    // Interpolates between p1 and p2; p0 and p3 only shape the tangents. The callers have already
    // dealt with x at or outside the two ends, so p2.x - p1.x is above zero here.
    float hermite (const KvFftChartBuilder::ColumnPoint& p0, const KvFftChartBuilder::ColumnPoint& p1,
                   const KvFftChartBuilder::ColumnPoint& p2, const KvFftChartBuilder::ColumnPoint& p3,
                   int x, float d01, float d12, float d23) noexcept
    {
        const auto t = (float) (x - p1.x) / (float) (p2.x - p1.x);
        // Each tangent blends the slopes on both sides of its point, each weighted by the other
        // side's chord length, so the nearer neighbour counts more.
        const auto m1 = ((p1.y - p0.y) / d01 * d12 + (p2.y - p1.y) / d12 * d01) / (d12 + d01);
        const auto m2 = ((p3.y - p2.y) / d23 * d12 + (p2.y - p1.y) / d12 * d23) / (d23 + d12);
        const auto t2 = t * t;
        const auto t3 = t2 * t;

        // The cubic Hermite basis: t = 0 gives p1.y and t = 1 gives p2.y. The tangents are per
        // unit of chord length, hence the factor d12.
        const auto y = (2.0f * t3 - 3.0f * t2 + 1.0f) * p1.y
                     + (3.0f * t2 - 2.0f * t3) * p2.y
                     + (t3 - 2.0f * t2 + t) * d12 * m1
                     + (t3 - t2) * d12 * m2;

        // A NaN let through would stay in the display points, because the combiners build each
        // frame on the one before.
        return std::isnan (y) ? p1.y : y;
    }
}

//==============================================================================
float KvFftChartBuilder::centripetalSplineY (const ColumnPoint& p0, const ColumnPoint& p1, const ColumnPoint& p2,
                                             const ColumnPoint& p3, int x) noexcept
{
    // Outside the segment the curve is held flat, which also keeps hermite() from dividing by a
    // zero width.
    if (x <= p1.x)  return p1.y;
    if (x >= p2.x)  return p2.y;

    return hermite (p0, p1, p2, p3, x, chordLength (p0, p1), chordLength (p1, p2), chordLength (p2, p3));
}

float KvFftChartBuilder::splineYWithExponent (const ColumnPoint& p0, const ColumnPoint& p1, const ColumnPoint& p2,
                                              const ColumnPoint& p3, int x, float alpha) noexcept
{
    if (x <= p1.x)  return p1.y;
    if (x >= p2.x)  return p2.y;

    return hermite (p0, p1, p2, p3, x, fastChordLength (p0, p1, alpha), fastChordLength (p1, p2, alpha),
                    fastChordLength (p2, p3, alpha));
}

float KvFftChartBuilder::decayPerMsForSpeed (float speedToUse) noexcept
{
    // The share of the remaining fall made per millisecond, as one over a time. Speed 0 gives 153
    // frames, about 2550 ms; speed 1 gives 13 frames, about 217 ms.
    return 1.0f / (((1.0f - 0.5f * std::log10 (99.0f * speedToUse + 1.0f)) * 140.0f + 13.0f) * frameMs);
}

//==============================================================================
KvFftChartBuilder::KvFftChartBuilder (KvFftProcessor& processorToUse)
    : processor (processorToUse),
      clock ([] { return juce::Time::getMillisecondCounterHiRes(); })
{
    // The combiners and the build function must be set before the first build() calls them. The
    // layout at the end of setMode() does nothing while there is no size.
    selectCombiner();
    selectPeakCombiner();
    setMode (linesMode);
}

KvFftChartBuilder::~KvFftChartBuilder()
{
    for (int r = 0; r < processor.getNumPlots(); ++r)
        processor.setFilterPlot (nullptr, r);

    // Another builder may have been attached since, and that one must stay.
    if (processor.getChartBuilder() == this)
        processor.setChartBuilder (nullptr);
}

void KvFftChartBuilder::setClock (std::function<double()> clockToUse)
{
    clock = std::move (clockToUse);
    // Restarted on the new clock, or the next frame's elapsed time would be the difference between
    // two unrelated clocks.
    lastFrameMs = clock();
}

//==============================================================================
// Geometry

float KvFftChartBuilder::computeFloorY() const noexcept
{
    const auto h = height.load();
    // The floor lies below the plot by 20 pixels plus 1 dB plus 20 octaves of slope, so that
    // tilting the curve does not lift silence into view. With a height of 300, a range of 90 dB, a
    // slope of 3 and originY 0 it is 300 + 20 + 300 * 61 / 90, about 523.
    return originY.load() + h + 20.0f + h * (1.0f + 20.0f * std::abs (slopeDbPerOctave)) / (maxDb.load() - minDb.load());
}

void KvFftChartBuilder::setSize (int newWidth, int newHeight)
{
    width = (float) newWidth;
    height.store ((float) newHeight);
    layout();
}

// Recomputes all that depends on the size, the ranges and the route count, and puts the display
// points and peaks back on the floor. Without a size it leaves everything alone, and the stored
// settings wait for setSize().
void KvFftChartBuilder::layout()
{
    if (! hasSize())
        return;

    const auto h = height.load();
    // Pixels for each factor of e in frequency: 1000 pixels over 6 to 50000 Hz give about 111.
    pixelsPerNeper = width / std::log (maxHz / minHz);
    floorY.store (computeFloorY());
    decayPerMs = decayPerMsForSpeed (speed);
    linearFallPxPerSecond = linearFallDbPerSecond * h / (maxDb.load() - minDb.load());

    // A request of zero or less, or for more points than there are pixels, falls back to one point
    // per pixel.
    const auto wanted = (requestedPoints > 0 && (float) requestedPoints <= width) ? (float) requestedPoints : width;
    const auto spacing = width / (float) (int) wanted;
    pointStep = juce::roundToInt (spacing < 1.0f ? 1.0f : juce::jmin (width, spacing));
    barWidth = (requestedBarWidth > 0.0f && requestedBarWidth < (float) pointStep) ? requestedBarWidth : (float) pointStep;

    // The extra points carry the curve past both edges. A width of 1000 with 250 requested points
    // gives a step of 4 and 253 points, from -2 to 1006 when originX is 0.
    const auto points = juce::roundToInt (width / (float) pointStep) + 3;
    numPoints.store (points);

    const auto first = (int) (originX - (float) juce::jmax (1, juce::roundToInt ((float) pointStep * 0.5f)));
    pointX.resize ((size_t) points);
    pointXf.resize ((size_t) points);

    for (int k = 0; k < points; ++k)
    {
        pointX[(size_t) k] = first + k * pointStep;
        pointXf[(size_t) k] = (float) pointX[(size_t) k];
    }

    const auto floor = floorY.load();

    for (int r = 0; r < routeCount; ++r)
    {
        auto& route = displayPoints[(size_t) r];
        route.resize ((size_t) points);

        for (int k = 0; k < points; ++k)
            route[(size_t) k] = { pointXf[(size_t) k], floor };

        guiPlots[(size_t) r]->prepare (minHz, maxHz, pointXf.data(), points);
        guiPlots[(size_t) r]->markChanged();
        paths[(size_t) r].preallocateSpace (4 * points + 8);
    }

    // The unsigned comparison sends a negative peakRoute, which becomes a huge number, the same
    // way as one beyond the last route.
    if ((unsigned int) peakRoute >= (unsigned int) routeCount)
    {
        peakPath.reset();
        peakLevels.reset();
    }
    else
    {
        if (peakPath == nullptr)
            peakPath = std::make_unique<juce::Path>();

        if (peakLevels == nullptr)
            peakLevels = std::make_unique<std::vector<float>>();

        peakPath->preallocateSpace (4 * (points + 2));
        peakLevels->assign ((size_t) points, floor);
    }

    // The columns' pixels follow from the geometry above, but the table is left to the next frame,
    // which reads it.
    columnsDirty.store (true);
    updateSlopeTransform();
    // Attached last, when the floor and the rest of the geometry are in place.
    processor.setChartBuilder (this);
}

// Takes over the engine's format. Plots of routes that remain are kept, and only missing ones are
// created or surplus ones dropped.
void KvFftChartBuilder::prepare (int sampleRate, int fftSize, int newRouteCount)
{
    const auto count = (size_t) juce::jmax (0, newRouteCount);

    while (guiPlots.size() > count)
        guiPlots.pop_back();

    while (guiPlots.size() < count)
        guiPlots.push_back (std::make_unique<KvDummyFilterSpectralPlotGUI>());

    paths.resize (count);
    displayPoints.resize (count);
    columns.resize (count);
    correlation.resize (count);
    silenceFrames.resize (count);
    routeCount = (int) count;

    // The routes chosen so far hold for the engine's new routes, whenever it takes them;
    // a route nobody chose is shown.
    if (visible.size() < count)
        visible.resize (count, true);

    for (size_t r = 0; r < count; ++r)
    {
        guiPlots[r]->setRouteIndex ((int) r);
        // The engine is told again for each route, since the choice may have been made before it
        // had that route.
        processor.setRouteActive ((int) r, visible[r]);
    }

    // Zero stands for no transform and makes rebuildColumns() leave the table empty.
    binWidthHz = fftSize > 0 ? (float) sampleRate / (float) fftSize : 0.0f;
    // Half the FFT size in bins, plus up to two lead-in columns: 2050 for an FFT of 4096.
    // readColumnLevels() takes the 2 off again to get the bin count.
    columnCapacity.store (juce::jmax (0, fftSize) / 2 + 2);

    layout();
}

void KvFftChartBuilder::setFrequencyRange (float newMinHz, float newMaxHz)
{
    minHz = newMinHz;
    maxHz = juce::jmax (newMaxHz, newMinHz);

    // Without a size the range is only stored; layout() applies it later.
    if (! hasSize())
        return;

    pixelsPerNeper = width / std::log (maxHz / minHz);
    updateSlopeTransform();
    // Each bin moves to another pixel with the range, while the display points keep their
    // positions and rows.
    columnsDirty.store (true);
}

void KvFftChartBuilder::setDbRange (float newMinDb, float newMaxDb)
{
    minDb.store (newMinDb);
    maxDb.store (juce::jmax (newMaxDb, newMinDb));

    if (! hasSize())
        return;

    // The floor, the slope and the linear fall are all measured in pixels per dB, so they must
    // follow the range together.
    floorY.store (computeFloorY());
    updateSlopeTransform();
    linearFallPxPerSecond = linearFallDbPerSecond * height.load() / (maxDb.load() - minDb.load());
}

void KvFftChartBuilder::setSlope (float dbPerOctave)
{
    slopeDbPerOctave = dbPerOctave;

    if (! hasSize())
        return;

    // The room below the plot grows with the slope, so the floor moves as well as the transform.
    floorY.store (computeFloorY());
    updateSlopeTransform();
}

void KvFftChartBuilder::setSpeed (float newSpeed)
{
    speed = newSpeed;
    decayPerMs = decayPerMsForSpeed (speed);
}

void KvFftChartBuilder::setFreeze (bool shouldFreeze)
{
    freeze.exchange (shouldFreeze);
    // Freezing works through the choice of combiner, so the flag alone would change nothing on
    // screen.
    selectCombiner();
}

void KvFftChartBuilder::setRouteVisible (int route, bool shouldBeVisible)
{
    // Kept for a route the engine does not have yet, so that a choice made before the
    // engine takes its routes (or takes them again) is not lost.
    if (! juce::isPositiveAndBelow (route, maxRoutes))
        return;

    if ((size_t) route >= visible.size())
        visible.resize ((size_t) route + 1, true);

    visible[(size_t) route] = shouldBeVisible;
    processor.setRouteActive (route, shouldBeVisible);
}

bool KvFftChartBuilder::isRouteVisible (int route) const noexcept
{
    return juce::isPositiveAndBelow (route, (int) visible.size()) && visible[(size_t) route];
}

int KvFftChartBuilder::getSlopePivotX() const noexcept
{
    // The pixel of 1 kHz, measured from the plot's left edge: about 567 for 1000 pixels over 6 to
    // 50000 Hz.
    return juce::roundToInt (std::log (1000.0f / minHz) * pixelsPerNeper);
}

void KvFftChartBuilder::updateSlopeTransform()
{
    const auto range = maxDb.load() - minDb.load();

    // With no scale yet there is nothing to tilt, and the divisions below would be by zero.
    if (pixelsPerNeper <= 0.0f || range == 0.0f)
    {
        slopeTransform = {};
        return;
    }

    const auto pxPerDb = height.load() / range;
    // Pixels to move up per pixel to the right; ln 2 times pixelsPerNeper is the width of an
    // octave. At 3 dB per octave, 300 pixels for 90 dB and 111 pixels per neper, an octave is
    // about 77 pixels wide and rises 10, so g is about -0.13.
    const auto g = -slopeDbPerOctave * pxPerDb / (std::log (2.0f) * pixelsPerNeper);
    const auto pivot = (float) getSlopePivotX();
    // Maps y to y + g * (x - pivot), so the curve turns about the 1 kHz pixel and x stays as it
    // is.
    slopeTransform = juce::AffineTransform (1.0f, 0.0f, 0.0f, g, 1.0f, -g * pivot);
}

// Drops the picture back to silence; a full reset also restarts the engine's frames.
void KvFftChartBuilder::reset (bool full)
{
    if (full)
        processor.resetFrames();

    processor.clearSpectra();

    const auto floor = floorY.load();

    for (auto& route : columns)
        for (auto& column : route)
            column.y = floor;

    // These rows are the combiners' memory. Left alone, the old curve would sink slowly instead of
    // vanishing.
    for (auto& route : displayPoints)
        for (auto& point : route)
            point.y = floor;

    for (auto& path : paths)
        path.clear();

    if (peakLevels != nullptr && peakPath != nullptr)
    {
        std::fill (peakLevels->begin(), peakLevels->end(), floor);
        peakPath->clear();
    }

    for (auto& route : correlation)
        std::fill (route.begin(), route.end(), 0.0f);

    for (auto& route : silenceFrames)
        std::fill (route.begin(), route.end(), 0);

    // The next frame's fall is then measured from the reset and not from the last frame before it.
    lastFrameMs = clock();
}

//==============================================================================
// Combiners and builds

float KvFftChartBuilder::riseHalfFallDecay (float newValue, float previous) const noexcept
{
    // A smaller row is a louder level, so this is the rise: from row 100 towards 40 it goes to 70,
    // half the way in each frame, however long the frame took.
    if (newValue < previous)
        return previous + (newValue - previous) * 0.5f;

    // A late frame falls at most to the new value, never past it.
    return previous + (newValue - previous) * juce::jmin (1.0f, elapsedMs * decayPerMs);
}

float KvFftChartBuilder::riseHalfFallLinear (float newValue, float previous) const noexcept
{
    if (newValue < previous)
        return previous + (newValue - previous) * 0.5f;

    // Falls at a fixed rate down to the floor row: at 66.7 pixels per second, a frame of 15 ms
    // moves it by 1 pixel.
    return juce::jmin (previous + elapsedMs * linearFallPxPerSecond / 1000.0f, floorY.load());
}

// Gives an empty function for an unknown kind, which tells the callers to keep the combiner they
// have. The lambdas hold this, so they are valid only for the builder that made them.
KvFftChartBuilder::Combiner KvFftChartBuilder::combinerForKind (int kind)
{
    if (kind == 0)
        return [this] (float a, float p) { return riseHalfFallDecay (a, p); };

    if (kind == 1)
        return [this] (float a, float p) { return riseHalfFallLinear (a, p); };

    return {};
}

void KvFftChartBuilder::selectCombiner()
{
    if (freeze.load())
    {
        // The smaller row wins, so a frozen curve holds the loudest level seen and still rises for
        // a louder one.
        combiner = [] (float a, float p) { return juce::jmin (a, p); };
        return;
    }

    if (auto chosen = combinerForKind (combinerKind))
        combiner = std::move (chosen);
}

void KvFftChartBuilder::selectPeakCombiner()
{
    // Freezing is not looked at here, so the peak curve keeps its own movement while the main
    // curve is held.
    if (auto chosen = combinerForKind (combinerKind))
        peakCombiner = std::move (chosen);
}

void KvFftChartBuilder::setCombinerKind (int kind)
{
    if (kind != 0 && kind != 1)
        return;

    combinerKind = kind;
    selectCombiner();
    selectPeakCombiner();
}

void KvFftChartBuilder::setPeakCurve (bool variant, int route)
{
    peakVariant = variant;
    peakRoute = route;
    // Setting the same mode again picks the lines function with or without the peak, and its
    // layout creates or drops the peak's path and levels.
    setMode (mode.load());
}

void KvFftChartBuilder::setRequestedPoints (int points)
{
    requestedPoints = points;
    layout();
}

void KvFftChartBuilder::setRequestedBarWidth (float barWidthToUse)
{
    requestedBarWidth = barWidthToUse;
    layout();
}

void KvFftChartBuilder::setMode (int newMode)
{
    BuildFunction chosen = nullptr;

    switch (newMode)
    {
        case linesMode:         chosen = peakVariant ? &KvFftChartBuilder::buildLinesWithPeak : &KvFftChartBuilder::buildLines; break;
        case barsMode:          chosen = &KvFftChartBuilder::buildBars; break;
        case dotsMode:          chosen = &KvFftChartBuilder::buildDots; break;
        case pointsMode:        chosen = &KvFftChartBuilder::buildPoints; break;
        case correlationMode:   chosen = &KvFftChartBuilder::buildCorrelation; break;
        default:                break;
    }

    // An unknown mode keeps the present mode and function as a pair; the layout below still runs.
    if (chosen != nullptr)
    {
        mode.exchange (newMode);
        buildFunction = chosen;
    }

    // Also marks the columns dirty, which correlation mode relies on: rebuildColumns() sizes its
    // tables only while that mode is set.
    layout();
}

void KvFftChartBuilder::build (const SpectrumSet& front)
{
    (this->*buildFunction) (front);
}

//==============================================================================
int KvFftChartBuilder::columnX (float frequencyHz) const noexcept
{
    return juce::roundToInt (std::log (frequencyHz / minHz) * pixelsPerNeper + originX);
}

// Lays the bins out on pixels. All routes get the same x positions, so one binsPerColumn table
// serves them all, and its counts add up to the number of bins that readColumnLevels() walks
// through.
void KvFftChartBuilder::rebuildColumns()
{
    const auto capacity = (size_t) columnCapacity.load();
    const auto floor = floorY.load();

    for (size_t r = 0; r < columns.size(); ++r)
    {
        auto& route = columns[r];

        if (route.size() != capacity)
        {
            const auto fillY = route.empty() ? floor : route.back().y;
            route.resize (capacity, { 0, fillY });
        }

        if (mode.load() == correlationMode)
        {
            correlation[r].resize (capacity, 0.0f);
            silenceFrames[r].resize (capacity, 0);
        }
    }

    binsPerColumn.resize (capacity);

    for (size_t r = 0; r < columns.size(); ++r)
    {
        for (auto& column : columns[r])
            column = { 0, floor };

        std::fill (correlation[r].begin(), correlation[r].end(), 0.0f);
        std::fill (silenceFrames[r].begin(), silenceFrames[r].end(), 0);
    }

    std::fill (binsPerColumn.begin(), binsPerColumn.end(), 0);
    numColumns = 0;
    firstColumn = 0;

    // Returning here leaves numColumns at 0, and beginFrame() then refuses to draw.
    if (capacity < 4 || binWidthHz <= 0.0f || pixelsPerNeper <= 0.0f || pointX.empty())
        return;

    // Bin 0 has no place on a logarithmic axis, so it is drawn at half a bin's width.
    const auto xh = columnX (0.5f * binWidthHz);
    const auto x1 = columnX (binWidthHz);
    const auto firstPoint = pointX.front();
    int leadIn[2] = {};

    // The spline needs columns to the left of the first point, so up to two lead-in columns
    // without bins are put in front. With the first point at -2 and bin 0 at pixel 30, they go to
    // -22 and -12 and bin 0 becomes column 2.
    if (firstPoint > x1)
    {
        firstColumn = 0;
    }
    else if (firstPoint > xh)
    {
        firstColumn = 1;
        leadIn[0] = xh - 10;
    }
    else
    {
        firstColumn = 2;
        leadIn[0] = firstPoint - 20;
        leadIn[1] = firstPoint - 10;
    }

    for (auto& route : columns)
    {
        for (int c = 0; c < firstColumn; ++c)
            route[(size_t) c].x = leadIn[c];

        route[(size_t) firstColumn].x = xh;
    }

    binsPerColumn[(size_t) firstColumn] = 1;
    auto made = firstColumn + 1;
    auto lastX = xh;

    for (int b = 1; b < (int) capacity - 2; ++b)
    {
        const auto xb = columnX ((float) b * binWidthHz);

        // At high frequencies many bins round to one pixel: at 111 pixels per neper, bins 1000 and
        // 1001 lie about 0.11 pixels apart. They share a column, which keeps x strictly rising
        // from one bin column to the next.
        if (xb == lastX)
        {
            ++binsPerColumn[(size_t) made - 1];
            continue;
        }

        for (auto& route : columns)
            route[(size_t) made].x = xb;

        binsPerColumn[(size_t) made] = 1;
        lastX = xb;
        ++made;
    }

    numColumns = made;
}

bool KvFftChartBuilder::beginFrame()
{
    // The flag is taken down before the rebuild, so a change that comes during it is picked up by
    // the next frame. Without routes it stays raised until there are some.
    if (routeCount > 0 && consumeFlag (columnsDirty))
        rebuildColumns();

    // Kept in double: a float of the machine's uptime in ms loses whole frames after days.
    const auto now = clock();
    elapsedMs = (float) (now - lastFrameMs);
    // Stored even when the frame is then refused, so time spent with nothing to draw does not turn
    // into one large fall later.
    lastFrameMs = now;

    return routeCount > 0 && numColumns >= 2 && ! pointX.empty();
}

bool KvFftChartBuilder::readColumnLevels (int route, const SpectrumSet& front, bool combine)
{
    if (! juce::isPositiveAndBelow (route, (int) front.size()))
        return false;

    const auto& buffer = front[(size_t) route];
    const auto bins = (int) columnCapacity.load() - 2;

    // A buffer shorter than the bin count, such as one for a smaller FFT, is refused; reading on
    // would run past its end.
    if (buffer.getNumChannels() < 1 || buffer.getNumSamples() < bins)
        return false;

    const auto* s = buffer.getReadPointer (0);
    auto& cols = columns[(size_t) route];
    auto i = 0;

    for (int c = firstColumn; c < numColumns; ++c)
    {
        const auto count = binsPerColumn[(size_t) c];
        // The smallest row is the loudest bin, so a narrow peak survives when many bins share a
        // pixel.
        const auto loudest = juce::FloatVectorOperations::findMinimum (s + i, count);
        // Bars, dots and points smooth here, per column. Lines take the raw row and smooth later,
        // per display point.
        cols[(size_t) c].y = combine ? combiner (loudest, cols[(size_t) c].y) : loudest;
        i += count;
    }

    return true;
}

// Continues the straight line through the first two bin columns to the left. With rows 100 at x 30
// and 90 at x 40, a lead-in column at x 20 gets 110.
void KvFftChartBuilder::extrapolateLeadIn (int route) noexcept
{
    auto& c = columns[(size_t) route];

    // Runs from right to left, as each column is worked out from the two to its right.
    for (int i = firstColumn; i >= 1; --i)
    {
        const auto& here = c[(size_t) i];
        const auto& next = c[(size_t) i + 1];
        c[(size_t) i - 1].y = here.y - (float) (here.x - c[(size_t) i - 1].x) * (next.y - here.y) / (float) (next.x - here.x);
    }
}

// Like extrapolateLeadIn(), but takes the columns as evenly spaced: rows 100 and 90 give 110
// whatever their x.
void KvFftChartBuilder::mirrorLeadIn (int route) noexcept
{
    auto& c = columns[(size_t) route];

    for (int i = firstColumn; i >= 1; --i)
        c[(size_t) i - 1].y = 2.0f * c[(size_t) i].y - c[(size_t) i + 1].y;
}

const KvFftChartBuilder::ColumnPoint& KvFftChartBuilder::fourthPoint (int route, int column) const noexcept
{
    // The entry after the last column is the fourth point of the last segment; when the
    // table has no such entry (every bin on its own pixel behind two lead-in columns),
    // the last column stands in for it.
    const auto& c = columns[(size_t) route];
    return column + 1 < (int) c.size() ? c[(size_t) column + 1] : c[(size_t) column];
}

// Closes the curve into an area that can be filled, going one step on to the right, down far below
// the floor and back under the first point. Called after the slope transform, so that these edges
// are not tilted.
void KvFftChartBuilder::closePath (juce::Path& path) const
{
    const auto last = path.isEmpty() ? juce::Point<float>() : path.getCurrentPosition();
    const auto bottom = leadInFloorFactor * floorY.load();

    path.lineTo (last.x + (float) pointStep, last.y);
    path.lineTo (last.x, bottom);
    path.lineTo (pointXf.front(), bottom);
    path.closeSubPath();
}

void KvFftChartBuilder::buildLines (const SpectrumSet& front)          { buildLinesFor (front, false); }
void KvFftChartBuilder::buildLinesWithPeak (const SpectrumSet& front)  { buildLinesFor (front, true); }

void KvFftChartBuilder::buildLinesFor (const SpectrumSet& front, bool withPeak)
{
    if (! beginFrame())
        return;

    const auto points = (int) numPoints.load();
    const auto bottom = leadInFloorFactor * floorY.load();

    for (int r = 0; r < routeCount; ++r)
    {
        guiPlots[(size_t) r]->recomputeIfChanged();

        // A hidden route, or one whose buffer does not fit, is skipped before its path is cleared
        // and so keeps its last picture.
        if (! visible[(size_t) r] || ! readColumnLevels (r, front, false))
            continue;

        extrapolateLeadIn (r);

        const auto& c = columns[(size_t) r];
        auto& shown = displayPoints[(size_t) r];
        auto& path = paths[(size_t) r];
        const auto peak = withPeak && r == peakRoute && peakPath != nullptr && peakLevels != nullptr;

        path.clear();
        path.startNewSubPath (pointXf.front(), bottom);

        if (peak)
        {
            peakPath->clear();
            peakPath->startNewSubPath (pointXf.front(), bottom);
        }

        auto k = 0;

        // The segment from column j - 1 to j needs j - 2 as its outer point, hence the start at 2.
        // k runs on across the segments, so each point is set once, by the first segment that
        // reaches it.
        for (int j = 2; j < numColumns && k < points; ++j)
        {
            while (k < points && pointX[(size_t) k] <= c[(size_t) j].x)
            {
                const auto v = centripetalSplineY (c[(size_t) j - 2], c[(size_t) j - 1], c[(size_t) j],
                                                   fourthPoint (r, j), pointX[(size_t) k]);
                auto& point = shown[(size_t) k];
                // point.y still holds the row shown in the last frame, which is what the combiner
                // moves from.
                point.y = combiner (v, point.y);
                path.lineTo (point.x, point.y);

                if (peak)
                {
                    auto& level = (*peakLevels)[(size_t) k];
                    // Starts from the same spline value as the main curve but keeps a history of
                    // its own.
                    level = peakCombiner (v, level);
                    peakPath->lineTo (point.x, level);
                }

                ++k;
            }
        }

        // Only the path is tilted. If the display points were too, the slope would add up from
        // frame to frame through the combiner.
        path.applyTransform (slopeTransform);
        closePath (path);

        if (peak)
        {
            peakPath->applyTransform (slopeTransform);
            closePath (*peakPath);
        }
    }
}

void KvFftChartBuilder::buildBars (const SpectrumSet& front)      { buildSplineShapes (front, barShape); }
void KvFftChartBuilder::buildDots (const SpectrumSet& front)      { buildSplineShapes (front, dotShape); }
void KvFftChartBuilder::buildPoints (const SpectrumSet& front)    { buildSplineShapes (front, noShape); }

void KvFftChartBuilder::buildSplineShapes (const SpectrumSet& front, int shape)
{
    if (! beginFrame())
        return;

    const auto points = (int) numPoints.load();
    const auto floor = floorY.load();
    // The spline starts behind the lead-in and the first bin column. Points further left take the
    // row of column j - 1, as the spline is flat outside its segment.
    const auto splineStart = juce::jmax (2, firstColumn + 3);

    for (int r = 0; r < routeCount; ++r)
    {
        guiPlots[(size_t) r]->recomputeIfChanged();

        if (! visible[(size_t) r] || ! readColumnLevels (r, front, true))
            continue;

        mirrorLeadIn (r);

        auto& c = columns[(size_t) r];
        auto& shown = displayPoints[(size_t) r];
        auto& path = paths[(size_t) r];
        path.clear();

        const auto addShape = [&] (const DisplayPoint& p)
        {
            // A bar reaches from its row down to the floor; a dot is 4 pixels across, centred on
            // the point.
            if (shape == barShape)
                path.addRectangle (p.x - barWidth * 0.5f, p.y, barWidth, floor - p.y);
            else if (shape == dotShape)
                path.addEllipse (p.x - 2.0f, p.y - 2.0f, 4.0f, 4.0f);
        };

        shown[0].y = c[0].y;
        addShape (shown[0]);
        auto k = 1;

        for (int j = splineStart; j < numColumns && k < points; ++j)
        {
            // Columns that fall before the same point: the louder one carries on.
            if (pointX[(size_t) k] > c[(size_t) j].x)
                c[(size_t) j].y = juce::jmin (c[(size_t) j].y, c[(size_t) j - 1].y);

            while (k < points && pointX[(size_t) k] <= c[(size_t) j].x)
            {
                const auto& p3 = fourthPoint (r, j);
                // Bars follow the centripetal curve; dots and points use the approximated chord
                // length with exponent 0.2.
                shown[(size_t) k].y = shape == barShape
                    ? centripetalSplineY (c[(size_t) j - 2], c[(size_t) j - 1], c[(size_t) j], p3, pointX[(size_t) k])
                    : splineYWithExponent (c[(size_t) j - 2], c[(size_t) j - 1], c[(size_t) j], p3, pointX[(size_t) k], 0.2f);
                addShape (shown[(size_t) k]);
                ++k;
            }
        }

        if (shape != noShape)
            path.applyTransform (slopeTransform);
    }
}

// Shows how alike the two channels are at each frequency, from the engine's three cross spectra;
// the spectra passed in are not used. It fills the display points and leaves the paths alone.
void KvFftChartBuilder::buildCorrelation (const SpectrumSet&)
{
    if (! beginFrame())
        return;

    const auto points = (int) numPoints.load();
    const auto top = originY.load();
    const auto h = height.load();
    const auto& sxySets = processor.getFrontCrossSpectra (0);
    const auto& sxxSets = processor.getFrontCrossSpectra (1);
    const auto& syySets = processor.getFrontCrossSpectra (2);
    // Shares of the way covered per frame, about 0.2 and 0.065, whatever time has passed between
    // frames.
    const auto fastFactor = 1.0f - std::exp (-20.0f / 90.0f);
    const auto slowFactor = 1.0f - std::exp (-20.0f / 300.0f);

    for (int r = 0; r < routeCount; ++r)
    {
        guiPlots[(size_t) r]->recomputeIfChanged();

        if (! visible[(size_t) r] || ! juce::isPositiveAndBelow (r, (int) sxySets.size())
            || ! juce::isPositiveAndBelow (r, (int) sxxSets.size()) || ! juce::isPositiveAndBelow (r, (int) syySets.size()))
            continue;

        const auto& sxyBuffer = sxySets[(size_t) r];
        const auto entries = sxyBuffer.getNumSamples();

        // The tables reach the columns' length only after a rebuild in correlation mode.
        if (sxyBuffer.getNumChannels() < 1 || entries == 0 || correlation[(size_t) r].size() < columns[(size_t) r].size())
            continue;

        const auto* sxy = sxyBuffer.getReadPointer (0);
        const auto* sxx = sxxSets[(size_t) r].getReadPointer (0);
        const auto* syy = syySets[(size_t) r].getReadPointer (0);
        auto& c = columns[(size_t) r];
        auto& corr = correlation[(size_t) r];
        auto& silent = silenceFrames[(size_t) r];
        auto bin = 0;

        for (int col = firstColumn; col < numColumns; ++col)
        {
            float xy = 0.0f, xx = 0.0f, yy = 0.0f;

            for (int b = bin; b < bin + binsPerColumn[(size_t) col]; ++b)
            {
                // Entry b - 1 belongs to bin b: bin 0 has no entry, and bins past the end are left
                // out of the sums.
                if (b < 1 || b - 1 >= entries)
                    continue;

                xy += sxy[b - 1];
                xx += sxx[b - 1];
                yy += syy[b - 1];
            }

            // Moves on by the whole column, including bins that were left out, to stay in step
            // with the table.
            bin += binsPerColumn[(size_t) col];
            auto& value = corr[(size_t) col];

            if (xx + yy >= 1.0e-5f)
            {
                // 1 for equal channels, -1 for inverted ones; the limits catch rounding just past
                // either end.
                const auto rCoeff = juce::jlimit (-1.0f, 1.0f, xy / std::sqrt (xx * yy));
                silent[(size_t) col] = 0;
                // Quick when the correlation shrinks, is near zero or changes sign, slow when it
                // grows. From 0.5 towards -0.2 a frame gives about 0.36; from 0.2 towards 0.5 it
                // gives about 0.22.
                const auto fast = std::abs (rCoeff) < std::abs (value) || std::abs (rCoeff) < 1.0e-5f || rCoeff * value < 0.0f;
                value += (fast ? fastFactor : slowFactor) * (rCoeff - value);
            }
            else
            {
                // Too quiet to tell: the value is held for 21 frames, so short gaps do not show,
                // and then fades to 0.
                if (silent[(size_t) col] < 21)
                    ++silent[(size_t) col];
                else
                    value += fastFactor * (0.0f - value);
            }

            // 1 lands on the top row, 0 in the middle and -1 at the bottom: with a height of 300
            // and top 0, a value of 0 gives row 150.
            c[(size_t) col].y = top + (1.0f - value) * h * 0.5f;
        }

        // The lead-in columns repeat the first bin column, since extending a slope could leave the
        // range of -1 to 1.
        for (int col = firstColumn; col >= 1; --col)
        {
            c[(size_t) col - 1].y = c[(size_t) col].y;
            corr[(size_t) col - 1] = corr[(size_t) col];
        }

        auto& shown = displayPoints[(size_t) r];
        shown[0].y = c[0].y;
        auto k = 1;

        for (int j = juce::jmax (2, firstColumn + 3); j < numColumns && k < points; ++j)
            for (; k < points && pointX[(size_t) k] <= c[(size_t) j].x; ++k)
                shown[(size_t) k].y = splineYWithExponent (c[(size_t) j - 2], c[(size_t) j - 1], c[(size_t) j],
                                                           fourthPoint (r, j), pointX[(size_t) k], 0.2f);
    }
}

//==============================================================================
AnalyserRowMapping KvFftChartBuilder::getRowMapping() const noexcept
{
    // Reads nothing but atomics, one after the other, so it does not touch the tables that
    // layout() resizes.
    AnalyserRowMapping rows;
    rows.minDb = minDb.load();
    rows.maxDb = maxDb.load();
    rows.height = height.load();
    rows.originY = originY.load();
    rows.floorY = floorY.load();
    return rows;
}

const juce::Path& KvFftChartBuilder::getPath (int route) const noexcept
{
    // An unknown route gets a shared empty object, so the reference returned is valid in either
    // case.
    static const juce::Path none;
    return juce::isPositiveAndBelow (route, (int) paths.size()) ? paths[(size_t) route] : none;
}

const std::vector<KvFftChartBuilder::DisplayPoint>& KvFftChartBuilder::getDisplayPoints (int route) const noexcept
{
    static const std::vector<DisplayPoint> none;
    return juce::isPositiveAndBelow (route, (int) displayPoints.size()) ? displayPoints[(size_t) route] : none;
}

const std::vector<KvFftChartBuilder::ColumnPoint>& KvFftChartBuilder::getColumns (int route) const noexcept
{
    static const std::vector<ColumnPoint> none;
    return juce::isPositiveAndBelow (route, (int) columns.size()) ? columns[(size_t) route] : none;
}

const std::vector<float>& KvFftChartBuilder::getCorrelation (int route) const noexcept
{
    static const std::vector<float> none;
    return juce::isPositiveAndBelow (route, (int) correlation.size()) ? correlation[(size_t) route] : none;
}

KvFilterSpectralPlotGUI* KvFftChartBuilder::getGuiPlot (int route) const noexcept
{
    // The builder keeps ownership, and prepare() destroys the plots of routes that go away, so the
    // pointer should not be kept.
    return juce::isPositiveAndBelow (route, (int) guiPlots.size()) ? guiPlots[(size_t) route].get() : nullptr;
}
