#include "dsp/analyser/KvFftProcessor.h"

#include "dsp/analyser/KvDummyFilterSpectralPlot.h"
#include "dsp/analyser/KvFftChartBuilder.h"

#include <cmath>
#include <utility>

namespace
{
    constexpr int reconfigurationIntervalMs = 100;
    constexpr int parkedWaitMs = 100;
    constexpr int dataWaitMs = 10;
    constexpr int framesBeforeReset = 10;

    int nearestPowerOfTwoExponent (int value) noexcept
    {
        return value > 0 ? juce::roundToInt (std::log2 ((double) value)) : 0;
    }

    bool consume (std::atomic<bool>& flag) noexcept
    {
        auto expected = true;
        return flag.compare_exchange_strong (expected, false);
    }

    void resizeAndClear (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
    {
        buffer.setSize (juce::jmax (0, numChannels), juce::jmax (0, numSamples), false, true, false);
        buffer.clear();
    }

    void copyHistoryUnrolled (float* destination, const float* history, int position, int size) noexcept
    {
        juce::FloatVectorOperations::copy (destination, history + position, size - position);
        juce::FloatVectorOperations::copy (destination + size - position, history, position);
    }
}

const KvFftProcessor::SpectrumSet KvFftProcessor::emptySet;

KvFftProcessor::RoutePlot::~RoutePlot()
{
    delete pending.exchange (nullptr);
    delete retired.exchange (nullptr);
}

KvFftProcessor::KvFftProcessor()
    : juce::Thread ("KV FFT thread")
{
    processingFunction = [] (SpectrumSet&, SpectrumSet&) {};
}

KvFftProcessor::~KvFftProcessor()
{
    markAllParked();
    stopWorker();
    stopTimer();
    cancelPendingUpdate();
    plots.clear();
}

//==============================================================================
void KvFftProcessor::markAllParked() noexcept
{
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

    pendingRoutes = list;
    for (auto& route : pendingRoutes.routes)
        route.active = 1;

    pendingSampleRate = newSampleRate;
    routesChanged = true;

    const auto numRoutes = (int) list.routes.size();
    blockBuffers.resize ((size_t) numRoutes);

    for (int r = 0; r < numRoutes; ++r)
        blockBuffers[(size_t) r].setSize (juce::jmax (0, (int) list.routes[(size_t) r].numChannels),
                                          juce::jmax (0, (int) list.blockSize));

    fftSize.store (1 << juce::jlimit (minFftOrder, maxFftOrder, nearestPowerOfTwoExponent (fftSize.load())));
    fftSizeChanged.store (true);
    overlapFrames.store (1 << juce::jlimit (0, maxFftOrder, nearestPowerOfTwoExponent (overlapFrames.load())));
    overlapChanged.store (true);
    windowChanged.store (true);
    modeChanged.store (true);

    if (numRoutes > 0)
        configured.store (true);

    enabledChanged.store (true);
    requestReconfigurationLocked();
}

void KvFftProcessor::release()
{
    const std::lock_guard<std::mutex> lock (configLock);
    configured.store (false);
    stopWorker();
}

void KvFftProcessor::requestReconfigurationLocked()
{
    if (! configured.load())
        return;

    suspendRequested.store (true);

    if (! timerArmed)
    {
        timerArmed = true;
        startTimer (reconfigurationIntervalMs);
    }
}

//==============================================================================
void KvFftProcessor::setFftOrder (int order)
{
    fftSize.store (1 << (order & 31));
    fftSizeChanged.store (true);
    const std::lock_guard<std::mutex> lock (configLock);
    requestReconfigurationLocked();
}

void KvFftProcessor::setOverlapOrder (int order)
{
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
    markAllParked();
    enabled.store (shouldBeOn);
    enabledChanged.store (true);
    const std::lock_guard<std::mutex> lock (configLock);
    requestReconfigurationLocked();
}

int KvFftProcessor::getFftOrder() const noexcept
{
    return nearestPowerOfTwoExponent (fftSize.load());
}

int KvFftProcessor::getOverlapOrder() const noexcept
{
    return nearestPowerOfTwoExponent (overlapFrames.load());
}

int KvFftProcessor::getRouteChannels (int route) const noexcept
{
    return juce::isPositiveAndBelow (route, routeCount) ? (int) routes.routes[(size_t) route].numChannels : 0;
}

int KvFftProcessor::getNumSamplesWaiting() const noexcept
{
    auto* f = fifo.get();
    return f != nullptr ? f->getNumReady() : 0;
}

void KvFftProcessor::setRouteActive (int route, bool shouldBeActive) noexcept
{
    if (juce::isPositiveAndBelow (route, routeCount))
        routeActive[(size_t) route].store (shouldBeActive);
}

bool KvFftProcessor::isRouteActive (int route) const noexcept
{
    return juce::isPositiveAndBelow (route, routeCount) && routeActive[(size_t) route].load();
}

//==============================================================================
void KvFftProcessor::pushBlock (const juce::AudioBuffer<float>* routeBuffers, int numSamples) noexcept
{
    pushBlockToRings (routeBuffers, routeCount, numSamples);
}

void KvFftProcessor::pushBlock (const std::vector<juce::AudioBuffer<float>>& routeBuffers, int numSamples) noexcept
{
    pushBlockToRings (routeBuffers.data(), (int) routeBuffers.size(), numSamples);
}

void KvFftProcessor::pushBlockToRings (const juce::AudioBuffer<float>* routeBuffers, int numBuffers,
                                       int numSamples) noexcept
{
    audioBusy.store (true);

    if (suspendRequested.load())
        audioParked.store (true);

    auto* f = fifo.get();

    if (audioParked.load() || f == nullptr || routeBuffers == nullptr)
    {
        audioBusy.store (false);
        return;
    }

    const auto count = juce::jmin (numBuffers, routeCount);

    for (int r = 0; r < count; ++r)
        if (routeBuffers[r].getNumChannels() > 0)
            numSamples = juce::jmin (numSamples, routeBuffers[r].getNumSamples());

    const auto behind = f->getNumReady() >= hop;
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    f->prepareToWrite (juce::jmax (0, numSamples), start1, size1, start2, size2);

    if (size1 + size2 > 0)
    {
        const auto on = enabled.load();

        for (int r = 0; r < count; ++r)
        {
            if (! routeActive[(size_t) r].load())
                continue;

            auto& ring = ringBuffers[(size_t) r];
            const auto& source = routeBuffers[r];

            if (on)
            {
                for (int ch = 0; ch < juce::jmin (ring.getNumChannels(), source.getNumChannels()); ++ch)
                {
                    if (size1 > 0)  ring.copyFrom (ch, start1, source, ch, 0, size1);
                    if (size2 > 0)  ring.copyFrom (ch, start2, source, ch, size1, size2);
                }
            }
            else
            {
                for (int ch = 0; ch < ring.getNumChannels(); ++ch)
                {
                    auto* data = ring.getWritePointer (ch);
                    juce::FloatVectorOperations::clear (data + start1, size1);
                    juce::FloatVectorOperations::clear (data + start2, size2);
                }
            }
        }

        // Committed before the worker is woken, so that it finds the samples.
        f->finishedWrite (size1 + size2);
    }

    // The worker looks at the FIFO at least twice per block or hop; it is woken (a
    // system call and a short lock inside the event) only when it fell behind.
    if (behind && workerWaiting.load() && workerWaiting.exchange (false))
        dataEvent.signal();

    audioBusy.store (false);
}

//==============================================================================
void KvFftProcessor::run()
{
    while (! threadShouldExit())
    {
        workerBusy.store (true);

        if (suspendRequested.load())
            workerParked.store (true);

        if (workerParked.load())
        {
            workerBusy.store (false);
            resumeEvent.wait (parkedWaitMs);
            continue;
        }

        if (runWorkerStep())
        {
            workerBusy.store (false);
            continue;
        }

        // Declared before the last look at the FIFO, so that a block committed after
        // that look finds the flag and wakes the worker.
        workerWaiting.store (true);
        auto* f = fifo.get();
        const auto hopWaiting = f != nullptr && hop > 0 && f->getNumReady() >= hop;
        const auto interval = pollIntervalMs;
        workerBusy.store (false);

        if (! hopWaiting)
            dataEvent.wait (interval);

        workerWaiting.store (false);
    }

    workerParked.store (true);
}

bool KvFftProcessor::runWorkerStep()
{
    serviceWorkerRequests();

    auto* f = fifo.get();

    if (f == nullptr || hop <= 0 || f->getNumReady() < hop)
        return false;

    servicePlots();

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    f->prepareToRead (hop, start1, size1, start2, size2);
    readHopIntoFrames (start1, size1, start2, size2);

    if (spectrumRequested.load())
    {
        pickCompleteFrame();
        computeSpectrum();
    }

    f->finishedRead (size1 + size2);
    return true;
}

void KvFftProcessor::serviceWorkerRequests()
{
    if (consume (framesResetRequested))
        resetFramesNow();

    // The spectra themselves are refilled just before the next one is computed, when
    // the set being written is certainly not the one on screen.
    if (mode.load() == 5 && spectraClearRequested.load())
    {
        for (auto& accumulator : cross.accumulators)
            clearCrossSet (accumulator);

        std::fill (cross.frameCounters.begin(), cross.frameCounters.end(), 0);
    }
}

void KvFftProcessor::servicePlots()
{
    if (! consume (plotsChanged))
        return;

    auto retiredAny = false;

    for (size_t r = 0; r < plots.size(); ++r)
    {
        auto& plot = *plots[r];

        if (plot.swapPending.load())
        {
            // One retired plot per route at a time: the message thread deletes it first.
            if (plot.retired.load() == nullptr)
            {
                plot.swapPending.store (false);

                if (auto* next = plot.pending.exchange (nullptr))
                {
                    plot.retired.store (plot.current.release());
                    plot.current.reset (next);
                    plot.prepareNeeded.store (true);
                    plot.computeNeeded.store (true);
                    retiredAny = true;
                }
            }
            else
            {
                plotsChanged.store (true);
            }
        }

        if (consume (plot.prepareNeeded) && plot.current != nullptr)
            plot.current->prepare (sampleRate, activeFftSize, getRouteChannels ((int) r));

        if (consume (plot.computeNeeded) && plot.current != nullptr)
            plot.current->recompute();
    }

    if (retiredAny)
        triggerAsyncUpdate();
}

void KvFftProcessor::readHopIntoFrames (int start1, int size1, int start2, int size2) noexcept
{
    for (int r = 0; r < routeCount; ++r)
    {
        auto& history = historyBuffers[(size_t) r];
        const auto& ring = ringBuffers[(size_t) r];
        // A route that is not pushed contributes silence, not whatever its ring last held.
        const auto active = routeActive[(size_t) r].load();

        for (int ch = 0; ch < history.getNumChannels(); ++ch)
        {
            auto* destination = history.getWritePointer (ch) + historyPosition;

            if (active)
            {
                juce::FloatVectorOperations::copy (destination, ring.getReadPointer (ch) + start1, size1);
                juce::FloatVectorOperations::copy (destination + size1, ring.getReadPointer (ch) + start2, size2);
            }
            else
            {
                juce::FloatVectorOperations::clear (destination, size1 + size2);
            }
        }
    }

    historyPosition = (historyPosition + hop) % juce::jmax (1, activeFftSize);
}

void KvFftProcessor::pickCompleteFrame() noexcept
{
    for (int r = 0; r < routeCount; ++r)
    {
        auto& work = workBuffers[(size_t) r];
        const auto& history = historyBuffers[(size_t) r];

        for (int ch = 0; ch < juce::jmin (work.getNumChannels(), history.getNumChannels()); ++ch)
            copyHistoryUnrolled (work.getWritePointer (ch), history.getReadPointer (ch), historyPosition,
                                 juce::jmin (activeFftSize, work.getNumSamples()));
    }
}

bool KvFftProcessor::computeSpectrum()
{
    if (mode.load() == 5)
    {
        if (consume (spectraClearRequested))
            for (auto& set : cross.groups[writeToA ? 0 : 1])
                clearCrossSet (set);

        processingFunction (cross.groups[0][0], workBuffers);
        return true;
    }

    // Rows are mapped with the builder's geometry: without one there is nothing to show.
    auto* builder = chartBuilder.load();

    if (builder == nullptr)
        return false;

    auto& output = writeToA ? spectraA : spectraB;

    if (consume (spectraClearRequested))
        fillSpectrumSet (output, builder->getRowMapping().floorY);

    processingFunction (output, workBuffers);
    publishedSpectra.store (&output);
    writeToA = ! writeToA;
    spectraPublished.fetch_add (1);
    spectrumRequested.store (false);
    return true;
}

//==============================================================================
// The display's side

void KvFftProcessor::deliverSpectrum()
{
    if (suspendRequested.load())
        guiParked.store (true);

    if (guiParked.load())
        return;

    collectRetiredPlots();

    if (! spectrumRequested.load())
    {
        frontSpectra = publishedSpectra.load();
        cross.frontGroup = cross.publishedGroup.load();
        framesWithoutData = 0;
        hadData = true;
        spectrumRequested.store (true);
    }
    else if (hadData)
    {
        if (framesWithoutData <= framesBeforeReset)
        {
            ++framesWithoutData;
        }
        else
        {
            hadData = false;
            resetFrames();
            clearSpectra();
        }
    }

    if (auto* builder = chartBuilder.load())
        builder->build (*frontSpectra);
}

void KvFftProcessor::resetFrames()
{
    if (isWorkerRunning())
        framesResetRequested.store (true);
    else
        resetFramesNow();
}

void KvFftProcessor::clearSpectra()
{
    auto* builder = chartBuilder.load();

    if (builder == nullptr)
        return;

    if (! isWorkerRunning())
    {
        clearAllSpectraNow();
        return;
    }

    // The set on screen is the display's own; the one waiting to be taken is idle too,
    // since the worker writes only after a request. The rest is the worker's.
    const auto floorY = builder->getRowMapping().floorY;

    if (mode.load() == 5)
    {
        for (auto& set : cross.groups[cross.frontGroup])
            clearCrossSet (set);
    }
    else
    {
        fillSpectrumSet (*frontSpectra, floorY);

        if (! spectrumRequested.load())
            fillSpectrumSet (*publishedSpectra.load(), floorY);
    }

    spectraClearRequested.store (true);
}

void KvFftProcessor::resetFramesNow() noexcept
{
    // Emptied as the FIFO's reader: the audio thread keeps its write index.
    if (auto* f = fifo.get())
        f->finishedRead (f->getNumReady());

    for (auto& history : historyBuffers)
        history.clear();

    for (auto& work : workBuffers)
        work.clear();

    historyPosition = 0;
}

void KvFftProcessor::fillSpectrumSet (SpectrumSet& set, float floorY) noexcept
{
    for (auto& buffer : set)
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), floorY, buffer.getNumSamples());
}

