/*
 * Describes a network of impedances as ratios of two polynomials in s, stored as coefficient lists
 * with the constant term first. Leaves hold a component value; combined nodes derive their lists
 * from their operands. Links run both ways by raw pointer: operands supply the inputs and
 * dependents say what to recompute, so a new leaf value spreads through the network. Operands must
 * be built before the nodes that use them, and nodes must stay at the same address while they are
 * linked.
 */
#include "dsp/response/ImpedanceNode.h"

#include <algorithm>

namespace
{
    void makeLeaf (ImpedanceNode& node, ImpedanceNodeKind kind, std::vector<float> num, std::vector<float> den)
    {
        releaseImpedanceNode (node);
        node.num = std::move (num);
        node.den = std::move (den);
        node.numLen = (int) node.num.size();
        node.denLen = (int) node.den.size();
        node.kind = kind;
    }

    void allocate (ImpedanceNode& node, int numLen, int denLen)
    {
        node.num.assign ((size_t) numLen, 0.0f);
        node.den.assign ((size_t) denLen, 0.0f);
        node.numLen = numLen;
        node.denLen = denLen;
    }

    /** out += a * b, out long enough for the product. */
    void accumulateProduct (float* out, const float* a, int aLen, const float* b, int bLen) noexcept
    {
        for (int i = 0; i < aLen; ++i)
            for (int j = 0; j < bLen; ++j)
                out[i + j] += a[i] * b[j];
    }

    /** out += a * b * c, out long enough for the product. */
    void accumulateProduct (float* out, const float* a, int aLen, const float* b, int bLen,
                            const float* c, int cLen) noexcept
    {
        for (int i = 0; i < aLen; ++i)
            for (int j = 0; j < bLen; ++j)
                for (int k = 0; k < cLen; ++k)
                    out[i + j + k] += a[i] * b[j] * c[k];
    }

    void recompute (ImpedanceNode& node) noexcept
    {
        if (node.kind != ImpedanceNodeKind::series
             && node.kind != ImpedanceNodeKind::parallel
             && node.kind != ImpedanceNodeKind::deltaWyeLeg)
            return;

        // The products below are added into the lists, so the old sums must go first. The sizes
        // were fixed when the node was built, which lets this run without allocating.
        std::fill (node.num.begin(), node.num.end(), 0.0f);
        std::fill (node.den.begin(), node.den.end(), 0.0f);

        const auto& z1 = *node.operands[0];
        const auto& z2 = *node.operands[1];
        const auto* n1 = z1.num.data();
        const auto* d1 = z1.den.data();
        const auto* n2 = z2.num.data();
        const auto* d2 = z2.den.data();
        auto* num = node.num.data();
        auto* den = node.den.data();

        switch (node.kind)
        {
            // N1/D1 + N2/D2 over a common denominator. For 100 ohms and 1e-6 farad this gives num
            // {1, 1e-4} and den {0, 1e-6}.
            case ImpedanceNodeKind::series:
                accumulateProduct (num, n1, z1.numLen, d2, z2.denLen);
                accumulateProduct (num, n2, z2.numLen, d1, z1.denLen);
                accumulateProduct (den, d1, z1.denLen, d2, z2.denLen);
                break;

            // Z1 Z2 / (Z1 + Z2), multiplied through by D1 D2. The same resistor and capacitor give
            // num {100} and den {1, 1e-4}.
            case ImpedanceNodeKind::parallel:
                accumulateProduct (num, n1, z1.numLen, n2, z2.numLen);
                accumulateProduct (den, d2, z2.denLen, n1, z1.numLen);
                accumulateProduct (den, d1, z1.denLen, n2, z2.numLen);
                break;

            // Z1 Z2 / (Z1 + Z2 + Z3), multiplied through by D1 D2 D3. Three resistors of 30 ohms
            // give 900 / 90, so 10 ohms per leg.
            case ImpedanceNodeKind::deltaWyeLeg:
            {
                const auto& z3 = *node.operands[2];
                const auto* n3 = z3.num.data();
                const auto* d3 = z3.den.data();
                accumulateProduct (num, n1, z1.numLen, n2, z2.numLen, d3, z3.denLen);
                accumulateProduct (den, n1, z1.numLen, d2, z2.denLen, d3, z3.denLen);
                accumulateProduct (den, d1, z1.denLen, d2, z2.denLen, n3, z3.numLen);
                accumulateProduct (den, d1, z1.denLen, n2, z2.numLen, d3, z3.denLen);
                break;
            }

            case ImpedanceNodeKind::none:
            case ImpedanceNodeKind::resistor:
            case ImpedanceNodeKind::capacitor:
            case ImpedanceNodeKind::inductor:
                break;
        }
    }

    void makePairNode (ImpedanceNode& node, ImpedanceNodeKind kind, ImpedanceNode& z1, ImpedanceNode& z2,
                       int numLen, int denLen)
    {
        releaseImpedanceNode (node);
        allocate (node, numLen, denLen);
        node.operands[0] = &z1;
        node.operands[1] = &z2;
        // The operand's first dependent slot is overwritten, so the last pair node built on an
        // operand is the one that follows its changes.
        z1.dependents[0] = &node;
        z2.dependents[0] = &node;
        node.kind = kind;
        evaluateImpedanceNode (node);
    }

