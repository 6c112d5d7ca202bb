/*
 * Turns one wheel event into a new Q, resonance or bandwidth. A handle calls delta first, stops on
 * 0, and otherwise passes the result on with the current value. The next functions each find a
 * proportional target, widen the move to a minimum in the direction of d, and limit the result.
 */
#include "chart/handles/HandleWheelSteps.h"

#include <cmath>

namespace
{
    // Zero counts as positive, so a d of 0 would still step up by the minimum; the handles return
    // before that.
    float withSignOf (float magnitude, float d) noexcept    { return d < 0.0f ? -magnitude : magnitude; }
}

float HandleWheelSteps::delta (const juce::MouseWheelDetails& wheel) noexcept
{
    const auto d = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
    return wheel.isReversed ? -d : d;
}

float HandleWheelSteps::nextQ (float q, float d) noexcept
{
    const auto q0 = juce::jlimit (0.1f, 10.0f, q);
    // Works out to q0 * 10^(0.3 d): Q 1 with d 0.1 gives about 1.072, while d 0.01 gives 1.007, a
    // move the minimum widens to 1.01.
    const auto candidate = std::pow (10.0f, (std::log10 (10.0f * q0) * 0.5f + 0.15f * d) * 2.0f) / 10.0f;
    const auto step = withSignOf (std::max (std::abs (candidate - q0), 0.01f), d);
    return juce::jlimit (0.1f, 10.0f, q0 + step);
}

float HandleWheelSteps::nextResonance (float r, float d, const juce::NormalisableRange<double>& range)
{
    const auto n = range.convertTo0to1 ((double) r);
    const auto r1 = (float) range.convertFrom0to1 (juce::jlimit (0.0, 1.0, n + 0.15 * (double) d));
    const auto step = withSignOf (std::max (std::abs (r1 - r), 0.1f), d);
    // The minimal step can pass the end of the range; the snap brings the result back.
    return (float) range.snapToLegalValue ((double) (r + step));
}

float HandleWheelSteps::nextBandwidth (float b, float d, const juce::NormalisableRange<double>& range)
{
    // Held in the parameter's own range, so the wheel reaches SHARP (its start) and a step
    // down from there stays there instead of moving up to some minimum.
    const auto lowest = (float) range.start, highest = (float) juce::jmax (range.start, range.end);
    const auto b0 = juce::jlimit (lowest, highest, b);
    const auto n = range.convertTo0to1 ((double) b0);
    const auto b1 = (float) range.convertFrom0to1 (juce::jlimit (0.0, 1.0, n + 0.15 * (double) d));
    const auto step = withSignOf (std::max (std::abs (b1 - b0), 0.01f), d);
    return juce::jlimit (lowest, highest, b0 + step);
}
