#include "dsp/analyser/KvFftProcessor.h"

#include "dsp/analyser/KvFftChartBuilder.h"

// The spectrum functions the worker runs, one per processing mode, and their selection.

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
            return;     // an unknown mode keeps the function it has
    }

    activeMode = newMode;
}

// The plain spectra and the cross spectra share the flag that picks the set the worker
// writes next, and a set it wrote in one mode may be the one on screen when the other mode
// starts. With every party parked, the published set becomes the one on screen and the
// worker's next write goes to the other one, so it never writes what the display reads.
void KvFftProcessor::alignWriteTargetWithFront() noexcept
{
    if (activeMode == 5)
    {
        cross.publishedGroup.store (cross.frontGroup);
        writeToA = cross.frontGroup != 0;
    }
    else
    {
        publishedSpectra.store (frontSpectra);
        writeToA = frontSpectra != &spectraA;
    }
}

//==============================================================================
// Spectrum functions (worker)

// The transform, the window and the builder's row mapping, read once per spectrum; false
// while there is no builder to map rows with or no transform yet.
bool KvFftProcessor::makeChainContext (AnalyserSpectrumChain::Context& context) const noexcept
{
    auto* builder = chartBuilder.load();

    if (builder == nullptr || fft == nullptr)
        return false;

    context.fftSize = activeFftSize;
    context.fft = fft.get();
    context.window = window.data();
    context.windowLength = (int) window.size();
    context.rows = builder->getRowMapping();
    return true;
}

void KvFftProcessor::processLouderChannel (SpectrumSet& output, SpectrumSet& input)
{
    AnalyserSpectrumChain::Context context;

    if (! makeChainContext (context))
        return;

    const auto n = context.fftSize;
    const auto bins = n / 2;
    const auto gain = 2.0f / (float) n;

    forEachActiveRoute (output, input, [&] (int r, auto& out, const auto& in, int channels)
    {
        const auto* plot = getFilterPlot (r);
        auto* levels = out.getWritePointer (0) + n;

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* o = out.getWritePointer (ch);
            AnalyserSpectrumChain::loadScaled (o, in.getReadPointer (ch), gain, context);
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
    });
}

void KvFftProcessor::processSingleChain (SpectrumSet& output, SpectrumSet& input, int chainMode)
{
    AnalyserSpectrumChain::Context context;

    if (! makeChainContext (context))
        return;

    const auto n = context.fftSize;
    const auto bins = n / 2;

    forEachActiveRoute (output, input, [&] (int r, auto& out, const auto& in, int channels)
    {
        auto* o = out.getWritePointer (0);
        const auto* in0 = in.getReadPointer (0);
        const auto* in1 = channels > 1 ? in.getReadPointer (1) : nullptr;
        auto curveChannel = 0;

        if (chainMode == 1 || in1 == nullptr)
        {
            if (chainMode == 4)
            {
                // A difference of one channel is nothing: shown as the floor, and its
                // levels are the floor too rather than what an earlier mode left.
                juce::FloatVectorOperations::fill (o, context.rows.floorY, bins);
                juce::FloatVectorOperations::fill (o + n, AnalyserSpectrumChain::floorDb, bins);
                return;
            }

            AnalyserSpectrumChain::loadScaled (o, in0, 2.0f / (float) n, context);
        }
        else if (chainMode == 2)
        {
            AnalyserSpectrumChain::loadScaled (o, in1, 2.0f / (float) n, context);
            curveChannel = 1;
        }
        else if (chainMode == 3)
        {
            AnalyserSpectrumChain::loadSum (o, in0, in1, 1.0f / (float) n, context);
        }
        else
        {
            AnalyserSpectrumChain::loadDifference (o, in0, in1, 1.0f / (float) n, context);
            curveChannel = 1;
        }

        const auto* plot = getFilterPlot (r);
        AnalyserSpectrumChain::computeLevels (o, context, plot != nullptr ? plot->getMagnitudes (curveChannel) : nullptr,
                                              plot != nullptr ? plot->getPointCount() : 0);
        juce::FloatVectorOperations::copy (o + n, o, bins);
        AnalyserSpectrumChain::mapLevelsToRows (o, context);
    });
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
