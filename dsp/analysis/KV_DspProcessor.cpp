/*
 * Turns pushed blocks of varying length into steady hops of about a sixtieth of a second. prepare
 * sizes the ring and the output and has to come first; push then fills the ring, and process
 * drains one hop per call, either straight into the output or through the window set when the
 * layout gives a window length.
 */
#include "dsp/analysis/KV_DspProcessor.h"
#include "dsp/analysis/FifoRegions.h"

KV_DspProcessor::KV_DspProcessor (Layout l) : layout (l) {}

int KV_DspProcessor::computeHop (HopRule rule, int rate)
{
    // The two rules can part by one sample: at 22050 Hz this one gives 367, the other rounds 367.5
    // to 368.
    if (rule == HopRule::frameMilliseconds)
        return juce::roundToInt (rate * 16.66666603088379 / 1000.0);

    return juce::roundToInt (rate / 60.0);
}

void KV_DspProcessor::prepare (double newSampleRate, int newMaximumBlockSize, int newNumChannels)
{
    sampleRate = juce::roundToInt (newSampleRate);
    maximumBlockSize = juce::jmax (1, newMaximumBlockSize);
    numChannels = juce::jmax (0, newNumChannels);
    hop = juce::jmax (1, computeHop (layout.hopRule, sampleRate));

    // juce::AbstractFifo keeps one slot empty, so a total size of 3200 holds 3199 samples.
    fifo.setTotalSize (layout.fifoBlocks * juce::jmax (maximumBlockSize, hop));
    fifo.reset();
    fifoBuffer.setSize (numChannels, fifo.getTotalSize());
    fifoBuffer.clear();

    if (layout.windowMs > 0.0)
    {
        windowLength = juce::roundToInt (sampleRate * layout.windowMs / 1000.0);
        windows.prepare (numChannels, windowLength, hop);
        output.setSize (numChannels, windowLength);
    }
    else
    {
        windowLength = 0;
        output.setSize (numChannels, hop);
    }

    output.clear();

    if (consumer != nullptr)
        consumer->formatChanged (sampleRate, maximumBlockSize, numChannels);
}

void KV_DspProcessor::pushChannel (const juce::AudioBuffer<float>&, int) {}

void KV_DspProcessor::push (const juce::AudioBuffer<float>& block)
{
    FifoRegions::push (fifo, fifoBuffer, block, 0, juce::jmin (numChannels, block.getNumChannels()));
}

bool KV_DspProcessor::processChannel (int) { return false; }

bool KV_DspProcessor::process()
{
    if (numChannels == 0 || fifo.getNumReady() < hop)
        return false;

    int start1, size1, start2, size2;
    fifo.prepareToRead (hop, start1, size1, start2, size2);

    if (windowLength > 0)
    {
        windows.addHop (fifoBuffer, start1, size1, start2, size2, output);
    }
    else
    {
        FifoRegions::read (fifoBuffer, start1, size1, start2, size2, output, 0, numChannels);
    }

    // The hop is given back only after the copy, since the producer may overwrite it from here on.
    fifo.finishedRead (size1 + size2);
    return true;
}
