#pragma once

#include "dsp/analyser/KvFftProcessor.h"

/**
    Runs the analyser faster than real time and still deterministically, for the tools,
    the checks and the benchmarks: after each block the caller waits until the worker has
    read every whole hop of it, and reconfigurations are waited for by turning the
    message loop.

    Thread: the message thread (it runs the message loop).
*/
namespace AnalyserLockstep
{
    /** Turns the message loop until no reconfiguration is pending; false on time-out. */
    bool waitForReconfiguration (KvFftProcessor& engine, int timeoutMs = 5000);

    /** Waits until fewer than a hop of samples wait in the FIFO; false on time-out. */
    bool waitUntilConsumed (const KvFftProcessor& engine, int timeoutMs = 5000);

    /** Turns the message loop for about the given time. */
    void pumpMessages (int milliseconds);
}
