/*
 * Pins the arithmetic behind the chart's handles with worked numbers: dragged decibels to knob
 * positions, wheel movement to new values, pixels to frequency and value, and where a handle's
 * text box goes. Those tests call the rules directly with plain inputs and need no plug-in
 * instance. The last test does build one, because gesture sets act on the parameter store and,
 * through it, on the host. It opens and closes sets in the order a press, a wheel burst and a late
 * write would, and compares the store's gesture depth with the begin and end events the host
 * receives.
 */
#include "chart/handles/HandleAxes.h"
#include "chart/handles/HandleGestureSets.h"
#include "chart/handles/HandleWheelSteps.h"
#include "chart/handles/PassiveAmountCurves.h"
#include "chart/handles/TextBoxPlacement.h"
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "core/ValueRanges.h"
#include "support/ParameterRecorders.h"
#include <gtest/gtest.h>

using namespace lmt::test;

TEST (PassiveAmountCurves, DraggedDecibelsBecomeTheKnobValuesThatGiveThem)
{
    // At 0 dB the lo boost row expects -0.0066, so the curve itself does not hold its result at
    // zero. The expected knobs are rounded figures, hence the tolerance of 0.0015 below.
    const struct { const char* curve; float dB; float knob; } cases[] {
        { "lo boost", 0.0f, -0.0066f }, { "lo boost", 5.0f, 2.047f }, { "lo boost", 10.0f, 7.004f }, { "lo boost", 15.0f, 10.611f },
        { "lo cut", 0.0f, 0.0154f }, { "lo cut", 5.0f, 2.417f }, { "lo cut", 15.0f, 9.196f }, { "lo cut", 20.0f, 10.760f },
        { "hi cut", 0.1f, 0.610f }, { "hi cut", 1.0f, 2.133f }, { "hi cut", 15.0f, 9.959f }, { "hi cut", 0.05f, 0.319f },
        { "hi boost", 1.0f, 1.248f }, { "hi boost", 5.0f, 4.875f }, { "hi boost", 10.0f, 7.588f }, { "hi boost", 20.0f, 9.972f },
    };

    for (const auto& c : cases)
    {
        // The name is wrapped in a juce::String so that == compares text; on two char pointers it
        // would compare addresses. A name that matches none of the first three falls through to
        // the hi boost at bandwidth 0.
        const juce::String curve (c.curve);
        const auto knob = curve == "lo boost" ? PassiveAmountCurves::loBoostKnob (c.dB)
                        : curve == "lo cut"   ? PassiveAmountCurves::loCutKnob (c.dB)
                        : curve == "hi cut"   ? PassiveAmountCurves::hiCutKnob (c.dB)
                                              : PassiveAmountCurves::hiBoostKnob (c.dB, 0.0f);
        EXPECT_NEAR (knob, c.knob, 0.0015f) << c.curve << " " << c.dB;
    }

    // A broader hi boost needs more knob for the same boost.
    EXPECT_GT (PassiveAmountCurves::hiBoostKnob (10.0f, 10.0f), PassiveAmountCurves::hiBoostKnob (10.0f, 0.0f));
}

