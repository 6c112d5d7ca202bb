#pragma once

#include "dsp/analysis/FftAnalysisState.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>

/**
    The analysis module's earlier spectrum engine: two routes of audio go through one
    lock-free FIFO into per-route rings; a worker cuts them into overlapping frames and
    transforms every hop; the display takes linear magnitudes combined by a display mode
    (no scaling, no decibels: that is the caller's). One prepared analysis per FFT size is
    kept, made the first time its size is chosen.

    Construction: channel layout (0 both routes mono, 1 route 0 mono and route 1 stereo,
    2 both stereo; default 2) and the largest block pushBlock will be given (default
    4096). Defaults: FFT size index 8 (2048), overlap factor 2, Blackman-Harris window
    (method 5), 44.1 kHz, disabled.

    The overlap factor is 1, 2, 4, 8 or 16: setOverlapFactor refuses anything else, so
    the worker never meets a factor it cannot process. Setting the overlap or the size
    resets the frames of the analysis the worker moves to, on the worker.

    Threads: pushBlock on the producer's (audio) thread: copies into the rings and signals
    the worker, no lock, no allocation; the setters, setEnabled, the timer and
    resetAllAnalyses on the message thread; getSpectrum on the display's thread. The
    worker is started and stopped (stopped by request and joined) only on the message
    thread.
*/
class KV_FFT_Processor  : public juce::Thread,
                          private juce::Timer
{
public:
    static constexpr int numAnalyses = 14;

    explicit KV_FFT_Processor (int channelLayout = 2, int maximumBlockSize = 4096);
    ~KV_FFT_Processor() override;

    /** Producer: both routes' blocks (route 0, route 1), numSamples each; what does not fit
        into the FIFO is dropped.
    */
    void pushBlock (const juce::AudioBuffer<float>* routeBuffers, int numSamples);

    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const noexcept                 { return enabled.load(); }

    void setFftSizeIndex (const int& index);
    int getFftSizeIndex() const noexcept            { return fftSizeIndex.load(); }
    int getFftSize() const noexcept;

    /** False (and nothing changes) unless the factor is 1, 2, 4, 8 or 16. */
    bool setOverlapFactor (int factor);
    int getOverlapFactor() const noexcept           { return overlapFactor.load(); }

    void setWindowIndex (int method) noexcept       { windowIndex.store (juce::jlimit (0, FftAnalysisState::numWindowMethods - 1, method)); }
    int getWindowIndex() const noexcept             { return windowIndex.load(); }

    void setSampleRate (double rate) noexcept       { sampleRate.store (rate); }
    float getSampleRate() const noexcept            { return (float) sampleRate.load(); }

    int getChannelLayout() const noexcept           { return channelLayout; }

    /** Clears the frames and work buffers of every prepared analysis (on the worker when it runs). */
    void resetAllAnalyses();

    /** False while the worker is not running; otherwise the current analysis's spectrum. */
    bool getSpectrum (std::vector<juce::AudioBuffer<float>>& output, int displayMode);

    /** The analysis the worker runs (for the display's FFT size). */
    FftAnalysisState* getCurrentAnalysis() const noexcept   { return current.load (std::memory_order_acquire); }

    int getNumReady() const noexcept                { return fifo.getNumReady(); }

    void run() override;

private:
    void timerCallback() override;
    static bool isValidOverlap (int factor) noexcept;
    FftAnalysisState& analysisFor (int sizeIndex);
    void resetAll() noexcept;
    void followSettings() noexcept;

    const int channelLayout;

    std::atomic<bool> enabled { false };
    std::array<std::unique_ptr<FftAnalysisState>, numAnalyses> analyses;
    std::atomic<FftAnalysisState*> current { nullptr };
    std::atomic<int> overlapFactor { 2 };
    std::atomic<int> fftSizeIndex { 8 };
    std::atomic<int> windowIndex { (int) juce::dsp::WindowingFunction<float>::blackmanHarris };
    std::atomic<double> sampleRate { 44100.0 };

    // What the worker runs with; it alone follows the settings above.
    int activeSizeIndex = -1;
    int activeOverlap = 0;
    std::atomic<bool> resetRequested { false };

    juce::WaitableEvent dataEvent;
    juce::AbstractFifo fifo { 1 };
    std::array<juce::AudioBuffer<float>, FftAnalysisState::numRoutes> rings;

    JUCE_DECLARE_NON_COPYABLE (KV_FFT_Processor)
};
