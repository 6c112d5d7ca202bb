/*
 * Carries audio from a producer thread to a worker that transforms it one hop at a time.
 * pushBlock() fills one ring per route under a shared FIFO and signals; run() adopts changed
 * settings, waits for a full hop, then feeds it to the current analysis. Settings cross as
 * atomics, and an analysis must exist before its index is published. Enabling or disabling takes
 * effect later, through a one-shot timer.
 */
#include "dsp/analysis/KV_FFT_Processor.h"
#include "dsp/analysis/AnalyserResolution.h"
#include "dsp/analysis/AnalysisThreads.h"
#include "dsp/analysis/FifoRegions.h"

namespace
{
    // An index outside 0 to 13 falls back to 8, so 20 picks slot 8 and stays within the array.
    int effectiveSizeIndex (int index) noexcept     { return (index >= 0 && index <= 13) ? index : 8; }
}

KV_FFT_Processor::KV_FFT_Processor (int layout, int maximumBlockSize)
    : juce::Thread ("KV older FFT thread"),
      channelLayout (juce::jlimit (0, 2, layout))
{
    // Room for the largest hop (65536 with one frame) and for a whole block behind it.
    fifo.setTotalSize (2 * juce::jmax (analyserFftSizeForResolution (13), maximumBlockSize));
    fifo.reset();

    for (int r = 0; r < FftAnalysisState::numRoutes; ++r)
    {
        const auto channels = (r == 0) ? (channelLayout == 2 ? 2 : 1) : (channelLayout == 0 ? 1 : 2);
        rings[(size_t) r].setSize (channels, fifo.getTotalSize());
        rings[(size_t) r].clear();
    }

    // Makes the default analysis before the worker can start, so current is not null and
    // followSettings() finds its slot filled.
    current.store (&analysisFor (fftSizeIndex.load()));
}

KV_FFT_Processor::~KV_FFT_Processor()
{
    stopTimer();
    // run() uses the rings, the FIFO and the analyses, so the worker must have ended before these
    // members are destroyed.
    stopThreadAndJoin (*this, &dataEvent);
}

FftAnalysisState& KV_FFT_Processor::analysisFor (int sizeIndex)
{
    // A slot is filled once and not replaced, so the raw pointer in current stays valid for the
    // processor's lifetime. Index 8 is passed on as 11, and 2 to the power 11 is its size, 2048.
    auto& slot = analyses[(size_t) effectiveSizeIndex (sizeIndex)];

    if (slot == nullptr)
        slot = std::make_unique<FftAnalysisState> (effectiveSizeIndex (sizeIndex) + 3, channelLayout);

    return *slot;
}

int KV_FFT_Processor::getFftSize() const noexcept
{
    return analyserFftSizeForResolution (fftSizeIndex.load());
}

void KV_FFT_Processor::setFftSizeIndex (const int& index)
{
    // Made here, on the message thread, before the worker can be told to use it.
    analysisFor (index);
    // Pairs with the acquire load in followSettings(): a worker that sees the new index also sees
    // the filled slot.
    fftSizeIndex.store (index, std::memory_order_release);
}

bool KV_FFT_Processor::isValidOverlap (int factor) noexcept
{
    return factor == 1 || factor == 2 || factor == 4 || factor == 8 || factor == 16;
}

bool KV_FFT_Processor::setOverlapFactor (int factor)
{
    if (! isValidOverlap (factor))
        return false;

    overlapFactor.store (factor);
    return true;
}

void KV_FFT_Processor::setEnabled (bool shouldBeEnabled)
{
    enabled.store (shouldBeEnabled);

    // A running timer is left alone, so the second counts from the first call. Switching on and
    // off again within it leaves a stopped worker stopped.
    if (! isTimerRunning())
        startTimer (1000);
}

void KV_FFT_Processor::timerCallback()
{
    if (enabled.load() && ! isThreadRunning())
        startThread (juce::Thread::Priority::normal);
    else if (! enabled.load() && isThreadRunning())
        stopThreadAndJoin (*this, &dataEvent);

    // One shot: the next setEnabled() starts the timer again.
    stopTimer();
}

void KV_FFT_Processor::resetAllAnalyses()
{
    if (isThreadRunning())
        resetRequested.store (true);
    else
        resetAll();
}

void KV_FFT_Processor::resetAll() noexcept
{
    // activeOverlap is 0 until the worker has first run followSettings(); until then the requested
    // factor is used.
    const auto overlap = activeOverlap > 0 ? activeOverlap : overlapFactor.load();

    for (auto& analysis : analyses)
        if (analysis != nullptr)
            analysis->reset (overlap);
}

bool KV_FFT_Processor::getSpectrum (std::vector<juce::AudioBuffer<float>>& output, int displayMode)
{
    if (! isThreadRunning())
        return false;

    return getCurrentAnalysis()->getSpectrum (output, displayMode);
}

void KV_FFT_Processor::pushBlock (const juce::AudioBuffer<float>* routeBuffers, int numSamples)
{
    int start1, size1, start2, size2;
    fifo.prepareToWrite (numSamples, start1, size1, start2, size2);

    for (int r = 0; r < FftAnalysisState::numRoutes; ++r)
    {
        // A block shorter than numSamples gives what it has; the rest of the regions keep
        // whatever they held.
        const auto& source = routeBuffers[r];
        // With regions of 200 and 212 samples and a source of 300, the first region takes 200 and
        // the second 100.
        const auto available = juce::jlimit (0, size1 + size2, source.getNumSamples());
        auto& ring = rings[(size_t) r];
        FifoRegions::write (ring, source, start1, juce::jmin (size1, available), start2,
                            juce::jmax (0, available - size1), 0, juce::jmin (ring.getNumChannels(), source.getNumChannels()));
    }

    // Published after both routes are copied, because one FIFO position stands for the same
    // instant in both rings.
    fifo.finishedWrite (size1 + size2);
    dataEvent.signal();
}

void KV_FFT_Processor::followSettings() noexcept
{
    const auto sizeIndex = effectiveSizeIndex (fftSizeIndex.load (std::memory_order_acquire));
    const auto overlap = overlapFactor.load();

    // The initial -1 and 0 match no valid setting, so the first pass always selects and resets an
    // analysis.
    if (sizeIndex != activeSizeIndex || overlap != activeOverlap)
    {
        activeSizeIndex = sizeIndex;
        activeOverlap = overlap;
        auto* analysis = analyses[(size_t) sizeIndex].get();
        analysis->reset (overlap);
        current.store (analysis, std::memory_order_release);
    }

    // Reads and clears in one step, so a request arriving during the reset is kept for the next
    // pass.
    if (resetRequested.exchange (false))
        resetAll();
}

void KV_FFT_Processor::run()
{
    while (! threadShouldExit())
    {
        followSettings();

        auto* analysis = current.load (std::memory_order_relaxed);
        // A size of 2048 with overlap 2 gives a hop of 1024 samples.
        const auto hop = analysis->getSize() / activeOverlap;

        if (fifo.getNumReady() < hop)
        {
            // The 10 ms limit lets the loop notice an exit request or new settings even when no
            // audio arrives.
            dataEvent.wait (10);
            continue;
        }

        analysis->selectWindow (windowIndex.load());

        int start1, size1, start2, size2;
        fifo.prepareToRead (hop, start1, size1, start2, size2);
        analysis->frameStep (rings, start1, size1, start2, size2, activeOverlap);
        // Releases the space only after the frame step, since the producer may then overwrite it.
        fifo.finishedRead (size1 + size2);
    }
}