TEST (HandleWheelSteps, QMovesByAFactorPerStepAtLeastAHundredthAndStaysInRange)
{
    // The fields are deltaX, deltaY, isReversed, isSmooth and isInertial, so this is one full
    // notch upwards.
    const auto up = juce::MouseWheelDetails { 0.0f, 1.0f, false, false, false };
    const auto reversed = juce::MouseWheelDetails { 0.0f, 1.0f, true, false, false };
    const auto sideways = juce::MouseWheelDetails { -0.5f, 0.2f, false, false, false };
    EXPECT_EQ (HandleWheelSteps::delta (up), 1.0f);
    EXPECT_EQ (HandleWheelSteps::delta (reversed), -1.0f);
    // With movement on both axes the result here is the horizontal -0.5, not the vertical 0.2 and
    // not their sum.
    EXPECT_EQ (HandleWheelSteps::delta (sideways), -0.5f);

    // The factor is 10 to the power of 0.3 times the delta, about 1.995, so a notch up nearly
    // doubles Q and a notch down undoes it.
    EXPECT_NEAR (HandleWheelSteps::nextQ (1.0f, 1.0f), std::pow (10.0f, 0.3f), 1.0e-4f);
    EXPECT_NEAR (HandleWheelSteps::nextQ (1.0f, -1.0f), std::pow (10.0f, -0.3f), 1.0e-4f);
    EXPECT_EQ (HandleWheelSteps::nextQ (10.0f, 1.0f), 10.0f);                  // clamped: nothing changes
    EXPECT_EQ (HandleWheelSteps::nextQ (0.1f, -1.0f), 0.1f);
    // The factor alone would give about 2.0014, a move of less than 0.01, so the least step takes
    // over.
    EXPECT_NEAR (HandleWheelSteps::nextQ (2.0f, 0.001f), 2.01f, 1.0e-5f);      // a tiny step still moves
    EXPECT_NEAR (HandleWheelSteps::nextQ (-1.0f, 1.0f), 0.1f * std::pow (10.0f, 0.3f), 1.0e-4f);   // unknown Q starts at 0.1
}

TEST (HandleWheelSteps, ResonanceAndBandwidthStepAShareOfTheirRanges)
{
    const auto resonance = parameterRangeFor (HPF_L_RESONANCE);
    // A full notch moves the resonance by 15; from 95 that would reach 110, which is held at 100
    // below.
    EXPECT_EQ (HandleWheelSteps::nextResonance (40.0f, 1.0f, resonance), 55.0f);
    EXPECT_EQ (HandleWheelSteps::nextResonance (40.0f, -1.0f, resonance), 25.0f);
    EXPECT_EQ (HandleWheelSteps::nextResonance (95.0f, 1.0f, resonance), 100.0f);
    EXPECT_EQ (HandleWheelSteps::nextResonance (40.0f, 0.001f, resonance), 40.0f);  // at least 0.1, then snapped to a whole step

    const auto bandwidth = parameterRangeFor (PUL_L_HI_BOOST_BANDWIDTH);
    // One notch is 0.15 of the 0 to 10 range, so 1.5. For the delta of 0.001 below, that share is
    // 0.0015, which is raised to 0.01.
    EXPECT_NEAR (HandleWheelSteps::nextBandwidth (5.0f, 1.0f, bandwidth), 6.5f, 1.0e-4f);
    EXPECT_NEAR (HandleWheelSteps::nextBandwidth (9.99f, 1.0f, bandwidth), 10.0f, 1.0e-6f);
    EXPECT_NEAR (HandleWheelSteps::nextBandwidth (5.0f, 0.001f, bandwidth), 5.01f, 1.0e-5f);

    // SHARP (0) is the range's start: down stays there, up leaves it, and down reaches it.
    EXPECT_EQ (HandleWheelSteps::nextBandwidth (0.0f, -1.0f, bandwidth), 0.0f);
    EXPECT_GT (HandleWheelSteps::nextBandwidth (0.0f, 1.0f, bandwidth), 0.0f);
    // A full notch down from 0.1 would land at -1.4 and is held at 0.
    EXPECT_EQ (HandleWheelSteps::nextBandwidth (0.1f, -1.0f, bandwidth), 0.0f);
    EXPECT_EQ (HandleWheelSteps::nextBandwidth (10.0f, 1.0f, bandwidth), 10.0f);
}