void KvFftProcessor::clearCrossSet (SpectrumSet& set) noexcept
{
    for (auto& buffer : set)
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (ch), buffer.getNumSamples());
}

void KvFftProcessor::clearAllSpectraNow() noexcept
{
    auto* builder = chartBuilder.load();

    if (builder == nullptr)
        return;

    spectraClearRequested.store (false);

    if (mode.load() == 5)
    {
        for (auto& group : cross.groups)
            for (auto& set : group)
                clearCrossSet (set);

        for (auto& accumulator : cross.accumulators)
            clearCrossSet (accumulator);

        std::fill (cross.frameCounters.begin(), cross.frameCounters.end(), 0);
        return;
    }

    const auto floorY = builder->getRowMapping().floorY;
    fillSpectrumSet (spectraA, floorY);
    fillSpectrumSet (spectraB, floorY);
}

const float* KvFftProcessor::getFrontLevels (int route) const noexcept
{
    if (! juce::isPositiveAndBelow (route, (int) frontSpectra->size()))
        return nullptr;

    const auto& buffer = (*frontSpectra)[(size_t) route];

    if (buffer.getNumChannels() < 1 || buffer.getNumSamples() < 2 * activeFftSize || activeFftSize <= 0)
        return nullptr;

    return buffer.getReadPointer (0) + activeFftSize;
}

