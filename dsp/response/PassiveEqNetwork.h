#pragma once

#include "dsp/response/ImpedanceNode.h"
#include "dsp/response/ResponseGrid.h"

/**
    The passive section's R-L-C network as 32 impedance nodes: sixteen component leaves,
    the series and parallel combinations built on them, and the wye that replaces the
    delta between the lo cut arm, the 20 kOhm resistor and the hi cut arm. Nodes 30 and
    31 are the two arms of the output divider.

    Copying a network copies its coefficients and rewires the links to the copy's own
    nodes, so a copy is independent of its original.

    Thread: belongs to its owner (a PultecStructCPP) and is used on that owner's thread.
*/
struct PassiveEqNetwork
{
    /** The nodes in build order; the leaves are the ones the knobs move. */
    enum NodeIndex
    {
        hiBoostSeriesLeg = 0,
        hiBoostShuntLeg,
        hiBoostCapacitor,
        hiBoostInductor,
        hiBoostBandwidthResistor,
        resonantBranchResistor,
        hiCutSeriesLeg,
        hiCutShuntLeg,
        hiCutBranchResistor,
        hiCutCapacitor,
        loCutControl,
        loCutCapacitor,
        loCutArmResistor,
        loBoostCapacitor,
        loBoostControl,
        deltaResistor,
        resonantLC,             // 16: series (2, 3)
        resonantLosses,         // 17: series (4, 5)
        resonantBranch,         // 18: series (16, 17)
        hiBoostShunt,           // 19: parallel (18, 1)
        upperArm,               // 20: series (0, 19)
        hiCutRC,                // 21: series (8, 9)
        hiCutShunt,             // 22: parallel (7, 21)
        hiCutArm,               // 23: series (6, 22)
        loCutRC,                // 24: parallel (10, 11)
        loCutArm,               // 25: series (24, 12)
        loBoostArm,             // 26: parallel (13, 14)
        wyeLegLoCutHiCut,       // 27: junction of 25 and 23
        wyeLegLoCutResistor,    // 28: junction of 25 and 15, used by no output
        wyeLegResistorHiCut,    // 29: junction of 15 and 23
        inputArm,               // 30: series (20, 27)
        outputArm,              // 31: series (26, 29)
        numNodes
    };

    PassiveEqNetwork() = default;
    PassiveEqNetwork (const PassiveEqNetwork& other);
    PassiveEqNetwork& operator= (const PassiveEqNetwork& other);

    ImpedanceNode nodes[numNodes];
};

/** The network's insertion loss, by which the divider ratio is multiplied. */
constexpr float passiveMakeUpGain = 12.531507f;

/** Builds the 32 nodes in table order with the components as the network is drawn. */
void buildPassiveNetwork (PassiveEqNetwork& network);

/** Releases the arrays of every node. */
void destroyPassiveNetwork (PassiveEqNetwork& network);

/** Multiplies |Z31 / (Z30 + Z31)| times the make-up gain into every point of the grid. */
void evaluateNetworkMagnitude (ResponseGrid& grid, const PassiveEqNetwork& network) noexcept;
