/*
 * Checks the equaliser's filter models (bell, two shelves, high-pass and low-pass) through
 * GoogleTest. A test usually sets a model through its setters, then either reads back its steps,
 * resistors and coefficients or lets the model apply its curve to a ResponseProbe and examines the
 * magnitudes or decibels. Models and probes are local to a test, so no test depends on another
 * having run. Within a test one probe often serves several models in turn, which works only if it
 * is back at unity before the next curve. Expected resistors and coefficients are written out as
 * numbers and formulas, so a changed component value or table entry has to be matched here.
 */
#include <gtest/gtest.h>

#include "ResponseProbe.h"
#include "dsp/response/BandMagnitudes.h"
#include "dsp/response/HiShelfStructCPP.h"
#include "dsp/response/HpfStructCPP.h"
#include "dsp/response/LoShelfStructCPP.h"
#include "dsp/response/LpfStructCPP.h"
#include "dsp/response/ParametricEqStructCPP.h"
#include "hardware/steps/HardwareStepTables.h"

#include <algorithm>
#include <cmath>

using lmt::test::ResponseProbe;

namespace
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    // Both helpers dereference the iterator straight away, so the vector must hold at least one
    // value.
    float maxOf (const std::vector<float>& v)    { return *std::max_element (v.begin(), v.end()); }
    float minOf (const std::vector<float>& v)    { return *std::min_element (v.begin(), v.end()); }

    bool allFinite (const std::vector<float>& v)
    {
        return std::all_of (v.begin(), v.end(), [] (float x) { return std::isfinite (x); });
    }

    // Works for whichever model has a const applyToResponse taking the probe's grid, so the bell
    // and both shelves share it without a common base class.
    template <typename Model>
    bool isUnityEverywhere (const Model& model, ResponseProbe& probe)
    {
        // Callers pass the same probe for many models in a row; without the reset a curve left by
        // the previous one could be counted against this one.
        probe.reset();
        model.applyToResponse (probe.grid);
        // The comparison is exact on purpose: a model at 0 dB must not leave even a rounding error
        // in the curve, so a tolerance here would weaken the tests that call this.
        return std::all_of (probe.magnitudes.begin(), probe.magnitudes.end(), [] (float m) { return m == 1.0f; });
    }

    /** The models must hold up on the analyser's finest bin grid at the highest rate too. */
    ResponseProbe binProbe (float sampleRate, int numPoints)
    {
        // The zeros are there for their count: makeBinFrequencyGrid receives the probe's own
        // magnitude and omega arrays and needs room for numPoints values in each.
        ResponseProbe probe (std::vector<float> ((size_t) numPoints, 0.0f));
        makeBinFrequencyGrid (probe.grid, sampleRate, numPoints, probe.magnitudes.data(), probe.omegas.data());
        probe.reset();
        return probe;
    }
}

//==============================================================================
TEST (BandModels, ModelsStartAtTheirDefaults)
{
    const ParametricEqStructCPP bell;
    EXPECT_EQ (bell.getFrequency(), 1000.0f);
    EXPECT_EQ (bell.getGain(), 0.0f);
    EXPECT_EQ (bell.getQ(), 1.6f);

    const LoShelfStructCPP low;
    EXPECT_EQ (low.getFrequency(), 100.0f);
    EXPECT_EQ (low.getGain(), 0.0f);
    EXPECT_EQ (low.getQ(), 0.707f);

    const HiShelfStructCPP high;
    EXPECT_EQ (high.getFrequency(), 20000.0f);
    EXPECT_EQ (high.getGain(), 0.0f);
    EXPECT_EQ (high.getQ(), 0.707f);

    // The defaults hang together: the leg value is 512 minus the first leg table entry, 512 - 1 =
    // 511, and the resonance step is the base of 100 plus the 11 extra steps that the lowest
    // frequency adds.
    const HpfStructCPP hpf;
    EXPECT_EQ (hpf.getFrequencyIndex(), 0);
    EXPECT_EQ (hpf.getResonanceBase(), 100);
    EXPECT_EQ (hpf.getResonanceStep(), 111);
    EXPECT_EQ (hpf.getLegValue(), 511.0f);
    EXPECT_EQ (hpf.getFrequency(), 10.0f);
    EXPECT_FALSE (hpf.isResonant());
    EXPECT_EQ (hpf.getResonance(), 0.0f);
    EXPECT_EQ (hpf.getSlope(), 0);

    const LpfStructCPP lpf;
    EXPECT_EQ (lpf.getFrequency(), 20000.0f);
    EXPECT_EQ (lpfFrequencyStepsKHz[lpf.getFrequencyIndex()], 20);
}