const KvFftProcessor::SpectrumSet& KvFftProcessor::getFrontCrossSpectra (int which) const noexcept
{
    return juce::isPositiveAndBelow (which, 3) ? cross.groups[cross.frontGroup][which] : emptySet;
}

//==============================================================================
// Filter plots

void KvFftProcessor::setFilterPlot (std::unique_ptr<KvFilterSpectralPlot> plot, int routeIndex)
{
    collectRetiredPlots();

    if (! juce::isPositiveAndBelow (routeIndex, (int) plots.size()))
        return;

    if (plot == nullptr)
        plot = std::make_unique<KvDummyFilterSpectralPlot>();
    else
        plot->setOwner (this, routeIndex);

    auto& slot = *plots[(size_t) routeIndex];
    delete slot.pending.exchange (plot.release());

    if (routeCount > 0)
    {
        slot.swapPending.store (true);
        slot.computeNeeded.store (true);
        slot.prepareNeeded.store (true);
        plotsChanged.store (true);
    }

    if (! isWorkerRunning())
        installPendingPlotsNow();
}

void KvFftProcessor::installPendingPlotsNow()
{
    // Only while no worker runs: the plots it would swap are then this thread's, and the
    // ones replaced are deleted here, where their parameter listeners live.
    collectRetiredPlots();

    for (auto& plot : plots)
    {
        if (auto* next = plot->pending.exchange (nullptr))
        {
            plot->swapPending.store (false);
            plot->current.reset (next);
            plot->prepareNeeded.store (true);
            plot->computeNeeded.store (true);
            plotsChanged.store (true);
        }
    }
}

