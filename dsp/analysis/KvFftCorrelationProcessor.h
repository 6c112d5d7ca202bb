#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <vector>

/**
    A frame collector on a worker thread, built like the analyser engine but computing no
    spectrum: the producer writes every channel into a lock-free ring; the worker cuts it
    into overlapping frames of the FFT size and, when the display asks, copies the frame
    that has just been completed into a work buffer and publishes one of two output
    buffers in turn.

    As the module has it, nothing fills the two output buffers: they stay cleared, sized
    channels x 2N; what the class does is collect frames (getPickedFrame) and flip between
    A and B at every request. A correlation display would fill them from the picked frame.

    Construction: channels (default 2) and the largest block the producer pushes (default
    512). Defaults: FFT size 2048, 2 overlapping frames, Hann window, disabled. Nothing is
    allocated until the first reconfiguration, which the constructor schedules.

    Reconfiguration (size, overlap, window, on/off) is recorded as value + change flag and
    applied by a 100 ms timer on the message thread only once the audio side, the display
    side and the worker have parked and none of them is still inside its step. Sizes snap
    to powers of two (FFT 8 .. 65536; overlap 1 .. N, so a hop is never empty).

    Threads: pushBlock on the audio thread (no lock, no allocation); requestFrame and the
    published/picked readers on the display's (message) thread; setters, the timer and
    destruction on the message thread. The worker is stopped by request and joined.
*/
class KvFftCorrelationProcessor  : public juce::Thread,
                                   private juce::Timer
{
public:
    explicit KvFftCorrelationProcessor (int numChannels = 2, int blockSize = 512);
    ~KvFftCorrelationProcessor() override;

    // Producer
    void pushBlock (const juce::AudioBuffer<float>& block);

    // Display
    /** Asks the worker for the next complete frame; false while parked. */
    bool requestFrame();
    /** True once the worker has answered the last request. */
    bool isFramePublished() const noexcept      { return ! spectrumRequested.load(); }
    /** The output handed out last (A or B), or null before the first. */
    const juce::AudioBuffer<float>* getPublished() const noexcept   { return published.load(); }
    const juce::AudioBuffer<float>& getOutputA() const noexcept      { return outputA; }
    const juce::AudioBuffer<float>& getOutputB() const noexcept      { return outputB; }
    /** The frame picked at the last answered request, oldest sample first; read it only
        while isFramePublished() and before the next request.
    */
    const juce::AudioBuffer<float>& getPickedFrame() const noexcept  { return work; }

    // Settings (message thread)
    void setFftSize (int size);
    void setOverlapFrames (int frames);
    void setWindowType (int method);
    void setEnabled (bool on);

    int getFftOrder() const noexcept            { return juce::roundToInt (std::log2 ((double) fftSize)); }
    int getFftSize() const noexcept             { return fftSize; }
    int getOverlapFrames() const noexcept       { return overlapFrames; }
    int getHop() const noexcept                 { return hop; }
    int getWindowType() const noexcept          { return windowType; }
    bool isEnabled() const noexcept             { return enabled.load(); }
    const std::vector<float>& getWindowTable() const noexcept   { return windowTable; }

    /** True when nothing waits for the timer (every change applied). */
    bool isReconfigured() const noexcept        { return ! suspendRequested.load(); }

    bool isWorkerParked();

    void run() override;

private:
    void timerCallback() override;
    void requestReconfiguration();
    void applyFftSize();
    void applyOverlap();
    void refillWindow();
    void applyEnabledState();
    void resetFrames();
    void readHopIntoFrames (int start1, int size1, int start2, int size2);
    void pickCompleteFrame();

    /** A party's step: parks when asked to, and is seen as busy by the timer meanwhile. */
    struct Step
    {
        Step (std::atomic<bool>& inside, std::atomic<bool>& parked, const std::atomic<bool>& suspend) noexcept;
        ~Step()                             { inside.store (false); }
        bool mayRun() const noexcept        { return ! parked.load(); }
        std::atomic<bool>& inside;
        std::atomic<bool>& parked;
    };

    const int numChannels;
    const int blockSize;
    std::unique_ptr<juce::AbstractFifo> fifo;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> windowTable;

    std::atomic<bool> fftSizeChanged { true };
    int fftSize = 2048;
    std::atomic<bool> windowChanged { true };
    int windowType = (int) juce::dsp::WindowingFunction<float>::hann;
    std::atomic<bool> overlapChanged { true };
    int overlapFrames = 2;
    std::atomic<bool> enabledChanged { true };
    std::atomic<bool> enabled { false };

    juce::AudioBuffer<float> ring;
    std::vector<juce::AudioBuffer<float>> frames;
    juce::AudioBuffer<float> work;
    std::atomic<bool> spectrumRequested { false };
    bool writeToA = true;
    juce::AudioBuffer<float> outputA, outputB;
    std::atomic<const juce::AudioBuffer<float>*> published { nullptr };
    std::vector<int> framePositions;
    int hop = 0;

    std::atomic<bool> suspendRequested { true };
    std::atomic<bool> audioParked { true }, guiParked { true }, workerParked { true };
    std::atomic<bool> audioInside { false }, guiInside { false }, workerInside { false };
    juce::WaitableEvent dataEvent, resumeEvent;

    JUCE_DECLARE_NON_COPYABLE (KvFftCorrelationProcessor)
};
