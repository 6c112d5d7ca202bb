/*
 * Turns magnitude spectra into closed, paintable curves. Each pull fetches a spectrum, adapts to a
 * changed rate or size, converts bins to dB and then to pixel rows, applies the decay and rebuilds
 * the paths that paint later draws. Rows are kept without the slope, which is applied to the
 * finished curve as a shear. setSize has to run before the first pull in spline mode, because it
 * fills the x positions that the spline is sampled at.
 */
#include "dsp/analysis/KV_FFT_Analyser.h"
#include "dsp/analyser/KvFilterSpectralPlot.h"

#include <cmath>

namespace
{
    // Frames without a new spectrum, counted across every analyser of the process: after
    // more than ten the spectra are cleared, so a stopped engine lets the curves fall.
    int framesWithoutData = 0;

    constexpr float silentDb = -250.0f;

    // Height of the curve between p1 and p2, by repeated interpolation over knots spaced by
    // distance to the power alpha. u = 0 gives p1.y and u = 1 gives p2.y; p0 and p3 only shape the
    // bend.
    float catmullRomY (juce::Point<float> p0, juce::Point<float> p1, juce::Point<float> p2, juce::Point<float> p3, float u)
    {
        constexpr float alpha = 0.54f;
        auto knot = [] (juce::Point<float> a, juce::Point<float> b)
        {
            // The lower limit keeps the divisions in lerp finite when neighbours coincide, as p0
            // and p1 do at the first bin.
            return juce::jmax (1.0e-4f, std::pow (a.getDistanceFrom (b), alpha));
        };

        const auto t0 = 0.0f;
        const auto t1 = t0 + knot (p0, p1);
        const auto t2 = t1 + knot (p1, p2);
        const auto t3 = t2 + knot (p2, p3);
        const auto t = t1 + u * (t2 - t1);

        auto lerp = [t] (juce::Point<float> a, juce::Point<float> b, float ta, float tb)
        {
            return a * ((tb - t) / (tb - ta)) + b * ((t - ta) / (tb - ta));
        };

        const auto a1 = lerp (p0, p1, t0, t1);
        const auto a2 = lerp (p1, p2, t1, t2);
        const auto a3 = lerp (p2, p3, t2, t3);
        const auto b1 = lerp (a1, a2, t0, t2);
        const auto b2 = lerp (a2, a3, t1, t3);
        return lerp (b1, b2, t1, t2).y;
    }
}

KV_FFT_Analyser::KV_FFT_Analyser (KV_FFT_Processor& e) : engine (e)
{
    binToX = [this] (float bin) { return frequencyToX (bin * binWidth); };
    binCountToDraw = [this] { return binWidth > 0.0f ? (int) std::ceil (maxHz / binWidth) : 0; };
    mapPoint = [] (juce::Point<float> p) { return p; };

    setRouteColours (0, juce::Colour (0x402c7fff), juce::Colour (0xff4f9bff), 1.5f);
    setRouteColours (1, juce::Colour (0x40ff8a2c), juce::Colour (0xffffa04f), 1.5f);
    spectra.resize ((size_t) numRoutes);
    setSpeed (speed);
}

float KV_FFT_Analyser::frequencyToX (float hz) const noexcept
{
    // The logarithm has no value here, so bin 0 lands far to the left of the view.
    if (hz <= 0.0f)
        return -1.0e6f;

    return width * std::log (hz / minHz) / std::log (maxHz / minHz);
}

void KV_FFT_Analyser::setFrequencyRange (float newMinHz, float newMaxHz)
{
    minHz = juce::jmax (1.0f, newMinHz);
    maxHz = juce::jmax (minHz * 1.01f, newMaxHz);
    updateDisplayTransform();
}

void KV_FFT_Analyser::setSize (int newWidth, int newHeight)
{
    width = juce::jmax (0, newWidth);
    height = juce::jmax (0, newHeight);
    bottom = height + 2;

    // One point for every two pixels, centred in its slot: a width of 600 gives 300 points at x =
    // 1, 3, 5 and so on.
    const auto n = juce::jmax (2, width / 2);
    pointX.resize ((size_t) n);
    for (int i = 0; i < n; ++i)
        pointX[(size_t) i] = ((float) i + 0.5f) * (float) width / (float) n;

    firstX = pointX.front();
    // The limits stay the same, but pixels per dB and the shear depend on the new size and are
    // derived again.
    setLevelRange (maxDb, maxDb - minDb);

    for (auto& r : routes)
        std::fill (r.shownRows.begin(), r.shownRows.end(), (float) bottom);

    sizeChanged();
}

