/*
 * Moves audio from per-route rings through a sliding history into spectra that a chart builder
 * draws, while the audio, worker and message threads hand data over through atomic flags.
 * pushBlock fills the rings, run takes one step per waiting hop, and deliverSpectrum picks up a
 * finished set and asks for the next. That request flag decides which side may use the idle
 * spectrum set. Each party raises its parked flag once suspendRequested is up and then leaves the
 * shared buffers alone. Filter plots pass through pending, current and retired slots.
 */
#include "dsp/analyser/KvFftProcessor.h"

#include "dsp/analyser/AtomicFlag.h"
#include "dsp/analyser/KvDummyFilterSpectralPlot.h"
#include "dsp/analyser/KvFftChartBuilder.h"
#include "dsp/analysis/AnalysisThreads.h"
#include "dsp/analysis/FifoRegions.h"

#include <cmath>

namespace
{
    // A parked worker looks at its flags again after at most about this long, even without a
    // resume signal.
    constexpr int parkedWaitMs = 100;
    // deliverSpectrum tests this with <=, so 11 refreshes without a new spectrum are counted and
    // the 12th resets.
    constexpr int framesBeforeReset = 10;

    // Puts the ring in time order; position is the next write slot and so holds the oldest sample.
    // With size 8 and position 2, slots 2 to 7 go to 0 to 5, then slots 0 and 1 go to 6 and 7.
    void copyHistoryUnrolled (float* destination, const float* history, int position, int size) noexcept
    {
        juce::FloatVectorOperations::copy (destination, history + position, size - position);
        juce::FloatVectorOperations::copy (destination + size - position, history, position);
    }
}

const KvFftProcessor::SpectrumSet KvFftProcessor::emptySet;

KvFftProcessor::RoutePlot::~RoutePlot()
{
    // These two slots own their plots through raw pointers so that they can be exchanged
    // atomically; current frees itself.
    delete pending.exchange (nullptr);
    delete retired.exchange (nullptr);
}

KvFftProcessor::KvFftProcessor()
    : juce::Thread ("KV FFT thread")
{
    // Calling an empty std::function throws, so a do-nothing one is in place until a mode's
    // function is chosen.
    processingFunction = [] (SpectrumSet&, SpectrumSet&) {};
}

