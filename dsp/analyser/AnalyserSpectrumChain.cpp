#include "dsp/analyser/AnalyserSpectrumChain.h"

#include <cmath>
#include <cstring>

namespace
{
    // Each bin's power from the transform's interleaved output, into a separate array so
    // that the loop vectorises.
    void binPowers (const float* __restrict transform, float* __restrict powers, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            powers[i] = transform[2 * i] * transform[2 * i] + transform[2 * i + 1] * transform[2 * i + 1];
    }

    // 10 log10 of a power to within 1e-6 dB: the exponent from the float's bits, the
    // logarithm of the mantissa (taken into 0.71..1.41) from the series of atanh. Only
    // selects and arithmetic that cannot trap, so the loops around it vectorise. Powers
    // below the smallest normal float (under -379 dB), and anything not finite, give the
    // floor.
    inline float powerToDecibels (float power) noexcept
    {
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

        return (bits >= 0x00800000 && bits < 0x7f800000) ? floored : AnalyserSpectrumChain::floorDb;
    }

    // The levels, floored, with the curve added where it reaches.
    void levelsWithCurve (const float* __restrict powers, float* __restrict levels, int count,
                          const float* __restrict curve, int curveCount) noexcept
    {
        const auto withCurve = curve != nullptr ? juce::jlimit (0, count, curveCount) : 0;

        for (int i = 0; i < withCurve; ++i)
            levels[i] = powerToDecibels (powers[i]) + curve[i];

        for (int i = withCurve; i < count; ++i)
            levels[i] = powerToDecibels (powers[i]);
    }

    // o[i] = (value x gain) x window[i] over the window's reach, value x gain beyond it.
    template <typename Value>
    void loadWindowed (float* __restrict o, float gain, const AnalyserSpectrumChain::Context& context, Value&& value) noexcept
    {
        const auto n = context.fftSize;
        const auto windowed = context.window != nullptr ? juce::jlimit (0, n, context.windowLength) : 0;
        const auto* __restrict w = context.window;

        for (int i = 0; i < windowed; ++i)
            o[i] = (value (i) * gain) * w[i];

        for (int i = windowed; i < n; ++i)
            o[i] = value (i) * gain;
    }
}

namespace AnalyserSpectrumChain
{
    void loadScaled (float* o, const float* source, float gain, const Context& context) noexcept
    {
        loadWindowed (o, gain, context, [source] (int i) { return source[i]; });
    }

    void loadSum (float* o, const float* a, const float* b, float gain, const Context& context) noexcept
    {
        loadWindowed (o, gain, context, [a, b] (int i) { return a[i] + b[i]; });
    }

    void loadDifference (float* o, const float* a, const float* b, float gain, const Context& context) noexcept
    {
        loadWindowed (o, gain, context, [a, b] (int i) { return a[i] - b[i]; });
    }

    void computeLevels (float* o, const Context& context, const float* curve, int curveCount) noexcept
    {
        const auto n = context.fftSize;
        const auto bins = n / 2;

        // 20 log10 |X| taken as 10 log10 of the power, without the square root; only the
        // bins below N/2 are ever read, so neither the mirrored half nor the curve beyond
        // them is computed. The powers pass through the work space above N.
        context.fft->performRealOnlyForwardTransform (o, true);
        binPowers (o, o + n, bins);
        levelsWithCurve (o + n, o, bins, curve, curveCount);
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
