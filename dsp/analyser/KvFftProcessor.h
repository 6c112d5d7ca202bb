#pragma once

#include "dsp/analyser/AnalyserRoute.h"
#include "dsp/analyser/AnalyserSpectrumChain.h"
#include "dsp/analyser/KvFilterSpectralPlot.h"
#include "dsp/analyser/KvFilterSpectralPlotOwner.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class KvFftChartBuilder;

/**
    The analyser engine: turns the audio that passes through the plug-in into one
    spectrum per route, mapped to pixel rows of the chart builder's plot.

    The audio thread pushes blocks into per-route rings behind one index FIFO; the
    worker ("KV FFT thread") reads them a hop at a time into a history of the last N
    samples per channel and, when the display asked for one, turns the newest frame into
    a spectrum in the set the display does not show; the display takes the newest
    spectrum once per refresh and hands it to the chart builder.

    Settings never change in place: a setter stores the value with a change flag and
    asks the three parties to park; a 100 ms timer applies every pending change once all
    three have parked and none is still inside its step, then releases them. Resets
    asked for by the display are requests carried out by the party that owns the data.

    Threads: pushBlock on the audio thread (no lock, no allocation); run on the worker;
    prepare and release on the host's prepare thread; everything else on the message
    thread.
*/
class KvFftProcessor : public juce::Thread,
                       private juce::Timer,
                       private juce::AsyncUpdater,
                       public KvFilterSpectralPlotOwner
{
public:
    /** One buffer per route. */
    using SpectrumSet = std::vector<juce::AudioBuffer<float>>;
    using ProcessingFunction = std::function<void (SpectrumSet& output, SpectrumSet& input)>;

    KvFftProcessor();
    ~KvFftProcessor() override;

    //==============================================================================
    // The plug-in instance

    /** Takes the route list over (applied by the next reconfiguration) and sizes the
        instance's block buffers: one per route, its channels by blockSize samples.
    */
    void prepare (double sampleRate, const AnalyserRouteList& routes,
                  std::vector<juce::AudioBuffer<float>>& blockBuffers);

    /** Not configured any more; the worker is stopped and joined. */
    void release();

    /** Audio thread: writes what fits of each active route's block into its ring and
        drops the rest; the worker finds it at its next look (no lock, no wake-up).
        routeBuffers holds one buffer per route.
    */
    void pushBlock (const juce::AudioBuffer<float>* routeBuffers, int numSamples) noexcept;
    void pushBlock (const std::vector<juce::AudioBuffer<float>>& routeBuffers, int numSamples) noexcept;

    //==============================================================================
    // The display (message thread)

    /** Attaches (and prepares) or detaches the display side; detaching stops the worker. */
    void setChartBuilder (KvFftChartBuilder* builder);
    KvFftChartBuilder* getChartBuilder() const noexcept     { return chartBuilder.load(); }

    void setFftOrder (int order);
    void setOverlapOrder (int order);
    void setWindowType (const int& method);
    void setMode (int newMode);
    void setEnabled (bool shouldBeOn);

    /** Hands a route's filter plot over (none puts an empty plot there). The worker swaps
        it in before its next frame; the plot it replaces is deleted on the message
        thread. A route index beyond the routes frees the plot untaken.
    */
    void setFilterPlot (std::unique_ptr<KvFilterSpectralPlot> plot, int routeIndex);

    /** Once per display refresh: takes the newest spectrum and has the chart builder
        build from it (also when none is new, so that falling curves keep falling).
    */
    void deliverSpectrum();

    /** Requests: the worker (or, with no worker running, this thread) empties the FIFO and
        the history, or refills the spectra with the builder's floor row.
    */
    void resetFrames();
    void clearSpectra();

    /** A hidden route is neither pushed nor analysed; the chart builder sets it. */
    void setRouteActive (int route, bool shouldBeActive) noexcept;
    bool isRouteActive (int route) const noexcept;

    //==============================================================================
    // Queries (message thread unless noted)

    int getFftSize() const noexcept             { return fftSize.load(); }
    int getFftOrder() const noexcept;
    int getOverlapOrder() const noexcept;
    int getOverlapFrames() const noexcept       { return overlapFrames.load(); }
    int getWindowType() const noexcept          { return windowType.load(); }
    int getMode() const noexcept                { return mode.load(); }
    bool isEnabled() const noexcept             { return enabled.load(); }
    bool isConfigured() const noexcept          { return configured.load(); }
    int getNumRoutes() const noexcept           { return routeCount; }
    int getRouteChannels (int route) const noexcept;
    double getSampleRate() const noexcept       { return sampleRate; }
    AnalyserChannelLayout getChannelLayout() const noexcept { return channelLayout; }

    /** The transform size and hop in use (they change only while every party is parked). */
    int getActiveFftSize() const noexcept       { return activeFftSize; }
    int getHopSize() const noexcept             { return hop; }
    int getFifoSize() const noexcept            { return fifoSize; }

    /** Any thread: the worker looks at the FIFO now rather than at its next poll (for
        the tools and checks that run faster than real time).
    */
    void wakeWorker() noexcept;

    /** Any thread: samples waiting in the FIFO. */
    int getNumSamplesWaiting() const noexcept;

    /** Any thread: a reconfiguration is waiting for the parties to park. */
    bool isReconfigurationPending() const noexcept  { return suspendRequested.load(); }

    /** Any thread: spectra the worker has published so far. */
    juce::int64 getNumSpectraPublished() const noexcept { return spectraPublished.load(); }

    /** Any thread: the display has asked for a spectrum the worker has not delivered yet. */
    bool isSpectrumRequested() const noexcept   { return spectrumRequested.load(); }

    bool isWorkerRunning() const noexcept       { return isThreadRunning(); }
    bool isAudioParked() const noexcept         { return audioParked.load(); }
    bool isGuiParked() const noexcept           { return guiParked.load(); }
    bool isWorkerParked() const noexcept        { return workerParked.load(); }

    /** The set the display shows: per route, channel 0 holds one pixel row per bin below
        N/2, and from N on the same bins' levels in dB as the row mapping received them
        (the louder channel of the route).
    */
    const SpectrumSet& getFrontSpectra() const noexcept     { return *frontSpectra; }
    const float* getFrontLevels (int route) const noexcept;

    /** Cross-spectrum mode: the shown sets of Sxy, Sxx and Syy (one 1 x N/2 buffer per route). */
    const SpectrumSet& getFrontCrossSpectra (int which) const noexcept;

    /** The filter plot in use on a route (read while the worker is stopped or parked). */
    KvFilterSpectralPlot* getFilterPlot (int route) const noexcept;
    int getNumPlots() const noexcept            { return (int) plots.size(); }

    /** Plot owner: raises the route's compute flag and then the plots-changed flag. */
    void requestFilterPlotCompute (int routeIndex) noexcept override;

    /** Message thread: deletes the plots the worker has retired. */
    void collectRetiredPlots();

    static constexpr int minFftOrder = 3;
    static constexpr int maxFftOrder = 16;

private:
    struct RoutePlot
    {
        RoutePlot() = default;
        ~RoutePlot();

        std::unique_ptr<KvFilterSpectralPlot> current;      // the worker's
        std::atomic<KvFilterSpectralPlot*> pending { nullptr };
        std::atomic<KvFilterSpectralPlot*> retired { nullptr };
        std::atomic<bool> computeNeeded { false };
        std::atomic<bool> swapPending { false };
        std::atomic<bool> prepareNeeded { false };

        JUCE_DECLARE_NON_COPYABLE (RoutePlot)
    };

    // Cross spectrum (mode 5): two groups of {Sxy, Sxx, Syy} sets, the accumulators, a
    // two-channel complex work buffer and a frame counter per route.
    struct CrossSpectrum
    {
        SpectrumSet groups[2][3];
        SpectrumSet accumulators[3];
        SpectrumSet complexWork;
        std::vector<int> frameCounters;
        std::atomic<int> publishedGroup { 0 };
        int frontGroup = 1;
    };

    //==============================================================================
    void run() override;
    void timerCallback() override;
    void handleAsyncUpdate() override;

    void pushBlockToRings (const juce::AudioBuffer<float>* routeBuffers, int numBuffers, int numSamples) noexcept;

    bool runWorkerStep();
    void serviceWorkerRequests();
    void servicePlots();
    void installPendingPlotsNow();
    void readHopIntoFrames (int start1, int size1, int start2, int size2) noexcept;
    void pickCompleteFrame() noexcept;
    bool computeSpectrum();

    // Reconfiguration (message thread, every party parked and idle).
    void requestReconfigurationLocked();
    bool allPartiesParkedAndIdle() const noexcept;
    void applyRoutes();
    void applyFftSize();
    void applyOverlap();
    void refillWindow();
    void selectProcessingFunction();
    void alignWriteTargetWithFront() noexcept;
    void sizeCrossSpectrum();
    void markAllParked() noexcept;

    void startWorker();
    void stopWorker();

    // What a reset does, run by the thread that owns the data.
    void resetFramesNow() noexcept;
    void fillSpectrumSet (SpectrumSet& set, float floorY) noexcept;
    void clearAllSpectraNow() noexcept;
    void clearWorkerSpectra() noexcept;

    // The spectrum functions, by mode.
    void processLouderChannel (SpectrumSet& output, SpectrumSet& input);
    void processSingleChain (SpectrumSet& output, SpectrumSet& input, int chainMode);
    void processCrossSpectrum (SpectrumSet& output, SpectrumSet& input);
    bool makeChainContext (AnalyserSpectrumChain::Context& context) const noexcept;

    /** Calls fn (route, output, input, channels) for each active route that has channels. */
    template <typename Fn>
    void forEachActiveRoute (SpectrumSet& output, SpectrumSet& input, Fn&& fn)
    {
        for (int r = 0; r < routeCount; ++r)
        {
            if (! routeActive[(size_t) r].load())
                continue;

            auto& out = output[(size_t) r];
            const auto& in = input[(size_t) r];
            const auto channels = juce::jmin (out.getNumChannels(), in.getNumChannels());

            if (channels > 0)
                fn (r, out, in, channels);
        }
    }

    static int nearestPowerOfTwoExponent (int value) noexcept;
    static constexpr int maxPollIntervalMs = 10;

    //==============================================================================
    int routeCount = 0;
    AnalyserRouteList routes;
    std::unique_ptr<std::atomic<bool>[]> routeActive;
    std::unique_ptr<juce::AbstractFifo> fifo;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> window;

    std::atomic<bool> fftSizeChanged { false };
    std::atomic<int> fftSize { 2048 };
    std::atomic<bool> windowChanged { false };
    std::atomic<int> windowType { 5 };
    std::atomic<bool> overlapChanged { false };
    std::atomic<int> overlapFrames { 2 };
    std::atomic<bool> modeChanged { false };
    std::atomic<int> mode { 0 };
    int activeMode = 0;     // the mode the processing function is for; changed only while all are parked
    std::atomic<bool> enabledChanged { false };
    std::atomic<bool> enabled { false };

    ProcessingFunction processingFunction;
    AnalyserChannelLayout channelLayout = analyserMono;

    SpectrumSet ringBuffers;
    SpectrumSet historyBuffers;     // the last N samples per channel, a ring at historyPosition
    SpectrumSet workBuffers;
    alignas (64) int historyPosition = 0;       // the worker's, written every hop
    std::atomic<bool> spectrumRequested { true };
    bool writeToA = true;
    SpectrumSet spectraA, spectraB;
    std::atomic<SpectrumSet*> publishedSpectra { &spectraA };
    SpectrumSet* frontSpectra = &spectraB;
    CrossSpectrum cross;
    int publishPeriod = 4;
    std::atomic<juce::int64> spectraPublished { 0 };

    alignas (64) int framesWithoutData = 0;
    bool hadData = false;
    int hop = 0;
    int activeFftSize = 0;
    int fifoSize = 0;
    int pollIntervalMs = 10;

    std::atomic<KvFftChartBuilder*> chartBuilder { nullptr };
    std::atomic<bool> configured { false };
    std::atomic<bool> suspendRequested { false };
    // The flags each party writes at every step sit on cache lines of their own, so that
    // the worker's steps do not pull the audio thread's lines away from it.
    // A party marked parked from outside may still be inside its step: the timer also
    // waits for the busy flags to drop.
    alignas (64) std::atomic<bool> audioParked { true };
    std::atomic<bool> audioBusy { false };
    alignas (64) std::atomic<bool> workerParked { true };
    std::atomic<bool> workerBusy { false };
    std::atomic<bool> workerWaiting { false };
    alignas (64) std::atomic<bool> guiParked { true };

    std::atomic<bool> framesResetRequested { false };
    std::atomic<bool> spectraClearRequested { false };

    juce::WaitableEvent dataEvent, resumeEvent;
    double sampleRate = 44100.0;

    std::atomic<bool> plotsChanged { false };
    std::vector<std::unique_ptr<RoutePlot>> plots;

    // prepare and release come from the host's thread: they and the timer's
    // reconfiguration take turns on this (never the audio thread or the worker).
    std::mutex configLock;
    AnalyserRouteList pendingRoutes;
    double pendingSampleRate = 44100.0;
    bool routesChanged = false;
    bool timerArmed = false;

    static const SpectrumSet emptySet;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvFftProcessor)
};
