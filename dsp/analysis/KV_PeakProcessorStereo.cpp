/*
 * Queues each channel in a ring of its own and hands out one hop at a time into the shared output
 * buffer. pushChannel fills a single ring, push fills them all, and processChannel moves a hop
 * from one ring to the matching output channel. prepare builds the rings and must run before any
 * of these.
 */
#include "dsp/analysis/KV_PeakProcessorStereo.h"
#include "dsp/analysis/FifoRegions.h"

void KV_PeakProcessorStereo::prepare (double newSampleRate, int newMaximumBlockSize, int newNumChannels)
{
    // Runs first, because the code below reads numChannels and the FIFO size from the base class.
    KV_DspProcessor::prepare (newSampleRate, newMaximumBlockSize, newNumChannels);

    channelFifos.clear();
    channelBuffers.clear();

    for (int c = 0; c < numChannels; ++c)
    {
        // Held by pointer because an AbstractFifo cannot be copied or moved when the vector grows.
        channelFifos.push_back (std::make_unique<juce::AbstractFifo> (fifo.getTotalSize()));
        channelBuffers.emplace_back (1, fifo.getTotalSize());
        channelBuffers.back().clear();
    }
}

void KV_PeakProcessorStereo::pushChannel (const juce::AudioBuffer<float>& block, int channel)
{
    if (! juce::isPositiveAndBelow (channel, numChannels) || block.getNumChannels() == 0)
        return;

    FifoRegions::push (*channelFifos[(size_t) channel], channelBuffers[(size_t) channel], block, channel, 1);
}

void KV_PeakProcessorStereo::push (const juce::AudioBuffer<float>& block)
{
    for (int c = 0; c < numChannels; ++c)
        pushChannel (block, c);
}

bool KV_PeakProcessorStereo::processChannel (int channel)
{
    auto& channelFifo = *channelFifos[(size_t) channel];

    // Nothing is consumed here, so a partial hop stays queued until the rest arrives.
    if (channelFifo.getNumReady() < hop)
        return false;

    int start1, size1, start2, size2;
    channelFifo.prepareToRead (hop, start1, size1, start2, size2);

    const auto& ring = channelBuffers[(size_t) channel];
    juce::FloatVectorOperations::copy (output.getWritePointer (channel), ring.getReadPointer (0) + start1, size1);
    // Second part of a hop that wraps: with 1000 slots, a hop of 480 starting at 800 is read as
    // 200 samples, then 280 from the ring's start. Without a wrap size2 is 0.
    juce::FloatVectorOperations::copy (output.getWritePointer (channel) + size1, ring.getReadPointer (0) + start2, size2);

    channelFifo.finishedRead (size1 + size2);
    return true;
}

bool KV_PeakProcessorStereo::process()
{
    // Without channels the loop below would fall through and report a hop that does not exist.
    if (numChannels == 0)
        return false;

    for (int c = 0; c < numChannels; ++c)
        if (! processChannel (c))
            return false;

    return true;
}
