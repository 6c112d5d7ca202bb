#pragma once

#include "dsp/analyser/KvFftChartBuilder.h"
#include "dsp/analyser/KvFftProcessor.h"

#include <functional>
#include <memory>

/**
    Runs the analyser faster than real time and still deterministically, for the tools,
    the checks and the benchmarks: the display side is set up as the editor's analyser
    view sets it up, reconfigurations are waited for by turning the message loop, and
    after each block the caller waits until the worker has read every whole hop of it.

    Thread: the message thread (it runs the message loop).
*/
namespace AnalyserLockstep
{
    /** A chart builder with the analyser view's ranges (6..50000 Hz, -90..0 dB), laid
        out at the given size, which attaches it to the engine.
    */
    std::unique_ptr<KvFftChartBuilder> makeViewBuilder (KvFftProcessor& engine, int width, int height);

    /** The FFT size and overlap of an ANALYSER RESOLUTION, as the view applies them. */
    void applyResolution (KvFftProcessor& engine, int resolution);

    /** Lets a pending reconfiguration through: the audio thread and the display park at
        their next step, so the caller's silent block is processed and the display
        refreshed while the timer is waited for. False on time-out.
    */
    bool settle (KvFftProcessor& engine, const std::function<void()>& processSilentBlock, int timeoutMs = 5000);

    /** Wakes the worker and waits until fewer than a hop of samples wait in the FIFO;
        false on time-out.
    */
    bool waitUntilConsumed (KvFftProcessor& engine, int timeoutMs = 5000);

    /** Turns the message loop for about the given time. */
    void pumpMessages (int milliseconds);
}