void KvFftProcessor::requestFilterPlotCompute (int routeIndex) noexcept
{
    if (! juce::isPositiveAndBelow (routeIndex, (int) plots.size()))
        return;

    plots[(size_t) routeIndex]->computeNeeded.store (true);
    plotsChanged.store (true);
}

void KvFftProcessor::collectRetiredPlots()
{
    for (auto& plot : plots)
        delete plot->retired.exchange (nullptr);
}

void KvFftProcessor::handleAsyncUpdate()
{
    collectRetiredPlots();
}

KvFilterSpectralPlot* KvFftProcessor::getFilterPlot (int route) const noexcept
{
    return juce::isPositiveAndBelow (route, (int) plots.size()) ? plots[(size_t) route]->current.get() : nullptr;
}

const KvFilterSpectralPlot* KvFftProcessor::currentPlot (int route) const noexcept
{
    return getFilterPlot (route);
}

//==============================================================================
// Worker and display attachment

void KvFftProcessor::wakeWorker() noexcept
{
    if (workerWaiting.exchange (false))
        dataEvent.signal();
}

void KvFftProcessor::startWorker()
{
    if (! isThreadRunning())
        startThread (juce::Thread::Priority::normal);
}

void KvFftProcessor::stopWorker()
{
    if (! isThreadRunning())
        return;

    signalThreadShouldExit();
    // Woken at once rather than at the end of its next wait.
    resumeEvent.signal();
    dataEvent.signal();
    stopThread (-1);
    workerParked.store (true);
}