TEST (HandleWheelSteps, NoWheelStepMovesABandwidthAgainstItsDirectionAndTheStepsSpanTheRange)
{
    const auto range = parameterRangeFor (PUL_L_HI_BOOST_BANDWIDTH);
    // The checks below use 0 and 10 as literals, so a changed range shows up here first.
    EXPECT_EQ (range.start, 0.0);
    EXPECT_EQ (range.end, 10.0);

    // Counting in whole tenths and dividing avoids the rounding error that adding 0.1 a hundred
    // times would build up.
    for (int tenths = 0; tenths <= 100; ++tenths)
    {
        const auto b = (float) tenths / 10.0f;

        for (float d : { 1.0f, 0.25f, 0.001f, -0.001f, -0.25f, -1.0f })
        {
            const auto next = HandleWheelSteps::nextBandwidth (b, d, range);
            // Equality is allowed because at an end of the range a step has nowhere to go.
            EXPECT_TRUE (d > 0.0f ? next >= b : next <= b) << b << " " << d << " gave " << next;
            EXPECT_TRUE (next >= 0.0f && next <= 10.0f) << b << " " << d;
        }
    }

    // Notch after notch the wheel walks from one end to the other and back.
    for (float d : { 1.0f, -1.0f })
    {
        auto b = d > 0.0f ? 0.0f : 10.0f;

        // At about 1.5 a notch a hundred notches are far more than the walk needs; the surplus
        // checks that the value stays at the end.
        for (int i = 0; i < 100; ++i)
            b = HandleWheelSteps::nextBandwidth (b, d, range);

        EXPECT_EQ (b, d > 0.0f ? 10.0f : 0.0f);
    }
}

TEST (HandleAxes, PositionsMapToValuesHeldInTheBandsLimits)
{
    HandleAxes axes;
    // The ranges are what the chart spans, the limits what the band accepts. Three decades over
    // 300 pixels make 100 pixels a decade, so x = 100 is 10 times 10 Hz.
    axes.frequencyRange = { 10.0f, 10000.0f };
    axes.valueRange = { -15.0f, 15.0f };
    axes.frequencyLimits = { 20.0f, 5000.0f };
    axes.valueLimits = { -15.0f, 15.0f };
    axes.width = 300;
    axes.height = 300;

    EXPECT_TRUE (axes.isDrawable());
    EXPECT_NEAR (axes.xToFrequency (100.0f), 100.0f, 1.0e-3f);
    EXPECT_NEAR (axes.xToFrequency (200.0f), 1000.0f, 1.0e-2f);
    // The bare mapping would give about 3.2 Hz here and 100 kHz at x = 400, so both results come
    // from the limits.
    EXPECT_EQ (axes.xToFrequency (-50.0f), 20.0f);            // left of the chart: the lowest frequency
    EXPECT_EQ (axes.xToFrequency (400.0f), 5000.0f);          // right of it: the highest
    EXPECT_NEAR (axes.yToValue (150.0f), 0.0f, 1.0e-5f);
    // Pixels grow downwards, so y = 0 is the highest value; y = 900 would map to -75 before it is
    // held.
    EXPECT_EQ (axes.yToValue (0.0f), 15.0f);
    EXPECT_EQ (axes.yToValue (900.0f), -15.0f);               // below the chart: the lowest value

    axes.height = 0;
    EXPECT_FALSE (axes.isDrawable());
}

