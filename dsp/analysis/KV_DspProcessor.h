#pragma once

#include "dsp/analysis/KV_WindowSet.h"

#include <juce_audio_basics/juce_audio_basics.h>

/**
    Base of the meter capture processors: a producer pushes audio blocks into a lock-free
    FIFO and the reader turns them into frames at 60 per second, either the newest hop
    (frame processors) or the newest complete window of a fixed length refreshed every hop
    (window processors). No level is computed here; that is the consumer's business.

    Each subclass gives its layout: how its hop is derived, how many blocks the FIFO holds
    and the window length (0 for a frame processor).

    Threads: push (and pushChannel) on the producer's thread, typically audio: they copy
    and never allocate or lock. process (and processChannel) on the reader's thread.
    prepare and setConsumer while neither side runs.
*/
class KV_DspProcessor
{
public:
    /** Told the format at the end of every prepare. */
    class Consumer
    {
    public:
        virtual ~Consumer() = default;
        virtual void formatChanged (int sampleRate, int maximumBlockSize, int numChannels) = 0;
        /** The processor lets go of its consumer (the gain-reduction processor's destructor). */
        virtual void detached() {}
    };

    enum class HopRule
    {
        sixtiethOfSecond,       // round (sample rate / 60)
        frameMilliseconds       // round (sample rate x 16.66666603088379 / 1000)
    };

    struct Layout
    {
        HopRule hopRule = HopRule::sixtiethOfSecond;
        int fifoBlocks = 4;             // FIFO size = fifoBlocks x max (block, hop)
        double windowMs = 0.0;          // 0: frame processor
    };

    explicit KV_DspProcessor (Layout);
    virtual ~KV_DspProcessor() = default;

    virtual void prepare (double sampleRate, int maximumBlockSize, int numChannels);
    virtual void pushChannel (const juce::AudioBuffer<float>& block, int channel);
    virtual void push (const juce::AudioBuffer<float>& block);
    virtual bool processChannel (int channel);
    virtual bool process();

    void setConsumer (Consumer* newConsumer) noexcept       { consumer = newConsumer; }
    Consumer* getConsumer() const noexcept                  { return consumer; }

    /** The newest frame: channels x hop, or channels x window length. */
    const juce::AudioBuffer<float>& getOutput() const noexcept  { return output; }

    int getSampleRate() const noexcept          { return sampleRate; }
    int getMaximumBlockSize() const noexcept    { return maximumBlockSize; }
    int getNumChannels() const noexcept         { return numChannels; }
    int getHop() const noexcept                 { return hop; }
    int getWindowLength() const noexcept        { return windowLength; }
    int getFifoSize() const noexcept            { return fifo.getTotalSize(); }
    int getNumReady() const noexcept            { return fifo.getNumReady(); }
    const KV_WindowSet& getWindows() const noexcept     { return windows; }

protected:
    static int computeHop (HopRule, int sampleRate);

    const Layout layout;
    Consumer* consumer = nullptr;
    juce::AudioBuffer<float> fifoBuffer;
    juce::AudioBuffer<float> output;
    int sampleRate = 0;
    int maximumBlockSize = 0;
    int numChannels = 0;
    int hop = 0;
    juce::AbstractFifo fifo { 1 };
    int windowLength = 0;
    KV_WindowSet windows;

private:
    JUCE_DECLARE_NON_COPYABLE (KV_DspProcessor)
};
