#include "dsp/analyser/AnalyserSpectrumChain.h"

#include <cmath>
#include <cstring>

namespace
{
    // 10 log10 of each power, in place, to within 1e-6 dB: the exponent from the float's
    // bits, the logarithm of the mantissa (taken into 0.71..1.41) from the series of
    // atanh. Only selects and arithmetic that cannot trap, so the loop vectorises. Powers
    // below the smallest normal float (under -379 dB), and anything not finite, give the
    // floor.
    void powersToDecibels (float* __restrict values, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            const auto power = values[i];
            juce::int32 bits;
            std::memcpy (&bits, &power, sizeof (bits));

            const juce::int32 mantissaBits = (bits & 0x007fffff) | 0x3f800000;
            float m;
            std::memcpy (&m, &mantissaBits, sizeof (m));

            const juce::int32 high = m > 1.41421356f ? 1 : 0;
            const auto exponent = (float) ((bits >> 23) - 127 + high);
            m *= 1.0f - 0.5f * (float) high;

            const auto t = (m - 1.0f) / (m + 1.0f);
            const auto t2 = t * t;
            const auto lnM = 2.0f * t * (1.0f + t2 * (1.0f / 3.0f + t2 * (0.2f + t2 * (1.0f / 7.0f))));
            const auto db = 4.34294482f * (exponent * 0.693147181f + lnM);     // 10 / ln 10, ln 2
            const auto floored = db > AnalyserSpectrumChain::floorDb ? db : AnalyserSpectrumChain::floorDb;

            values[i] = (bits >= 0x00800000 && bits < 0x7f800000) ? floored : AnalyserSpectrumChain::floorDb;
        }
    }
}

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

        // 20 log10 |X| taken as 10 log10 of the power, without the square root; only the
        // bins below N/2 are ever read, so the mirrored half is not computed.
        context.fft->performRealOnlyForwardTransform (o, true);

        for (int i = 0; i < bins; ++i)
            o[i] = o[2 * i] * o[2 * i] + o[2 * i + 1] * o[2 * i + 1];

        powersToDecibels (o, bins);

        if (curve != nullptr && curveCount > 0)
            juce::FloatVectorOperations::add (o, curve, juce::jmin (curveCount, 2 * n));
    }

    void mapLevelsToRows (float* o, const Context& context) noexcept
    {
        const auto& r = context.rows;
        const auto bins = context.fftSize / 2;
        const auto scale = -(r.height / (r.maxDb - r.minDb));
        const auto offset = r.height + r.originY;

        // One pass, the steps in their order: minus minDb, times the scale, plus the bottom
        // row, at most the floor row.
        for (int i = 0; i < bins; ++i)
        {
            const auto row = (o[i] - r.minDb) * scale + offset;
            o[i] = row < r.floorY ? row : r.floorY;
        }
    }
}