TEST (TextBoxPlacement, EachBandKindPutsItsBoxOnItsSideAndKeepsItInTheArea)
{
    // The area runs from 45 to 1028 across and from 10 to 369 down.
    const juce::Rectangle<int> area { 45, 10, 983, 359 };     // a chart of 1038 x 379
    const float offset = 12.5f;
    const int h = 72;

    // The box is centred: 500 less half of 94 is 453. At the right edge it stops at 1028 - 94 =
    // 934, or 10 less with a margin.
    EXPECT_EQ (TextBoxPlacement::left (500.0f, 94, area), 453);
    EXPECT_EQ (TextBoxPlacement::left (10.0f, 94, area), 45);
    EXPECT_EQ (TextBoxPlacement::left (1030.0f, 94, area), 934);
    EXPECT_EQ (TextBoxPlacement::left (1030.0f, 94, area, 10), 924);

    // Parametric: away from the middle, flipped at the edges.
    EXPECT_FALSE (TextBoxPlacement::isBelowMiddle (100.0f, 379));
    EXPECT_TRUE (TextBoxPlacement::isBelowMiddle (300.0f, 379));
    // 150 - 12.5 - 72 is 65.5, which rounds to the even 66.
    EXPECT_EQ (TextBoxPlacement::parametricTop (150.0f, false, offset, h, area), 66);       // above
    EXPECT_EQ (TextBoxPlacement::parametricTop (250.0f, true, offset, h, area), 262);       // below (262.5, half to even)
    EXPECT_EQ (TextBoxPlacement::parametricTop (40.0f, false, offset, h, area), 52);        // no room above: below
    // Below would end at 424.5, past 369, so the top becomes 340 - 84.5 = 255.5, rounded to 256.
    EXPECT_EQ (TextBoxPlacement::parametricTop (340.0f, true, offset, h, area), 256);       // no room below: above

    // HPF and LPF: above, even beyond the area.
    EXPECT_EQ (TextBoxPlacement::cutFilterTop (20.0f, offset, 48), -40);

    // Boosts above, else below; cuts below, else above.
    EXPECT_EQ (TextBoxPlacement::boostTop (200.0f, offset, h, area), 116);
    EXPECT_EQ (TextBoxPlacement::boostTop (50.0f, offset, h, area), 62);
    // Neither side fits inside the area here, so the box is held at its top edge.
    EXPECT_EQ (TextBoxPlacement::boostTop (-100.0f, offset, h, area), 10);
    EXPECT_EQ (TextBoxPlacement::cutTop (100.0f, offset, 48, area), 112);
    EXPECT_EQ (TextBoxPlacement::cutTop (340.0f, offset, 48, area), 280);
    // Below would end at 360.5, past the 359 that the margin leaves, so the box slides up to 359 -
    // 48 = 311 instead of moving above the handle.
    EXPECT_EQ (TextBoxPlacement::cutTop (300.0f, offset, 48, area, 10), 311);             // the lo cut keeps 10 clear
    EXPECT_EQ (TextBoxPlacement::cutTop (900.0f, offset, 48, area, 10), 311);
}

TEST (HandleGestureSets, OverlappingSetsAreClosedTogetherAndNothingIsLeftOpenWhenTheHandleGoes)
{
    LumentropePluginInstance instance;
    auto& params = instance.getParams();
    // Declared outside the inner block so that it outlives the sets and also records the end sent
    // when they are destroyed.
    HostEventLog frequency (*params.getHostParameter (EQ2_L_FREQUENCY));

    {
        HandleGestureSets sets (params);
        // The -1 names no parameter and is left out of the set.
        sets.setIndices ({ EQ2_L_FREQUENCY, -1, EQ2_L_GAIN });
        ASSERT_EQ (sets.getIndices(), (std::vector<int> { EQ2_L_FREQUENCY, EQ2_L_GAIN }));

        // A press during a wheel burst: two sets, one gesture for the host.
        sets.open();
        sets.open();
        EXPECT_EQ (params.getAutomatableGestureDepth (EQ2_L_FREQUENCY), 2);
        sets.closeAll();
        EXPECT_EQ (params.getAutomatableGestureDepth (EQ2_L_FREQUENCY), 0);
        // With nothing open a second close must not take the depth below 0.
        sets.closeAll();
        EXPECT_EQ (params.getAutomatableGestureDepth (EQ2_L_FREQUENCY), 0);

        // A write after the release opens a set of its own; a set already open is enough.
        sets.ensureOpen();
        sets.ensureOpen();
        EXPECT_EQ (sets.getOpenSets(), 1);
        EXPECT_EQ (params.getAutomatableGestureDepth (EQ2_L_GAIN), 1);
    }

    // The set opened by ensureOpen was not closed by hand; leaving the block destroyed the sets
    // and closed it.
    EXPECT_EQ (params.getAutomatableGestureDepth (EQ2_L_GAIN), 0);
    EXPECT_EQ (frequency.count ("begin"), frequency.count ("end"));
    // The two overlapping sets count as one begin, and ensureOpen adds the other.
    EXPECT_EQ (frequency.count ("begin"), 2);
}