void KvFftProcessor::setChartBuilder (KvFftChartBuilder* builder)
{
    auto* attached = chartBuilder.load();

    if (builder == attached)
        return;

    // The worker maps rows with the attached builder's geometry: it stops before that
    // builder goes, whatever the analyser's state.
    {
        const std::lock_guard<std::mutex> lock (configLock);
        stopWorker();
    }

    chartBuilder.store (builder);

    if (builder == nullptr)
    {
        workerParked.store (true);
        guiParked.store (true);
        installPendingPlotsNow();
        return;
    }

    builder->prepare (juce::roundToInt (sampleRate), activeFftSize > 0 ? activeFftSize : fftSize.load(), routeCount);

    for (int r = 0; r < routeCount; ++r)
        builder->setRouteVisible (r, routeActive[(size_t) r].load());

    clearSpectra();

    const std::lock_guard<std::mutex> lock (configLock);

    if (configured.load())
    {
        if (enabled.load())
            startWorker();

        // A display or worker parked by an earlier detach resumes through the next
        // reconfiguration, which also settles whether the worker should run.
        if (guiParked.load() || workerParked.load())
        {
            enabledChanged.store (true);
            requestReconfigurationLocked();
        }
    }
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

    if (! allPartiesParkedAndIdle())
        return;

    stopTimer();
    timerArmed = false;

    if (std::exchange (routesChanged, false))
        applyRoutes();

    if (consume (fftSizeChanged))   applyFftSize();
    if (consume (overlapChanged))   applyOverlap();
    if (consume (windowChanged))    refillWindow();
    if (consume (modeChanged))      selectProcessingFunction();

    if (consume (enabledChanged))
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

    routeActive.reset (new std::atomic<bool>[(size_t) routeCount]);
    for (int r = 0; r < routeCount; ++r)
        routeActive[(size_t) r].store (true);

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
        resizeAndClear (spectraA[(size_t) r], channels, 2 * activeFftSize);
        resizeAndClear (spectraB[(size_t) r], channels, 2 * activeFftSize);

        if (juce::isPositiveAndBelow (r, (int) plots.size()))
            plots[(size_t) r]->prepareNeeded.store (true);
    }

    sizeCrossSpectrum();
    clearAllSpectraNow();

    overlapChanged.store (true);
    windowChanged.store (true);
    plotsChanged.store (true);
}

