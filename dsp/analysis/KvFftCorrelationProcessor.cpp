/*
 * Collects audio into overlapping frames on a worker and lets settings be changed without locks.
 * pushBlock fills the ring; run takes one hop at a time, adds it to every frame and answers a
 * pending request with the frame just completed. Setters only record a value, raise flags and
 * start the timer. timerCallback waits until the three parties are parked and outside their steps,
 * rebuilds what changed, then releases them. Anything that touches the ring or frames from a party
 * must therefore do so inside a Step.
 */
#include "dsp/analysis/KvFftCorrelationProcessor.h"
#include "dsp/analysis/AnalysisThreads.h"
#include "dsp/analysis/FifoRegions.h"

KvFftCorrelationProcessor::Step::Step (std::atomic<bool>& in, std::atomic<bool>& p,
                                       const std::atomic<bool>& suspend) noexcept
    : inside (in), parked (p)
{
    // Inside first, then the park test: the timer reads the park flags first and then the
    // inside flags, so it never reallocates under a party that is still stepping.
    inside.store (true);

    // Only ever sets the flag: a parked party stays parked, even after the suspension ends, until
    // timerCallback clears it.
    if (suspend.load())
        parked.store (true);
}

KvFftCorrelationProcessor::KvFftCorrelationProcessor (int channels, int maxBlockSize)
    : juce::Thread ("KV correlation thread"),
      numChannels (juce::jmax (1, channels)),
      blockSize (juce::jmax (1, maxBlockSize))
{
    // Every setting starts out changed and every party parked: the first tick builds it all.
    startTimer (100);
}

KvFftCorrelationProcessor::~KvFftCorrelationProcessor()
{
    // Stopped first, so no later tick can reallocate or start the worker again.
    stopTimer();
    audioParked.store (true);
    guiParked.store (true);
    workerParked.store (true);
    // A parked worker sleeps on resumeEvent, so that is the event to signal.
    stopThreadAndJoin (*this, &resumeEvent);
}

//==============================================================================
void KvFftCorrelationProcessor::pushBlock (const juce::AudioBuffer<float>& block)
{
    Step step (audioInside, audioParked, suspendRequested);

    // The step must come first: fifo may be replaced by the timer, and is null until the first
    // reconfiguration.
    if (! step.mayRun() || ! enabled.load() || fifo == nullptr)
        return;

    FifoRegions::push (*fifo, ring, block, 0, numChannels);
    dataEvent.signal();
}

bool KvFftCorrelationProcessor::requestFrame()
{
    Step step (guiInside, guiParked, suspendRequested);

    if (! step.mayRun())
        return false;

    // True means that the request was recorded; the answer comes with a later hop.
    spectrumRequested.store (true);
    return true;
}

bool KvFftCorrelationProcessor::isWorkerParked()
{
    // More than a query: during a suspension it parks the worker on its behalf. The timer still
    // checks workerInside before it changes anything.
    if (suspendRequested.load())
        workerParked.store (true);

    return workerParked.load();
}

//==============================================================================
void KvFftCorrelationProcessor::run()
{
    while (! threadShouldExit())
    {
        enum { none, forResume, forData } waitFor = none;

        {
            // The scope ends before the waits below, so workerInside is false while the worker
            // sleeps and the timer is not held up.
            Step step (workerInside, workerParked, suspendRequested);

            if (! step.mayRun())
            {
                waitFor = forResume;
            }
            else if (fifo->getNumReady() < hop)
            {
                waitFor = forData;
            }
            else
            {
                int start1, size1, start2, size2;
                fifo->prepareToRead (hop, start1, size1, start2, size2);
                // Done with or without a request, because the frames must advance with every hop
                // to stay staggered.
                readHopIntoFrames (start1, size1, start2, size2);

                if (spectrumRequested.load())
                {
                    pickCompleteFrame();
                    published.store (writeToA ? &outputA : &outputB);
                    writeToA = ! writeToA;
                    // Cleared last: isFramePublished reads this flag, so the picked frame and the
                    // published pointer must be in place before it changes.
                    spectrumRequested.store (false);
                }

                fifo->finishedRead (size1 + size2);
            }
        }

        // Both waits time out, so an exit request is noticed even if no signal comes.
        if (waitFor == forResume)
            resumeEvent.wait (100);
        else if (waitFor == forData)
            dataEvent.wait (10);
    }

    // A finished worker takes no more steps, so it parks here to let later reconfigurations go
    // ahead.
    workerParked.store (true);
}

void KvFftCorrelationProcessor::readHopIntoFrames (int start1, int size1, int start2, int size2)
{
    const auto n = fft->getSize();

    for (size_t k = 0; k < frames.size(); ++k)
    {
        FifoRegions::read (ring, start1, size1, start2, size2, frames[k], framePositions[k], numChannels);
        // n is a whole multiple of hop, so a write never crosses a frame's end. With n = 2048 and
        // 2 frames, positions 0 and 1024 become 1024 and 0.
        framePositions[k] = (framePositions[k] + hop) % n;
    }
}

void KvFftCorrelationProcessor::pickCompleteFrame()
{
    work.clear();

    for (size_t k = 0; k < frames.size(); ++k)
    {
        // Position 0 means the last hop filled this frame to its end, so it already lies oldest
        // first and needs no unrolling. The stagger lets only one frame be there after a hop.
        if (framePositions[k] == 0)
        {
            for (int c = 0; c < numChannels; ++c)
                work.copyFrom (c, 0, frames[k], c, 0, fft->getSize());
            return;
        }
    }
}

