/*
 * Filters one channel through two biquad stages whose coefficients depend on the sample rate.
 * prepare computes them and clears the states, so it must precede process, which then works in
 * place and carries the states from one block to the next.
 */
#include "dsp/analysis/KWeightingFilter.h"

#include <juce_core/juce_core.h>
#include <cmath>

void computeKWeightingCoefficients (double sampleRate, BiquadStage& highPass, BiquadStage& highShelf) noexcept
{
    if (juce::roundToInt (sampleRate) == 48000)
    {
        highPass.setCoefficients (1.0f, -2.0f, 1.0f, -1.9900474548339844f, 0.9900722503662109f);
        highShelf.setCoefficients (1.5351248979568481f, -2.6916961669921875f, 1.1983928680419922f,
                                   -1.6906592845916748f, 0.7324807643890381f);
        return;
    }

    {
        const auto k48 = std::sqrt (6.229845850545357e-6);
        const auto q = k48 / 0.004988668868837758;
        // Turns k48 back into an angle, rescales it to the new rate and takes the tangent again.
        // At 96 kHz the angle halves, so k drops from about 0.0025 to 0.00125.
        const auto k = std::tan (std::atan (k48) * 48000.0 / sampleRate);
        const auto g = 1.0049948987146884;
        const auto d = 1.0 / (1.0 + k / q + k * k);
        // The numerator is g * d times 1, -2, 1, which sums to 0, so a constant offset is removed
        // entirely. Multiplying by d makes the leading denominator coefficient 1, which is why it
        // is not passed.
        highPass.setCoefficients ((float) (g * d), (float) (-2.0 * g * d), (float) (g * d),
                                  (float) (2.0 * (k * k - 1.0) * d), (float) ((1.0 - k / q + k * k) * d));
    }

    {
        const auto k48 = std::sqrt (0.012217285945072697);
        const auto q = k48 / 0.15630048465266372;
        const auto k = std::tan (std::atan (k48) * 48000.0 / sampleRate);
        const auto vh = 1.5848647011308554;
        const auto vb = 1.2587209302325613;
        const auto c = 1.000000000000008;
        const auto d = 1.0 / (1.0 + k / q + k * k);
        // At zero frequency the terms reduce to c, a gain of 1; at Nyquist they reduce to vh,
        // about 1.585 or +4 dB.
        highShelf.setCoefficients ((float) ((vh + vb * k / q + c * k * k) * d), (float) (2.0 * (c * k * k - vh) * d),
                                   (float) ((vh - vb * k / q + c * k * k) * d),
                                   (float) (2.0 * (k * k - 1.0) * d), (float) ((1.0 - k / q + k * k) * d));
    }
}

void KWeightingFilter::prepare (double sampleRate) noexcept
{
    computeKWeightingCoefficients (sampleRate, highPass, highShelf);
    reset();
}

void KWeightingFilter::process (float* samples, int numSamples) noexcept
{
    highShelf.process (samples, numSamples);
    highPass.process (samples, numSamples);
    // Done once per block, after both stages, to keep the sample loops free of the check.
    highShelf.flushTinyStates();
    highPass.flushTinyStates();
}
