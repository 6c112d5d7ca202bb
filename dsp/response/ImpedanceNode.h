#pragma once

#include <vector>

/** What an ImpedanceNode stands for; the values are those the network tables use. */
enum class ImpedanceNodeKind : int
{
    none        = 0,
    resistor    = 1,   // R
    capacitor   = 2,   // 1 / (C s)
    inductor    = 3,   // L s
    series      = 4,   // Z1 + Z2
    parallel    = 5,   // Z1 Z2 / (Z1 + Z2)
    deltaWyeLeg = 6    // Z1 Z2 / (Z1 + Z2 + Z3)
};

/**
    One impedance of a passive network, held as a ratio of two polynomials in s
    (coefficients in ascending powers). A combination keeps its operands and each node
    keeps the nodes built on it, so that changing a leaf re-evaluates exactly the nodes
    above it. The arrays are sized once, when the node is built; evaluating never
    reallocates.

    Thread: belongs to its network and is used on the network owner's thread only.
*/
struct ImpedanceNode
{
    std::vector<float> num, den;
    int numLen = -1;
    int denLen = -1;
    ImpedanceNode* dependents[3] {};
    ImpedanceNode* operands[3] {};
    ImpedanceNodeKind kind = ImpedanceNodeKind::none;
};

void makeConstantNode (ImpedanceNode& node, float resistance);
void makeCapacitorNode (ImpedanceNode& node, float capacitance);
void makeInductorNode (ImpedanceNode& node, float inductance);

/** Build a combination of two nodes, record it as their first dependent, evaluate it. */
void makeSeriesNode (ImpedanceNode& node, ImpedanceNode& z1, ImpedanceNode& z2);
void makeParallelNode (ImpedanceNode& node, ImpedanceNode& z1, ImpedanceNode& z2);

/** Replace the delta z1, z2, z3 by its wye: the legs at the junctions of z1 and z3, of z1
    and z2, and of z2 and z3 (operands (z1, z3, z2), (z1, z2, z3), (z2, z3, z1)). The
    three legs become the dependents of each delta impedance.
*/
void makeDeltaWyeNodes (ImpedanceNode& firstLeg, ImpedanceNode& secondLeg, ImpedanceNode& thirdLeg,
                        ImpedanceNode& z1, ImpedanceNode& z2, ImpedanceNode& z3);

/** Frees the node's arrays and clears it: lengths -1, no links, no kind. */
void releaseImpedanceNode (ImpedanceNode& node);

/** Recomputes the node from its operands' present arrays, then every node above it. */
void evaluateImpedanceNode (ImpedanceNode& node) noexcept;

/** Sets a leaf's component value (ohms, farads or henries) and re-evaluates the nodes
    above it; other kinds are left alone.
*/
void setImpedanceLeafValue (ImpedanceNode& node, float value) noexcept;
