/*
 * Builds an equalizer circuit as a graph of impedance ratios and computes its magnitude response
 * as a voltage divider. Construction runs from the component leaves through pairs and a delta-wye
 * step to two arms, whose polynomials already contain the effect of the components below them.
 * Evaluation therefore reads just those two arms, at s = jw for each grid point. Copies need their
 * links redirected, because nodes refer to each other by pointer.
 */
#include "dsp/response/PassiveEqNetwork.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace
{
    using N = PassiveEqNetwork;

    struct LeafSpec
    {
        ImpedanceNodeKind kind;
        float value;
    };

    // Nodes 0-15, as the network is built (before any knob is applied).
    constexpr LeafSpec leafSpecs[] =
    {
        { ImpedanceNodeKind::resistor,  20001.0f },
        { ImpedanceNodeKind::resistor,  1.0f },
        { ImpedanceNodeKind::capacitor, 14.4e-9f },
        { ImpedanceNodeKind::inductor,  0.175f },
        { ImpedanceNodeKind::resistor,  1.0f },
        { ImpedanceNodeKind::resistor,  100.0f },
        { ImpedanceNodeKind::resistor,  2107.0f },
        { ImpedanceNodeKind::resistor,  1.0f },
        { ImpedanceNodeKind::resistor,  150.0f },
        { ImpedanceNodeKind::capacitor, 127.0e-9f },
        { ImpedanceNodeKind::resistor,  1.0f },
        { ImpedanceNodeKind::capacitor, 47.0e-9f },
        { ImpedanceNodeKind::resistor,  2000.0f },
        { ImpedanceNodeKind::capacitor, 1.0e-6f },
        { ImpedanceNodeKind::resistor,  1.0f },
        { ImpedanceNodeKind::resistor,  20000.0f },
    };

    // A spec's position is its node index, so the rows must stay in the order of the NodeIndex
    // leaves.
    static_assert (std::size (leafSpecs) == N::resonantLC, "one spec per leaf");

    struct PairSpec
    {
        ImpedanceNodeKind kind;
        int z1, z2;
    };

    // Nodes 16-26; the wye (27-29) and the two arms (30, 31) follow.
    constexpr PairSpec pairSpecs[] =
    {
        { ImpedanceNodeKind::series,   N::hiBoostCapacitor, N::hiBoostInductor },
        { ImpedanceNodeKind::series,   N::hiBoostBandwidthResistor, N::resonantBranchResistor },
        { ImpedanceNodeKind::series,   N::resonantLC, N::resonantLosses },
        { ImpedanceNodeKind::parallel, N::resonantBranch, N::hiBoostShuntLeg },
        { ImpedanceNodeKind::series,   N::hiBoostSeriesLeg, N::hiBoostShunt },
        { ImpedanceNodeKind::series,   N::hiCutBranchResistor, N::hiCutCapacitor },
        { ImpedanceNodeKind::parallel, N::hiCutShuntLeg, N::hiCutRC },
        { ImpedanceNodeKind::series,   N::hiCutSeriesLeg, N::hiCutShunt },
        { ImpedanceNodeKind::parallel, N::loCutControl, N::loCutCapacitor },
        { ImpedanceNodeKind::series,   N::loCutRC, N::loCutArmResistor },
        { ImpedanceNodeKind::parallel, N::loBoostCapacitor, N::loBoostControl },
    };

    // Row i describes node 16 + i, giving 11 rows for nodes 16 to 26. A row may name only nodes
    // with a lower index, since a combination is evaluated as soon as it is built.
    static_assert (std::size (pairSpecs) == N::wyeLegLoCutHiCut - N::resonantLC, "one spec per combination");

    void makePair (PassiveEqNetwork& network, int index, const PairSpec& spec)
    {
        auto& node = network.nodes[index];
        auto& z1 = network.nodes[spec.z1];
        auto& z2 = network.nodes[spec.z2];

        // Any kind other than series is built as parallel, so a new kind in pairSpecs needs its
        // own branch here.
        if (spec.kind == ImpedanceNodeKind::series)
            makeSeriesNode (node, z1, z2);
        else
            makeParallelNode (node, z1, z2);
    }

    struct Complex
    {
        float re, im;
    };

    /** p(jw) from a table of the powers of w. */
    inline Complex evaluateAtJw (const std::vector<float>& p, const float* powers) noexcept
    {
        // j^k cycles through 1, j, -1, -j.
        Complex result { 0.0f, 0.0f };
        // The powers table must hold at least this many entries; an empty polynomial gives zero.
        const auto length = (int) p.size();

        for (int k = 0; k < length; ++k)
        {
            const auto term = p[(size_t) k] * powers[k];

            // The low two bits of k select the power of j. For p = {1, 2, 3} and w = 2 the terms
            // are 1, 4 and 12, giving -11 + 4j.
            switch (k & 3)
            {
                case 0:  result.re += term; break;
                case 1:  result.im += term; break;
                case 2:  result.re -= term; break;
                default: result.im -= term; break;
            }
        }

        return result;
    }

    inline Complex multiply (Complex a, Complex b) noexcept
    {
        return { a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re };
    }

    /** |a| / |b| without squaring either: their products reach 1e25 in the audio band
        with the low knobs up, and squares of that overflow a float.
    */
    inline float magnitudeRatio (Complex a, Complex b) noexcept
    {
        // Dividing both numbers by the larger part of b leaves the ratio unchanged. With a = 3e24
        // + 4e24j and b = 1e25, the scaled values are 0.3 + 0.4j and 1, so the result is 0.5,
        // while squaring 3e24 directly would exceed a float's range.
        const auto scale = std::max (std::abs (b.re), std::abs (b.im));

        // The negated comparison also catches a NaN scale. A zero or infinite divisor likewise
        // yields 0 instead of spreading through the response.
        if (! (scale > 0.0f) || ! std::isfinite (scale))
            return 0.0f;

        const auto aRe = a.re / scale, aIm = a.im / scale;
        const auto bRe = b.re / scale, bIm = b.im / scale;
        // One part of the scaled b is 1 or -1, so for finite input the divisor lies between 1 and
        // 2.
        return std::sqrt ((aRe * aRe + aIm * aIm) / (bRe * bRe + bIm * bIm));
    }
}