KvFftProcessor::~KvFftProcessor()
{
    // The worker is joined while the members it uses still exist, and the pending update is
    // cancelled only afterwards, since servicePlots could otherwise post another.
    markAllParked();
    stopWorker();
    stopTimer();
    cancelPendingUpdate();
    plots.clear();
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
    // Raised before the parked flag is read, so that once the audio side is marked parked, a
    // lowered busy flag means no block is still using the buffers.
    audioBusy.store (true);

    // Parking sticks: lowering suspendRequested alone does not let blocks through again.
    if (suspendRequested.load())
        audioParked.store (true);

    // Nothing of the engine is read while parked: the timer may be replacing it.
    if (audioParked.load())
    {
        audioBusy.store (false);
        return;
    }

    auto* f = fifo.get();

    if (f == nullptr || routeBuffers == nullptr)
    {
        audioBusy.store (false);
        return;
    }

    const auto count = juce::jmin (numBuffers, routeCount);

    // The routes share one FIFO index, so the shortest buffer sets the length for all. With 512
    // samples asked for and buffers of 512 and 480, at most 480 are written; routes without
    // channels do not count.
    for (int r = 0; r < count; ++r)
        if (routeBuffers[r].getNumChannels() > 0)
            numSamples = juce::jmin (numSamples, routeBuffers[r].getNumSamples());

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    f->prepareToWrite (juce::jmax (0, numSamples), start1, size1, start2, size2);

    if (size1 + size2 > 0)
    {
        const auto on = enabled.load();

        for (int r = 0; r < count; ++r)
        {
            // The skipped ring keeps old samples while the shared index moves past them, which is
            // why readHopIntoFrames clears inactive routes itself.
            if (! routeActive[(size_t) r].load())
                continue;

            auto& ring = ringBuffers[(size_t) r];
            const auto& source = routeBuffers[r];

            if (on)
            {
                FifoRegions::write (ring, source, start1, size1, start2, size2, 0,
                                    juce::jmin (ring.getNumChannels(), source.getNumChannels()));
            }
            else
            {
                // While disabled, silence goes in and the index still advances, so the hops read
                // push zeros through the history.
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

    // Nothing wakes the worker from here: signalling the event takes a lock. The worker
    // looks at the FIFO at least twice per block or hop, and the FIFO holds several of
    // its waits (see applyOverlap).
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

        // A completed step goes straight round again, so a backlog is worked off without waiting,
        // yet a suspend request is still noticed between hops.
        if (runWorkerStep())
        {
            workerBusy.store (false);
            continue;
        }

        // Declared before the last look at the FIFO, so that a wake-up from the message
        // thread after that look ends the wait.
        workerWaiting.store (true);
        auto* f = fifo.get();
        const auto hopWaiting = f != nullptr && hop > 0 && f->getNumReady() >= hop;
        // Copied while still busy, since a reconfiguration may change it once workerBusy drops.
        const auto interval = pollIntervalMs;
        workerBusy.store (false);

        // A signal sent just before this wait is not lost: the event stays set and the wait
        // returns at once.
        if (! hopWaiting)
            dataEvent.wait (interval);

        workerWaiting.store (false);
    }

    // A thread that has ended can no longer park itself, and a reconfiguration would wait for it
    // in vain.
    workerParked.store (true);
}

bool KvFftProcessor::runWorkerStep()
{
    // Served even when no full hop is waiting, so a reset is not held up by stalled input; plots
    // do wait for a hop.
    serviceWorkerRequests();

    auto* f = fifo.get();

    if (f == nullptr || hop <= 0 || f->getNumReady() < hop)
        return false;

    servicePlots();

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    f->prepareToRead (hop, start1, size1, start2, size2);
    readHopIntoFrames (start1, size1, start2, size2);

    // The history takes in each hop read, but the transform runs only on request, so a spectrum
    // always covers the latest samples.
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
    if (consumeFlag (framesResetRequested))
        resetFramesNow();

    // The spectra themselves are refilled just before the next one is computed, when
    // the set being written is certainly not the one on screen.
    if (activeMode == 5 && spectraClearRequested.load())
    {
        // The flag is left up for computeSpectrum, which clears the group with it, so this may
        // zero the accumulators on several passes.
        for (auto& accumulator : cross.accumulators)
            fillSpectrumSet (accumulator, 0.0f);

        std::fill (cross.frameCounters.begin(), cross.frameCounters.end(), 0);
    }
}

void KvFftProcessor::servicePlots()
{
    // Taken before the per-route flags are read, so a change arriving during the loop raises it
    // afresh and gets another pass.
    if (! consumeFlag (plotsChanged))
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
                // Lowered before the pending plot is taken: a plot handed over in between raises
                // it again. The other order could wipe out that newer request.
                plot.swapPending.store (false);

                if (auto* next = plot.pending.exchange (nullptr))
                {
                    plot.retired.store (plot.current.release());
                    plot.current.reset (next);
                    // Raised again because the flags from setFilterPlot may have been used up on
                    // the old plot while the swap was held back.
                    plot.prepareNeeded.store (true);
                    plot.computeNeeded.store (true);
                    retiredAny = true;
                }
            }
            else
            {
                // The old plot stays in use and a later step tries again, once collectRetiredPlots
                // has emptied the slot.
                plotsChanged.store (true);
            }
        }

        if (consumeFlag (plot.prepareNeeded) && plot.current != nullptr)
            plot.current->prepare (sampleRate, activeFftSize, getRouteChannels ((int) r));

        if (consumeFlag (plot.computeNeeded) && plot.current != nullptr)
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
        const auto channels = history.getNumChannels();

        // A route that is not pushed contributes silence, not whatever its ring last held.
        if (routeActive[(size_t) r].load())
        {
            FifoRegions::read (ringBuffers[(size_t) r], start1, size1, start2, size2, history, historyPosition, channels);
            continue;
        }

        // This clear does not wrap, so hop has to divide activeFftSize. With size 2048 and hop 512
        // the position runs 0, 512, 1024, 1536 and back to 0.
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::clear (history.getWritePointer (ch) + historyPosition, size1 + size2);
    }

    // Moved once, after all routes, so they share one position; it now points at the oldest
    // sample, as pickCompleteFrame needs. jmax avoids a modulo by zero while no size is set.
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
    if (activeMode == 5)
    {
        if (consumeFlag (spectraClearRequested))
            for (auto& set : cross.groups[writeToA ? 0 : 1])
                fillSpectrumSet (set, 0.0f);

        // This branch does no publishing and leaves the request flag alone; the swap between two
        // sets below serves the other modes.
        processingFunction (cross.groups[0][0], workBuffers);
        return true;
    }

    // Rows are mapped with the builder's geometry: without one there is nothing to show.
    auto* builder = chartBuilder.load();

    if (builder == nullptr)
        return false;

    auto& output = writeToA ? spectraA : spectraB;

    // A clear requested while the worker runs reaches this set here, just before it is written.
    if (consumeFlag (spectraClearRequested))
        fillSpectrumSet (output, builder->getRowMapping().floorY);

    processingFunction (output, workBuffers);
    // The set is published before the request flag drops, because deliverSpectrum reads the
    // pointer once it sees the flag down. Dropped earlier, the flag could let it take the previous
    // set again.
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
    // There is no busy flag here: the reconfiguring timer runs on the message thread like this
    // method, so the two cannot overlap.
    if (suspendRequested.load())
        guiParked.store (true);

    if (guiParked.load())
        return;

    collectRetiredPlots();

    if (! spectrumRequested.load())
    {
        // Taking the new set gives up the old one, and raising the request last hands that one to
        // the worker. Raised earlier, it could let the worker overwrite the set on screen.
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
            // Lowered so that the reset happens once per interruption and not at each refresh.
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

    if (activeMode == 5)
    {
        for (auto& set : cross.groups[cross.frontGroup])
            fillSpectrumSet (set, 0.0f);
    }
    else
    {
        fillSpectrumSet (*frontSpectra, floorY);

        if (! spectrumRequested.load())
            fillSpectrumSet (*publishedSpectra.load(), floorY);
    }

    spectraClearRequested.store (true);
}