void KV_FFT_Analyser::setLevelRange (float newMaxDb, float zoom)
{
    maxDb = newMaxDb;
    minDb = maxDb - std::abs (zoom);
    range = juce::jmax (1.0e-3f, maxDb - minDb);
    pixelsPerDb = (float) height / range;
    setSlope (slope);
}

void KV_FFT_Analyser::setSlope (float dbPerOctave)
{
    slope = dbPerOctave;
    // Rows are clamped this far below the visible range so that the shear cannot lift a silent
    // curve into view. The margin is 6.67 octaves of slope, more than the 5.64 octaves from 1 kHz
    // down to 20 Hz; a slope of 3 lowers the floor by 20 dB.
    floorDb = minDb - std::abs (slope) * 40.0f / 6.0f;
    updateDisplayTransform();
}

void KV_FFT_Analyser::updateDisplayTransform()
{
    const auto pivot = frequencyToX (1000.0f);
    const auto perOctave = frequencyToX (2000.0f) - pivot;

    if (perOctave <= 0.0f)
    {
        displayTransform = {};
        return;
    }

    // A shear about 1 kHz: each octave up is drawn slope dB higher.
    const auto shear = -slope * pixelsPerDb / perOctave;
    // x is unchanged and y gains shear * (x - pivot). With slope 3 and 2 pixels per dB, a point
    // one octave above 1 kHz moves up 6 pixels.
    displayTransform = juce::AffineTransform (1.0f, 0.0f, 0.0f, shear, 1.0f, -shear * pivot);
}

float KV_FFT_Analyser::decayFramesFor (float s, int index) noexcept
{
    if (index < 0 || index > 13)
        return 100.0f;

    // Speed 0 gives 153 frames, 0.75 about 21.6 and 1 gives 13, so a higher speed falls faster.
    return (1.0f - 0.5f * std::log10 (99.0f * s + 1.0f)) * 140.0f + 13.0f;
}

void KV_FFT_Analyser::setSpeed (float newSpeed)
{
    speed = newSpeed;
    decayFrames = decayFramesFor (speed, resolution);
}

void KV_FFT_Analyser::setResolution (int index)
{
    resolution = index;
    // fftSize is left alone here: pull adopts the new size once a spectrum of that length arrives.
    engine.setFftSizeIndex (index);
    setSpeed (speed);
}

void KV_FFT_Analyser::setEnabled (bool on)
{
    engine.setEnabled (on);
}

void KV_FFT_Analyser::setRouteVisible (int route, bool visible)
{
    if (juce::isPositiveAndBelow (route, numRoutes))
        routes[(size_t) route].visible.store (visible);
}

void KV_FFT_Analyser::setPlot (KvFilterSpectralPlot* newPlot)
{
    plot = newPlot;
    roundedRate = 0;    // prepared on the next frame
}

void KV_FFT_Analyser::setPlotMode (int route, int mode)
{
    if (juce::isPositiveAndBelow (route, numRoutes))
        routes[(size_t) route].plotMode = juce::jlimit (0, 2, mode);
}

void KV_FFT_Analyser::setRouteColours (int route, juce::Colour fill, juce::Colour stroke, float thickness)
{
    if (! juce::isPositiveAndBelow (route, numRoutes))
        return;

    auto& r = routes[(size_t) route];
    r.fill = fill;
    r.stroke = stroke;
    r.thickness = thickness;
}

void KV_FFT_Analyser::prepareFor (float rate, int size)
{
    sampleRate = rate;
    roundedRate = juce::roundToInt (rate);
    fftSize = juce::jmax (2, size);
    // A magnitude of half the FFT size becomes 1, which is 0 dB.
    scale = 2.0f / (float) fftSize;
    binWidth = sampleRate / (float) fftSize;

    const auto half = fftSize / 2;
    for (auto& s : spectra)
        if (s.getNumSamples() != half)
        {
            s.setSize (1, half);
            s.clear();
        }

    for (auto& r : routes)
        r.shownRows.assign ((size_t) half, (float) bottom);

    if (plot != nullptr)
    {
        plot->prepare (sampleRate, fftSize, 1);
        plot->recompute();
    }

    updateDisplayTransform();
}