TEST (BandModels, ComponentTablesHaveOneEntryPerHardwareStep)
{
    // The order of the table carries the tuning: an ascending entry means a falling leg value,
    // from 511 at index 0 to 2 at index 38, hence smaller resistors and a higher corner. Equal
    // neighbours still count as sorted.
    EXPECT_EQ (HpfStructCPP::legTable[0], 1);
    EXPECT_EQ (HpfStructCPP::legTable[38], 510);
    EXPECT_TRUE (std::is_sorted (std::begin (HpfStructCPP::legTable), std::end (HpfStructCPP::legTable)));

    EXPECT_EQ (LpfStructCPP::resistorTable[0], 145);
    EXPECT_EQ (LpfStructCPP::resistorTable[30], 0);
    // This table runs the other way because its entries add resistance directly: the largest entry
    // gives the lowest cutoff, and the final 0 leaves just the fixed 1000 ohms.
    EXPECT_TRUE (std::is_sorted (std::begin (LpfStructCPP::resistorTable), std::end (LpfStructCPP::resistorTable),
                                 std::greater<int>()));
}

//==============================================================================
TEST (HpfModel, DefaultResistorsAndCoefficientsFollowTheLegTable)
{
    // Both resistors grow by 78.125 ohms per leg count on top of a fixed part: 1000 + 511 x 78.125
    // = 40921.875 for R1 and 470 + 511 x 78.125 = 40391.875 for R2.
    HpfStructCPP hpf;
    EXPECT_EQ (hpf.getR1(), 40921.875f);
    EXPECT_EQ (hpf.getR2(), 40391.875f);
    EXPECT_FLOAT_EQ (hpf.getCoefficients().a1, 2.0f / (40921.875f * 1.0e-6f));
    EXPECT_FLOAT_EQ (hpf.getCoefficients().a0, 1.0f / (40391.875f * 40921.875f * 1.0e-6f * 1.0e-6f));

    // Resonant mode takes R2 away from the leg value and derives it from the resonance step
    // instead. R1 stays as it was, so a0 changes while a1 does not.
    EXPECT_TRUE (hpf.setResonant (true));
    EXPECT_EQ (hpf.getR2(), 17813.75f) << "470 + 111 x 156.25";
    EXPECT_FLOAT_EQ (hpf.getCoefficients().a0, 1.0f / (17813.75f * 40921.875f * 1.0e-6f * 1.0e-6f));

    // Setting the mode it already has answers false; switching it off must bring back the R2 that
    // belongs to the leg value.
    EXPECT_FALSE (hpf.setResonant (true));
    EXPECT_TRUE (hpf.setResonant (false));
    EXPECT_EQ (hpf.getR2(), 40391.875f);

    // The mode is off again here, so both resistors follow the new leg value of 2: 1000 + 156.25
    // and 470 + 156.25.
    EXPECT_TRUE (hpf.setFrequency (240.0f));
    EXPECT_EQ (hpf.getLegValue(), 2.0f);
    EXPECT_EQ (hpf.getR1(), 1156.25f);
    EXPECT_EQ (hpf.getR2(), 626.25f);
}

