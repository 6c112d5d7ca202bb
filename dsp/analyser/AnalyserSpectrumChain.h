#pragma once

#include <juce_dsp/juce_dsp.h>

/** How levels become pixel rows of the analyser plot: minDb lands on originY + height,
    maxDb on originY, and nothing lands below floorY. Rows grow downwards.
*/
struct AnalyserRowMapping
{
    float minDb = -90.0f;
    float maxDb = -0.0f;
    float height = 0.0f;
    float originY = 0.0f;
    float floorY = 0.0f;
};

/**
    The steps that turn one channel of a frame into one row per bin: scale and window,
    FFT, decibels with a floor, the response curve added, then the levels mapped to rows
    and limited to the floor row.

    The output buffer holds 2N floats: the result is its first N/2 values, the rest is
    work space (the FFT's, and the place where the engine keeps the levels it mapped).

    Thread: the analyser's worker; allocates nothing.
*/
namespace AnalyserSpectrumChain
{
    /** The level of silence, and of every bin below it. */
    constexpr float floorDb = -400.0f;

    struct Context
    {
        int fftSize = 0;                    // N
        const juce::dsp::FFT* fft = nullptr;
        const float* window = nullptr;
        int windowLength = 0;
        AnalyserRowMapping rows;
    };

    /** The frame to transform: o[0..N) = source x gain (or (a + b) x gain, (a - b) x gain),
        times the window over its length.
    */
    void loadScaled (float* o, const float* source, float gain, const Context& context) noexcept;
    void loadSum (float* o, const float* a, const float* b, float gain, const Context& context) noexcept;
    void loadDifference (float* o, const float* a, const float* b, float gain, const Context& context) noexcept;

    /** |FFT| in dB of the loaded frame with the floor, and the curve (curveCount values)
        added, for the first N/2 bins.
    */
    void computeLevels (float* o, const Context& context, const float* curve, int curveCount) noexcept;

    /** The first N/2 levels to rows, each limited to the floor row. */
    void mapLevelsToRows (float* o, const Context& context) noexcept;
}
