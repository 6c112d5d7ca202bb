/*
 * Carries audio from a producer to a worker thread in blocks of one fixed size. push copies
 * samples into the ring and signals; run waits until a whole block is ready, copies it out and
 * hands it to the subclass. prepare sets the sizes both sides rely on, so it comes before start.
 */
#include "dsp/analysis/KV_MetersThread.h"
#include "dsp/analysis/AnalysisThreads.h"
#include "dsp/analysis/FifoRegions.h"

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
    // AbstractFifo keeps one slot empty, so a block size of 512 needs 2 * 512 + 1 = 1025 slots to
    // hold two whole blocks.
    fifo.setTotalSize (juce::jmax (fifoSize, 2 * blockSize + 1));
    fifo.reset();
    fifoBuffer.setSize (numChannels, fifo.getTotalSize());
    fifoBuffer.clear();
    blockBuffer.setSize (numChannels, blockSize);
    blockBuffer.clear();
}

void KV_MetersThread::push (const juce::AudioBuffer<float>& block)
{
    FifoRegions::push (fifo, fifoBuffer, block, 0, juce::jmin (block.getNumChannels(), fifoBuffer.getNumChannels()));
    dataEvent.signal();
}

void KV_MetersThread::run()
{
    const auto blockSize = blockBuffer.getNumSamples();

    while (! threadShouldExit())
    {
        if (fifo.getNumReady() < blockSize)
        {
            // The timeout bounds how long an exit request can go unnoticed when no data arrives.
            dataEvent.wait (10);
            continue;
        }

        int start1, size1, start2, size2;
        fifo.prepareToRead (blockSize, start1, size1, start2, size2);

        FifoRegions::read (fifoBuffer, start1, size1, start2, size2, blockBuffer, 0, blockBuffer.getNumChannels());

        // blockBuffer holds a copy, so the slots go back to the producer before the possibly slow
        // processing.
        fifo.finishedRead (size1 + size2);
        processMeterBlock (blockBuffer);
    }
}