void KvFftProcessor::applyOverlap()
{
    const auto n = juce::jmax (1, activeFftSize);
    const auto frames = juce::jlimit (1, n, overlapFrames.load());
    hop = n / frames;
    fifoSize = 2 * juce::jmax (hop, (int) routes.blockSize);

    // Half the time the host takes to fill a hop or a block: the FIFO holds two of the
    // larger, so a worker that looks this often never lets it overflow.
    pollIntervalMs = juce::jlimit (1, dataWaitMs,
                                   (int) (500.0 * juce::jmax (hop, (int) routes.blockSize) / juce::jmax (1.0, sampleRate)));
    fifo = std::make_unique<juce::AbstractFifo> (fifoSize);

    for (int r = 0; r < routeCount; ++r)
    {
        const auto channels = getRouteChannels (r);
        resizeAndClear (ringBuffers[(size_t) r], channels, fifoSize);
        resizeAndClear (historyBuffers[(size_t) r], channels, n);
    }

    resetFramesNow();
    clearAllSpectraNow();

    if (auto* builder = chartBuilder.load())
    {
        builder->prepare (juce::roundToInt (sampleRate), activeFftSize, routeCount);

        for (int r = 0; r < routeCount; ++r)
            builder->setRouteVisible (r, routeActive[(size_t) r].load());
    }
}

void KvFftProcessor::refillWindow()
{
    using Window = juce::dsp::WindowingFunction<float>;
    const auto method = windowType.load();

    // An unknown method keeps the table it has (at the new size).
    const auto type = juce::isPositiveAndBelow (method, (int) Window::numWindowingMethods)
                          ? (Window::WindowingMethod) method
                          : Window::blackmanHarris;

    window.assign ((size_t) juce::jmax (0, activeFftSize), 0.0f);

    if (! window.empty())
        Window::fillWindowingTables (window.data(), window.size(), type, true, 0.0f);
}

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

    cross.frameCounters.assign (routesToSize, 0);
}

