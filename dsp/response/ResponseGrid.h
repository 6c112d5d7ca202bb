#pragma once

#include <juce_core/juce_core.h>

/**
    The frequency points that carry one response curve: the span it was built for, the
    angular frequency of every point and the curve's magnitudes, linear while band models
    are multiplied in and in dB after magnitudesToDecibels.

    The grid owns neither array; whoever builds it keeps both alive and numPoints long.
    Thread: used by one thread at a time (the chart's message thread or the analyser's
    worker), no locks.
*/
struct ResponseGrid
{
    int lowHz = 0;
    int highHz = 0;
    int numPoints = 0;
    float* magnitudes = nullptr;
    float* omegas = nullptr;
};

/** Points spaced evenly in log frequency from lowHz up to one step below highHz; the
    magnitudes are left as they are.
*/
void makeLogFrequencyGrid (ResponseGrid& grid, int lowHz, int highHz, int numPoints,
                           float* magnitudes, float* omegas) noexcept;

/** One point per FFT bin up to the sample rate, magnitudes cleared; the first point sits
    at half a bin so that no model is ever asked about 0 Hz.
*/
void makeBinFrequencyGrid (ResponseGrid& grid, float sampleRate, int numPoints,
                           float* magnitudes, float* omegas) noexcept;

void resetResponseMagnitudes (ResponseGrid& grid) noexcept;
void decibelsToMagnitudes (ResponseGrid& grid) noexcept;

/** 20 log10 of every magnitude; a magnitude of 0 and anything that is not a number
    become -10000 dB, the floor the chart and the analyser draw below their range.
*/
void magnitudesToDecibels (ResponseGrid& grid) noexcept;

/** What magnitudesToDecibels gives for silence. */
constexpr float responseFloorDb = -10000.0f;
