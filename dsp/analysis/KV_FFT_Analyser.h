#pragma once

#include "dsp/analysis/KV_FFT_Processor.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <vector>

class KvFilterSpectralPlot;

/**
    The older analyser's spectrum-to-paths half: once per display frame it takes the
    engine's newest spectrum, turns every bin into a level and a row, lets falling rows
    decay, and builds one closed path per visible route, either as a smoothed cubic curve
    (drawing mode 0) or as evenly spaced points through a centripetal spline (mode 1).

    Defaults (the module leaves them open): 20 Hz .. 20 kHz on a logarithmic axis, level
    range 0 dB down to -90 dB, slope 0, speed 0.75, display mode 0 (the louder channel),
    drawing mode 0, minimum gap 1.5 pixels between drawn bins, route 0 in blue, route 1
    in orange, both visible, plot mode 0. A falling row moves at most height / decay
    frames per frame (the decay frames come from the speed); a rising one jumps. Freeze
    keeps the paths as they are.

    Thread: message thread (pull from the view's frame callback).
*/
class KV_FFT_Analyser
{
public:
    static constexpr int numRoutes = FftAnalysisState::numRoutes;

    explicit KV_FFT_Analyser (KV_FFT_Processor& engine);
    virtual ~KV_FFT_Analyser() = default;

    /** Fills and strokes the visible routes' paths. */
    virtual void paint (juce::Graphics&);
    /** Called after every rebuild of the paths. */
    virtual void pathsRebuilt() {}
    /** Called after every resize. */
    virtual void sizeChanged() {}

    /** Once per display frame. */
    void pull (double frameTimeSeconds = 0.0);
    /** Clears the spectra and shown rows and resets the engine's analyses. */
    void reset();

    void setSize (int width, int height);
    void setLevelRange (float maxDb, float zoom);
    void setSlope (float dbPerOctave);
    void setSpeed (float speed);
    void setResolution (int index);
    void setEnabled (bool on);
    void setFreeze (bool on)                    { frozen = on; }
    void setRouteVisible (int route, bool visible);
    void setDrawingMode (int mode)              { drawingMode = juce::jlimit (0, 1, mode); }
    void setDisplayMode (int mode)              { displayMode = mode; }
    void setFrequencyRange (float minHz, float maxHz);
    void setMinimumGap (float pixels)           { minimumGap = juce::jmax (0.0f, pixels); }

    /** An optional plot (not owned) whose per-bin dB value a route adds or subtracts. */
    void setPlot (KvFilterSpectralPlot* plot);
    void setPlotMode (int route, int mode);
    void setRouteColours (int route, juce::Colour fill, juce::Colour stroke, float thickness);

    /** x of a (fractional) bin; the count of bins to draw; a last mapping of each point. */
    std::function<float (float bin)> binToX;
    std::function<int()> binCountToDraw;
    std::function<juce::Point<float> (juce::Point<float>)> mapPoint;

    float levelOfBin (int route, int bin) const;
    float rowForLevel (float db) const noexcept;
    static float decayFramesFor (float speed, int resolution) noexcept;

    const juce::Path& getPath (int route) const noexcept    { return routes[(size_t) route].path; }
    int getWidth() const noexcept               { return width; }
    int getHeight() const noexcept              { return height; }
    int getBottom() const noexcept              { return bottom; }
    float getMinDb() const noexcept             { return minDb; }
    float getMaxDb() const noexcept             { return maxDb; }
    float getFloorDb() const noexcept           { return floorDb; }
    float getDecayFrames() const noexcept       { return decayFrames; }
    int getFftSize() const noexcept             { return fftSize; }
    float getBinWidth() const noexcept          { return binWidth; }
    int getNumBinsToDraw() const noexcept       { return numBinsToDraw; }
    bool isFrozen() const noexcept              { return frozen; }
    const juce::AffineTransform& getDisplayTransform() const noexcept   { return displayTransform; }
    float frequencyToX (float hz) const noexcept;

private:
    struct Route
    {
        juce::Path path;
        juce::Colour fill, stroke;
        float thickness = 1.5f;
        std::atomic<bool> visible { true };
        int plotMode = 0;
        std::vector<float> shownRows;
    };

    void rebuildPaths();
    void buildSmoothed (Route&, int route);
    void buildSpline (Route&, int route);
    void closePath (juce::Path&, float firstX, float lastX) const;
    void updateShownRows (Route&, int route);
    void updateDisplayTransform();
    void prepareFor (float sampleRate, int size);

    KV_FFT_Processor& engine;
    KvFilterSpectralPlot* plot = nullptr;
    int drawingMode = 0;
    int displayMode = 0;
    std::array<Route, numRoutes> routes;
    std::vector<juce::AudioBuffer<float>> spectra;
    std::vector<float> pointX;

    int width = 0, height = 0, bottom = 2;
    float firstX = 0.0f;
    float sampleRate = 0.0f;
    int roundedRate = 0;
    int fftSize = 0;
    float scale = 0.0f;
    float binWidth = 0.0f;
    float minimumGap = 1.5f;
    int numBinsToDraw = 0;
    float minHz = 20.0f, maxHz = 20000.0f;

    float maxDb = 0.0f, minDb = -90.0f, range = 90.0f, pixelsPerDb = 0.0f, floorDb = -90.0f;
    float slope = 0.0f;
    juce::AffineTransform displayTransform;
    float decayFrames = 100.0f;
    float speed = 0.75f;
    bool frozen = false;
    int resolution = 8;
};