void KvFftProcessor::selectProcessingFunction()
{
    if (routeCount == 0)
    {
        channelLayout = analyserOther;
        processingFunction = [] (SpectrumSet&, SpectrumSet&) {};
        return;
    }

    channelLayout = computeAnalyserChannelLayout (routes);
    const auto newMode = mode.load();

    switch (newMode)
    {
        case 0:
            // One function covers every layout: each active route takes its channels'
            // louder row per bin, whatever its channel count.
            processingFunction = [this] (SpectrumSet& out, SpectrumSet& in) { processLouderChannel (out, in); };
            break;

        case 1: case 2: case 3: case 4:
            processingFunction = [this, newMode] (SpectrumSet& out, SpectrumSet& in) { processSingleChain (out, in, newMode); };
            break;

        case 5:
            sizeCrossSpectrum();

            if (channelLayout == analyserStereo)
                processingFunction = [this] (SpectrumSet& out, SpectrumSet& in) { processCrossSpectrum (out, in); };
            else
                processingFunction = [] (SpectrumSet&, SpectrumSet&) {};
            break;

        default:
            break;
    }
}

//==============================================================================
// Spectrum functions (worker)

AnalyserSpectrumChain::Context KvFftProcessor::makeChainContext (const AnalyserRowMapping& rows) const noexcept
{
    AnalyserSpectrumChain::Context context;
    context.fftSize = activeFftSize;
    context.fft = fft.get();
    context.window = window.data();
    context.windowLength = (int) window.size();
    context.rows = rows;
    return context;
}

void KvFftProcessor::processLouderChannel (SpectrumSet& output, SpectrumSet& input)
{
    auto* builder = chartBuilder.load();

    if (builder == nullptr || fft == nullptr)
        return;

    const auto context = makeChainContext (builder->getRowMapping());
    const auto n = context.fftSize;
    const auto bins = n / 2;
    const auto gain = 2.0f / (float) n;

    for (int r = 0; r < routeCount; ++r)
    {
        if (! routeActive[(size_t) r].load())
            continue;

        auto& out = output[(size_t) r];
        const auto& in = input[(size_t) r];
        const auto channels = juce::jmin (out.getNumChannels(), in.getNumChannels());
        const auto* plot = currentPlot (r);

        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            juce::FloatVectorOperations::clear (out.getWritePointer (ch), out.getNumSamples());

        if (channels == 0)
            continue;

        auto* levels = out.getWritePointer (0) + n;

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* o = out.getWritePointer (ch);
            AnalyserSpectrumChain::loadScaled (o, in.getReadPointer (ch), gain, n);
            AnalyserSpectrumChain::computeLevels (o, context, plot != nullptr ? plot->getMagnitudes (ch) : nullptr,
                                                  plot != nullptr ? plot->getPointCount() : 0);

            if (ch == 0)
                juce::FloatVectorOperations::copy (levels, o, bins);
            else
                juce::FloatVectorOperations::max (levels, levels, o, bins);

            AnalyserSpectrumChain::mapLevelsToRows (o, context);
        }

        auto* first = out.getWritePointer (0);

        for (int ch = 1; ch < channels; ++ch)
            juce::FloatVectorOperations::min (first, first, out.getReadPointer (ch), bins);
    }
}

