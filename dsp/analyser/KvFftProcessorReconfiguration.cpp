/*
 * Changes to the analyser's routes, sizes, window and mode are recorded here under flags and
 * carried out later in one timer pass. prepare and the setters store a value, raise its flag and
 * call requestReconfigurationLocked, which arms the timer. timerCallback waits until the other
 * parties are parked and idle, then applies routes, transform size, overlap, window and mode in
 * that order, because later steps read what earlier ones set. configLock guards the pending routes
 * and the timer state.
 */
#include "dsp/analyser/KvFftProcessor.h"

#include "dsp/analyser/AtomicFlag.h"
#include "dsp/analyser/KvDummyFilterSpectralPlot.h"
#include "dsp/analyser/KvFftChartBuilder.h"

#include <utility>

// Reconfiguration: every setting is recorded with a change flag and applied by the
// 100 ms timer once the audio thread, the display and the worker have parked.

namespace
{
    constexpr int reconfigurationIntervalMs = 100;

    // Old contents are dropped and negative sizes count as zero, so a route without channels gets
    // an empty buffer.
    void resizeAndClear (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
    {
        buffer.setSize (juce::jmax (0, numChannels), juce::jmax (0, numSamples), false, true, false);
        buffer.clear();
    }
}

// Rounds on the logarithmic scale: 1448 still gives 10, while 1449 gives 11. Zero and negative
// values give 0 without reaching the logarithm.
int KvFftProcessor::nearestPowerOfTwoExponent (int value) noexcept
{
    return value > 0 ? juce::roundToInt (std::log2 ((double) value)) : 0;
}

//==============================================================================
void KvFftProcessor::markAllParked() noexcept
{
    // The busy flags stay untouched, so the timer still waits for a block or frame in progress.
    workerParked.store (true);
    audioParked.store (true);
    guiParked.store (true);
}

void KvFftProcessor::prepare (double newSampleRate, const AnalyserRouteList& list,
                              std::vector<juce::AudioBuffer<float>>& blockBuffers)
{
    const std::lock_guard<std::mutex> lock (configLock);

    // Nothing the other parties use is rewritten here: the host may prepare on any
    // thread while the worker and the display run. The routes wait for the timer.
    markAllParked();

    // Each route starts as the caller has it, so that a route chosen hidden stays hidden
    // when the host prepares again; the chart builder changes it from then on.
    pendingRoutes = list;

    pendingSampleRate = newSampleRate;
    routesChanged = true;

    const auto numRoutes = (int) list.routes.size();
    blockBuffers.resize ((size_t) numRoutes);

    for (int r = 0; r < numRoutes; ++r)
        blockBuffers[(size_t) r].setSize (juce::jmax (0, (int) list.routes[(size_t) r].numChannels),
                                          juce::jmax (0, (int) list.blockSize));

    // Rounded to a power of two at once: 1000 becomes 1024 if the limits allow it. All the flags
    // are raised because a new rate, block size or route count affects every later step.
    fftSize.store (1 << juce::jlimit (minFftOrder, maxFftOrder, nearestPowerOfTwoExponent (fftSize.load())));
    fftSizeChanged.store (true);
    overlapFrames.store (1 << juce::jlimit (0, maxFftOrder, nearestPowerOfTwoExponent (overlapFrames.load())));
    overlapChanged.store (true);
    windowChanged.store (true);
    modeChanged.store (true);

    // Must come before the request below, which does nothing while this is false.
    if (numRoutes > 0)
        configured.store (true);

    // Without this flag the timer would not restart a worker that release() stopped.
    enabledChanged.store (true);
    requestReconfigurationLocked();
}

void KvFftProcessor::release()
{
    const std::lock_guard<std::mutex> lock (configLock);
    // An armed timer is left running; its pass sees this value and does not start the worker
    // again.
    configured.store (false);
    stopWorker();
}

void KvFftProcessor::requestReconfigurationLocked()
{
    // Flags raised before prepare() simply wait, since prepare() requests the pass that picks them
    // up.
    if (! configured.load())
        return;

    suspendRequested.store (true);

    // Changes within one interval share a pass. Starting the timer again would restart its
    // countdown, so a steady stream of changes could keep putting the pass off.
    if (! timerArmed)
    {
        timerArmed = true;
        startTimer (reconfigurationIntervalMs);
    }
}

//==============================================================================
void KvFftProcessor::setFftOrder (int order)
{
    // The mask keeps the shift count within 0 to 31; the real limits are applied in applyFftSize.
    // The value goes in before the flag because a timer pass may run before the lock is taken, and
    // must find the new value once it sees the flag.
    fftSize.store (1 << (order & 31));
    fftSizeChanged.store (true);
    const std::lock_guard<std::mutex> lock (configLock);
    requestReconfigurationLocked();
}

void KvFftProcessor::setOverlapOrder (int order)
{
    // An order of 2 means 4 frames per transform length.
    overlapFrames.store (1 << (order & 31));
    overlapChanged.store (true);
    const std::lock_guard<std::mutex> lock (configLock);
    requestReconfigurationLocked();
}

void KvFftProcessor::setWindowType (const int& method)
{
    windowType.store (method);
    windowChanged.store (true);
    const std::lock_guard<std::mutex> lock (configLock);
    requestReconfigurationLocked();
}

void KvFftProcessor::setMode (int newMode)
{
    mode.store (newMode);
    modeChanged.store (true);
    const std::lock_guard<std::mutex> lock (configLock);
    requestReconfigurationLocked();
}

void KvFftProcessor::setEnabled (bool shouldBeOn)
{
    // Raises the parked flags itself, so the next pass has only the busy flags to wait for.
    markAllParked();
    enabled.store (shouldBeOn);
    enabledChanged.store (true);
    const std::lock_guard<std::mutex> lock (configLock);
    requestReconfigurationLocked();
}

//==============================================================================
// Reconfiguration (message thread)

bool KvFftProcessor::allPartiesParkedAndIdle() const noexcept
{
    return audioParked.load() && guiParked.load() && workerParked.load()
        && ! audioBusy.load() && ! workerBusy.load();
}

void KvFftProcessor::timerCallback()
{
    const std::lock_guard<std::mutex> lock (configLock);

    // The timer keeps running, so the check is repeated at the next interval.
    if (! allPartiesParkedAndIdle())
        return;

    stopTimer();
    timerArmed = false;

    // Routes come first because the steps below loop over routeCount and index the vectors resized
    // there.
    if (std::exchange (routesChanged, false))
        applyRoutes();

    // applyFftSize raises the overlap and window flags again, so it has to run before they are
    // tested for one pass to handle all three.
    if (consumeFlag (fftSizeChanged))   applyFftSize();
    if (consumeFlag (overlapChanged))   applyOverlap();
    if (consumeFlag (windowChanged))    refillWindow();
    if (consumeFlag (modeChanged))      selectProcessingFunction();

    // Reads activeMode, so it has to follow the mode selection.
    alignWriteTargetWithFront();

    if (consumeFlag (enabledChanged))
    {
        if (enabled.load())
        {
            if (chartBuilder.load() != nullptr && configured.load())
                startWorker();
        }
        else
        {
            stopWorker();
        }
    }

    // The request is withdrawn before the parked flags are lowered, and the event comes last, when
    // every flag already has its running state.
    suspendRequested.store (false);
    audioParked.store (false);
    guiParked.store (false);
    workerParked.store (false);
    resumeEvent.signal();
}

void KvFftProcessor::applyRoutes()
{
    sampleRate = pendingSampleRate;
    routes = pendingRoutes;
    routeCount = (int) routes.routes.size();

    // Atomics cannot be copied or moved, so the array is replaced as a whole, which needs every
    // reader parked.
    routeActive.reset (new std::atomic<bool>[(size_t) routeCount]);
    for (int r = 0; r < routeCount; ++r)
        routeActive[(size_t) r].store (routes.routes[(size_t) r].active != 0);

    // Only the outer vectors are sized here. The buffers inside get their lengths in applyFftSize
    // and applyOverlap.
    for (auto* set : { &ringBuffers, &historyBuffers, &workBuffers, &spectraA, &spectraB })
        set->resize ((size_t) routeCount);

    sizeCrossSpectrum();

    if ((int) plots.size() == routeCount)
    {
        // Prepared again by the worker before its next frame, with the new rate.
        for (auto& plot : plots)
        {
            plot->computeNeeded.store (true);
            plot->prepareNeeded.store (true);
        }

        plotsChanged.store (routeCount > 0);
        return;
    }

    plots.clear();
    plotsChanged.store (false);

    for (int r = 0; r < routeCount; ++r)
    {
        auto plot = std::make_unique<RoutePlot>();
        plot->current = std::make_unique<KvDummyFilterSpectralPlot>();
        plot->current->setOwner (nullptr, r);
        plot->current->prepare (sampleRate, fftSize.load(), getRouteChannels (r));
        plots.push_back (std::move (plot));
    }
}

void KvFftProcessor::applyFftSize()
{
    // The setter stores an unchecked size, so it is rounded and limited here and written back. A
    // JUCE transform is built for one order and has to be replaced.
    const auto order = juce::jlimit (minFftOrder, maxFftOrder, nearestPowerOfTwoExponent (fftSize.load()));
    activeFftSize = 1 << order;
    fftSize.store (activeFftSize);
    fft = std::make_unique<juce::dsp::FFT> (order);

    if (mode.load() == 5)
        publishPeriod = 4;

    for (int r = 0; r < routeCount; ++r)
    {
        const auto channels = getRouteChannels (r);
        resizeAndClear (workBuffers[(size_t) r], channels, activeFftSize);
        // Twice the length, because the plain spectrum functions keep rows at the start and levels
        // from n on: with 2048 samples, rows fill 0 to 1023 and levels 2048 to 3071.
        resizeAndClear (spectraA[(size_t) r], channels, 2 * activeFftSize);
        resizeAndClear (spectraB[(size_t) r], channels, 2 * activeFftSize);

        if (juce::isPositiveAndBelow (r, (int) plots.size()))
            plots[(size_t) r]->prepareNeeded.store (true);
    }

    sizeCrossSpectrum();
    clearAllSpectraNow();

    // Hop, FIFO, history and window table all follow from the size.
    overlapChanged.store (true);
    windowChanged.store (true);
    plotsChanged.store (true);
}

void KvFftProcessor::applyOverlap()
{
    const auto n = juce::jmax (1, activeFftSize);
    // The upper limit keeps the hop at one sample or more: 4096 samples with 4 frames give 1024,
    // and 8192 frames would count as 4096 and give 1.
    const auto frames = juce::jlimit (1, n, overlapFrames.load());
    hop = n / frames;
    const auto largerOfHopAndBlock = juce::jmax (hop, (int) routes.blockSize);

    // Half the time the host takes to fill a hop or a block, at least a millisecond.
    pollIntervalMs = juce::jlimit (1, maxPollIntervalMs,
                                   (int) (500.0 * largerOfHopAndBlock / juce::jmax (1.0, sampleRate)));

    // Two of the larger, which is four of the worker's waits. The audio thread does not
    // wake the worker, so at the smallest sizes, where the one-millisecond wait is longer
    // than half of the larger, the FIFO grows to four waits instead.
    const auto samplesPerWait = (int) std::ceil (sampleRate * pollIntervalMs / 1000.0);
    // At 48 kHz with a hop of 64 and a block of 32, the wait is 1 ms or 48 samples, so the FIFO
    // takes 192 rather than 128.
    fifoSize = juce::jmax (2 * largerOfHopAndBlock, 4 * samplesPerWait);
    // AbstractFifo only manages positions, so the ring buffers below must have the same length. It
    // keeps one slot free and holds fifoSize - 1 samples.
    fifo = std::make_unique<juce::AbstractFifo> (fifoSize);

    for (int r = 0; r < routeCount; ++r)
    {
        const auto channels = getRouteChannels (r);
        resizeAndClear (ringBuffers[(size_t) r], channels, fifoSize);
        resizeAndClear (historyBuffers[(size_t) r], channels, n);
    }

    resetFramesNow();
    clearAllSpectraNow();

    // A new transform size reaches the builder here too, through the overlap flag.
    if (auto* builder = chartBuilder.load())
        builder->prepare (juce::roundToInt (sampleRate), activeFftSize, routeCount);
}

void KvFftProcessor::refillWindow()
{
    using Window = juce::dsp::WindowingFunction<float>;
    // An index outside JUCE's list of methods selects Blackman-Harris.
    const auto method = windowType.load();

    // An unknown method keeps the table it has (at the new size).
    const auto type = juce::isPositiveAndBelow (method, (int) Window::numWindowingMethods)
                          ? (Window::WindowingMethod) method
                          : Window::blackmanHarris;

    window.assign ((size_t) juce::jmax (0, activeFftSize), 0.0f);

    // Normalising scales the table to an average of 1, so the window does not change the level of
    // a steady tone.
    if (! window.empty())
        Window::fillWindowingTables (window.data(), window.size(), type, true, 0.0f);
}

// Buffers have length only in mode 5, for instance 2048 bins for 4096 samples; other modes shrink
// them to nothing. A mode change alone does not pass through applyFftSize, so
// selectProcessingFunction calls this as well.
void KvFftProcessor::sizeCrossSpectrum()
{
    const auto enabledForMode = mode.load() == 5;
    const auto bins = enabledForMode ? juce::jmax (0, activeFftSize / 2) : 0;
    const auto routesToSize = (size_t) routeCount;

    for (auto& group : cross.groups)
        for (auto& set : group)
        {
            set.resize (routesToSize);
            for (auto& buffer : set)
                resizeAndClear (buffer, 1, bins);
        }

    for (auto& set : cross.accumulators)
    {
        set.resize (routesToSize);
        for (auto& buffer : set)
            resizeAndClear (buffer, 1, bins);
    }

    cross.complexWork.resize (routesToSize);
    for (auto& buffer : cross.complexWork)
        resizeAndClear (buffer, enabledForMode ? 2 : 0, enabledForMode ? 2 * activeFftSize : 0);

    // Counters restart together with the cleared accumulators, so no average mixes frames from
    // before and after.
    cross.frameCounters.assign (routesToSize, 0);
}