TEST (HpfModel, FrequencyRequestsSnapToTheUnitsSteps)
{
    // The changes field is what the setter should answer on a fresh model, which stands on step 0.
    // Requests outside the range land on the first or last step.
    struct Case { float request; bool changes; int index; };
    const Case cases[] =
    {
        { 10.4f,   false, 0 },    // rounds to 10, the step it is on
        { 10.0f,   false, 0 },
        { 11.0f,   true,  1 },    // halfway between 10 and 12: the higher step
        { 12.0f,   true,  1 },
        { 5.0f,    false, 0 },
        { 100.0f,  true,  22 },
        { 240.0f,  true,  38 },
        { 300.0f,  true,  38 },
        { 1.0e9f,  true,  38 },
    };

    for (const auto& c : cases)
    {
        HpfStructCPP hpf;
        EXPECT_EQ (hpf.setFrequency (c.request), c.changes) << c.request;
        EXPECT_EQ (hpf.getFrequencyIndex(), c.index) << c.request;
        // The answer reports a change of step, not of the stored value: 10.4 Hz returns false and
        // yet reads back as 10.4.
        EXPECT_EQ (hpf.getFrequency(), c.request) << "the request is kept as made";
        EXPECT_EQ (hpf.getLegValue(), (float) (512 - HpfStructCPP::legTable[c.index]));
    }
}

TEST (HpfModel, TheLowestElevenStepsRaiseTheResonanceStep)
{
    // The step is 100, plus 11 minus the index for indices below 11, minus the resonance in
    // percent. Index 3 gives 100 + 8 = 108, and 10 Hz at 100 % gives 100 + 11 - 100 = 11.
    struct Case { float frequency; float resonance; int step; };
    const Case cases[] =
    {
        { 10.0f,  0.0f,   111 },
        { 18.0f,  0.0f,   108 },    // index 3
        { 40.0f,  0.0f,   101 },    // index 10
        { 45.0f,  0.0f,   100 },    // index 11
        { 90.0f,  0.0f,   100 },    // index 20
        { 90.0f,  50.0f,  50 },
        { 90.0f,  50.5f,  50 },     // halves round to the even neighbour
        { 90.0f,  51.5f,  48 },
        { 90.0f,  100.0f, 0 },
        { 10.0f,  100.0f, 11 },
    };

    for (const auto& c : cases)
    {
        HpfStructCPP hpf;
        hpf.setFrequency (c.frequency);
        hpf.setResonance (c.resonance);
        EXPECT_EQ (hpf.getResonanceStep(), c.step) << c.frequency << " Hz, " << c.resonance << " %";
    }
}

TEST (HpfModel, ASetterThatChangesNoStepAnswersFalse)
{
    HpfStructCPP hpf;
    // At 10 Hz, 0.4 % is too little to move the step from 111, so the answer is false although the
    // value is stored. A full 1 % moves it to 110.
    EXPECT_FALSE (hpf.setResonance (0.4f));
    EXPECT_EQ (hpf.getResonance(), 0.4f);
    EXPECT_TRUE (hpf.setResonance (1.0f));
    EXPECT_EQ (hpf.getResonanceStep(), 110);

    EXPECT_FALSE (hpf.setSlope (0));
    EXPECT_TRUE (hpf.setSlope (1));
    EXPECT_FALSE (hpf.setSlope (1));
}

TEST (HpfModel, AtItsCornerTheStageGivesItsQ)
{
    for (int index = 0; index < hpfFrequencyStepsSize; index += 5)
    {
        HpfStructCPP hpf;
        hpf.setFrequency ((float) hpfFrequencySteps[index]);

        // The corner is computed from the resistors because it differs from the nominal step: at
        // 10 Hz they place it near 3.9 Hz.
        const auto r1 = hpf.getR1(), r2 = hpf.getR2();
        const auto corner = 1.0f / (twoPi * 1.0e-6f * std::sqrt (r1 * r2));
        ResponseProbe probe { corner };
        hpf.applyToResponse (probe.grid);

        // With a1 = 2 / (R1 C) and a0 = 1 / (R1 R2 C^2), the high-pass magnitude at the corner is
        // sqrt(a0) / a1, which reduces to sqrt(R1 / R2) / 2. The default resistors give about
        // 0.503.
        EXPECT_NEAR (probe.magnitudes[0], std::sqrt (r1 / r2) / 2.0f, 1.0e-4f) << hpfFrequencySteps[index] << " Hz";
    }
}