void KvFftProcessor::processSingleChain (SpectrumSet& output, SpectrumSet& input, int chainMode)
{
    auto* builder = chartBuilder.load();

    if (builder == nullptr || fft == nullptr)
        return;

    const auto context = makeChainContext (builder->getRowMapping());
    const auto n = context.fftSize;
    const auto bins = n / 2;

    for (int r = 0; r < routeCount; ++r)
    {
        if (! routeActive[(size_t) r].load())
            continue;

        auto& out = output[(size_t) r];
        const auto& in = input[(size_t) r];
        const auto channels = juce::jmin (out.getNumChannels(), in.getNumChannels());

        if (channels == 0)
            continue;

        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            juce::FloatVectorOperations::clear (out.getWritePointer (ch), out.getNumSamples());

        auto* o = out.getWritePointer (0);
        const auto* in0 = in.getReadPointer (0);
        const auto* in1 = channels > 1 ? in.getReadPointer (1) : nullptr;
        auto curveChannel = 0;

        if (chainMode == 1 || in1 == nullptr)
        {
            if (chainMode == 4)
            {
                // A difference of one channel is nothing: shown as the floor.
                juce::FloatVectorOperations::fill (o, context.rows.floorY, bins);
                continue;
            }

            AnalyserSpectrumChain::loadScaled (o, in0, 2.0f / (float) n, n);
        }
        else if (chainMode == 2)
        {
            AnalyserSpectrumChain::loadScaled (o, in1, 2.0f / (float) n, n);
            curveChannel = 1;
        }
        else if (chainMode == 3)
        {
            AnalyserSpectrumChain::loadSum (o, in0, in1, 1.0f / (float) n, n);
        }
        else
        {
            AnalyserSpectrumChain::loadDifference (o, in0, in1, 1.0f / (float) n, n);
            curveChannel = 1;
        }

        const auto* plot = currentPlot (r);
        AnalyserSpectrumChain::computeLevels (o, context, plot != nullptr ? plot->getMagnitudes (curveChannel) : nullptr,
                                              plot != nullptr ? plot->getPointCount() : 0);
        juce::FloatVectorOperations::copy (o + n, o, bins);
        AnalyserSpectrumChain::mapLevelsToRows (o, context);
    }
}

void KvFftProcessor::processCrossSpectrum (SpectrumSet&, SpectrumSet& input)
{
    if (fft == nullptr)
        return;

    publishPeriod = 1;

    const auto n = activeFftSize;
    const auto bins = n / 2;
    const auto target = writeToA ? 0 : 1;
    auto published = false;

    for (int r = 0; r < routeCount; ++r)
    {
        const auto& in = input[(size_t) r];
        auto& work = cross.complexWork[(size_t) r];

        if (! routeActive[(size_t) r].load() || in.getNumChannels() < 2 || work.getNumChannels() < 2
            || work.getNumSamples() < 2 * n)
            continue;

        for (int m = 0; m < 2; ++m)
        {
            auto* d = work.getWritePointer (m);
            juce::FloatVectorOperations::clear (d, 2 * n);
            juce::FloatVectorOperations::copyWithMultiply (d, in.getReadPointer (m), 1.0f / (float) n, n);
            juce::FloatVectorOperations::multiply (d, window.data(), juce::jmin ((int) window.size(), n));
            fft->performRealOnlyForwardTransform (d, true);
        }

        const auto* x0 = work.getReadPointer (0);
        const auto* x1 = work.getReadPointer (1);
        auto* sxy = cross.accumulators[0][(size_t) r].getWritePointer (0);
        auto* sxx = cross.accumulators[1][(size_t) r].getWritePointer (0);
        auto* syy = cross.accumulators[2][(size_t) r].getWritePointer (0);

        for (int j = 1; j <= bins - 2; ++j)
        {
            const auto re0 = x0[2 * j], im0 = x0[2 * j + 1];
            const auto re1 = x1[2 * j], im1 = x1[2 * j + 1];
            sxy[j - 1] += re0 * re1 + im0 * im1;
            sxx[j - 1] += re0 * re0 + im0 * im0;
            syy[j - 1] += re1 * re1 + im1 * im1;
        }

        auto& counter = cross.frameCounters[(size_t) r];
        counter = (counter + 1) % juce::jmax (1, publishPeriod);

        if (counter == 0)
        {
            for (int k = 0; k < 3; ++k)
            {
                auto& accumulator = cross.accumulators[k][(size_t) r];
                cross.groups[target][k][(size_t) r].copyFrom (0, 0, accumulator, 0, 0, bins);
                accumulator.clear();
            }

            published = true;
        }
    }

    if (published)
    {
        cross.publishedGroup.store (target);
        writeToA = ! writeToA;
        spectraPublished.fetch_add (1);
        spectrumRequested.store (false);
    }
}
