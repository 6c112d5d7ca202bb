/*
 * Collects frames into peak or minimum points and passes them from a producer to a consumer
 * without a lock. Both counts run freely and are reduced modulo the capacity only to find a slot;
 * the slot at writeCount is the point still growing, and those from readCount up to it are
 * complete. pushFrame grows and publishes points, popOldestPoint and consumePoint take them.
 * setActive only leaves a request for the growing point, which pushFrame carries out on its own
 * thread.
 */
#include "dsp/analysis/KvWaveformProcessor.h"

// The empty value is where the fold starts: 0.0 for a maximum of magnitudes, 1.0 for a minimum. A
// minimum ring therefore never shows more than 1.0.
KvWaveformProcessor::Ring::Ring (bool minimum)
    : slots (new std::atomic<float>[capacity]), keepsMinimum (minimum), empty (minimum ? 1.0f : 0.0f)
{
    for (int i = 0; i < capacity; ++i)
        slots[(size_t) i].store (empty, std::memory_order_relaxed);
}

KvWaveformProcessor::KvWaveformProcessor (int spp, int numSeries)
    : samplesPerPoint (juce::jmax (1, spp))
{
    for (int s = 0; s < numSeries; ++s)
        rings.emplace_back (s == 2);

    // Until a first point is complete, popOldestPoint answers these empty values.
    for (const auto& ring : rings)
        output.push_back (ring.empty);
}

int KvWaveformProcessor::getFillCount() const noexcept
{
    // Unsigned subtraction stays right when the counts wrap; slot numbers do too, since 128
    // divides 2 to the 32nd.
    return (int) (writeCount.load (std::memory_order_acquire) - readCount.load (std::memory_order_acquire));
}

void KvWaveformProcessor::restartIfAsked() noexcept
{
    if (! restartRequested.exchange (false))
        return;

    const auto write = writeCount.load (std::memory_order_relaxed);
    auto read = readCount.load();
    // A failed exchange reloads read, so the loop ends once nothing completed is left, whoever
    // moved the count.
    while (read != write && ! readCount.compare_exchange_weak (read, write)) {}

    for (auto& ring : rings)
        ring.slots[write % capacity].store (ring.empty, std::memory_order_relaxed);

    frameCounter = 1;
}

// values must hold one entry per ring. The active flag is not tested here, only in pushBlock.
void KvWaveformProcessor::pushFrame (const float* values)
{
    restartIfAsked();

    const auto write = writeCount.load (std::memory_order_relaxed);

    for (size_t s = 0; s < rings.size(); ++s)
    {
        auto& slot = rings[s].slots[write % capacity];
        const auto magnitude = std::abs (values[s]);
        const auto current = slot.load (std::memory_order_relaxed);
        slot.store (rings[s].keepsMinimum ? juce::jmin (current, magnitude) : juce::jmax (current, magnitude),
                    std::memory_order_relaxed);
    }

    // The counter starts at 1, so with 256 samples per point the 256th frame raises it to 257 and
    // completes the point.
    if (++frameCounter <= samplesPerPoint)
        return;

    frameCounter = 1;
    const auto next = write + 1;

    // Full: the oldest point goes (unless the consumer takes it first).
    auto read = readCount.load (std::memory_order_acquire);
    // With read at 0 and write at 127, next is 128 and point 0 is dropped, which leaves 127
    // complete points and one slot to grow in.
    while (next - read >= (juce::uint32) capacity)
        if (readCount.compare_exchange_weak (read, read + 1))
            ++read;

    // The next slot must be emptied before it becomes current, or its old values would leak into
    // the new point.
    for (auto& ring : rings)
        ring.slots[next % capacity].store (ring.empty, std::memory_order_relaxed);

    // The release pairs with the consumer's acquire of writeCount: whoever sees the new count also
    // sees the finished values.
    writeCount.store (next, std::memory_order_release);
}

void KvWaveformProcessor::pushBlock (const juce::AudioBuffer<float>& block)
{
    if (! active.load() || block.getNumChannels() == 0)
        return;

    const auto channels = block.getNumChannels();
    const float* sources[3] = { block.getReadPointer (0),
                                block.getReadPointer (juce::jmin (1, channels - 1)),
                                channels > 2 ? block.getReadPointer (2) : nullptr };
    float frame[3];

    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        frame[0] = sources[0][i];
        frame[1] = sources[1][i];
        // 1.0 leaves a minimum ring at its empty value; with two rings pushFrame never reads it.
        frame[2] = sources[2] != nullptr ? sources[2][i] : 1.0f;
        pushFrame (frame);
    }
}

void KvWaveformProcessor::consumePoint()
{
    auto read = readCount.load (std::memory_order_acquire);

    while (read != writeCount.load (std::memory_order_acquire))
        if (readCount.compare_exchange_weak (read, read + 1))
            return;
}

// The reference is to output, which the next pop overwrites.
const std::vector<float>& KvWaveformProcessor::popOldestPoint()
{
    for (;;)
    {
        auto read = readCount.load (std::memory_order_acquire);

        // Nothing complete (the display runs ahead of the audio): the last point again. The
        // growing point is no measurement yet, and the third ring's starts at 1.0.
        if (read == writeCount.load (std::memory_order_acquire))
            return output;

        for (size_t s = 0; s < rings.size(); ++s)
            output[s] = rings[s].slots[read % capacity].load (std::memory_order_relaxed);

        // Lost to a drop by the producer: the slot may already hold a newer point.
        if (readCount.compare_exchange_strong (read, read + 1))
            return output;
    }
}

void KvWaveformProcessor::setActive (bool shouldBeActive)
{
    if (shouldBeActive && ! active.load())
    {
        // Completed points go now; the current point restarts on the producer's side.
        auto read = readCount.load();
        auto write = writeCount.load();
        while (read != write && ! readCount.compare_exchange_weak (read, write))
            write = writeCount.load();

        // Stored before active, so a pushBlock that sees the source active also finds the request.
        restartRequested.store (true);
    }

    active.store (shouldBeActive);
}