TEST (HpfModel, SlopeOneFallsAtTwiceTheRateOfSlopeZero)
{
    HpfStructCPP hpf;
    hpf.setFrequency (240.0f);
    auto probe = ResponseProbe::logSpaced (6, 50000, 400);

    const auto single = probe.decibelsOf (hpf);
    hpf.setSlope (1);
    const auto twice = probe.decibelsOf (hpf);

    // Slope one runs the same stage twice, so the magnitude is squared and every decibel value
    // doubles. This also needs the probe to start afresh for the second curve.
    for (size_t i = 0; i < single.size(); ++i)
        EXPECT_NEAR (twice[i], 2.0f * single[i], 1.0e-3f) << probe.hz[i] << " Hz";

    // Far below the corner one stage falls 12 dB per octave, two stages 24.
    ResponseProbe octave { 10.0f, 20.0f };
    hpf.setSlope (0);
    const auto oneStage = octave.decibelsOf (hpf);
    hpf.setSlope (1);
    const auto twoStages = octave.decibelsOf (hpf);
    // At 240 Hz the real corner is near 187 Hz, so 10 and 20 Hz lie well down the straight part of
    // the slope. The second tolerance is doubled because two stages double the deviation as well.
    EXPECT_NEAR (oneStage[1] - oneStage[0], 12.0f, 0.3f);
    EXPECT_NEAR (twoStages[1] - twoStages[0], 24.0f, 0.6f);

    EXPECT_NEAR (single.back(), 0.0f, 0.01f) << "far above the corner nothing is cut";
}

TEST (HpfModel, ASlopeOtherThanZeroOrOneAppliesNothing)
{
    HpfStructCPP hpf;
    hpf.setFrequency (240.0f);
    hpf.setSlope (2);
    auto probe = ResponseProbe::logSpaced (6, 50000, 50);

    // Exactly 0 dB is expected, since a slope value of 2 must leave the probe's magnitudes
    // untouched.
    for (auto db : probe.decibelsOf (hpf))
        EXPECT_EQ (db, 0.0f);
}

TEST (HpfModel, HigherResonanceRaisesThePeakOnlyWhileResonant)
{
    auto probe = ResponseProbe::logSpaced (6, 1000, 600);
    // Starts below 0 dB so that the first pass can succeed: at 0 % the resonant q is about 0.76,
    // which peaks only a few hundredths of a decibel above zero.
    float previousPeak = -1.0f;

    for (auto resonance : { 0.0f, 25.0f, 50.0f, 75.0f, 100.0f })
    {
        HpfStructCPP hpf;
        hpf.setResonance (resonance);
        // Resonance is set but the mode is still off, so R2 follows the leg value and q stays near
        // 0.503 whatever the percentage. A second-order high-pass peaks only above a q of about
        // 0.707.
        EXPECT_LE (maxOf (probe.decibelsOf (hpf)), 1.0e-4f) << "near critical damping there is no peak";

        hpf.setResonant (true);
        const auto peak = maxOf (probe.decibelsOf (hpf));
        EXPECT_GT (peak, previousPeak) << resonance << " %";
        previousPeak = peak;
    }

    // Here R2 is 470 + 11 x 156.25 = 2188.75 ohms, so q is sqrt(40921.875 / 2188.75) / 2, about
    // 2.16, or 6.7 dB at the corner.
    EXPECT_GT (previousPeak, 6.0f) << "full resonance at the lowest step (q about 2.2) peaks by several dB";
}

//==============================================================================
TEST (LpfModel, FrequencyRequestsSnapToWholeKilohertzSteps)
{
    // The request is rounded to whole kilohertz first, halves to the even number, and then matched
    // to a step. The resistance is 1000 ohms plus 95 per table count: 1000 + 145 x 95 = 14775 at
    // index 0.
    struct Case { float request; bool changes; int index; float ohms; };
    const Case cases[] =
    {
        { 38000.0f, true,  30, 1000.0f },
        { 2500.0f,  true,  0,  14775.0f },   // 2.5 rounds to 2
        { 3500.0f,  true,  2,  7935.0f },    // 3.5 rounds to 4
        { 20000.0f, false, 18, 2140.0f },
        { 20400.0f, false, 18, 2140.0f },
        { 22000.0f, true,  20, 1950.0f },    // between 21 and 23: the higher
        { 100.0f,   true,  0,  14775.0f },
        { 1.0e7f,   true,  30, 1000.0f },
    };

    for (const auto& c : cases)
    {
        LpfStructCPP lpf;
        EXPECT_EQ (lpf.setFrequency (c.request), c.changes) << c.request;
        EXPECT_EQ (lpf.getFrequencyIndex(), c.index) << c.request;
        EXPECT_EQ (lpf.getResistance(), c.ohms) << c.request;
        EXPECT_FLOAT_EQ (lpf.getCoefficients().a1, 2.0f / (c.ohms * 3.9e-9f));
        EXPECT_FLOAT_EQ (lpf.getCoefficients().a0, 1.0f / (c.ohms * c.ohms * 3.9e-9f * 3.9e-9f));
    }
}

