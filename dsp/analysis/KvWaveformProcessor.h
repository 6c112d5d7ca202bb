#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <vector>

/**
    Reduces a stereo signal to one peak value per display point: every frame raises the
    current point of each ring to the frame's magnitude; after samples-per-point frames the
    point is complete and waits for the display. At most 127 completed points wait; a
    further one drops the oldest.

    The rings are single-producer, single-consumer: the producer owns the current point
    and the write count, the consumer owns the read count, and dropping the oldest point
    from the producer's side is a compare-and-swap on the read count that the consumer's
    pop also uses, so neither ever writes the other's state. With nothing completed, a
    pop answers the last popped point again (a display running ahead of the audio holds
    its level instead of drawing half-made points).

    Construction: samples per point (default 256), 128 slots per ring.

    Threads: pushFrame / pushBlock on the producing thread (audio: no lock, no
    allocation); popOldestPoint and consumePoint on the one consumer (a visualiser's
    worker); setActive from the consumer's or the controlling thread.
*/
class KvWaveformProcessor
{
public:
    static constexpr int capacity = 128;

    explicit KvWaveformProcessor (int pointSamples = 256) : KvWaveformProcessor (pointSamples, 2) {}
    virtual ~KvWaveformProcessor() = default;

    /** One frame: a value per series (left, right, and for the outline kind a third). */
    virtual void pushFrame (const float* values);
    /** From inactive to active the rings restart empty. */
    virtual void setActive (bool shouldBeActive);
    /** Drops the oldest completed point, if any. */
    virtual void consumePoint();
    /** The oldest completed point's values (the last popped again while none is complete). */
    virtual const std::vector<float>& popOldestPoint();

    /** Every sample frame of the block, while active: left = channel 0, right = channel 1
        (channel 0 for a mono block), third = channel 2 when there is one.
    */
    void pushBlock (const juce::AudioBuffer<float>& block);

    int getFillCount() const noexcept;
    bool isActive() const noexcept          { return active.load(); }
    int getSamplesPerPoint() const noexcept { return samplesPerPoint; }
    int getNumSeries() const noexcept       { return (int) rings.size(); }

protected:
    KvWaveformProcessor (int pointSamples, int numSeries);

    struct Ring
    {
        explicit Ring (bool minimum);
        std::unique_ptr<std::atomic<float>[]> slots;
        bool keepsMinimum;
        float empty;
    };

    void restartIfAsked() noexcept;

    std::vector<Ring> rings;
    const int samplesPerPoint;
    int frameCounter = 1;
    std::atomic<juce::uint32> readCount { 0 }, writeCount { 0 };
    std::atomic<bool> active { false };
    std::atomic<bool> restartRequested { false };
    std::vector<float> output;
};

/** The outline kind: a third series whose points start at 1.0 and keep a minimum (a
    gain-reduction or level floor drawn as a line).
*/
class KvWaveOutlineProcessor  : public KvWaveformProcessor
{
public:
    explicit KvWaveOutlineProcessor (int pointSamples = 256) : KvWaveformProcessor (pointSamples, 3) {}
};
