#include "chart/GainLock.h"
#include "hardware/steps/HardwareStepTables.h"

GainLockLimits gainLockLimits (float leftDb, float rightDb, juce::Range<float> leftRange, juce::Range<float> rightRange)
{
    const auto stepOf = [] (float db)
    {
        return (int) nearestStepIndex (eqGainStepsTenthDb, eqGainStepsTenthDbSize, juce::roundToInt (db * 10.0f));
    };

    const int iL = stepOf (leftDb), iR = stepOf (rightDb);
    const int d = juce::jmin (std::abs (iL - iR), eqGainStepsTenthDbSize - 1);
    const float top = (float) eqGainStepsTenthDb[eqGainStepsTenthDbSize - 1 - d] / 10.0f;
    const float bottom = (float) eqGainStepsTenthDb[d] / 10.0f;

    const auto lowerOne = [top] (juce::Range<float> r)  { return juce::Range<float> (r.getStart(), juce::jmax (top, r.getStart())); };
    const auto higherOne = [bottom] (juce::Range<float> r) { return juce::Range<float> (bottom, juce::jmax (r.getEnd(), bottom)); };

    if (iL > iR)
        return { higherOne (leftRange), lowerOne (rightRange) };

    return { lowerOne (leftRange), higherOne (rightRange) };
}