TEST (LpfModel, TwoEqualPolesGiveHalfTheLevelAtThePoleFrequency)
{
    for (int index = 0; index < lpfFrequencyStepsKHzSize; ++index)
    {
        LpfStructCPP lpf;
        lpf.setFrequency ((float) lpfFrequencyStepsKHz[index] * 1000.0f);

        // The pole is taken from the resistance, not from the step's name: the 2 kHz step with
        // 14775 ohms has it near 2762 Hz.
        const auto pole = 1.0f / (twoPi * lpf.getResistance() * 3.9e-9f);
        ResponseProbe probe { pole / 100.0f, pole, pole * 10.0f };
        const auto db = probe.decibelsOf (lpf);

        EXPECT_NEAR (db[0], 0.0f, 0.01f);
        // Each pole alone gives 1 / sqrt(2) at its own frequency, so two give 0.5, or -6.0206 dB.
        // Ten times higher the pair gives 1 / 101, or about -40.09 dB.
        EXPECT_NEAR (db[1], -6.0206f, 0.001f) << lpfFrequencyStepsKHz[index] << " kHz";
        EXPECT_NEAR (db[2], -40.09f, 0.05f) << "12 dB per octave above the poles";
    }
}

//==============================================================================
TEST (BellModel, ABellAtZeroDbIsExactlyUnityEverywhere)
{
    auto chart = ResponseProbe::logSpaced (6, 50000, 1250);
    auto bins = binProbe (192000.0f, 32768);

    for (auto frequency : { 22.0f, 1000.0f, 23064.0f })
        for (auto q : { 0.1f, 1.6f, 10.0f })
        {
            const ParametricEqStructCPP bell (frequency, 0.0f, q);

            // The loop goes over pointers so that the large probes are reused rather than copied
            // on each pass.
            for (auto* probe : { &chart, &bins })
                EXPECT_TRUE (isUnityEverywhere (bell, *probe)) << frequency << " Hz, q " << q;
        }
}

TEST (BellModel, ABellPeaksAtItsGainAtItsCentre)
{
    struct Case { float frequency, gain, q; };
    const Case cases[] =
    {
        { 1000.0f, 12.0f,  1.6f },
        { 132.0f,  -6.0f,  0.5f },
        { 7026.0f, 15.0f,  10.0f },
        { 2018.0f, -15.0f, 0.1f },
        { 22.0f,   3.5f,   2.0f },
        { 23064.0f, 9.0f,  0.7f },
    };

    auto around = ResponseProbe::logSpaced (6, 50000, 2000);

    for (const auto& c : cases)
    {
        ParametricEqStructCPP bell;
        bell.setFrequency (c.frequency);
        bell.setGain (c.gain);
        bell.setQ (c.q);

        ResponseProbe centre { c.frequency };
        EXPECT_NEAR (centre.decibelsOf (bell)[0], c.gain, 1.0e-3f) << c.frequency << " Hz";

        const auto curve = around.decibelsOf (bell);

        // A boost is bounded from above and a cut from below; the small margin covers float
        // rounding near the centre.
        if (c.gain > 0.0f)
            EXPECT_LE (maxOf (curve), c.gain + 1.0e-3f);
        else
            EXPECT_GE (minOf (curve), c.gain - 1.0e-3f);

        ResponseProbe offCentre { c.frequency / 4.0f, c.frequency * 4.0f };

        for (auto db : offCentre.decibelsOf (bell))
            EXPECT_LT (std::abs (db), std::abs (c.gain)) << "away from the centre the bell falls back towards 0 dB";
    }
}