//==============================================================================
void KvFftCorrelationProcessor::setFftSize (int size)
{
    // Stored as asked; applyFftSize does the rounding, so getFftSize can differ from the size in
    // use.
    fftSize = size;
    fftSizeChanged.store (true);
    requestReconfiguration();
}

void KvFftCorrelationProcessor::setOverlapFrames (int frameCount)
{
    overlapFrames = frameCount;
    overlapChanged.store (true);
    requestReconfiguration();
}

void KvFftCorrelationProcessor::setWindowType (int method)
{
    windowType = method;
    windowChanged.store (true);
    requestReconfiguration();
}

void KvFftCorrelationProcessor::setEnabled (bool on)
{
    // A side that is switched off or not called never parks by itself.
    workerParked.store (true);
    audioParked.store (true);
    guiParked.store (true);
    enabled.store (on);
    enabledChanged.store (true);
    requestReconfiguration();
}

void KvFftCorrelationProcessor::requestReconfiguration()
{
    suspendRequested.store (true);

    // A running timer is left alone, as restarting it on every change would keep pushing the tick
    // back. Changes made before the tick are applied together.
    if (! isTimerRunning())
        startTimer (100);
}

void KvFftCorrelationProcessor::timerCallback()
{
    // The timer keeps running, so the test is repeated at the next tick.
    if (! (audioParked.load() && guiParked.load() && workerParked.load()))
        return;

    // A parked flag only stops the next step; these flags show whether the current one has ended.
    if (audioInside.load() || guiInside.load() || workerInside.load())
        return;

    stopTimer();

    // Reads and clears a flag in one atomic operation, and answers whether it was set.
    auto consume = [] (std::atomic<bool>& flag)
    {
        auto expected = true;
        return flag.compare_exchange_strong (expected, false);
    };

    // The order matters: a new FFT size raises the overlap and window flags tested next, and the
    // worker is started last, once its buffers exist.
    if (consume (fftSizeChanged))   applyFftSize();
    if (consume (overlapChanged))   applyOverlap();
    if (consume (windowChanged))    refillWindow();
    if (consume (enabledChanged))   applyEnabledState();

    // Cleared before the parked flags; otherwise a party released first could see the suspension
    // and park again.
    suspendRequested.store (false);
    audioParked.store (false);
    guiParked.store (false);
    // A worker that is not running stays parked, so it never holds a later change back.
    workerParked.store (! isThreadRunning());
    resumeEvent.signal();
}

void KvFftCorrelationProcessor::applyFftSize()
{
    // Rounds the exponent, not the size: 3000 has log2 of about 11.55, so order 12 and 4096
    // points.
    const auto order = juce::jlimit (3, 16, juce::roundToInt (std::log2 ((double) juce::jmax (1, fftSize))));
    fft = std::make_unique<juce::dsp::FFT> (order);
    const auto n = fft->getSize();

    work.setSize (numChannels, n);
    work.clear();
    outputA.setSize (numChannels, 2 * n);
    outputA.clear();
    outputB.setSize (numChannels, 2 * n);
    outputB.clear();

    // Frames, hop, ring and window table all depend on n, so they must be rebuilt too.
    overlapChanged.store (true);
    windowChanged.store (true);
}

void KvFftCorrelationProcessor::applyOverlap()
{
    const auto n = fft->getSize();
    // Rounded like the FFT size: with n = 2048, asking for 3 frames gives log2 of about 1.58,
    // order 2, so 4 frames and a hop of 512.
    const auto order = juce::jlimit (0, juce::roundToInt (std::log2 ((double) n)),
                                     juce::roundToInt (std::log2 ((double) juce::jmax (1, overlapFrames))));
    const auto count = 1 << order;

    frames.resize ((size_t) count);
    for (auto& frame : frames)
    {
        frame.setSize (numChannels, n);
        frame.clear();
    }

    framePositions.resize ((size_t) count, 0);
    hop = n / count;

    // With hop 1024 and blocks of 512 this is 2048 slots, 2047 usable: up to 1023 samples waiting
    // for a full hop still leave room for a whole block.
    const auto fifoSize = 2 * juce::jmax (hop, blockSize);
    fifo = std::make_unique<juce::AbstractFifo> (fifoSize);
    ring.setSize (numChannels, fifoSize);
    ring.clear();
    resetFrames();
}

void KvFftCorrelationProcessor::refillWindow()
{
    const auto n = (size_t) fft->getSize();
    windowTable.assign (n, 0.0f);
    // Limits the number to an existing method before it is cast to the enum.
    const auto method = juce::jlimit (0, (int) juce::dsp::WindowingFunction<float>::numWindowingMethods - 1, windowType);
    juce::dsp::WindowingFunction<float>::fillWindowingTables (windowTable.data(), n,
        (juce::dsp::WindowingFunction<float>::WindowingMethod) method);
}

void KvFftCorrelationProcessor::applyEnabledState()
{
    if (enabled.load())
    {
        if (! isThreadRunning())
            startThread (juce::Thread::Priority::normal);
    }
    else
    {
        workerParked.store (true);
        // Joined before timerCallback reads isThreadRunning, so the worker's parked flag stays set
        // while it is off.
        stopThreadAndJoin (*this, &resumeEvent);
    }
}

void KvFftCorrelationProcessor::resetFrames()
{
    // Resets both ends of the FIFO at once, which is allowed only while producer and worker are
    // parked.
    fifo->reset();
    ring.clear();

    for (size_t k = 0; k < frames.size(); ++k)
    {
        frames[k].clear();
        // Four frames of 2048 start at 0, 512, 1024 and 1536, so the last one completes after the
        // first hop, with cleared samples before it.
        framePositions[k] = (int) k * hop;
    }

    work.clear();
}
