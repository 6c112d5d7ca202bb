#pragma once

#include "dsp/analyser/AnalyserSpectrumChain.h"
#include "dsp/analyser/KvFftProcessor.h"
#include "dsp/analyser/KvFilterSpectralPlotGUI.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/**
    The display half of the analyser: once per display frame it turns the engine's newest
    spectra (one pixel row per FFT bin) into one closed path per route on a logarithmic
    frequency axis. Bins that land on one pixel share a column and show the loudest; the
    columns are joined by a centripetal spline at every point across the width; each
    point rises halfway to a louder value and falls at the speed setting (or holds while
    frozen); the result is sheared by the slope about 1 kHz.

    It also owns the geometry the engine maps levels with: the dB range, the height and
    top of the drawing area and the floor row below it.

    Threads: message thread only, except the five mapping values (minDb, maxDb, height,
    originY, floorY), which the engine's worker reads as atomics.
*/
class KvFftChartBuilder
{
public:
    struct ColumnPoint
    {
        int x = 0;
        float y = 0.0f;
    };

    struct DisplayPoint
    {
        float x = 0.0f;
        float y = 0.0f;
    };

    using SpectrumSet = KvFftProcessor::SpectrumSet;
    using Combiner = std::function<float (float newValue, float previous)>;

    enum Mode
    {
        linesMode = 0,
        barsMode,
        dotsMode,
        pointsMode,
        correlationMode
    };

    explicit KvFftChartBuilder (KvFftProcessor& processor);

    /** Puts empty plots on every route of the engine and detaches from it (which stops
        the worker).
    */
    virtual ~KvFftChartBuilder();

    //==============================================================================
    void setSize (int width, int height);

    /** Recomputes the geometry for the present size and ranges, then attaches to the
        engine (a no-op once attached). Nothing happens while the size is not positive.
    */
    void layout();

    /** From the engine when attached and whenever its FFT size or overlap changes. */
    void prepare (int sampleRate, int fftSize, int routeCount);

    void setFrequencyRange (float minHz, float maxHz);
    void setDbRange (float minDb, float maxDb);
    void setSlope (float dbPerOctave);
    void setSpeed (float speed);
    void setFreeze (bool shouldFreeze);

    /** A hidden route keeps its last path, and the engine stops pushing and computing it.
        The choice holds for a route the engine takes later (up to maxRoutes).
    */
    void setRouteVisible (int route, bool visible);
    static constexpr int maxRoutes = 16;
    bool isRouteVisible (int route) const noexcept;

    /** Curves restart from the floor; with full the engine's frames are reset too. */
    void reset (bool full);

    void selectCombiner();
    void selectPeakCombiner();
    void setMode (int newMode);
    void updateSlopeTransform();

    /** Settings the product leaves at their defaults. */
    void setCombinerKind (int kind);
    void setPeakCurve (bool variant, int route);
    void setRequestedPoints (int points);
    void setRequestedBarWidth (float barWidthToUse);

    //==============================================================================
    // Forwarders to the engine, for a view that holds only the builder.
    void setFftOrder (int order)            { processor.setFftOrder (order); }
    void setOverlapOrder (int order)        { processor.setOverlapOrder (order); }
    void setEnabled (bool shouldBeOn)       { processor.setEnabled (shouldBeOn); }
    int getOverlapOrder() const noexcept    { return processor.getOverlapOrder(); }
    void setFilterPlot (std::unique_ptr<KvFilterSpectralPlot> plot) { processor.setFilterPlot (std::move (plot), 0); }
    void deliverSpectrum()                  { processor.deliverSpectrum(); }

    /** The engine's call, once per display frame, with the set on screen. */
    void build (const SpectrumSet& front);

    //==============================================================================
    // What the view paints and the engine maps with

    AnalyserRowMapping getRowMapping() const noexcept;
    float getFloorY() const noexcept                    { return floorY.load(); }
    int getRouteCount() const noexcept                  { return routeCount; }
    const juce::Path& getPath (int route) const noexcept;
    const juce::Path* getPeakPath() const noexcept      { return peakPath.get(); }
    const std::vector<DisplayPoint>& getDisplayPoints (int route) const noexcept;
    const std::vector<ColumnPoint>& getColumns (int route) const noexcept;
    const std::vector<int>& getBinsPerColumn() const noexcept   { return binsPerColumn; }
    const std::vector<int>& getPointX() const noexcept          { return pointX; }
    KvFilterSpectralPlotGUI* getGuiPlot (int route) const noexcept;

