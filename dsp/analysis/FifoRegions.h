#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/**
    Copies between audio blocks and the two regions that a juce::AbstractFifo hands out
    over a ring of samples. The ring's own clear flag is never touched: it belongs to the
    producer's thread, so both sides go through raw pointers.
*/
namespace FifoRegions
{
    /** Block samples 0.. into the ring's regions, for ring channels 0..numChannels-1 from
        block channels firstSourceChannel.. (the block's last channel where it has fewer);
        zeros for a block marked clear.
    */
    inline void write (juce::AudioBuffer<float>& ring, const juce::AudioBuffer<float>& block,
                       int start1, int size1, int start2, int size2, int firstSourceChannel, int numChannels)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            auto* data = ring.getWritePointer (c);

            if (block.hasBeenCleared())
            {
                juce::FloatVectorOperations::clear (data + start1, size1);
                juce::FloatVectorOperations::clear (data + start2, size2);
                continue;
            }

            const auto* samples = block.getReadPointer (juce::jmin (firstSourceChannel + c, block.getNumChannels() - 1));
            juce::FloatVectorOperations::copy (data + start1, samples, size1);
            juce::FloatVectorOperations::copy (data + start2, samples + size1, size2);
        }
    }

    /** What fits of the block, through the FIFO's write preparation and commit. */
    inline void push (juce::AbstractFifo& fifo, juce::AudioBuffer<float>& ring, const juce::AudioBuffer<float>& block,
                      int firstSourceChannel, int numChannels)
    {
        if (block.getNumChannels() == 0)
            return;

        int start1, size1, start2, size2;
        fifo.prepareToWrite (block.getNumSamples(), start1, size1, start2, size2);
        write (ring, block, start1, size1, start2, size2, firstSourceChannel, numChannels);
        fifo.finishedWrite (size1 + size2);
    }

    /** The ring's regions, one after the other, into dest's channels from dest position on. */
    inline void read (const juce::AudioBuffer<float>& ring, int start1, int size1, int start2, int size2,
                      juce::AudioBuffer<float>& dest, int destPosition, int numChannels)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            const auto* samples = ring.getReadPointer (c);
            auto* out = dest.getWritePointer (c) + destPosition;
            juce::FloatVectorOperations::copy (out, samples + start1, size1);
            juce::FloatVectorOperations::copy (out + size1, samples + start2, size2);
        }
    }
}
