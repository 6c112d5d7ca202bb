#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/**
    Windows of a fixed length staggered by one hop: every hop is written into all of
    them, and each time one has been filled it is copied out, oldest sample first, so the
    reader gets the newest complete window once per hop.

    When the window length is not a whole number of hops (at rates such as 22.05 kHz) a
    hop is written across the window's end and the window counts as complete when its
    write position wraps; at 48 kHz and 44.1 kHz every window length is a whole number of
    hops and positions wrap to exactly 0.

    Thread: the reader's thread only; prepare while the reader is idle.
*/
class KV_WindowSet
{
public:
    /** count = length / hop windows of channels x length, window j starting at j x hop. */
    void prepare (int numChannels, int windowLength, int hop);

    /** Writes one hop read from a FIFO (two regions of the source) into every window;
        copies a window that has just been completed into output. Returns true when one was.
    */
    bool addHop (const juce::AudioBuffer<float>& source, int start1, int size1, int start2, int size2,
                 juce::AudioBuffer<float>& output);

    void clear();

    int getNumWindows() const noexcept                  { return (int) windows.size(); }
    int getWindowLength() const noexcept                { return length; }
    int getWritePosition (int window) const noexcept    { return positions[(size_t) window]; }

private:
    void write (juce::AudioBuffer<float>& window, int position, const juce::AudioBuffer<float>& source,
                int sourceStart, int numSamples) const;

    std::vector<juce::AudioBuffer<float>> windows;
    std::vector<int> positions;
    int length = 0;
    int hopSize = 0;
};
