#pragma once

#include "dsp/analyser/KvFilterSpectralPlotOwner.h"

#include <juce_core/juce_core.h>

#include <vector>

/**
    A filter response in dB, one value per FFT bin and channel, that the analyser engine
    adds to one route's spectrum before mapping it to rows. The base computes nothing;
    a subclass builds its grid and fills the curve.

    Thread: prepare and computeResponse run on the engine's worker thread; markDirty runs
    where the modelled state changes and only touches the owner's atomic flags. The
    engine installs, swaps and deletes plots.
*/
class KvFilterSpectralPlot
{
public:
    /** One float array per channel. */
    using ChannelArrays = std::vector<std::vector<float>>;

    KvFilterSpectralPlot() = default;
    virtual ~KvFilterSpectralPlot() = default;

    /** Fills each channel's magnitudes in dB for the present state of what the plot models. */
    virtual void computeResponse (ChannelArrays& magnitudes, ChannelArrays& frequencies);

    /** Sizes each channel's arrays and fills the frequency grid; answers the number of
        points per channel.
    */
    virtual int buildFrequencyGrid (double sampleRate, int fftSize, ChannelArrays& magnitudes,
                                    ChannelArrays& frequencies);

    /** Called by the worker when the plot is new on its route or the FFT size changed:
        one array per channel, the grid rebuilt, and a recompute requested when installed.
    */
    virtual void prepare (double sampleRate, int fftSize, int numChannels);

    /** Asks the owner for a recompute before the next spectrum; nothing when not installed. */
    void markDirty() noexcept;

    /** Adds the channel's curve to a spectrum of at least getPointCount() values. */
    void addResponseTo (float* destination, int channel) const noexcept;

    /** Runs computeResponse on the plot's own arrays. */
    void recompute();

    /** Installation by the engine: the owner and the route, or none and -1. */
    void setOwner (KvFilterSpectralPlotOwner* newOwner, int newRouteIndex) noexcept;

    KvFilterSpectralPlotOwner* getOwner() const noexcept    { return owner; }
    int getRouteIndex() const noexcept                      { return routeIndex; }
    int getPointCount() const noexcept                      { return pointCount; }
    int getNumChannels() const noexcept                     { return (int) magnitudes.size(); }

    /** The channel's curve (getPointCount() values), or null for a channel it lacks. */
    const float* getMagnitudes (int channel) const noexcept;

protected:
    bool isInstalled() const noexcept    { return owner != nullptr && routeIndex >= 0; }

    KvFilterSpectralPlotOwner* owner = nullptr;
    ChannelArrays magnitudes;
    ChannelArrays frequencies;
    int pointCount = 0;
    int routeIndex = -1;

private:
    JUCE_DECLARE_NON_COPYABLE (KvFilterSpectralPlot)
};