// Call this from the worker or while none runs: it moves the FIFO's read index and historyPosition
// without a lock.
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

void KvFftProcessor::clearAllSpectraNow() noexcept
{
    auto* builder = chartBuilder.load();

    if (builder == nullptr)
        return;

    // Every set of the active mode is filled below, so a leftover request would only repeat the
    // work.
    spectraClearRequested.store (false);

    if (activeMode == 5)
    {
        for (auto& group : cross.groups)
            for (auto& set : group)
                fillSpectrumSet (set, 0.0f);

        for (auto& accumulator : cross.accumulators)
            fillSpectrumSet (accumulator, 0.0f);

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

    // Levels start at N, behind the pixel rows: a size of 2048 needs 4096 samples and the pointer
    // starts at 2048. A set not sized for the current transform gives null.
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
    // Done first so that the worker finds the retired slot free and need not put the swap off.
    collectRetiredPlots();

    if (! juce::isPositiveAndBelow (routeIndex, (int) plots.size()))
        return;

    if (plot == nullptr)
        plot = std::make_unique<KvDummyFilterSpectralPlot>();
    else
        plot->setOwner (this, routeIndex);

    auto& slot = *plots[(size_t) routeIndex];
    // A plot that comes back was never taken by the worker, so it is deleted here; the exchange
    // gives each plot to one side only.
    delete slot.pending.exchange (plot.release());

    if (routeCount > 0)
    {
        slot.swapPending.store (true);
        slot.computeNeeded.store (true);
        slot.prepareNeeded.store (true);
        // Raised last, since the worker reads this flag first and then expects the route's flags
        // to be up.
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
            // Only flagged here: the worker prepares and computes the plot once it runs and has a
            // hop.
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

    // Raised the other way round, the worker could use up plotsChanged, find nothing to compute
    // and leave the plot stale until the next change.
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

//==============================================================================
// Worker and display attachment

void KvFftProcessor::wakeWorker() noexcept
{
    // The exchange allows one signal per wait, so repeated calls do not signal again.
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

    // Woken at once rather than at the end of its next wait.
    dataEvent.signal();
    stopThreadAndJoin (*this, &resumeEvent);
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
        // A std::mutex must not be locked twice by one thread, so this scope ends before the lock
        // further down is taken.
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

    // While activeFftSize is still 0, the builder gets the requested size instead.
    builder->prepare (juce::roundToInt (sampleRate), activeFftSize > 0 ? activeFftSize : fftSize.load(), routeCount);

    // Needs the prepared builder, whose mapping supplies the floor row; with the worker stopped,
    // the sets are filled at once.
    clearSpectra();

    const std::lock_guard<std::mutex> lock (configLock);

    if (configured.load())
    {
        // A worker started while still marked parked only waits on resumeEvent and touches no
        // buffers until it is released.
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

