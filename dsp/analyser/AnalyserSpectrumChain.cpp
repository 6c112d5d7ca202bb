#include "dsp/analyser/AnalyserSpectrumChain.h"

#include <cmath>

namespace AnalyserSpectrumChain
{
    void loadScaled (float* o, const float* source, float gain, int n) noexcept
    {
        juce::FloatVectorOperations::copyWithMultiply (o, source, gain, n);
    }

    void loadSum (float* o, const float* a, const float* b, float gain, int n) noexcept
    {
        juce::FloatVectorOperations::add (o, a, b, n);
        juce::FloatVectorOperations::multiply (o, gain, n);
    }

    void loadDifference (float* o, const float* a, const float* b, float gain, int n) noexcept
    {
        juce::FloatVectorOperations::subtract (o, a, b, n);
        juce::FloatVectorOperations::multiply (o, gain, n);
    }

    void computeLevels (float* o, const Context& context, const float* curve, int curveCount) noexcept
    {
        const auto n = context.fftSize;
        const auto bins = n / 2;

        if (context.window != nullptr)
            juce::FloatVectorOperations::multiply (o, context.window, juce::jmin (context.windowLength, n));

        // Only the bins below N/2 are ever read, so the mirrored half is not computed.
        context.fft->performFrequencyOnlyForwardTransform (o, true);

        for (int i = 0; i < bins; ++i)
        {
            const auto v = o[i];
            o[i] = v > 0.0f ? juce::jmax (20.0f * std::log10 (v), floorDb) : floorDb;
        }

        if (curve != nullptr && curveCount > 0)
            juce::FloatVectorOperations::add (o, curve, juce::jmin (curveCount, 2 * n));
    }

    void mapLevelsToRows (float* o, const Context& context) noexcept
    {
        const auto& r = context.rows;
        const auto bins = context.fftSize / 2;

        juce::FloatVectorOperations::add (o, -r.minDb, bins);
        juce::FloatVectorOperations::multiply (o, -(r.height / (r.maxDb - r.minDb)), bins);
        juce::FloatVectorOperations::add (o, r.height + r.originY, bins);
        juce::FloatVectorOperations::min (o, o, r.floorY, bins);
    }
}
