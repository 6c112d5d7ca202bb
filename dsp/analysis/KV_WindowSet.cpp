/*
 * Keeps several circular windows over the same signal, each at a different write position. addHop
 * writes the new samples into every window through write, moves the positions on and unrolls a
 * window that has just come round into the output. prepare must come first, since it sets the
 * length that every wrap is computed with.
 */
#include "dsp/analysis/KV_WindowSet.h"

void KV_WindowSet::prepare (int numChannels, int windowLength, int hop)
{
    length = juce::jmax (1, windowLength);
    hopSize = juce::jmax (1, hop);
    // Whole division: length 10 and hop 4 give 2 windows. A hop longer than the window gives none,
    // and addHop then returns false.
    const auto count = length / hopSize;

    windows.clear();
    positions.clear();

    for (int j = 0; j < count; ++j)
    {
        windows.emplace_back (numChannels, length);
        windows.back().clear();
        positions.push_back (j * hopSize);
    }
}

void KV_WindowSet::write (juce::AudioBuffer<float>& window, int position, const juce::AudioBuffer<float>& source,
                          int sourceStart, int numSamples) const
{
    // The FIFO's sample buffer is read through raw pointers: its clear flag belongs to the
    // producer's thread.
    while (numSamples > 0)
    {
        // Stops at the window's end, and the loop carries on from index 0. position must lie below
        // length, or run would be 0 and the loop would not end.
        const auto run = juce::jmin (numSamples, length - position);

        for (int c = 0; c < window.getNumChannels(); ++c)
            juce::FloatVectorOperations::copy (window.getWritePointer (c) + position,
                                               source.getReadPointer (c) + sourceStart, run);

        sourceStart += run;
        numSamples -= run;
        position = (position + run) % length;
    }
}

bool KV_WindowSet::addHop (const juce::AudioBuffer<float>& source, int start1, int size1, int start2, int size2,
                           juce::AudioBuffer<float>& output)
{
    bool completed = false;
    const auto hop = size1 + size2;

    for (size_t j = 0; j < windows.size(); ++j)
    {
        auto& window = windows[j];
        const auto old = positions[j];

        write (window, old, source, start1, size1);
        // Continues where the first region ended, which may itself be past the wrap.
        write (window, (old + size1) % length, source, start2, size2);

        const auto now = (old + hop) % length;
        positions[j] = now;

        // Length 10, hop 4, old position 8: now is 2, below old, so the window has come round.
        // Indices 2 to 9 go out first, then 0 and 1, the newest samples.
        if (now == 0 || now < old)
        {
            // Oldest first: from the write position to the end, then the start.
            const auto tail = length - now;

            for (int c = 0; c < juce::jmin (window.getNumChannels(), output.getNumChannels()); ++c)
            {
                output.copyFrom (c, 0, window, c, now, tail);

                if (now > 0)
                    output.copyFrom (c, tail, window, c, 0, now);
            }

            completed = true;
        }
    }

    return completed;
}

void KV_WindowSet::clear()
{
    for (size_t j = 0; j < windows.size(); ++j)
    {
        windows[j].clear();
        // Restores the stagger set by prepare; equal positions would make all windows complete on
        // the same hop.
        positions[j] = (int) j * hopSize;
    }
}
