#include "dsp/analysis/KV_MetersThread.h"
#include "dsp/analysis/AnalysisThreads.h"

KV_MetersThread::KV_MetersThread() : juce::Thread ("KV meters thread") {}

KV_MetersThread::~KV_MetersThread()
{
    // A subclass that forgot to stop leaves the worker calling into a half-destroyed
    // object until here.
    jassert (! isThreadRunning());
    stop();
}

void KV_MetersThread::stop()
{
    stopThreadAndJoin (*this, &dataEvent);
}

void KV_MetersThread::prepare (int numChannels, int blockSize, int fifoSize)
{
    jassert (! isThreadRunning());
    blockSize = juce::jmax (1, blockSize);
    fifo.setTotalSize (juce::jmax (fifoSize, 2 * blockSize + 1));
    fifo.reset();
    fifoBuffer.setSize (numChannels, fifo.getTotalSize());
    fifoBuffer.clear();
    blockBuffer.setSize (numChannels, blockSize);
    blockBuffer.clear();
}

void KV_MetersThread::push (const juce::AudioBuffer<float>& block)
{
    const auto channels = juce::jmin (block.getNumChannels(), fifoBuffer.getNumChannels());

    int start1, size1, start2, size2;
    fifo.prepareToWrite (block.getNumSamples(), start1, size1, start2, size2);

    for (int c = 0; c < channels; ++c)
    {
        auto* data = fifoBuffer.getWritePointer (c);
        juce::FloatVectorOperations::copy (data + start1, block.getReadPointer (c), size1);
        juce::FloatVectorOperations::copy (data + start2, block.getReadPointer (c) + size1, size2);
    }

    fifo.finishedWrite (size1 + size2);
    dataEvent.signal();
}

void KV_MetersThread::run()
{
    const auto blockSize = blockBuffer.getNumSamples();

    while (! threadShouldExit())
    {
        if (fifo.getNumReady() < blockSize)
        {
            dataEvent.wait (10);
            continue;
        }

        int start1, size1, start2, size2;
        fifo.prepareToRead (blockSize, start1, size1, start2, size2);

        for (int c = 0; c < blockBuffer.getNumChannels(); ++c)
        {
            const auto* data = fifoBuffer.getReadPointer (c);
            auto* out = blockBuffer.getWritePointer (c);
            juce::FloatVectorOperations::copy (out, data + start1, size1);
            juce::FloatVectorOperations::copy (out + size1, data + start2, size2);
        }

        fifo.finishedRead (size1 + size2);
        processMeterBlock (blockBuffer);
    }
}
