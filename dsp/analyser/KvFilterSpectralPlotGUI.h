#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

/**
    The display-side twin of KvFilterSpectralPlot: a filter response evaluated at the
    pixel columns of the analyser view, one per route inside the chart builder. The base
    computes nothing.

    Thread: message thread only; changed is atomic so that a frame callback may test it.
*/
class KvFilterSpectralPlotGUI
{
public:
    KvFilterSpectralPlotGUI() = default;
    virtual ~KvFilterSpectralPlotGUI() = default;

    /** Fills the values for the present state of what the plot models. */
    virtual void computeResponse (std::vector<float>& values, std::vector<float>& frequencies);

    /** Sizes both buffers and fills the frequency grid for the view's points; answers the
        number of points.
    */
    virtual int buildGrid (float minHz, float maxHz, const float* pointX, int numPoints,
                           std::vector<float>& values, std::vector<float>& frequencies);

    /** Called by the chart builder's layout with the axis range and every point's x:
        builds the grid, publishes the values buffer and marks the plot changed.
    */
    virtual void prepare (float minHz, float maxHz, const float* pointX, int numPoints);

    /** The published value at a point, for drawing; 0 outside the published points. */
    virtual float valueAt (int index) const noexcept;

    void markChanged() noexcept                { changed.store (true); }
    bool isChanged() const noexcept            { return changed.load(); }

    /** Computes into the values and publishes them. */
    void recompute();

    /** On a frame: when changed was set, clears it and recomputes; true when it did. */
    bool recomputeIfChanged();

    void setRouteIndex (int newRouteIndex) noexcept     { routeIndex = newRouteIndex; }
    int getRouteIndex() const noexcept                  { return routeIndex; }
    int getPointCount() const noexcept                  { return pointCount; }

protected:
    std::vector<float> values;
    std::vector<float> frequencies;
    int pointCount = 0;
    int routeIndex = -1;
    const float* published = nullptr;
    std::atomic<bool> changed { false };

private:
    JUCE_DECLARE_NON_COPYABLE (KvFilterSpectralPlotGUI)
};
