#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <vector>

/**
    One prepared analysis of the older FFT processor: the transform of one size, a window
    table per window method, up to 16 overlapping frames per route and the published
    magnitudes. The processor keeps one per FFT size and switches between them.

    Channel layouts of the two routes: 0 both mono, 1 route 0 mono and route 1 stereo,
    2 both stereo.

    Threads: the processor's worker runs frameStep, selectWindow and reset; getSpectrum
    runs on the display's thread. The worker writes magnitudes only into the half of a
    double buffer that is not published, and publishes only after the reader has taken
    the previous spectrum, so a reader never sees a transform half-written.
*/
class FftAnalysisState
{
public:
    static constexpr int maxFrames = 16;
    static constexpr int numRoutes = 2;
    static constexpr int numWindowMethods = (int) juce::dsp::WindowingFunction<float>::numWindowingMethods;

    FftAnalysisState (int fftOrder, int channelLayout);

    int getSize() const noexcept                { return size; }
    int getChannelLayout() const noexcept       { return channelLayout; }
    int getNumChannels (int route) const noexcept   { return routeChannels[(size_t) route]; }

    /** The selected table becomes that method's (0..7, anything else is ignored). */
    void selectWindow (int method) noexcept;

    /** Worker: one hop from the rings (two regions) into every frame in use; transforms the
        frame that the hop completed and publishes its magnitudes if the reader is ready.
    */
    void frameStep (const std::array<juce::AudioBuffer<float>, numRoutes>& rings,
                    int start1, int size1, int start2, int size2, int overlapFactor);

    /** Worker: positions k x hop and cleared frames and work buffers, for the overlap. */
    void reset (int overlapFactor) noexcept;

    /** Display: the newest published spectrum combined by display mode into channel 0 of
        each route's output buffer (N/2 values). False when nothing new was published since
        the last call, or for a display mode other than 0..4.
    */
    bool getSpectrum (std::vector<juce::AudioBuffer<float>>& output, int displayMode);

    bool hasNewData() const noexcept    { return newData.load (std::memory_order_acquire); }

private:
    void publish() noexcept;

    const int size;
    const int channelLayout;
    std::array<int, numRoutes> routeChannels;
    juce::dsp::FFT fft;
    std::array<std::vector<float>, numWindowMethods> windowTables;
    const float* selectedWindow = nullptr;

    std::array<std::array<juce::AudioBuffer<float>, numRoutes>, maxFrames> frames;
    std::array<int, maxFrames> positions {};
    std::array<juce::AudioBuffer<float>, numRoutes> work;

    std::array<std::array<juce::AudioBuffer<float>, numRoutes>, 2> published;
    std::atomic<int> publishedHalf { 0 };
    std::atomic<bool> newData { false };

    JUCE_DECLARE_NON_COPYABLE (FftAnalysisState)
};
