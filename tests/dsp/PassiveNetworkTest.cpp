/*
 * Tests a passive equaliser circuit modelled as a network of impedance nodes. Leaves hold
 * component values, the nodes above them hold numerator and denominator coefficients in s, and two
 * of those, the input and the output arm, form the voltage divider that gives the curve. A knob
 * setter changes leaves, and each change travels up through the dependents links without a
 * separate evaluation call. The tests climb in the same order: taper, node arithmetic, the built
 * network, the laws from knob to component, and then curves, copies, number range and release.
 */
#include <gtest/gtest.h>

#include "ResponseProbe.h"
#include "dsp/response/PultecStructCPP.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <set>

using lmt::test::ResponseProbe;

namespace
{
    using N = PassiveEqNetwork;
    using Complex = std::complex<double>;

    // Evaluates a polynomial in s = j * omega whose coefficients run from the constant term
    // upwards: { 1, 2 } at omega = 3 gives 1 + 6j. Working in double gives the tests a reference
    // with far more range than the float coefficients.
    Complex evaluate (const std::vector<float>& p, double omega)
    {
        Complex result, power (1.0, 0.0);

        for (auto coefficient : p)
        {
            result += (double) coefficient * power;
            power *= Complex (0.0, omega);
        }

        return result;
    }

    // An impedance is the ratio of the two polynomials, so a factor common to num and den does not
    // show. Impedances are therefore compared here, and raw coefficients only between networks
    // built the same way.
    Complex impedanceAt (const ImpedanceNode& node, double omega)
    {
        return evaluate (node.num, omega) / evaluate (node.den, omega);
    }

    /** The knobs at 0 and the three frequencies at their defaults, applied through the setters. */
    PultecStructCPP makeNeutralPassive()
    {
        PultecStructCPP passive;
        // The setters matter even for values that look like defaults: the network as built has
        // 0.175 H for the hi boost inductor, and setting 3000 Hz moves it to about 0.1825 H.
        // Starting from set values keeps such differences out of a test that turns one control.
        passive.setLoFrequency (20.0f);
        passive.setHiBoostFrequency (3000.0f);
        passive.setHiCutFrequency (5000.0f);
        passive.setLoBoost (0.0f);
        passive.setLoCut (0.0f);
        passive.setHiBoost (0.0f);
        passive.setHiBoostBandwidth (0.0f);
        passive.setHiCut (0.0f);
        return passive;
    }

    float decibelsAt (const PultecStructCPP& passive, float hz)
    {
        // A new probe for each call, so nothing is carried over from an earlier curve.
        ResponseProbe probe { hz };
        return probe.decibelsOf (passive)[0];
    }

    bool sameCoefficients (const ImpedanceNode& a, const ImpedanceNode& b)
    {
        // Exact equality works here because a node that is not evaluated again keeps its
        // coefficients, and evaluating it again from the same inputs repeats the same arithmetic.
        return a.num == b.num && a.den == b.den;
    }

    using Setter = std::function<void (PultecStructCPP&, float)>;

    // Each control is wrapped as a function of model and value, so the tables below can hold it as
    // data.
    const Setter setLoBoost          = [] (PultecStructCPP& p, float v) { p.setLoBoost (v); };
    const Setter setLoCut            = [] (PultecStructCPP& p, float v) { p.setLoCut (v); };
    const Setter setLoFrequency      = [] (PultecStructCPP& p, float v) { p.setLoFrequency (v); };
    const Setter setHiBoost          = [] (PultecStructCPP& p, float v) { p.setHiBoost (v); };
    const Setter setHiBoostBandwidth = [] (PultecStructCPP& p, float v) { p.setHiBoostBandwidth (v); };
    const Setter setHiBoostFrequency = [] (PultecStructCPP& p, float v) { p.setHiBoostFrequency (v); };
    const Setter setHiCut            = [] (PultecStructCPP& p, float v) { p.setHiCut (v); };
    const Setter setHiCutFrequency   = [] (PultecStructCPP& p, float v) { p.setHiCutFrequency (v); };
}

