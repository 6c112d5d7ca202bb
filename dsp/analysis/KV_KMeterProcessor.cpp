/*
 * Keeps a plain and a K-weighted sliding window over the same audio. push() writes a block to the
 * plain ring and, with weighting on, a filtered copy to the same positions of a second ring.
 * process() then moves both window sets on by one hop.
 */
#include "dsp/analysis/KV_KMeterProcessor.h"
#include "dsp/analysis/FifoRegions.h"

void KV_KMeterProcessor::prepare (double newSampleRate, int newMaximumBlockSize, int newNumChannels)
{
    filters.assign ((size_t) juce::jmax (0, newNumChannels), {});
    for (auto& f : filters)
        f.prepare (newSampleRate);

    // Must run before the lines below, which size the weighted buffers from the base's channel
    // count, FIFO, window length and hop.
    KV_DspProcessor::prepare (newSampleRate, newMaximumBlockSize, newNumChannels);

    weightedFifoBuffer.setSize (numChannels, fifo.getTotalSize());
    weightedFifoBuffer.clear();
    weightedWindows.prepare (numChannels, windowLength, hop);
    weightedOutput.setSize (numChannels, windowLength);
    weightedOutput.clear();
}

void KV_KMeterProcessor::push (const juce::AudioBuffer<float>& block)
{
    const auto channels = juce::jmin (numChannels, block.getNumChannels());
    if (channels == 0)
        return;

    int start1, size1, start2, size2;
    fifo.prepareToWrite (block.getNumSamples(), start1, size1, start2, size2);
    FifoRegions::write (fifoBuffer, block, start1, size1, start2, size2, 0, channels);

    if (kWeighting.load())
    {
        for (int c = 0; c < channels; ++c)
        {
            const auto* plain = fifoBuffer.getReadPointer (c);
            auto* filtered = weightedFifoBuffer.getWritePointer (c);

            // The part before the wrap goes first, so the filter meets the samples in time order.
            for (auto [start, size] : { std::pair { start1, size1 }, std::pair { start2, size2 } })
            {
                juce::FloatVectorOperations::copy (filtered + start, plain + start, size);
                filters[(size_t) c].process (filtered + start, size);
            }
        }
    }

    // One FIFO serves both rings, so the samples are published after both are written.
    fifo.finishedWrite (size1 + size2);
}

bool KV_KMeterProcessor::process()
{
    // Takes one hop per call; a caller with several hops waiting repeats until false.
    if (numChannels == 0 || fifo.getNumReady() < hop)
        return false;

    int start1, size1, start2, size2;
    fifo.prepareToRead (hop, start1, size1, start2, size2);

    windows.addHop (fifoBuffer, start1, size1, start2, size2, output);
    weightedWindows.addHop (weightedFifoBuffer, start1, size1, start2, size2, weightedOutput);

    fifo.finishedRead (size1 + size2);
    return true;
}