void KV_FFT_Analyser::reset()
{
    for (auto& s : spectra)
        s.clear();

    for (auto& r : routes)
    {
        std::fill (r.shownRows.begin(), r.shownRows.end(), (float) bottom);
        r.path.clear();
    }

    engine.resetAllAnalyses();
}

// At FFT size 4096 a magnitude of 204.8 scales to 0.1, or -20 dB. A plot value of +6 dB then makes
// it -14 in plot mode 1 and -26 in mode 2. A bin outside the spectrum counts as silent.
float KV_FFT_Analyser::levelOfBin (int route, int bin) const
{
    const auto& spectrum = spectra[(size_t) route];
    const auto magnitude = juce::isPositiveAndBelow (bin, spectrum.getNumSamples()) ? spectrum.getSample (0, bin) : 0.0f;
    const auto value = scale * std::abs (magnitude);
    auto db = value > 0.0f ? juce::jmax (silentDb, 20.0f * std::log10 (value)) : silentDb;

    const auto mode = routes[(size_t) route].plotMode;
    if (plot != nullptr && mode != 0 && juce::isPositiveAndBelow (bin, plot->getPointCount()))
        if (const auto* curve = plot->getMagnitudes (0))
            db += (mode == 1 ? curve[bin] : -curve[bin]);

    return db;
}

float KV_FFT_Analyser::rowForLevel (float db) const noexcept
{
    // Rows grow downwards: with height 300 and a range of 0 to -90 dB, -30 dB lands on row 100.
    // Levels above the maximum give negative rows.
    return (float) height - (juce::jmax (floorDb, db) - minDb) * (float) height / (maxDb - minDb);
}

void KV_FFT_Analyser::pull (double)
{
    bool fresh = false;

    if (! frozen)
    {
        fresh = engine.getSpectrum (spectra, displayMode);

        if (fresh)
        {
            framesWithoutData = 0;
        }
        else if (++framesWithoutData > 10)
        {
            for (auto& s : spectra)
                s.clear();
        }
    }

    // A fresh spectrum dictates the size. Without one the current size stays, and the engine is
    // asked only before the first preparation, so rows and spectra keep matching while the engine
    // switches.
    const auto size = fresh ? 2 * spectra[0].getNumSamples() : (fftSize > 0 ? fftSize : engine.getFftSize());
    if (juce::roundToInt (engine.getSampleRate()) != roundedRate || size != fftSize)
        prepareFor (engine.getSampleRate(), size);

    // The ten extra bins carry the curve past the right edge. At 48 kHz and size 4096, 20 kHz
    // needs 1707 bins, so 1717 are drawn.
    numBinsToDraw = juce::jmin (binCountToDraw() + 10, fftSize / 2);

    // Freezing stops only the rows and paths; a changed format has already been taken over above.
    if (frozen)
        return;

    for (int r = 0; r < numRoutes; ++r)
        updateShownRows (routes[(size_t) r], r);

    rebuildPaths();
}

void KV_FFT_Analyser::updateShownRows (Route& r, int route)
{
    const auto fallPerFrame = (float) height / juce::jmax (1.0f, decayFrames);

    for (int k = 0; k < juce::jmin (numBinsToDraw, (int) r.shownRows.size()); ++k)
    {
        const auto target = rowForLevel (levelOfBin (route, k));
        auto& shown = r.shownRows[(size_t) k];
        // A smaller row is higher on screen, so rises are taken at once. With a fall of 14 pixels
        // per frame, a row at 100 heading for 250 goes to 114, and it never overshoots the target.
        shown = target <= shown ? target : juce::jmin (target, shown + fallPerFrame);
    }
}

void KV_FFT_Analyser::rebuildPaths()
{
    for (int r = 0; r < numRoutes; ++r)
    {
        auto& route = routes[(size_t) r];
        route.path.clear();

        // Drawing starts at bin 1, so three bins are the fewest that give two points. The path
        // stays empty otherwise, and paint skips it.
        if (! route.visible.load() || numBinsToDraw < 3)
            continue;

        if (drawingMode == 0)
            buildSmoothed (route, r);
        else
            buildSpline (route, r);
    }

    pathsRebuilt();
}

