#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/**
    A worker that takes fixed-size blocks from a lock-free FIFO and hands each one to
    processMeterBlock, which a subclass implements (the level computation is its own).

    The producer calls push; start() starts the worker. The worker is stopped by request
    and joined, never killed: a subclass must call stop() in its own destructor, since
    the worker calls into the subclass and must be gone before the subclass is.

    Threads: push on the producer's thread (copies only, no lock, no allocation);
    processMeterBlock on the worker; prepare, start and stop on one controlling thread
    while the producer does not push.
*/
class KV_MetersThread  : public juce::Thread
{
public:
    KV_MetersThread();
    ~KV_MetersThread() override;

    /** Sizes the FIFO (at least two blocks) and the block buffer; stops nothing. */
    void prepare (int numChannels, int blockSize, int fifoSize);

    /** Writes what fits of the block and wakes the worker. */
    void push (const juce::AudioBuffer<float>& block);

    void start()            { startThread (juce::Thread::Priority::normal); }
    void stop();

    void run() override;

    int getBlockSize() const noexcept   { return blockBuffer.getNumSamples(); }
    int getNumReady() const noexcept    { return fifo.getNumReady(); }

protected:
    virtual void processMeterBlock (const juce::AudioBuffer<float>& block) = 0;

private:
    juce::AbstractFifo fifo { 1 };
    juce::AudioBuffer<float> fifoBuffer;
    juce::AudioBuffer<float> blockBuffer;
    juce::WaitableEvent dataEvent;

    JUCE_DECLARE_NON_COPYABLE (KV_MetersThread)
};