PassiveEqNetwork::PassiveEqNetwork (const PassiveEqNetwork& other)
{
    *this = other;
}

PassiveEqNetwork& PassiveEqNetwork::operator= (const PassiveEqNetwork& other)
{
    if (this == &other)
        return *this;

    // The offset from the source array is the node index, so a link to the source's node 18
    // becomes a link to this network's node 18. Null links stay null, and each other link must
    // point into other.nodes. Copying the pointers unchanged would make a later knob change
    // re-evaluate the source network.
    const auto remap = [this, &other] (ImpedanceNode* p) -> ImpedanceNode*
    {
        return p == nullptr ? nullptr : nodes + (p - other.nodes);
    };

    for (int i = 0; i < numNodes; ++i)
    {
        const auto& source = other.nodes[i];
        auto& target = nodes[i];
        // The vectors copy their contents, so the two networks share no coefficient storage.
        target.num = source.num;
        target.den = source.den;
        target.numLen = source.numLen;
        target.denLen = source.denLen;
        target.kind = source.kind;

        for (int k = 0; k < 3; ++k)
        {
            target.dependents[k] = remap (source.dependents[k]);
            target.operands[k] = remap (source.operands[k]);
        }
    }

    return *this;
}

void buildPassiveNetwork (PassiveEqNetwork& network)
{
    auto& nodes = network.nodes;

    // Leaves come first because the combinations below read their operands' arrays while being
    // built.
    for (int i = 0; i < N::resonantLC; ++i)
    {
        const auto& spec = leafSpecs[i];

        if (spec.kind == ImpedanceNodeKind::capacitor)
            makeCapacitorNode (nodes[i], spec.value);
        else if (spec.kind == ImpedanceNodeKind::inductor)
            makeInductorNode (nodes[i], spec.value);
        else
            makeConstantNode (nodes[i], spec.value);
    }

    for (int i = N::resonantLC; i < N::wyeLegLoCutHiCut; ++i)
        makePair (network, i, pairSpecs[i - N::resonantLC]);

    // Needs nodes 15, 23 and 25 finished. The argument order decides which junction each leg
    // belongs to: the first leg joins the lo cut and hi cut arms, the third the resistor and the
    // hi cut arm.
    makeDeltaWyeNodes (nodes[N::wyeLegLoCutHiCut], nodes[N::wyeLegLoCutResistor], nodes[N::wyeLegResistorHiCut],
                       nodes[N::loCutArm], nodes[N::deltaResistor], nodes[N::hiCutArm]);

    // The arms come last because each has a wye leg as its second operand.
    makeSeriesNode (nodes[N::inputArm], nodes[N::upperArm], nodes[N::wyeLegLoCutHiCut]);
    makeSeriesNode (nodes[N::outputArm], nodes[N::loBoostArm], nodes[N::wyeLegResistorHiCut]);
}

void destroyPassiveNetwork (PassiveEqNetwork& network)
{
    // Released nodes have empty arrays, so a later evaluateNetworkMagnitude call finds no powers
    // and returns without touching the grid.
    for (auto& node : network.nodes)
        releaseImpedanceNode (node);
}

void evaluateNetworkMagnitude (ResponseGrid& grid, const PassiveEqNetwork& network) noexcept
{
    const auto& input = network.nodes[N::inputArm];
    const auto& output = network.nodes[N::outputArm];

    // The longest of the four polynomials sets the table size, so one table per frequency serves
    // them all.
    const auto numPowers = std::max ({ input.num.size(), input.den.size(),
                                       output.num.size(), output.den.size() });

    // The built network needs five powers; room for more keeps this off the heap.
    constexpr size_t maxPowers = 16;

    jassert (numPowers <= maxPowers);

    // Also guards builds in which jassert does nothing; the fixed array below must not be overrun.
    if (numPowers == 0 || numPowers > maxPowers)
        return;

    float powers[maxPowers];

    for (int i = 0; i < grid.numPoints; ++i)
    {
        const auto w = grid.omegas[i];
        powers[0] = 1.0f;

        // Repeated multiplication gives w^k for the whole table. At 20 kHz, w is about 1.26e5 and
        // w^4 about 2.5e20, well within a float.
        for (size_t k = 1; k < numPowers; ++k)
            powers[k] = powers[k - 1] * w;

        const auto n30 = evaluateAtJw (input.num, powers);
        const auto d30 = evaluateAtJw (input.den, powers);
        const auto n31 = evaluateAtJw (output.num, powers);
        const auto d31 = evaluateAtJw (output.den, powers);

        // Z31 / (Z30 + Z31) = N31 D30 / (N30 D31 + N31 D30)
        const auto upper = multiply (n31, d30);
        // The cross-multiplied form avoids dividing by either arm's own denominator, leaving a
        // single division in magnitudeRatio.
        const auto lower = multiply (n30, d31);
        const Complex sum { lower.re + upper.re, lower.im + upper.im };

        // Multiplies into the existing value, so the grid must hold 1 or an earlier section's
        // response beforehand. A divider ratio of about 0.0798 comes out as unity gain.
        grid.magnitudes[i] *= magnitudeRatio (upper, sum) * passiveMakeUpGain;
    }
}