    int getMode() const noexcept                        { return mode.load(); }
    int getNumColumns() const noexcept                  { return numColumns; }
    int getFirstColumn() const noexcept                 { return firstColumn; }
    int getNumPoints() const noexcept                   { return (int) numPoints.load(); }
    int getPointStep() const noexcept                   { return pointStep; }
    float getBarWidth() const noexcept                  { return barWidth; }
    int getColumnCapacity() const noexcept              { return (int) columnCapacity.load(); }
    bool areColumnsDirty() const noexcept               { return columnsDirty.load(); }
    float getWidth() const noexcept                     { return width; }
    float getHeight() const noexcept                    { return height.load(); }
    float getMinHz() const noexcept                     { return minHz; }
    float getMaxHz() const noexcept                     { return maxHz; }
    float getMinDb() const noexcept                     { return minDb.load(); }
    float getMaxDb() const noexcept                     { return maxDb.load(); }
    float getPixelsPerNeper() const noexcept            { return pixelsPerNeper; }
    float getBinWidthHz() const noexcept                { return binWidthHz; }
    float getDecayPerMs() const noexcept                { return decayPerMs; }
    float getLinearFallPxPerSecond() const noexcept     { return linearFallPxPerSecond; }
    float getElapsedMs() const noexcept                 { return elapsedMs; }
    bool isFrozen() const noexcept                      { return freeze.load(); }
    int getSlopePivotX() const noexcept;
    const juce::AffineTransform& getSlopeTransform() const noexcept { return slopeTransform; }
    const std::vector<float>& getCorrelation (int route) const noexcept;

    /** The frame clock in milliseconds (the high-resolution counter unless replaced). */
    void setClock (std::function<double()> clockToUse);

    //==============================================================================
    /** The centripetal Hermite spline through P0..P3, evaluated at x between P1 and P2. */
    static float centripetalSplineY (const ColumnPoint& p0, const ColumnPoint& p1, const ColumnPoint& p2,
                                     const ColumnPoint& p3, int x) noexcept;

    /** The same with a chord exponent alpha, its power taken by a fast approximation. */
    static float splineYWithExponent (const ColumnPoint& p0, const ColumnPoint& p1, const ColumnPoint& p2,
                                      const ColumnPoint& p3, int x, float alpha) noexcept;

    static float decayPerMsForSpeed (float speed) noexcept;

private:
    using BuildFunction = void (KvFftChartBuilder::*) (const SpectrumSet&);

    bool hasSize() const noexcept   { return width > 0.0f && height.load() > 0.0f; }
    float computeFloorY() const noexcept;
    void rebuildColumns();
    int columnX (float frequencyHz) const noexcept;
    bool beginFrame();
    bool readColumnLevels (int route, const SpectrumSet& front, bool combine);
    void extrapolateLeadIn (int route) noexcept;
    void mirrorLeadIn (int route) noexcept;
    const ColumnPoint& fourthPoint (int route, int column) const noexcept;
    void closePath (juce::Path& path) const;

    void buildLines (const SpectrumSet& front);
    void buildLinesWithPeak (const SpectrumSet& front);
    void buildLinesFor (const SpectrumSet& front, bool withPeak);
    void buildBars (const SpectrumSet& front);
    void buildDots (const SpectrumSet& front);
    void buildPoints (const SpectrumSet& front);
    void buildSplineShapes (const SpectrumSet& front, int shape);
    void buildCorrelation (const SpectrumSet& front);

    float riseHalfFallDecay (float newValue, float previous) const noexcept;
    float riseHalfFallLinear (float newValue, float previous) const noexcept;
    Combiner combinerForKind (int kind);

    //==============================================================================
    KvFftProcessor& processor;
    int routeCount = 0;
    int requestedPoints = 0;
    int pointStep = 1;
    float originX = 0.0f;
    std::atomic<float> originY { 0.0f };
    float width = 0.0f;
    std::atomic<float> height { 0.0f };
    std::atomic<float> floorY { 0.0f };
    std::vector<int> pointX;
    std::vector<float> pointXf;
    std::atomic<int> mode { 0 };
    std::vector<int> binsPerColumn;
    std::vector<std::vector<ColumnPoint>> columns;
    std::vector<std::vector<float>> correlation;
    std::vector<std::vector<int>> silenceFrames;
    std::vector<std::unique_ptr<KvFilterSpectralPlotGUI>> guiPlots;
    int numColumns = 0;
    int firstColumn = 0;
    float binWidthHz = 0.0f;
    float minHz = 10.0f;
    float maxHz = 30000.0f;
    float pixelsPerNeper = 0.0f;
    std::atomic<float> minDb { -90.0f };
    std::atomic<float> maxDb { -0.0f };
    float speed = 1.0f;
    float decayPerMs = 0.04f;
    float linearFallDbPerSecond = 48.0f;
    float linearFallPxPerSecond = 0.0f;
    std::atomic<bool> freeze { false };
    bool peakVariant = false;
    float slopeDbPerOctave = 0.0f;
    std::atomic<bool> columnsDirty { false };
    std::atomic<juce::int64> columnCapacity { 0 };
    std::atomic<juce::int64> numPoints { 0 };
    std::vector<juce::Path> paths;
    std::vector<std::vector<DisplayPoint>> displayPoints;
    std::unique_ptr<juce::Path> peakPath;
    std::unique_ptr<std::vector<float>> peakLevels;
    int peakRoute = -1;
    juce::AffineTransform slopeTransform;
    std::vector<bool> visible;
    float requestedBarWidth = 0.0f;
    float barWidth = 1.0f;
    int combinerKind = 0;
    Combiner combiner;
    Combiner peakCombiner;
    BuildFunction buildFunction = nullptr;
    double lastFrameMs = 0.0;
    float elapsedMs = 0.0f;
    std::function<double()> clock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvFftChartBuilder)
};