TEST (BellModel, SettersAnswerWhetherTheValueChangedAndRecompute)
{
    ParametricEqStructCPP bell;
    EXPECT_FALSE (bell.setGain (0.0f));
    EXPECT_FALSE (bell.setFrequency (1000.0f));
    EXPECT_FALSE (bell.setQ (1.6f));

    EXPECT_TRUE (bell.setGain (6.0f));
    EXPECT_TRUE (bell.setFrequency (2000.0f));
    EXPECT_TRUE (bell.setQ (0.999f));

    // The gain is set first and q last, so a match with a prototype built from all three values
    // shows that later setters keep what earlier ones stored.
    PeakingCoefficients expected;
    setPeakingPrototype (expected, 2000.0f, 6.0f, 0.999f);
    const auto& c = bell.getCoefficients();
    EXPECT_FLOAT_EQ (c.A, std::pow (10.0f, 6.0f / 40.0f));
    EXPECT_FLOAT_EQ (c.b1, expected.b1);
    EXPECT_FLOAT_EQ (c.a1, expected.a1);
    EXPECT_FLOAT_EQ (c.w0Squared, expected.w0Squared);
    // The gain at the centre is b1 / a1, which equals A squared. For 6 dB, A is 10^(6/40), about
    // 1.413, and its square of about 1.995 is 6 dB again.
    EXPECT_FLOAT_EQ (c.b1, c.A * twoPi * 2000.0f / 0.999f);
    EXPECT_FLOAT_EQ (c.a1, twoPi * 2000.0f / (c.A * 0.999f));
}

//==============================================================================
TEST (ShelfModels, ShelvesAtZeroDbAreExactlyUnityEverywhere)
{
    auto chart = ResponseProbe::logSpaced (6, 50000, 1250);
    auto bins = binProbe (192000.0f, 32768);

    for (auto frequency : { 22.0f, 475.0f, 960.0f, 23064.0f })
    {
        LoShelfStructCPP low;
        low.setFrequency (frequency);
        HiShelfStructCPP high;
        high.setFrequency (frequency);

        for (auto* probe : { &chart, &bins })
        {
            EXPECT_TRUE (isUnityEverywhere (low, *probe)) << "low shelf at " << frequency << " Hz";
            EXPECT_TRUE (isUnityEverywhere (high, *probe)) << "high shelf at " << frequency << " Hz";
        }
    }
}

TEST (ShelfModels, ShelvesSettleToTheirGainFarFromTheCorner)
{
    for (auto gain : { -15.0f, -6.0f, 3.0f, 15.0f })
    {
        LoShelfStructCPP low;
        low.setFrequency (200.0f);
        low.setGain (gain);
        // Each shelf is probed a factor of 100 below and above its corner, far enough for the
        // transition to have died out to within 0.01 dB.
        ResponseProbe lowProbe { 2.0f, 20000.0f };
        const auto lowDb = lowProbe.decibelsOf (low);
        EXPECT_NEAR (lowDb[0], gain, 0.01f) << "low shelf, far below";
        EXPECT_NEAR (lowDb[1], 0.0f, 0.01f) << "low shelf, far above";

        HiShelfStructCPP high;
        high.setFrequency (2000.0f);
        high.setGain (gain);
        ResponseProbe highProbe { 20.0f, 200000.0f };
        const auto highDb = highProbe.decibelsOf (high);
        EXPECT_NEAR (highDb[0], 0.0f, 0.01f) << "high shelf, far below";
        EXPECT_NEAR (highDb[1], gain, 0.01f) << "high shelf, far above";
    }
}

