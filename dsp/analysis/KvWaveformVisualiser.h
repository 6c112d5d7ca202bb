#pragma once

#include "dsp/analysis/KvWaveformProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <vector>

/**
    A scrolling peak-envelope display of a stereo signal: a worker thread pops points
    from a KvWaveformProcessor at the given rate, scrolls two local rings by them (by
    fractions of a point too) and builds each channel's mirrored envelope; finished path
    sets reach paint through a four-slot single-reader, single-writer FIFO, and paint
    keeps the set it shows out of the writer's reach until a newer one is there.

    Paths are built in point units; paint maps them (x: 0..N across the share of the
    width right of the label margin; y: -1..+1 over the share of each channel's half of
    the height, left on top). Defaults: colours blue, orange and white, 90 % of the width
    and of the half-height, 2 pixels per point, labels on.

    Threads: the worker is the processor's consumer; it runs while the component is
    visible and is stopped by request and joined (never killed) when it is hidden or
    destroyed. Everything else is the message thread; the point count that resized asks
    for is taken over by the worker, which alone owns the local rings.
*/
class KvWaveformVisualiser  : public juce::Component,
                              public juce::Thread
{
public:
    KvWaveformVisualiser (KvWaveformProcessor& source, const double* pointsPerSecond);
    ~KvWaveformVisualiser() override;

    void setColours (juce::Colour first, juce::Colour second, juce::Colour third);
    void setShares (float widthShare, float halfHeightShare);
    void setPixelsPerPoint (float pixels);
    void setLabelsVisible (bool on)             { labelsOn = on; transformDirty = true; repaint(); }

    int getNumPoints() const noexcept           { return requestedPoints.load(); }
    bool isFineScrolling() const noexcept       { return pixelsPerPoint > 2.5f; }
    int getNumPublishedSets() const noexcept    { return pathFifo.getNumReady(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void run() override;

    /** Stops the worker (by request, joined); a subclass calls it first in its destructor. */
    void stopWorker();

protected:
    struct PathSet
    {
        std::array<juce::Path, 2> envelopes;
        std::array<juce::Path, 2> outlines;
        juce::Path third;
    };

    virtual void drawLatestPaths (juce::Graphics&, const PathSet&);
    virtual void updateTransform();
    virtual void resetPointRings (int numPoints);
    virtual void advance (double points, PathSet& slot);
    virtual void buildPaths (PathSet& slot, float offset);

    /** Pops one point into the local rings (scrolling each by one). */
    void scrollIn (const std::vector<float>& point);
    void startWorkerIfShown();

    KvWaveformProcessor& source;
    const double* rate;
    std::array<juce::Colour, 3> colours { juce::Colour (0xff4f9bff), juce::Colour (0xffffa04f), juce::Colour (0xffe8e8e8) };
    std::array<juce::ColourGradient, 3> gradients;
    float widthShare = 0.9f, halfHeightShare = 0.9f;
    float pixelsPerPoint = 2.0f;
    std::atomic<int> requestedPoints { 0 };

    // Worker's own.
    int numPoints = 0;
    std::array<std::vector<float>, 3> localRings;
    double accumulator = 0.0;
    double previousStepMs = 0.0;

    std::array<PathSet, 4> sets;
    juce::AbstractFifo pathFifo { 4 };

    std::array<juce::AffineTransform, 2> transforms;
    bool transformDirty = true;
    bool labelsOn = true;
    juce::Image labelImage;
    std::unique_ptr<juce::VBlankAttachment> vblank;

    JUCE_DECLARE_NON_COPYABLE (KvWaveformVisualiser)
};
