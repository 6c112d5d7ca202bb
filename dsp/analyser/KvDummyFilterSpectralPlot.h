#pragma once

#include "dsp/analyser/KvFilterSpectralPlot.h"

/**
    The plot the engine puts on a route that carries no filter: it holds no points, so
    adding its curve to a spectrum adds nothing, and it never asks for a recompute.

    Thread: the engine's worker thread, like every plot.
*/
class KvDummyFilterSpectralPlot : public KvFilterSpectralPlot
{
public:
    KvDummyFilterSpectralPlot() = default;

    void prepare (double sampleRate, int fftSize, int numChannels) override;
};
