/*
 * Moves a value to a target by a constant factor or a constant increment, then holds it there.
 * setTarget works out the step and the countdown; next and fillBuffer use up that same countdown,
 * so a given sample should go through only one of them. reset sets the ramp length, which is 100
 * steps until then.
 */
#include "dsp/audition/RampedValue.h"

#include <cmath>

RampedValue::RampedValue (Kind k, double initialValue) noexcept
    : kind (k), current (initialValue), target (initialValue)
{
}

void RampedValue::setTarget (double x, bool immediate) noexcept
{
    if (immediate || std::abs (x - current) < smallestMultiplicativeValue)
    {
        setCurrentAndTarget (x);
        return;
    }

    if (kind == Kind::multiplicative)
    {
        // A geometric ramp can neither start nor end at 0, so it stops at -120 dB.
        x = std::max (x, smallestMultiplicativeValue);

        // A ramp already heading for x runs on; restarting the countdown at each repeated request
        // would delay its arrival.
        if (! (x < target || x > target))
            return;

        target = x;
        current = std::max (current, smallestMultiplicativeValue);
        countdown = stepsToTarget;
        // From 1 to 0.01 in 2 steps the factor is 0.1, giving 0.1 and then 0.01.
        step = std::pow (target / current, 1.0 / (double) stepsToTarget);
        return;
    }

    if (! (x < target || x > target))
        return;

    target = x;
    countdown = stepsToTarget;
    step = (x - current) / (double) stepsToTarget;
}

void RampedValue::setCurrentAndTarget (double x) noexcept
{
    current = target = x;
    countdown = 0;
}

double RampedValue::advance (double value) const noexcept
{
    return kind == Kind::multiplicative ? value * step : value + step;
}

double RampedValue::next() noexcept
{
    if (countdown <= 0)
        return current;

    if (countdown == 1)
        current = target;
    else
        current = advance (current);

    --countdown;
    return current;
}

void RampedValue::fillBuffer (int numSamples) noexcept
{
    numSamples = juce::jlimit (0, rampBuffer.getNumSamples(), numSamples);
    auto* out = rampBuffer.getWritePointer (0);
    // With 3 steps left and 8 samples asked for, 3 values ramp and 5 hold the target.
    const auto m = juce::jmin (numSamples, countdown);

    for (int i = 0; i < m; ++i)
    {
        current = advance (current);
        out[i] = (float) current;
    }

    countdown -= m;

    // The last step lands exactly on the target, whatever rounding the steps gathered.
    if (m > 0 && countdown == 0)
    {
        current = target;
        out[m - 1] = (float) target;
    }

    juce::FloatVectorOperations::fill (out + m, (float) current, numSamples - m);
}

void RampedValue::reset (double sampleRate, int blockSize, double seconds)
{
    rampBuffer.setSize (1, juce::jmax (1, blockSize), false, false, true);
    rampBuffer.clear();
    // At least one step, since setTarget divides by this; 48000 Hz and 0.1 s give 4800.
    stepsToTarget = juce::jmax (1, (int) (sampleRate * seconds));
    countdown = 0;
    current = target;
}
