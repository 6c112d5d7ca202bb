/*
 * Maps a passive equalizer's knobs and frequency selectors to component values in an impedance
 * network and draws the curve from that network. The network is built in the constructor, after
 * which each setter records its control and writes one or two leaves through setLeaf, which also
 * refreshes the nodes that depend on them. Drawing then needs no recalculation of the circuit.
 */
#include "dsp/response/PultecStructCPP.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace
{
    using N = PassiveEqNetwork;

    // The lo frequency switch's capacitor laws are fitted in two pieces.
    struct LoFrequencyLaw
    {
        float cOffset, cScale, aOffset, aScale, aAdd, bAdd;
    };

    constexpr LoFrequencyLaw lowerLoFrequencyLaw { 72.4946f, 38.0692f, 89.4578f, 42.0074f, 13.9736f, 8.70084f };
    constexpr LoFrequencyLaw upperLoFrequencyLaw { 108.519f, 64.3284f, 112.782f, 56.2154f, 10.312f, 5.15148f };
    constexpr float loFrequencyLawSplit = 30.0f;

    constexpr float hiBoostPotOhms = 20002.0f;
    constexpr float hiCutPotOhms = 2108.0f;
}

float passiveKnobTaper (float x) noexcept
{
    if (x <= 79.0f)
        return x;

    const auto x2 = x * x;
    const auto x3 = x2 * x;
    const auto x4 = x3 * x;
    const auto x5 = x4 * x;

    // At x = 100 the terms reach about 1.5 million yet cancel down to 256, so the double constants
    // matter: summing in float would lose much of the result's precision.
    return (float) (1.8858e-5 * x5 - 0.00841666 * x4 + 1.50421 * x3
                     - 134.337 * x2 + 5993.2 * x - 106818.0);
}

PultecStructCPP::PultecStructCPP()
{
    buildPassiveNetwork (network);
}

PultecStructCPP::~PultecStructCPP()
{
    destroyPassiveNetwork (network);
}

void PultecStructCPP::applyToResponse (ResponseGrid& grid) const
{
    evaluateNetworkMagnitude (grid, network);
}

void PultecStructCPP::setLeaf (int nodeIndex, float value) noexcept
{
    setImpedanceLeafValue (network.nodes[nodeIndex], value);
}

float PultecStructCPP::getLeafValue (int nodeIndex) const noexcept
{
    // Only leaves carry a component value; a combination node or an index out of range reads as 0.
    if (! juce::isPositiveAndBelow (nodeIndex, (int) N::resonantLC))
        return 0.0f;

    const auto& node = network.nodes[nodeIndex];

    // The value sits where the ratio puts it: R is the numerator's constant, C the s coefficient
    // of the denominator in 1 / (C s), and L the s coefficient of the numerator.
    switch (node.kind)
    {
        case ImpedanceNodeKind::resistor:   return node.num[0];
        case ImpedanceNodeKind::capacitor:  return node.den[1];
        case ImpedanceNodeKind::inductor:   return node.num[1];

        case ImpedanceNodeKind::none:
        case ImpedanceNodeKind::series:
        case ImpedanceNodeKind::parallel:
        case ImpedanceNodeKind::deltaWyeLeg:
            break;
    }

    return 0.0f;
}

void PultecStructCPP::setLoFrequency (float frequencyHz) noexcept
{
    loFrequency = frequencyHz;

    // Exactly 30 Hz still takes the lower law. At 20 Hz it gives about 32.6 nF for the lo cut
    // capacitor and 0.59 uF for the lo boost one.
    const auto& law = frequencyHz <= loFrequencyLawSplit ? lowerLoFrequencyLaw : upperLoFrequencyLaw;
    const auto c = std::pow (10.0f, (law.cOffset - frequencyHz) / law.cScale);
    const auto a = std::pow (10.0f, (law.aOffset - frequencyHz) / law.aScale) + law.aAdd;
    const auto b = (c + law.bAdd) / 1.0e9f;

    setLeaf (N::loCutCapacitor, b);
    setLeaf (N::loBoostCapacitor, a / 1.0e8f);
}

void PultecStructCPP::setLoBoost (float knob) noexcept
{
    loBoost = knob * 10.0f;
    // The added ohm keeps the resistance above zero at knob 0. Knob 10 tapers to 256, giving about
    // 19969 ohms.
    setLeaf (N::loBoostControl, passiveKnobTaper (loBoost) * 78.0f + 1.0f);
}

void PultecStructCPP::setLoCut (float knob) noexcept
{
    loCut = knob * 10.0f;
    setLeaf (N::loCutControl, passiveKnobTaper (loCut) * 780.0f + 1.0f);
}

void PultecStructCPP::setHiBoost (float knob) noexcept
{
    hiBoost = knob * 10.0f;

    // The two legs of one 20 kOhm pot.
    const auto r = hiBoost * 198.9f + 1.0f;
    // The legs always add up to hiBoostPotOhms, so both must be written together: knob 0 gives
    // 20001 and 1 ohm, knob 10 gives 111 and 19891.
    setLeaf (N::hiBoostSeriesLeg, hiBoostPotOhms - r);
    setLeaf (N::hiBoostShuntLeg, r);
}

void PultecStructCPP::setHiBoostBandwidth (float knob) noexcept
{
    hiBoostBandwidth = knob * 10.0f;
    setLeaf (N::hiBoostBandwidthResistor, hiBoostBandwidth * 130.26f + 1.0f);
}

void PultecStructCPP::setHiBoostFrequency (float frequencyHz) noexcept
{
    hiBoostFrequency = frequencyHz;

    const auto f = (double) frequencyHz;
    const auto capacitance = (std::pow (10.0, (12171.630662138487 - f) / 8000.0) + 0.9894936023826073) / 1.0e9;

    const auto f2 = (double) (frequencyHz * frequencyHz);
    const auto f3 = f2 * f;
    const auto f4 = f2 * f2;
    const auto f5 = f4 * f;
    // The inductor fit has two pieces that meet at 16 kHz. At 3 kHz p is about 18.25, so 0.1825 H,
    // which with the 15 nF capacitor resonates near 3.04 kHz.
    const auto p = frequencyHz <= 16000.0f
                     ? 5.1727e-15 * f4 - 6.411e-20 * f5 - 1.5721e-10 * f3 + 2.22931e-6 * f2 - 0.0148656 * f + 46.625
                     : 1.59e-12 * f3 - 9.866e-8 * f2 + 0.00162904 * f;

    setLeaf (N::hiBoostCapacitor, (float) capacitance);
    setLeaf (N::hiBoostInductor, (float) (p / 100.0));
}

void PultecStructCPP::setHiCut (float knob) noexcept
{
    hiCut = knob * 10.0f;

    // The two legs of one pot, 27 steps of 78 Ohm.
    const auto r = (27.0f - 27.0f * hiCut / 100.0f) * 78.0f + 1.0f;
    setLeaf (N::hiCutSeriesLeg, r);
    setLeaf (N::hiCutShuntLeg, hiCutPotOhms - r);
}

void PultecStructCPP::setHiCutFrequency (float frequencyHz) noexcept
{
    hiCutFrequency = frequencyHz;

    // Limits the fitted law to 5 to 20 kHz, while getHiCutFrequency still returns the unclamped
    // request. At 5 kHz the capacitor is about 104 nF.
    const auto f = juce::jlimit (5000.0f, 20000.0f, frequencyHz);
    setLeaf (N::hiCutCapacitor, (std::pow (10.0f, (50078.4f - f) / 11519.4f) + 2175.58f) / 1.0e11f);
}