// Has to follow the shear, otherwise the bottom edge would tilt with the slope. The shear leaves x
// alone, so the callers can pass their unsheared end positions.
void KV_FFT_Analyser::closePath (juce::Path& path, float startX, float endX) const
{
    path.lineTo (endX, (float) bottom);
    path.lineTo (startX, (float) bottom);
    path.closeSubPath();
}

void KV_FFT_Analyser::buildSmoothed (Route& route, int)
{
    std::vector<juce::Point<float>> points;
    points.reserve ((size_t) numBinsToDraw);

    for (int k = 1; k < numBinsToDraw; ++k)
    {
        const auto x = binToX ((float) k);
        const auto y = route.shownRows[(size_t) k];

        // Bins crowded into the gap only make the pending point louder.
        if (! points.empty() && x - points.back().x < minimumGap)
            points.back().y = juce::jmin (points.back().y, y);
        else
            points.push_back ({ x, y });
    }

    // Mapping comes after the merging, so the minimum gap is measured on the x values from binToX.
    for (auto& p : points)
        p = mapPoint (p);

    if (points.size() < 2)
        return;

    auto& path = route.path;
    path.startNewSubPath (points[0]);
    float f = 0.14f;
    const auto last = points.size() - 1;

    for (size_t i = 1; i <= last; ++i)
    {
        const auto prev = points[i - 1];
        const auto beforePrev = points[i >= 2 ? i - 2 : 0];
        const auto here = points[i];
        const auto next = points[juce::jmin (i + 1, last)];
        const auto gap = here.x - prev.x;

        // Tightens the handles where points are close: a gap of 2.1 gives 0.15, a gap of 1.5 about
        // 0.074. f carries over, so a wider gap keeps the last value.
        if (gap < 2.1f)
            f = gap * 0.12727273f - 0.11727273f;

        // Each handle runs parallel to the chord between the neighbours of its point, which lets
        // adjoining segments meet without a kink. At both ends the missing neighbour is replaced
        // by the end point itself.
        path.cubicTo (prev + (here - beforePrev) * f, here - (next - prev) * f, here);
    }

    path.lineTo (points[last].x + 1.0f, points[last].y);
    path.applyTransform (displayTransform);
    closePath (path, points[0].x, points[last].x + 1.0f);
}

void KV_FFT_Analyser::buildSpline (Route& route, int)
{
    std::vector<juce::Point<float>> bins;
    bins.reserve ((size_t) numBinsToDraw);

    for (int k = 1; k < numBinsToDraw; ++k)
        bins.push_back (mapPoint ({ binToX ((float) k), route.shownRows[(size_t) k] }));

    if (bins.size() < 2)
        return;

    auto& path = route.path;
    const auto lastBin = (int) bins.size() - 1;
    int i = 0;

    for (size_t p = 0; p < pointX.size(); ++p)
    {
        const auto x = pointX[p];

        // i only moves forward, so one pass serves all positions, provided that the mapped bins
        // ascend in x. It stops at lastBin - 1 to keep i + 1 valid.
        while (i < lastBin - 1 && bins[(size_t) i + 1].x <= x)
            ++i;

        const auto& p1 = bins[(size_t) i];
        const auto& p2 = bins[(size_t) i + 1];
        const auto& p0 = bins[(size_t) juce::jmax (0, i - 1)];
        const auto& p3 = bins[(size_t) juce::jmin (lastBin, i + 2)];
        const auto span = p2.x - p1.x;
        // Positions outside the bins take the level of the nearest end bin, and bins sharing one x
        // fall back to p1.
        const auto u = span > 0.0f ? juce::jlimit (0.0f, 1.0f, (x - p1.x) / span) : 0.0f;
        const juce::Point<float> point { x, catmullRomY (p0, p1, p2, p3, u) };

        if (p == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }

    path.applyTransform (displayTransform);
    closePath (path, pointX.front(), pointX.back());
}

void KV_FFT_Analyser::paint (juce::Graphics& g)
{
    for (auto& route : routes)
    {
        // Visibility is tested again because it may have changed since the paths were built.
        if (! route.visible.load() || route.path.isEmpty())
            continue;

        if (route.fill.getAlpha() > 0)
        {
            g.setColour (route.fill);
            g.fillPath (route.path);
        }

        if (route.stroke.getAlpha() > 0)
        {
            g.setColour (route.stroke);
            g.strokePath (route.path, juce::PathStrokeType (route.thickness));
        }
    }
}
