/*
 * Averages the channels of pushed blocks into a ring of mono samples and hands them out in whole
 * blocks. push writes while enabled is set and readBlock drains; the FIFO positions keep the two
 * off each other's samples.
 */
#include "dsp/analysis/KvOscSampleSource.h"

// AbstractFifo keeps one slot empty, hence the extra one: 1024 gives 8193 slots, 8192 of them
// usable. samples takes its size from fifo, so fifo must stay declared before it.
KvOscSampleSource::KvOscSampleSource (int size)
    : blockSize (juce::jmax (100, size)), fifo (8 * blockSize + 1), samples ((size_t) fifo.getTotalSize(), 0.0f)
{
}

void KvOscSampleSource::push (const juce::AudioBuffer<float>& block)
{
    const auto channels = block.getNumChannels();
    if (! enabled.load() || channels == 0)
        return;

    int start1, size1, start2, size2;
    fifo.prepareToWrite (block.getNumSamples(), start1, size1, start2, size2);
    const auto gain = 1.0f / (float) channels;

    for (const auto& [start, size, offset] : { std::tuple { start1, size1, 0 }, std::tuple { start2, size2, size1 } })
    {
        if (size == 0)
            continue;

        auto* out = samples.data() + start;
        juce::FloatVectorOperations::copyWithMultiply (out, block.getReadPointer (0) + offset, gain, size);
        for (int c = 1; c < channels; ++c)
            juce::FloatVectorOperations::addWithMultiply (out, block.getReadPointer (c) + offset, gain, size);
    }

    // Counts only what fitted: with the FIFO nearly full, the end of the block is dropped.
    fifo.finishedWrite (size1 + size2);
}

bool KvOscSampleSource::readBlock (float* dest)
{
    if (fifo.getNumReady() < blockSize)
        return false;

    int start1, size1, start2, size2;
    fifo.prepareToRead (blockSize, start1, size1, start2, size2);

    if (muted.load())
    {
        // The muted block is still consumed below, so the FIFO keeps draining.
        juce::FloatVectorOperations::clear (dest, blockSize);
    }
    else
    {
        juce::FloatVectorOperations::copy (dest, samples.data() + start1, size1);
        juce::FloatVectorOperations::copy (dest + size1, samples.data() + start2, size2);
    }

    fifo.finishedRead (size1 + size2);
    return true;
}