TEST (ShelfModels, ShelfSettersKeepTheUnitsFixedQ)
{
    LoShelfStructCPP low;
    EXPECT_FALSE (low.setGain (0.0f));
    EXPECT_TRUE (low.setGain (-4.0f));
    EXPECT_TRUE (low.setFrequency (300.0f));
    EXPECT_EQ (low.getQ(), 0.707f);

    // The expected values come from the prototype function with the final frequency and gain and
    // the fixed q, so a setter that dropped the other parameter or altered q would show up here.
    LowShelfCoefficients expectedLow;
    setLowShelfPrototype (expectedLow, 300.0f, -4.0f, 0.707f);
    EXPECT_FLOAT_EQ (low.getCoefficients().b0, expectedLow.b0);
    EXPECT_FLOAT_EQ (low.getCoefficients().a0, expectedLow.a0);
    EXPECT_FLOAT_EQ (low.getCoefficients().b1, expectedLow.b1);
    EXPECT_FLOAT_EQ (low.getCoefficients().a1, expectedLow.a1);

    HiShelfStructCPP high;
    EXPECT_FALSE (high.setFrequency (20000.0f));
    EXPECT_TRUE (high.setFrequency (8000.0f));
    EXPECT_TRUE (high.setGain (5.0f));
    EXPECT_EQ (high.getQ(), 0.707f);
    EXPECT_EQ (high.getCoefficients().scale, high.getCoefficients().A);

    // The prototype makers take the q they are given.
    HighShelfCoefficients steep;
    setHighShelfPrototype (steep, 8000.0f, 5.0f, 2.0f);
    EXPECT_EQ (steep.q, 2.0f);
    EXPECT_FLOAT_EQ (steep.b1, std::sqrt (steep.A) * twoPi * 8000.0f / 2.0f);
}

TEST (BandModels, PassCoefficientsFromTwoResistorsAndTwoCapacitors)
{
    // Four distinct values make mixed-up capacitors visible: only the first enters a1, which is
    // 1000 + 500 = 1500 here, whereas the second would give 750. Both enter a0, which is 250000.
    const auto c = makePassCoefficients (1000.0f, 2000.0f, 1.0e-6f, 2.0e-6f);
    EXPECT_FLOAT_EQ (c.a0, 1.0f / (1000.0f * 2000.0f * 1.0e-6f * 2.0e-6f));
    EXPECT_FLOAT_EQ (c.a1, 1.0f / (1000.0f * 1.0e-6f) + 1.0f / (2000.0f * 1.0e-6f));
}

TEST (BandModels, ExtremeSettingsGiveFiniteCurvesOnEveryGrid)
{
    auto chart = ResponseProbe::logSpaced (6, 50000, 1250);
    auto bins = binProbe (192000.0f, 32768);
    auto slowBins = binProbe (8000.0f, 32768);

    for (auto* probe : { &chart, &bins, &slowBins })
    {
        for (auto frequency : { 22.0f, 23064.0f })
            for (auto gain : { -15.0f, 15.0f })
                for (auto q : { 0.1f, 10.0f })
                {
                    EXPECT_TRUE (allFinite (probe->decibelsOf (ParametricEqStructCPP (frequency, gain, q))));

                    LoShelfStructCPP low;
                    low.setFrequency (frequency);
                    low.setGain (gain);
                    EXPECT_TRUE (allFinite (probe->decibelsOf (low)));

                    HiShelfStructCPP high;
                    high.setFrequency (frequency);
                    high.setGain (gain);
                    EXPECT_TRUE (allFinite (probe->decibelsOf (high)));
                }

        // Full resonance at 240 Hz brings the resonance step to 0, where the fixed 470 ohms keeps
        // R2 above zero and a0 finite. Slope 1 squares the curve, which makes the extremes larger
        // still.
        for (auto frequency : { 10.0f, 240.0f })
            for (auto resonance : { 0.0f, 100.0f })
            {
                HpfStructCPP hpf;
                hpf.setFrequency (frequency);
                hpf.setResonance (resonance);
                hpf.setResonant (true);
                hpf.setSlope (1);
                EXPECT_TRUE (allFinite (probe->decibelsOf (hpf)));
            }

        for (auto frequency : { 2000.0f, 38000.0f })
        {
            LpfStructCPP lpf;
            lpf.setFrequency (frequency);
            EXPECT_TRUE (allFinite (probe->decibelsOf (lpf)));
        }
    }
}