    // Multiplying lists of lengths a, b and c gives a + b + c - 2 coefficients; lengths 1, 2 and 2
    // give 3.
    int tripleLength (int a, int b, int c) noexcept     { return a + b + c - 2; }
}

void makeConstantNode (ImpedanceNode& node, float resistance)
{
    makeLeaf (node, ImpedanceNodeKind::resistor, { resistance }, { 1.0f });
}

void makeCapacitorNode (ImpedanceNode& node, float capacitance)
{
    makeLeaf (node, ImpedanceNodeKind::capacitor, { 1.0f }, { 0.0f, capacitance });
}

void makeInductorNode (ImpedanceNode& node, float inductance)
{
    makeLeaf (node, ImpedanceNodeKind::inductor, { 0.0f, inductance }, { 1.0f });
}

void makeSeriesNode (ImpedanceNode& node, ImpedanceNode& z1, ImpedanceNode& z2)
{
    makePairNode (node, ImpedanceNodeKind::series, z1, z2,
                  std::max (z1.numLen + z2.denLen, z2.numLen + z1.denLen) - 1,
                  z1.denLen + z2.denLen - 1);
}

void makeParallelNode (ImpedanceNode& node, ImpedanceNode& z1, ImpedanceNode& z2)
{
    makePairNode (node, ImpedanceNodeKind::parallel, z1, z2,
                  z1.numLen + z2.numLen - 1,
                  std::max (z1.denLen + z2.numLen, z2.denLen + z1.numLen) - 1);
}

void makeDeltaWyeNodes (ImpedanceNode& firstLeg, ImpedanceNode& secondLeg, ImpedanceNode& thirdLeg,
                        ImpedanceNode& z1, ImpedanceNode& z2, ImpedanceNode& z3)
{
    // Every leg shares the denominator Z1 + Z2 + Z3 over D1 D2 D3.
    const auto denLen = std::max ({ tripleLength (z1.numLen, z2.denLen, z3.denLen),
                                    tripleLength (z1.denLen, z2.numLen, z3.denLen),
                                    tripleLength (z1.denLen, z2.denLen, z3.numLen) });

    ImpedanceNode* legs[3] = { &firstLeg, &secondLeg, &thirdLeg };
    // Each row names the two impedances that are multiplied, then the one that only adds to the
    // sum. With 10, 20 and 30 ohms for z1, z2 and z3, the legs come to 5, 3.33 and 10 ohms.
    ImpedanceNode* legOperands[3][3] = { { &z1, &z3, &z2 }, { &z1, &z2, &z3 }, { &z2, &z3, &z1 } };

    for (int i = 0; i < 3; ++i)
    {
        auto& leg = *legs[i];
        const auto& ops = legOperands[i];
        releaseImpedanceNode (leg);
        allocate (leg, tripleLength (ops[0]->numLen, ops[1]->numLen, ops[2]->denLen), denLen);

        for (int k = 0; k < 3; ++k)
            leg.operands[k] = ops[k];

        leg.kind = ImpedanceNodeKind::deltaWyeLeg;
    }

    // Each leg's denominator contains all three impedances, so a change to one impedance must
    // refresh all three legs. This fills every dependent slot of the operands.
    for (auto* z : { &z1, &z2, &z3 })
        for (int i = 0; i < 3; ++i)
            z->dependents[i] = legs[i];

    for (auto* leg : legs)
        evaluateImpedanceNode (*leg);
}

// Clears this node's own side of the links. Operands and dependents that point at it are left as
// they are, so they need rebuilding or releasing too before they are evaluated again.
void releaseImpedanceNode (ImpedanceNode& node)
{
    node.num = {};
    node.den = {};
    node.numLen = -1;
    node.denLen = -1;
    std::fill (std::begin (node.dependents), std::end (node.dependents), nullptr);
    std::fill (std::begin (node.operands), std::end (node.operands), nullptr);
    node.kind = ImpedanceNodeKind::none;
}

// Works depth first: each recomputed node is followed at once by its dependents. A node reached by
// several paths is recomputed once per path, and by the last time its operands are up to date. The
// links must form no loop, or the walk would not end.
void evaluateImpedanceNode (ImpedanceNode& node) noexcept
{
    // dependents[2] continues the walk in place, so a long chain does not deepen the stack.
    for (auto* current = &node; current != nullptr; current = current->dependents[2])
    {
        recompute (*current);

        for (int i = 0; i < 2; ++i)
            if (auto* dependent = current->dependents[i])
                evaluateImpedanceNode (*dependent);
    }
}

// Only the coefficient that carries the component value changes; den[1] and num[1] are the factors
// of s. On a node that is not a leaf the call does nothing.
void setImpedanceLeafValue (ImpedanceNode& node, float value) noexcept
{
    switch (node.kind)
    {
        case ImpedanceNodeKind::resistor:   node.num[0] = value; break;
        case ImpedanceNodeKind::capacitor:  node.den[1] = value; break;
        case ImpedanceNodeKind::inductor:   node.num[1] = value; break;

        case ImpedanceNodeKind::none:
        case ImpedanceNodeKind::series:
        case ImpedanceNodeKind::parallel:
        case ImpedanceNodeKind::deltaWyeLeg:
            return;
    }

    for (auto* dependent : node.dependents)
        if (dependent != nullptr)
            evaluateImpedanceNode (*dependent);
}
