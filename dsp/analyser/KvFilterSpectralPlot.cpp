/*
 * Keeps one curve per channel and adds it to a spectrum on request. Preparing sets the channel
 * count, has the virtual grid builder size the arrays, then asks the owner for a recompute, which
 * fills the curves through computeResponse. With no owner or a negative route that request does
 * nothing.
 */
#include "dsp/analyser/KvFilterSpectralPlot.h"

#include <juce_audio_basics/juce_audio_basics.h>

void KvFilterSpectralPlot::computeResponse (ChannelArrays&, ChannelArrays&)
{
}

int KvFilterSpectralPlot::buildFrequencyGrid (double, int, ChannelArrays&, ChannelArrays&)
{
    return 0;
}

void KvFilterSpectralPlot::prepare (double sampleRate, int fftSize, int numChannels)
{
    // A negative count becomes 0 before the cast, which would otherwise wrap it to a huge size.
    const auto channels = (size_t) juce::jmax (0, numChannels);
    magnitudes.resize (channels);
    frequencies.resize (channels);

    pointCount = buildFrequencyGrid (sampleRate, fftSize, magnitudes, frequencies);
    markDirty();
}

void KvFilterSpectralPlot::markDirty() noexcept
{
    if (isInstalled())
        owner->requestFilterPlotCompute (routeIndex);
}

void KvFilterSpectralPlot::addResponseTo (float* destination, int channel) const noexcept
{
    if (destination == nullptr || ! juce::isPositiveAndBelow (channel, getNumChannels()))
        return;

    const auto& curve = magnitudes[(size_t) channel];
    // A grid may report more points than its curve holds, so the smaller count bounds the add.
    const auto count = juce::jmin (pointCount, (int) curve.size());

    if (count > 0)
        juce::FloatVectorOperations::add (destination, curve.data(), count);
}

void KvFilterSpectralPlot::recompute()
{
    computeResponse (magnitudes, frequencies);
}

void KvFilterSpectralPlot::setOwner (KvFilterSpectralPlotOwner* newOwner, int newRouteIndex) noexcept
{
    owner = newOwner;
    routeIndex = newRouteIndex;
}

const float* KvFilterSpectralPlot::getMagnitudes (int channel) const noexcept
{
    if (! juce::isPositiveAndBelow (channel, getNumChannels()))
        return nullptr;

    const auto& curve = magnitudes[(size_t) channel];
    return curve.empty() ? nullptr : curve.data();
}
