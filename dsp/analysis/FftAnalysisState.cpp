/*
 * Collects samples into overlapping frames, transforms each frame as it fills, and hands the
 * magnitudes to a reader. The frames start at staggered positions, so they fill in turn, and
 * frameStep windows the full one into a work buffer before the transform. Results pass through two
 * published halves guarded by the newData flag: publish writes the spare half only while the flag
 * is down, and getSpectrum lowers it after copying. Call reset with the overlap factor before
 * stepping with that factor.
 */
#include "dsp/analysis/FftAnalysisState.h"
#include "dsp/analysis/FifoRegions.h"

// The layout sets the channels of the two routes: 0 gives 1 and 1, 1 gives 1 and 2, 2 gives 2 and
// 2. Other values are clamped into that range.
FftAnalysisState::FftAnalysisState (int fftOrder, int layout)
    : size (1 << fftOrder),
      channelLayout (juce::jlimit (0, 2, layout)),
      routeChannels { channelLayout == 2 ? 2 : 1, channelLayout == 0 ? 1 : 2 },
      fft (fftOrder)
{
    // All tables are built up front, so selecting a window later only moves a pointer.
    for (int m = 0; m < numWindowMethods; ++m)
    {
        auto& table = windowTables[(size_t) m];
        table.resize ((size_t) size);
        // Normalised to a mean of 1, so that a caller's 2/N scale reads a full-scale sine
        // on a bin centre as 1 whatever the window.
        juce::dsp::WindowingFunction<float>::fillWindowingTables (table.data(), (size_t) size,
            (juce::dsp::WindowingFunction<float>::WindowingMethod) m, true);
    }

    selectedWindow = windowTables[(size_t) juce::dsp::WindowingFunction<float>::blackmanHarris].data();

    for (int r = 0; r < numRoutes; ++r)
    {
        const auto channels = routeChannels[(size_t) r];

        for (auto& frameSet : frames)
        {
            frameSet[(size_t) r].setSize (channels, size);
            frameSet[(size_t) r].clear();
        }

        // The transform runs in place and needs room for twice the frame size.
        work[(size_t) r].setSize (channels, 2 * size);
        work[(size_t) r].clear();

        for (auto& half : published)
        {
            half[(size_t) r].setSize (channels, size / 2);
            half[(size_t) r].clear();
        }
    }
}

void FftAnalysisState::selectWindow (int method) noexcept
{
    if (juce::isPositiveAndBelow (method, numWindowMethods))
        selectedWindow = windowTables[(size_t) method].data();
}

void FftAnalysisState::reset (int overlapFactor) noexcept
{
    const auto hop = size / juce::jlimit (1, maxFrames, overlapFactor);

    for (int k = 0; k < maxFrames; ++k)
    {
        // Staggers the frames by one hop: size 2048 with a factor of 4 gives positions 0, 512,
        // 1024 and 1536.
        positions[(size_t) k] = (k * hop) % size;

        if (k < overlapFactor)
            for (auto& buffer : frames[(size_t) k])
                buffer.clear();
    }

    for (auto& buffer : work)
        buffer.clear();
}

void FftAnalysisState::frameStep (const std::array<juce::AudioBuffer<float>, numRoutes>& rings,
                                  int start1, int size1, int start2, int size2, int overlapFactor)
{
    const auto hop = size1 + size2;
    int complete = -1;

    for (int k = 0; k < overlapFactor; ++k)
    {
        auto& position = positions[(size_t) k];

        for (int r = 0; r < numRoutes; ++r)
        {
            auto& frame = frames[(size_t) k][(size_t) r];
            FifoRegions::read (rings[(size_t) r], start1, size1, start2, size2, frame, position, frame.getNumChannels());
        }

        position = (position + hop) % size;

        // A frame counts as full only when its position wraps to exactly 0, so the steps must land
        // on the frame's end. With size 2048 and steps of 512, the frame that started at 1536
        // completes first, then the one from 1024. If several complete at once, the lowest index
        // is taken.
        if (position == 0 && complete < 0)
            complete = k;
    }

    if (complete < 0)
        return;

    for (int r = 0; r < numRoutes; ++r)
    {
        auto& buffer = work[(size_t) r];
        const auto& frame = frames[(size_t) complete][(size_t) r];

        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            auto* data = buffer.getWritePointer (c);
            juce::FloatVectorOperations::multiply (data, frame.getReadPointer (c), selectedWindow, size);
            // Removes what the previous transform left in the upper part of the buffer.
            juce::FloatVectorOperations::clear (data + size, size);
            fft.performFrequencyOnlyForwardTransform (data, true);
        }
    }

    publish();
}

void FftAnalysisState::publish() noexcept
{
    // The reader still holds the published half: keep transforming, publish later.
    if (newData.load (std::memory_order_acquire))
        return;

    const auto back = 1 - publishedHalf.load (std::memory_order_relaxed);

    for (int r = 0; r < numRoutes; ++r)
        for (int c = 0; c < work[(size_t) r].getNumChannels(); ++c)
            published[(size_t) back][(size_t) r].copyFrom (c, 0, work[(size_t) r], c, 0, size / 2);

    // The index is stored before the release on newData, so a reader that sees the flag through
    // its acquire load also sees this index and the copied bins.
    publishedHalf.store (back, std::memory_order_relaxed);
    newData.store (true, std::memory_order_release);
}

bool FftAnalysisState::getSpectrum (std::vector<juce::AudioBuffer<float>>& output, int displayMode)
{
    // A mode outside 0 to 4 returns before the flag is touched, so the waiting spectrum stays
    // available.
    if (! juce::isPositiveAndBelow (displayMode, 5) || ! newData.load (std::memory_order_acquire))
        return false;

    const auto half = size / 2;
    const auto& source = published[(size_t) publishedHalf.load (std::memory_order_relaxed)];

    if ((int) output.size() < numRoutes)
        output.resize ((size_t) numRoutes);

    for (int r = 0; r < numRoutes; ++r)
    {
        auto& out = output[(size_t) r];
        // The buffer only grows, and its existing channels are kept; the result goes into channel
        // 0.
        out.setSize (juce::jmax (1, out.getNumChannels()), juce::jmax (half, out.getNumSamples()), true, false, true);
        auto* dest = out.getWritePointer (0);
        const auto& in = source[(size_t) r];
        const auto* a = in.getReadPointer (0);

        if (in.getNumChannels() == 1)
        {
            // With a single channel there is no difference to show, so mode 4 yields zeros.
            if (displayMode == 4)
                juce::FloatVectorOperations::clear (dest, half);
            else
                juce::FloatVectorOperations::copy (dest, a, half);

            continue;
        }

        const auto* b = in.getReadPointer (1);

        // For bins of 0.8 and 0.2 the modes 0 to 4 give 0.8, 0.8, 0.2, 0.5 and 0.3. The last is
        // signed: with the two swapped it gives -0.3.
        switch (displayMode)
        {
            case 0:  juce::FloatVectorOperations::max (dest, a, b, half); break;
            case 1:  juce::FloatVectorOperations::copy (dest, a, half); break;
            case 2:  juce::FloatVectorOperations::copy (dest, b, half); break;
            case 3:  for (int i = 0; i < half; ++i) dest[i] = (a[i] + b[i]) * 0.5f; break;
            default: for (int i = 0; i < half; ++i) dest[i] = (a[i] - b[i]) * 0.5f; break;
        }
    }

    // Cleared only now that the copy is done: until then the worker leaves this half alone.
    newData.store (false, std::memory_order_release);
    return true;
}