//==============================================================================
TEST (PassiveKnobTaper, IsLinearUpTo79AndReachesThePotsEndAt100)
{
    // x is ten times the knob's position. Values up to 79 pass through unchanged, hence the zero
    // tolerance; above that a polynomial takes over and climbs to 256 at the end of the travel.
    struct Case { float x, expected, tolerance; };
    const Case cases[] =
    {
        { 0.0f,   0.0f,   0.0f },
        { 50.0f,  50.0f,  0.0f },
        { 79.0f,  79.0f,  0.0f },
        { 80.0f,  84.22f, 0.01f },
        { 100.0f, 256.0f, 0.01f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (passiveKnobTaper (c.x), c.expected, c.tolerance) << c.x;

    // Knob 7.9 is x = 79 and still linear; 8.0 takes the polynomial.
    PultecStructCPP passive;
    // The lo boost resistor is 78 times the tapered value plus 1: 79 * 78 + 1 = 6163 on the linear
    // part and 84.22 * 78 + 1 = 6570 just after it. The first check is exact, so 7.9 times ten
    // must still count as linear after float rounding.
    passive.setLoBoost (7.9f);
    EXPECT_EQ (passive.getLeafValue (N::loBoostControl), 79.0f * 78.0f + 1.0f);
    passive.setLoBoost (8.0f);
    EXPECT_NEAR (passive.getLeafValue (N::loBoostControl), 84.22f * 78.0f + 1.0f, 1.0f);
}

//==============================================================================
TEST (ImpedanceNodes, CombinationsComputeSeriesParallelAndWyeImpedances)
{
    ImpedanceNode a, b, c, series, parallel, legs[3];
    makeConstantNode (a, 10.0f);
    makeConstantNode (b, 20.0f);
    makeConstantNode (c, 30.0f);
    makeSeriesNode (series, a, b);
    EXPECT_NEAR (impedanceAt (series, 0.0).real(), 30.0, 1.0e-4);

    ImpedanceNode d, e;
    makeConstantNode (d, 100.0f);
    makeConstantNode (e, 300.0f);
    // 100 and 300 ohms in parallel give 100 * 300 / 400 = 75.
    makeParallelNode (parallel, d, e);
    EXPECT_NEAR (impedanceAt (parallel, 0.0).real(), 75.0, 1.0e-4);

    ImpedanceNode x, y, z;
    makeConstantNode (x, 10.0f);
    makeConstantNode (y, 20.0f);
    makeConstantNode (z, 30.0f);
    // A triangle of x, y and z becomes a star whose legs are the product of two arms over the sum
    // of all three: x * z, x * y and y * z over 60, which is 5, 3.33 and 10.
    makeDeltaWyeNodes (legs[0], legs[1], legs[2], x, y, z);
    EXPECT_NEAR (impedanceAt (legs[0], 0.0).real(), 10.0 * 30.0 / 60.0, 1.0e-4);
    EXPECT_NEAR (impedanceAt (legs[1], 0.0).real(), 10.0 * 20.0 / 60.0, 1.0e-4);
    EXPECT_NEAR (impedanceAt (legs[2], 0.0).real(), 20.0 * 30.0 / 60.0, 1.0e-4);

    // The sum under each leg contains all three arms, so each arm needs a link to each leg,
    // including the one whose product leaves it out.
    for (auto* delta : { &x, &y, &z })
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (delta->dependents[i], &legs[i]);

    // Only the leaf is set; the legs must follow through their links. The sum grows to 90, so
    // legs[2] drops from 10 to 6.67 although x is not in its product.
    setImpedanceLeafValue (x, 40.0f);
    EXPECT_NEAR (impedanceAt (legs[0], 0.0).real(), 40.0 * 30.0 / 90.0, 1.0e-4);
    EXPECT_NEAR (impedanceAt (legs[2], 0.0).real(), 20.0 * 30.0 / 90.0, 1.0e-4);
}

TEST (ImpedanceNodes, ReactiveLeavesFollowTheirComponentValues)
{
    ImpedanceNode capacitor, inductor, resonant;
    makeCapacitorNode (capacitor, 1.0e-6f);
    makeInductorNode (inductor, 0.1f);
    makeSeriesNode (resonant, capacitor, inductor);

    // At this omega the capacitor has 1 / (2000 * 1e-6) = 500 ohms and the inductor 2000 * 0.1 =
    // 200 ohms. Their reactances have opposite signs, so the pair comes to -300.
    const auto omega = 2000.0;
    EXPECT_NEAR (std::abs (impedanceAt (capacitor, omega)), 1.0 / (omega * 1.0e-6), 1.0e-2);
    EXPECT_NEAR (std::abs (impedanceAt (inductor, omega)), omega * 0.1, 1.0e-3);
    EXPECT_NEAR (impedanceAt (resonant, omega).imag(), omega * 0.1 - 1.0 / (omega * 1.0e-6), 1.0e-2);

    // At 1 / sqrt(LC) the series pair cancels.
    setImpedanceLeafValue (inductor, 0.25f);
    // 1 / sqrt (0.25 * 1e-6) = 2000 is the omega in use, and the series node has followed the new
    // inductor value without being evaluated here.
    EXPECT_NEAR (std::abs (impedanceAt (resonant, omega)), 0.0, 1.0e-3);
}

TEST (ImpedanceNodes, ReleasingANodeClearsIt)
{
    ImpedanceNode a, b, series;
    makeConstantNode (a, 1.0f);
    makeCapacitorNode (b, 1.0e-9f);
    makeSeriesNode (series, a, b);
    // Release empties the vectors and sets the lengths to -1, not 0. The links go too, so a later
    // change cannot reach other nodes through a released one.
    releaseImpedanceNode (series);

    EXPECT_TRUE (series.num.empty());
    EXPECT_TRUE (series.den.empty());
    EXPECT_EQ (series.numLen, -1);
    EXPECT_EQ (series.denLen, -1);
    EXPECT_EQ (series.kind, ImpedanceNodeKind::none);
    EXPECT_EQ (series.operands[0], nullptr);
    EXPECT_EQ (series.dependents[0], nullptr);
}

//==============================================================================
TEST (PassiveNetwork, IsBuiltWithTheDrawnComponents)
{
    // Nodes 0 to 15 are the components. Their values are compared exactly, as this test calls no
    // setter that could have moved them.
    struct Leaf { int node; ImpedanceNodeKind kind; float value; };
    const Leaf leaves[] =
    {
        { 0,  ImpedanceNodeKind::resistor,  20001.0f }, { 1,  ImpedanceNodeKind::resistor,  1.0f },
        { 2,  ImpedanceNodeKind::capacitor, 14.4e-9f }, { 3,  ImpedanceNodeKind::inductor,  0.175f },
        { 4,  ImpedanceNodeKind::resistor,  1.0f },     { 5,  ImpedanceNodeKind::resistor,  100.0f },
        { 6,  ImpedanceNodeKind::resistor,  2107.0f },  { 7,  ImpedanceNodeKind::resistor,  1.0f },
        { 8,  ImpedanceNodeKind::resistor,  150.0f },   { 9,  ImpedanceNodeKind::capacitor, 127.0e-9f },
        { 10, ImpedanceNodeKind::resistor,  1.0f },     { 11, ImpedanceNodeKind::capacitor, 47.0e-9f },
        { 12, ImpedanceNodeKind::resistor,  2000.0f },  { 13, ImpedanceNodeKind::capacitor, 1.0e-6f },
        { 14, ImpedanceNodeKind::resistor,  1.0f },     { 15, ImpedanceNodeKind::resistor,  20000.0f },
    };

    const PultecStructCPP passive;
    const auto& nodes = passive.getNetwork().nodes;

    for (const auto& leaf : leaves)
    {
        EXPECT_EQ (nodes[leaf.node].kind, leaf.kind) << leaf.node;
        EXPECT_EQ (passive.getLeafValue (leaf.node), leaf.value) << leaf.node;
    }

    // Nodes 16 to 31 combine lower-numbered ones, with -1 for an unused operand. The lengths count
    // coefficients, zero terms included: node 16, a capacitor and an inductor in series, is (1 +
    // LC s^2) / (C s), which takes three above and two below.
    struct Combination { int node; ImpedanceNodeKind kind; int operands[3]; int numLen, denLen; };
    // Multiplying polynomials of lengths a and b gives a + b - 1 coefficients. Node 30 joins two
    // nodes of 3 / 3 and gets 5 / 5; node 31 joins 1 / 2 with 3 / 3 and gets 4 / 4.
    const Combination combinations[] =
    {
        { 16, ImpedanceNodeKind::series,      { 2, 3, -1 },    3, 2 },
        { 17, ImpedanceNodeKind::series,      { 4, 5, -1 },    1, 1 },
        { 18, ImpedanceNodeKind::series,      { 16, 17, -1 },  3, 2 },
        { 19, ImpedanceNodeKind::parallel,    { 18, 1, -1 },   3, 3 },
        { 20, ImpedanceNodeKind::series,      { 0, 19, -1 },   3, 3 },
        { 21, ImpedanceNodeKind::series,      { 8, 9, -1 },    2, 2 },
        { 22, ImpedanceNodeKind::parallel,    { 7, 21, -1 },   2, 2 },
        { 23, ImpedanceNodeKind::series,      { 6, 22, -1 },   2, 2 },
        { 24, ImpedanceNodeKind::parallel,    { 10, 11, -1 },  1, 2 },
        { 25, ImpedanceNodeKind::series,      { 24, 12, -1 },  2, 2 },
        { 26, ImpedanceNodeKind::parallel,    { 13, 14, -1 },  1, 2 },
        { 27, ImpedanceNodeKind::deltaWyeLeg, { 25, 23, 15 },  3, 3 },
        { 28, ImpedanceNodeKind::deltaWyeLeg, { 25, 15, 23 },  3, 3 },
        { 29, ImpedanceNodeKind::deltaWyeLeg, { 15, 23, 25 },  3, 3 },
        { 30, ImpedanceNodeKind::series,      { 20, 27, -1 },  5, 5 },
        { 31, ImpedanceNodeKind::series,      { 26, 29, -1 },  4, 4 },
    };

    for (const auto& c : combinations)
    {
        const auto& node = nodes[c.node];
        EXPECT_EQ (node.kind, c.kind) << c.node;
        // The lengths are kept beside the vectors, so both are held against the same figure; a
        // difference between them would mean one is out of date.
        EXPECT_EQ (node.numLen, c.numLen) << c.node;
        EXPECT_EQ (node.denLen, c.denLen) << c.node;
        EXPECT_EQ ((int) node.num.size(), c.numLen) << c.node;
        EXPECT_EQ ((int) node.den.size(), c.denLen) << c.node;

        for (int k = 0; k < 3; ++k)
            EXPECT_EQ (node.operands[k], c.operands[k] < 0 ? nullptr : &nodes[c.operands[k]]) << c.node;
    }

    // Of the three star legs only two lead on, one to each arm of the divider. Node 28 is still
    // evaluated with the others, but a change in it ends there.
    EXPECT_EQ (nodes[N::wyeLegLoCutResistor].dependents[0], nullptr) << "no output uses node 28";
    EXPECT_EQ (nodes[N::wyeLegLoCutHiCut].dependents[0], &nodes[N::inputArm]);
    EXPECT_EQ (nodes[N::wyeLegResistorHiCut].dependents[0], &nodes[N::outputArm]);
}

TEST (PassiveNetwork, KnobsMoveTheirLeavesThroughTheFittedLaws)
{
    // Lo cut is 780 times the tapered knob plus 1, so 5 gives 50 * 780 + 1 = 39001 and 10 gives
    // 256 * 780 + 1 = 199681. Hi cut swaps its two legs completely, 2107 and 1 becoming 1 and
    // 2107, while the series leg of hi boost stops at 111.
    struct Case { const char* name; Setter setter; float value; int node; float expected; float tolerance; };
    // The capacitors fall roughly as 1 / f: for hi cut, 103.6 nF at 5 kHz and 25.84 nF at 20 kHz.
    // The 30.5 Hz rows show that a lo frequency between whole hertz gets values of its own and is
    // not rounded.
    const Case cases[] =
    {
        { "lo boost 10",        setLoBoost,          10.0f,    N::loBoostControl,           19969.0f,   0.5f },
        { "lo cut 10",          setLoCut,            10.0f,    N::loCutControl,             199681.0f,  5.0f },
        { "lo cut 5",           setLoCut,            5.0f,     N::loCutControl,             39001.0f,   0.0f },
        { "hi boost 10 series", setHiBoost,          10.0f,    N::hiBoostSeriesLeg,         111.0f,     0.01f },
        { "hi boost 10 shunt",  setHiBoost,          10.0f,    N::hiBoostShuntLeg,          19891.0f,   0.01f },
        { "hi boost 0 series",  setHiBoost,          0.0f,     N::hiBoostSeriesLeg,         20001.0f,   0.0f },
        { "bandwidth 10",       setHiBoostBandwidth, 10.0f,    N::hiBoostBandwidthResistor, 13027.0f,   0.01f },
        { "hi cut 0 series",    setHiCut,            0.0f,     N::hiCutSeriesLeg,           2107.0f,    0.0f },
        { "hi cut 0 shunt",     setHiCut,            0.0f,     N::hiCutShuntLeg,            1.0f,       0.0f },
        { "hi cut 10 series",   setHiCut,            10.0f,    N::hiCutSeriesLeg,           1.0f,       0.0f },
        { "hi cut 10 shunt",    setHiCut,            10.0f,    N::hiCutShuntLeg,            2107.0f,    0.0f },
        { "3 kHz capacitor",    setHiBoostFrequency, 3000.0f,  N::hiBoostCapacitor,         15.0e-9f,   0.01e-9f },
        { "3 kHz inductor",     setHiBoostFrequency, 3000.0f,  N::hiBoostInductor,          0.1825f,    0.0001f },
        { "28 kHz capacitor",   setHiBoostFrequency, 28000.0f, N::hiBoostCapacitor,         1.0e-9f,    0.001e-9f },
        { "lo freq 30 cut cap", setLoFrequency,      30.0f,    N::loCutCapacitor,           21.77e-9f,  0.01e-9f },
        { "lo freq 30 boost",   setLoFrequency,      30.0f,    N::loBoostCapacitor,         0.400e-6f,  0.001e-6f },
        { "lo freq 30.5 cut",   setLoFrequency,      30.5f,    N::loCutCapacitor,           21.47e-9f,  0.01e-9f },
        { "lo freq 30.5 boost", setLoFrequency,      30.5f,    N::loBoostCapacitor,         0.394e-6f,  0.001e-6f },
        { "hi cut 5 kHz",       setHiCutFrequency,   5000.0f,  N::hiCutCapacitor,           103.6e-9f,  0.1e-9f },
        { "hi cut 20 kHz",      setHiCutFrequency,   20000.0f, N::hiCutCapacitor,           25.84e-9f,  0.01e-9f },
    };

    for (const auto& c : cases)
    {
        // A new model for each case, so only the setter under test can have moved the leaf.
        PultecStructCPP passive;
        c.setter (passive, c.value);
        EXPECT_NEAR (passive.getLeafValue (c.node), c.expected, c.tolerance) << c.name;
    }

    // Both pots' legs always add up to the whole pot.
    for (auto knob : { 0.0f, 3.3f, 7.0f, 10.0f })
    {
        // Hi boost gives 20001 + 1 at knob 0 and 111 + 19891 at knob 10, both 20002. A leg changed
        // without its partner would break the sum.
        PultecStructCPP passive;
        passive.setHiBoost (knob);
        passive.setHiCut (knob);
        EXPECT_NEAR (passive.getLeafValue (0) + passive.getLeafValue (1), 20002.0f, 0.01f);
        EXPECT_NEAR (passive.getLeafValue (6) + passive.getLeafValue (7), 2108.0f, 0.01f);
    }
}

TEST (PassiveNetwork, TheHiBoostLawsResonateAtTheChosenFrequency)
{
    PultecStructCPP passive;

    for (auto hz : { 3000.0f, 4000.0f, 8000.0f, 16000.0f, 20000.0f, 28000.0f })
    {
        passive.setHiBoostFrequency (hz);
        // The two components are judged by their product: 1 / (2 pi sqrt (LC)) may miss the
        // requested frequency by 2.5 % at most.
        const auto c = passive.getLeafValue (N::hiBoostCapacitor);
        const auto l = passive.getLeafValue (N::hiBoostInductor);
        const auto resonance = 1.0 / (2.0 * juce::MathConstants<double>::pi * std::sqrt ((double) c * l));
        EXPECT_NEAR (resonance / hz, 1.0, 0.025) << hz;
    }

    // At 3 kHz the laws give 15 nF and 0.1825 H, which resonate near 3042 Hz, about 1.4 % above
    // the setting. This check pins that offset down, so laws changed to hit 3000 Hz exactly would
    // fail here.
    passive.setHiBoostFrequency (3000.0f);
    const auto c = passive.getLeafValue (N::hiBoostCapacitor);
    const auto l = passive.getLeafValue (N::hiBoostInductor);
    EXPECT_NEAR (1.0 / (2.0 * juce::MathConstants<double>::pi * std::sqrt ((double) c * l)), 3040.0, 5.0);
}

TEST (PassiveNetwork, OnlyTheHiCutFrequencyIsLimitedByTheModel)
{
    struct Case { float request, behavesAs; };
    const Case cases[] = { { 3000.0f, 5000.0f }, { 25000.0f, 20000.0f }, { 10000.0f, 10000.0f } };

    for (const auto& c : cases)
    {
        PultecStructCPP requested, reference;
        // The limit of 5 to 20 kHz acts on the component value and not on the stored request: 3000
        // gives the capacitor of 5000 while the getter still answers 3000. The effective frequency
        // can therefore not be read from the getter.
        requested.setHiCutFrequency (c.request);
        reference.setHiCutFrequency (c.behavesAs);
        EXPECT_EQ (requested.getLeafValue (N::hiCutCapacitor), reference.getLeafValue (N::hiCutCapacitor));
        EXPECT_EQ (requested.getHiCutFrequency(), c.request) << "the request is stored as made";
    }
}

//==============================================================================
TEST (PassiveNetwork, WithEveryKnobAtZeroTheSectionIsFlat)
{
    auto probe = ResponseProbe::logSpaced (20, 20000, 600);

    // Flat means 0 dB with the makeup gain included; the divider alone loses about 22 dB, which is
    // the factor 12.531507 used further down.
    for (auto db : probe.decibelsOf (makeNeutralPassive()))
        EXPECT_NEAR (db, 0.0f, 0.01f);

    for (auto db : probe.decibelsOf (PultecStructCPP()))
        EXPECT_NEAR (db, 0.0f, 0.01f) << "the network as built is flat too";
}

TEST (PassiveNetwork, CurvesMatchTheUnitsMeasuredPoints)
{
    // The expected values have one decimal, so 0.06 dB covers their rounding of up to 0.05 dB and
    // little more. Each case turns a single knob up from neutral, with the frequency controls at
    // 20 Hz, 3 kHz and 5 kHz.
    struct Case { const char* name; Setter setter; float knob; float hz; float expectedDb; };
    const Case cases[] =
    {
        { "lo boost 10 at 20 Hz",   setLoBoost, 10.0f, 20.0f,    14.3f },
        { "lo boost 10 at 1 kHz",   setLoBoost, 10.0f, 1000.0f,  0.1f },
        { "lo cut 10 at 20 Hz",     setLoCut,   10.0f, 20.0f,    -17.2f },
        { "hi boost 10 at 3 kHz",   setHiBoost, 10.0f, 3000.0f,  20.2f },
        { "hi boost 10 at 10 kHz",  setHiBoost, 10.0f, 10000.0f, 6.6f },
        { "hi cut 10 at 3 kHz",     setHiCut,   10.0f, 3000.0f,  -11.3f },
        { "hi cut 10 at 20 kHz",    setHiCut,   10.0f, 20000.0f, -21.0f },
    };

    for (const auto& c : cases)
    {
        auto passive = makeNeutralPassive();
        c.setter (passive, c.knob);
        EXPECT_NEAR (decibelsAt (passive, c.hz), c.expectedDb, 0.06f) << c.name;
    }
}

TEST (PassiveNetwork, EachKnobMovesTheCurveTheWayItsNameSays)
{
    // direction is 1 for a control that boosts and -1 for one that cuts, so a single greater-than
    // check serves both.
    struct Case { const char* name; Setter setter; float hz; float direction; };
    const Case cases[] =
    {
        { "lo boost raises the lows",   setLoBoost, 20.0f,    1.0f },
        { "lo cut lowers the lows",     setLoCut,   20.0f,    -1.0f },
        { "hi boost raises its band",   setHiBoost, 3000.0f,  1.0f },
        { "hi cut lowers the highs",    setHiCut,   20000.0f, -1.0f },
    };

    for (const auto& c : cases)
    {
        // The sweep starts from the flat 0 dB, and each position has to go strictly further than
        // the one before. 7.9 and 8.0 lie on either side of the change in the taper, where laws
        // that did not meet properly could make the curve step back.
        auto previous = 0.0f;

        for (auto knob : { 1.0f, 2.5f, 4.0f, 5.5f, 7.0f, 7.9f, 8.0f, 9.0f, 10.0f })
        {
            auto passive = makeNeutralPassive();
            c.setter (passive, knob);
            const auto db = decibelsAt (passive, c.hz);
            EXPECT_GT (c.direction * (db - previous), 0.0f) << c.name << ", knob " << knob;
            previous = db;
        }
    }
}

TEST (PassiveNetwork, FrequencyAndBandwidthControlsMoveTheirBands)
{
    // A higher lo frequency carries the lo boost further up.
    auto previous = 0.0f;

    for (auto hz : { 20.0f, 30.0f, 60.0f, 100.0f })
    {
        auto passive = makeNeutralPassive();
        passive.setLoBoost (10.0f);
        passive.setLoFrequency (hz);
        // 200 Hz lies above all four settings, on the falling side of the boost, so a higher
        // setting must leave more gain there.
        const auto at200 = decibelsAt (passive, 200.0f);
        EXPECT_GT (at200, previous) << hz;
        previous = at200;
    }

    // The hi boost's peak follows its frequency control.
    auto probe = ResponseProbe::logSpaced (1000, 40000, 800);
    auto previousPeak = 0.0f;

    for (auto hz : { 3000.0f, 4000.0f, 5000.0f, 8000.0f, 12000.0f, 16000.0f, 20000.0f, 28000.0f })
    {
        auto passive = makeNeutralPassive();
        passive.setHiBoost (5.0f);
        passive.setHiBoostFrequency (hz);
        const auto curve = probe.decibelsOf (passive);
        // The peak is read off the probe's grid, whose 800 points from 1 to 40 kHz are about 0.5 %
        // apart, fine enough for the 10 % allowed below.
        const auto peak = probe.hz[(size_t) std::distance (curve.begin(), std::max_element (curve.begin(), curve.end()))];
        EXPECT_GT (peak, previousPeak) << hz;
        EXPECT_NEAR (peak / hz, 1.0f, 0.1f) << hz;
        previousPeak = peak;
    }

    // A higher hi cut frequency leaves more of the mid highs alone.
    auto previousCut = -100.0f;

    for (auto hz : { 5000.0f, 10000.0f, 20000.0f })
    {
        auto passive = makeNeutralPassive();
        passive.setHiCut (5.0f);
        passive.setHiCutFrequency (hz);
        // These gains are negative, so a smaller cut is a greater value, and the starting value of
        // -100 lets the first comparison pass.
        const auto at5k = decibelsAt (passive, 5000.0f);
        EXPECT_GT (at5k, previousCut) << hz;
        previousCut = at5k;
    }

    // More bandwidth widens the hi boost: further out it keeps more of its peak.
    auto previousShare = 0.0f;

    for (auto bandwidth : { 0.0f, 2.0f, 5.0f, 10.0f })
    {
        auto passive = makeNeutralPassive();
        passive.setHiBoost (10.0f);
        passive.setHiBoostBandwidth (bandwidth);
        // The share is a ratio of decibels. With the bandwidth at 0 it is about 6.6 / 20.2 = 0.33,
        // going by the measured points above. Comparing shares and not gains allows for a peak
        // that changes with the bandwidth as well.
        const auto share = decibelsAt (passive, 10000.0f) / decibelsAt (passive, 3000.0f);
        EXPECT_GT (share, previousShare) << bandwidth;
        previousShare = share;
    }
}

//==============================================================================
TEST (PassiveNetwork, AKnobReevaluatesExactlyTheNodesAboveItsLeaves)
{
    // Each set lists the leaves a control moves and the nodes that depend on them. Lo boost moves
    // leaf 14, which feeds 26, which feeds 31. Lo cut passes through the star legs 27 to 29 and so
    // reaches both arms. A number missing from the result means a stale node, an extra one a link
    // that should not exist.
    struct Case { const char* name; Setter setter; float value; std::set<int> changed; };
    const Case cases[] =
    {
        { "lo boost",           setLoBoost,          6.0f,     { 14, 26, 31 } },
        { "lo cut",             setLoCut,            6.0f,     { 10, 24, 25, 27, 28, 29, 30, 31 } },
        { "lo frequency",       setLoFrequency,      60.0f,    { 11, 13, 24, 25, 26, 27, 28, 29, 30, 31 } },
        { "hi boost",           setHiBoost,          6.0f,     { 0, 1, 19, 20, 30 } },
        { "hi boost bandwidth", setHiBoostBandwidth, 6.0f,     { 4, 17, 18, 19, 20, 30 } },
        { "hi boost frequency", setHiBoostFrequency, 8000.0f,  { 2, 3, 16, 18, 19, 20, 30 } },
        { "hi cut",             setHiCut,            6.0f,     { 6, 7, 22, 23, 27, 28, 29, 30, 31 } },
        { "hi cut frequency",   setHiCutFrequency,   10000.0f, { 9, 21, 22, 23, 27, 28, 29, 30, 31 } },
    };

    for (const auto& c : cases)
    {
        const auto before = makeNeutralPassive();
        // The copy's links must lead to its own nodes; otherwise the setter would alter before and
        // leave after out of date.
        auto after = before;
        c.setter (after, c.value);

        std::set<int> changed;

        for (int i = 0; i < N::numNodes; ++i)
            if (! sameCoefficients (before.getNetwork().nodes[i], after.getNetwork().nodes[i]))
                changed.insert (i);

        EXPECT_EQ (changed, c.changed) << c.name;

        // What the dependents hold equals a full re-evaluation of the network.
        auto full = after.getNetwork();

        // Operands have lower numbers than the nodes they feed, so one upward pass is enough. With
        // the links set to null an evaluation cannot run on into the dependents, so each node is
        // computed once from operands already up to date. The links are put back afterwards.
        for (int i = N::resonantLC; i < N::numNodes; ++i)
        {
            auto& node = full.nodes[i];
            const auto dependents = std::vector<ImpedanceNode*> (std::begin (node.dependents), std::end (node.dependents));
            std::fill (std::begin (node.dependents), std::end (node.dependents), nullptr);
            evaluateImpedanceNode (node);
            std::copy (dependents.begin(), dependents.end(), std::begin (node.dependents));
        }

        for (int i = 0; i < N::numNodes; ++i)
            EXPECT_TRUE (sameCoefficients (full.nodes[i], after.getNetwork().nodes[i])) << c.name << ", node " << i;
    }
}

TEST (PassiveNetwork, ACopiedModelIsIndependentOfItsOriginal)
{
    const auto original = makeNeutralPassive();
    auto copy = original;
    copy.setLoBoost (10.0f);
    copy.setHiCut (10.0f);

    // The original is read after the copy has been changed; a link still leading back to it would
    // have moved these two points.
    EXPECT_NEAR (decibelsAt (original, 20.0f), 0.0f, 0.01f);
    EXPECT_NEAR (decibelsAt (original, 20000.0f), 0.0f, 0.01f);

    auto fresh = makeNeutralPassive();
    fresh.setLoBoost (10.0f);
    fresh.setHiCut (10.0f);

    auto probe = ResponseProbe::logSpaced (6, 50000, 200);
    // The curves must agree exactly, as a changed copy has been through the same setters in the
    // same order as the model built anew.
    EXPECT_EQ (probe.decibelsOf (copy), probe.decibelsOf (fresh));

    // Links are checked by address as well, since one that leads outside the copy's own array of
    // nodes might not show in the curves.
    for (int i = 0; i < N::numNodes; ++i)
        for (auto* link : copy.getNetwork().nodes[i].dependents)
            EXPECT_TRUE (link == nullptr || (link >= copy.getNetwork().nodes && link < copy.getNetwork().nodes + N::numNodes));
}

TEST (PassiveNetwork, LargeDividerProductsStayWithinSinglePrecision)
{
    // Lo boost and lo cut fully up at 20 Hz: the divider's products reach ~1e25 in the
    // audio band, far past what a float can square.
    auto passive = makeNeutralPassive();
    passive.setLoBoost (10.0f);
    passive.setLoCut (10.0f);
    passive.setHiBoost (10.0f);
    passive.setHiCut (10.0f);

    const auto& input = passive.getNetwork().nodes[N::inputArm];
    const auto& output = passive.getNetwork().nodes[N::outputArm];
    auto probe = ResponseProbe::logSpaced (6, 50000, 500);
    const auto curve = probe.decibelsOf (passive);

    auto largest = 0.0;

    for (size_t i = 0; i < curve.size(); ++i)
    {
        const auto omega = (double) probe.omegas[i];
        // The divider is Zout / (Zin + Zout). Multiplied through by both denominators it becomes
        // upper / (upper + lower), with upper the output numerator times the input denominator and
        // lower the other way round.
        const auto upper = evaluate (output.num, omega) * evaluate (input.den, omega);
        const auto lower = evaluate (input.num, omega) * evaluate (output.den, omega);
        largest = std::max (largest, std::abs (upper));
        // The factor is a gain of about 21.96 dB, which makes up for the divider's loss so that
        // neutral knobs read 0 dB. The reference stays in double, where the square of 1e25 fits
        // easily.
        const auto expected = 20.0 * std::log10 (std::abs (upper / (upper + lower)) * 12.531507);
        EXPECT_NEAR (curve[i], expected, 0.01) << probe.hz[i] << " Hz";
    }

    // A float ends near 3.4e38, while 1e25 squared is 1e50. If other component laws made the
    // products small, this check would fail, and the test could not go on passing without reaching
    // the range it is about.
    EXPECT_GT (largest * largest, (double) std::numeric_limits<float>::max()) << "the case the scaling is for";
}

TEST (PassiveNetwork, ExtremeKnobSettingsGiveFiniteCurvesOnEveryGrid)
{
    auto chart = ResponseProbe::logSpaced (6, 50000, 1250);
    // The zeros only size the probe's arrays to 8192 entries; makeBinFrequencyGrid then sets up
    // the grid over those same arrays. They have to stay in place while the grid is used.
    ResponseProbe bins (std::vector<float> (8192, 0.0f));
    makeBinFrequencyGrid (bins.grid, 192000.0f, 8192, bins.magnitudes.data(), bins.omegas.data());

    // The five bits of combination choose the end of travel for each knob: 5 is binary 00101, with
    // lo boost and hi boost up and the others down. Two values for each of the three frequencies
    // make it 32 * 8 = 256 settings, each run on both grids.
    for (int combination = 0; combination < 32; ++combination)
        for (auto loHz : { 20.0f, 100.0f })
            for (auto hiBoostHz : { 3000.0f, 28000.0f })
                for (auto hiCutHz : { 5000.0f, 20000.0f })
                {
                    PultecStructCPP passive;
                    passive.setLoFrequency (loHz);
                    passive.setHiBoostFrequency (hiBoostHz);
                    passive.setHiCutFrequency (hiCutHz);
                    passive.setLoBoost ((combination & 1) ? 10.0f : 0.0f);
                    passive.setLoCut ((combination & 2) ? 10.0f : 0.0f);
                    passive.setHiBoost ((combination & 4) ? 10.0f : 0.0f);
                    passive.setHiBoostBandwidth ((combination & 8) ? 10.0f : 0.0f);
                    passive.setHiCut ((combination & 16) ? 10.0f : 0.0f);

                    for (auto* probe : { &chart, &bins })
                    {
                        const auto curve = probe->decibelsOf (passive);
                        // The limits catch more than isfinite alone: a curve that collapsed to
                        // almost nothing or ran far upwards would be finite and still wrong.
                        EXPECT_TRUE (std::all_of (curve.begin(), curve.end(), [] (float db)
                                                  { return std::isfinite (db) && db > -200.0f && db < 60.0f; }))
                            << "knobs " << combination << ", " << loHz << " / " << hiBoostHz << " / " << hiCutHz;
                    }
                }
}

TEST (PassiveNetwork, DestroyingTheNetworkReleasesEveryNode)
{
    PassiveEqNetwork network;
    // Build and destroy are called directly, without the model class around them, so the nodes can
    // still be inspected after their release.
    buildPassiveNetwork (network);
    destroyPassiveNetwork (network);

    for (const auto& node : network.nodes)
    {
        EXPECT_TRUE (node.num.empty());
        EXPECT_EQ (node.numLen, -1);
        EXPECT_EQ (node.kind, ImpedanceNodeKind::none);
    }

    // Evaluating a released network adds nothing and reads nothing.
    ResponseProbe probe { 1000.0f };
    // The probe starts at magnitude 1 and a response multiplies into it, so a value of exactly 1
    // shows that the empty network left the grid alone.
    evaluateNetworkMagnitude (probe.grid, network);
    EXPECT_EQ (probe.magnitudes[0], 1.0f);
}
