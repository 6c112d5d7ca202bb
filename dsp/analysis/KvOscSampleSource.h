#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/**
    What an oscilloscope reads: a lock-free FIFO of mono samples (the mean of the pushed
    channels) that the display takes one block at a time. The producer writes only while
    the display has enabled the source; a muted source hands out zeros.

    Construction: block size (default 1024); the FIFO holds eight blocks.

    Threads: push on the producer's (audio) thread, no lock or allocation; readBlock and
    the flags on the display's (message) thread.
*/
class KvOscSampleSource
{
public:
    explicit KvOscSampleSource (int blockSize = 1024);

    void push (const juce::AudioBuffer<float>& block);

    /** The oldest block into dest (block size values); false while less than a block waits. */
    bool readBlock (float* dest);

    int getBlockSize() const noexcept       { return blockSize; }
    int getNumReady() const noexcept        { return fifo.getNumReady(); }

    std::atomic<bool> enabled { false };
    std::atomic<bool> muted { false };

private:
    const int blockSize;
    juce::AbstractFifo fifo;
    std::vector<float> samples;
};
