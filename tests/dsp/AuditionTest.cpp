/*
 * Checks what is heard while a band is auditioned: the band's own region, with the other channel
 * turned down in dual mono and only the selected component left in mid/side mode. The tests set
 * parameters on a rig, write band codes to the store, run audio and compare the output with its
 * input, with a filter formula or with a second rig. Fades last 100 ms, so a test must feed at
 * least that much before it can expect a steady level or an untouched signal. The later tests
 * re-prepare the instance, send over-long blocks and write parameters while audio runs on another
 * thread.
 */
#include "AuditionRig.h"
#include "dsp/audition/AuditionBand.h"
#include <gtest/gtest.h>
#include <thread>

using namespace lmt::test;
using P = AutomatableParamId;
using N = NonAutomatableParamId;

namespace
{
    // The values of the EQ_MODE parameter, cast to float when they are written to the store.
    constexpr int stereo = 0, msMode = 1, dualMono = 2;

    // Gives the gain at one frequency as the RMS of the output over that of the input. Each call
    // moves the rig on by 0.9 s, of which only the last 0.5 s is measured, so the result describes
    // the settled state and not the change that led to it.
    double levelDb (AuditionRig& rig, double frequency, int channel = 0)
    {
        const auto gen = sine (frequency, rig.sampleRate);
        rig.output (rig.samples (0.4), gen);                 // fades and filter transients die out
        const auto [in, out] = rig.run (rig.samples (0.5), gen);
        return decibels (rms (out, channel, 0, out.getNumSamples()) / rms (in, channel, 0, in.getNumSamples()));
    }
}

//==============================================================================
TEST (Audition, PassesAudioBitExactWhileNoBandIsAuditioned)
{
    for (auto mode : { stereo, msMode, dualMono })
    {
        AuditionRig rig (44100.0, 300);
        rig.setParam (P::EQ_MODE, (float) mode);
        rig.setValue (N::AUDITING_OPTION, true);

        // At 44100 Hz this is 13230 samples; in blocks of 300 the run ends with one of 30, so a
        // short block is covered too.
        auto [in, out] = rig.run (rig.samples (0.3), noise ((juce::uint64) mode + 1));

        for (int c = 0; c < 2; ++c)
            EXPECT_TRUE (channelsEqual (in, out, c, 0, in.getNumSamples())) << "mode " << mode << " channel " << c;
    }
}

TEST (Audition, PassThroughIsBitExactAgainOnceTheReleaseFadeHasRun)
{
    struct Case { double rate; int block; int mode; };

    for (auto cs : { Case { 48000.0, 480, stereo }, Case { 44100.0, 441, msMode }, Case { 48000.0, 480, dualMono } })
    {
        AuditionRig rig (cs.rate, cs.block);
        rig.setParam (P::EQ_MODE, (float) cs.mode);
        rig.audition (AuditionBand::eq2Bell, 0);
        rig.output (rig.samples (0.3), noise());

        // The right code is already 0, so this ends the audition and starts the release fade.
        rig.setValue (N::FILTER_AUDITION_LEFT, 0);
        auto [in, out] = rig.run (rig.samples (0.3), noise (7));

        // The fade lasts 100 ms: ten blocks of 10 ms differ from the input, every later one is untouched.
        for (int b = 0; b * cs.block < in.getNumSamples(); ++b)
        {
            // Both channels must match for a block to count as equal, so a difference in one of
            // them is enough during the fade.
            const auto equal = channelsEqual (in, out, 0, b * cs.block, cs.block)
                            && channelsEqual (in, out, 1, b * cs.block, cs.block);
            // Works both ways: a fade that ends early fails just like one that runs on into block
            // 10.
            EXPECT_EQ (equal, b >= 10) << "mode " << cs.mode << " block " << b;
        }
    }
}

//==============================================================================
struct BandCase
{
    int code;
    std::vector<std::pair<int, float>> params;     // left indices; the right copy gets the same value
    // The inside frequency must lose less than 3 dB, while each outside one must be more than 24
    // dB down.
    double inside;
    std::vector<double> outside;
};

// GoogleTest finds this overload through the argument type and uses it to describe a failing case,
// instead of dumping the bytes of the struct.
static void PrintTo (const BandCase& c, std::ostream* os)   { *os << "code " << c.code; }

class AuditionBandRegion  : public ::testing::TestWithParam<BandCase> {};

TEST_P (AuditionBandRegion, LetsThroughOnlyTheBandsRegion)
{
    const auto& cs = GetParam();

    auto levelOf = [&cs] (double frequency, int channel)
    {
        // A new rig for each measurement, so that no filter state or fade is left over from the
        // previous frequency.
        AuditionRig rig;

        // Every parameter index here is a left one; its right copy follows it.
        for (const auto& [index, value] : cs.params)
        {
            rig.setParam (index, value);
            rig.setParam (index + 1, value);
        }

        rig.audition (cs.code, cs.code);
        return levelDb (rig, frequency, channel);
    };

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_GT (levelOf (cs.inside, channel), -3.0) << cs.inside << " Hz, channel " << channel;

        for (auto frequency : cs.outside)
            EXPECT_LT (levelOf (frequency, channel), -24.0) << frequency << " Hz, channel " << channel;
    }
}

// Auditioning a pass filter plays what that filter takes away: hpf at 100 Hz lets 25 Hz through
// and stops 1000 Hz, and lpf at 5000 Hz lets 15000 Hz through and stops 500 Hz. The bells are
// tested on both sides, except for eq4Bell, where a tenfold frequency would lie beyond the 24000
// Hz limit of the default rate.
INSTANTIATE_TEST_SUITE_P (EveryBandCode, AuditionBandRegion, ::testing::Values (
    BandCase { AuditionBand::hpf,              { { P::HPF_L_FREQUENCY, 100.0f }, { P::HPF_L_SLOPE, 1.0f } }, 25.0,    { 1000.0, 5000.0 } },
    BandCase { AuditionBand::hpf,              { { P::HPF_L_FREQUENCY, 100.0f }, { P::HPF_L_SLOPE, 0.0f } }, 25.0,    { 2000.0, 8000.0 } },
    BandCase { AuditionBand::eq1LowShelf,      { { P::EQ1_L_FREQUENCY, 132.0f } },                           30.0,    { 2000.0, 10000.0 } },
    BandCase { AuditionBand::eq1Bell,          { { P::EQ1_L_FREQUENCY, 132.0f }, { P::EQ1_L_BANDWIDTH, 1.6f } }, 132.0, { 12.0, 1320.0 } },
    BandCase { AuditionBand::eq2Bell,          { { P::EQ2_L_FREQUENCY, 537.0f }, { P::EQ2_L_BANDWIDTH, 1.6f } }, 537.0, { 50.0, 5400.0 } },
    BandCase { AuditionBand::eq3Bell,          { { P::EQ3_L_FREQUENCY, 2018.0f }, { P::EQ3_L_BANDWIDTH, 1.6f } }, 2018.0, { 200.0, 20000.0 } },
    BandCase { AuditionBand::eq4Bell,          { { P::EQ4_L_FREQUENCY, 7026.0f }, { P::EQ4_L_BANDWIDTH, 1.6f } }, 7026.0, { 700.0 } },
    BandCase { AuditionBand::eq4HighShelf,     { { P::EQ4_L_FREQUENCY, 7026.0f } },                          18000.0, { 700.0, 100.0 } },
    BandCase { AuditionBand::passiveLowBoost,  { { P::PUL_L_LO_FREQUENCY, 100.0f } },                        30.0,    { 3000.0 } },
    BandCase { AuditionBand::passiveLowCut,    { { P::PUL_L_LO_FREQUENCY, 100.0f } },                        30.0,    { 3000.0 } },
    BandCase { AuditionBand::passiveHighBoost, { { P::PUL_L_HI_BOOST_FREQUENCY, 3000.0f }, { P::PUL_L_HI_BOOST_BANDWIDTH, 0.0f } }, 3000.0, { 300.0, 20000.0 } },
    BandCase { AuditionBand::passiveHighCut,   { { P::PUL_L_HI_CUT_FREQUENCY, 5000.0f } },                   15000.0, { 500.0 } },
    BandCase { AuditionBand::lpf,              { { P::LPF_L_FREQUENCY, 5000.0f } },                          15000.0, { 500.0 } }));

//==============================================================================
namespace
{
    // The stages are prewarped bilinear sections: at f their gain is the analogue one at
    // tan (pi f / fs) / tan (pi fc / fs).
    double warpedRatio (double f, double corner, double rate)
    {
        // Equals 1 at the corner whatever the rate, which is why the corner tests can use the same
        // decibel values at 44100 and 96000 Hz.
        return std::tan (juce::MathConstants<double>::pi * f / rate) / std::tan (juce::MathConstants<double>::pi * corner / rate);
    }

    // Each stage is a second-order section with a power gain of 1 / (1 + r^4). At the corner that
    // is 1/2, or -3.01 dB; at r = 2 it is 1/17, or -12.3 dB. Stages in series add up in decibels.
    double lowPassDb (double f, double corner, int stages, double rate)
    {
        const auto r = warpedRatio (f, corner, rate);
        return stages * 10.0 * std::log10 (1.0 / (1.0 + std::pow (r, 4.0)));
    }

    // The mirror image of lowPassDb(): the negative exponent makes r = 0.5 read -12.3 dB.
    double highPassDb (double f, double corner, int stages, double rate)
    {
        const auto r = warpedRatio (f, corner, rate);
        return stages * 10.0 * std::log10 (1.0 / (1.0 + std::pow (r, -4.0)));
    }
}

struct CornerCase
{
    double rate;
    int code;
    int frequencyIndex;
    float frequency;
    float slope;
    // One stage gives 10 * log10 (1/2) = -3.0103 dB at the corner, and two stages give twice that.
    double expectedDb;
};

static void PrintTo (const CornerCase& c, std::ostream* os)   { *os << c.rate << " Hz, code " << c.code; }

class AuditionCorner  : public ::testing::TestWithParam<CornerCase> {};

TEST_P (AuditionCorner, OneStageIsThreeDbAndTwoStagesSixDbDownAtTheCorner)
{
    const auto& cs = GetParam();
    AuditionRig rig (cs.rate, 512);
    rig.setParam (cs.frequencyIndex, cs.frequency);
    rig.setParam (P::HPF_L_SLOPE, cs.slope);
    rig.audition (cs.code, 0);

    // Measures at the frequency read back from the store, so the test stays on the corner even if
    // the stored value differs from the requested one.
    EXPECT_NEAR (levelDb (rig, (double) rig.param (cs.frequencyIndex)), cs.expectedDb, 0.02);
}

// For hpf a slope of 1 means two stages and a slope of 0 means one. The 20000 Hz corner at 96000
// Hz depends on prewarping: a plain bilinear transform would put it near 17.7 kHz.
INSTANTIATE_TEST_SUITE_P (SampleRates, AuditionCorner, ::testing::Values (
    CornerCase { 44100.0, AuditionBand::lpf, P::LPF_L_FREQUENCY, 5000.0f, 1.0f, -3.0103 },
    CornerCase { 48000.0, AuditionBand::lpf, P::LPF_L_FREQUENCY, 5000.0f, 1.0f, -3.0103 },
    CornerCase { 96000.0, AuditionBand::lpf, P::LPF_L_FREQUENCY, 20000.0f, 1.0f, -3.0103 },
    CornerCase { 44100.0, AuditionBand::hpf, P::HPF_L_FREQUENCY, 200.0f, 1.0f, -6.0206 },
    CornerCase { 96000.0, AuditionBand::hpf, P::HPF_L_FREQUENCY, 200.0f, 1.0f, -6.0206 },
    CornerCase { 48000.0, AuditionBand::hpf, P::HPF_L_FREQUENCY, 200.0f, 0.0f, -3.0103 }));

TEST (Audition, BellIsHeardBetweenItsBandEdges)
{
    AuditionRig rig;
    rig.setParam (P::EQ3_L_FREQUENCY, 990.0f);
    rig.setParam (P::EQ3_L_BANDWIDTH, 1.0f);
    rig.audition (AuditionBand::eq3Bell, 0);

    // The region is bounded by two high-pass stages at the low edge and two low-pass stages at the
    // high one, so the expected level below is the sum of both curves. At each edge that is a
    // little under -6.02 dB.
    const auto [low, high] = auditionBandEdges (rig.param (P::EQ3_L_FREQUENCY), rig.param (P::EQ3_L_BANDWIDTH));

    for (auto f : { (double) low, (double) high, 990.0 })
        EXPECT_NEAR (levelDb (rig, f), highPassDb (f, low, 2, rig.sampleRate) + lowPassDb (f, high, 2, rig.sampleRate), 0.02) << f;
}

TEST (Audition, CornersAreHeldBelowNyquist)
{
    // A hi boost at 28 kHz asks for an upper corner far above 0.49 x 48 kHz = 23520 Hz.
    AuditionRig rig;
    rig.setParam (P::PUL_L_HI_BOOST_FREQUENCY, 28000.0f);
    rig.setParam (P::PUL_L_HI_BOOST_BANDWIDTH, 0.0f);
    rig.audition (AuditionBand::passiveHighBoost, 0);

    // Only the lower corner is taken from the helper; the upper one is the cap itself. The
    // prewarping tangent has its pole at half the sample rate, so a corner has to stay below that
    // to be realised.
    const auto lowCorner = auditionHighBoostCorners (28000.0, 0.0).first;
    const auto f = 18000.0;
    EXPECT_NEAR (levelDb (rig, f), highPassDb (f, lowCorner, 2, 48000.0) + lowPassDb (f, 23520.0, 2, 48000.0), 0.02);
}

TEST (Audition, BandEdgesFollowFrequencyAndBandwidth)
{
    struct Case { float f, q, low, high; };

    // The centre is the geometric mean of the edges: 277 * 3609.9 is about 1000 squared. A higher
    // q narrows the band, but 10 and 20 give the same edges, so the narrowing has stopped by then.
    for (auto cs : { Case { 1000.0f, 1.0f, 277.0f, 3609.9f }, Case { 1000.0f, 0.1f, 93.5f, 10695.8f },
                     Case { 1000.0f, 10.0f, 820.8f, 1218.3f }, Case { 1000.0f, 20.0f, 820.8f, 1218.3f } })
    {
        const auto [low, high] = auditionBandEdges (cs.f, cs.q);
        EXPECT_NEAR (low, cs.low, 0.1f) << cs.q;
        EXPECT_NEAR (high, cs.high, 0.1f) << cs.q;
    }

    struct HighBoostCase { double f, b, low, high; };

    // Here the second argument works the other way round: raising it from 0 to 10 widens the
    // region from 1787.9..5863.6 Hz to 878.8..8011.4 Hz.
    for (auto cs : { HighBoostCase { 3000.0, 0.0, 1787.9, 5863.6 }, HighBoostCase { 3000.0, 10.0, 878.8, 8011.4 } })
    {
        const auto [low, high] = auditionHighBoostCorners (cs.f, cs.b);
        EXPECT_NEAR (low, cs.low, 0.1) << cs.b;
        EXPECT_NEAR (high, cs.high, 0.1) << cs.b;
    }
}

//==============================================================================
TEST (Audition, ChangingAHeldBandGivesTheRegionThatEnteringItGives)
{
    struct Case { int code; int index; float first, second; double cornerOffset; };

    // Hi cut: one stage 200 Hz below its frequency; shelves: one stage at their frequency.
    for (auto cs : { Case { AuditionBand::passiveHighCut, P::PUL_L_HI_CUT_FREQUENCY, 5000.0f, 10000.0f, -200.0 },
                     Case { AuditionBand::eq1LowShelf, P::EQ1_L_FREQUENCY, 132.0f, 300.0f, 0.0 },
                     Case { AuditionBand::eq4HighShelf, P::EQ4_L_FREQUENCY, 7026.0f, 3000.0f, 0.0 } })
    {
        const auto expectedDb = -3.0103;

        // One rig changes the parameter while the band is held, the other has the final value
        // before the band is entered. Both have to end with the same corner.
        AuditionRig changed, entered;
        changed.setParam (cs.index, cs.first);
        changed.audition (cs.code, 0);
        // 0.2 s is twice the fade, so the first region is fully in place before its frequency
        // moves.
        changed.output (changed.samples (0.2), noise());
        changed.setParam (cs.index, cs.second);

        entered.setParam (cs.index, cs.second);
        entered.audition (cs.code, 0);

        // If the two stores held different values, measuring both rigs at one corner would prove
        // nothing.
        ASSERT_EQ (changed.param (cs.index), entered.param (cs.index));
        // For the hi cut a stored 10000 Hz puts the corner at 9800 Hz; for the shelves the offset
        // is 0.
        const auto corner = (double) changed.param (cs.index) + cs.cornerOffset;
        EXPECT_NEAR (levelDb (changed, corner), expectedDb, 0.02) << cs.code;
        EXPECT_NEAR (levelDb (entered, corner), expectedDb, 0.02) << cs.code;

        // A host re-prepare re-sends every value; the held band keeps its region.
        changed.prepare (48000.0, 512);
        EXPECT_NEAR (levelDb (changed, corner), expectedDb, 0.02) << cs.code;
    }
}

TEST (Audition, ChangesOutsideTheHeldBandAndRepeatedCodesChangeNothing)
{
    AuditionRig reference, other;

    for (auto* rig : { &reference, &other })
        rig->audition (AuditionBand::eq1Bell, 0);

    // Neither write touches what is heard: EQ3 is not the held band, and on the right channel no
    // band is held.
    other.setParam (P::EQ3_L_FREQUENCY, 4000.0f);
    other.setParam (P::EQ1_R_FREQUENCY, 300.0f);
    // Both rigs advance by the same 0.05 s, half a fade, and get the same noise. Their positions
    // stay aligned, so the outputs can be compared bit for bit, and a restarted fade would show up
    // in the next run.
    other.output (other.samples (0.05), noise (3));
    reference.output (reference.samples (0.05), noise (3));

    other.setValue (N::FILTER_AUDITION_LEFT, AuditionBand::eq1Bell);    // mid-fade: must not restart it

    const auto a = reference.output (reference.samples (0.3), noise (5));
    const auto b = other.output (other.samples (0.3), noise (5));

    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE (channelsEqual (a, b, c, 0, a.getNumSamples())) << c;
}

//==============================================================================
TEST (Audition, DualMonoTurnsTheOtherChannelDownGeometricallyOver100ms)
{
    AuditionRig rig;
    rig.setParam (P::EQ_MODE, (float) dualMono);
    rig.audition (AuditionBand::eq3Bell, 0);

    const auto ramp = rig.samples (0.1);
    // The fade length that the sample indices below are counted against.
    ASSERT_EQ (ramp, 4800);
    const auto down = rig.output (ramp + 1000, constant (1.0f, 1.0f));
    // 4800 equal factors lead from 1 to 1e-4, so each is about 0.99808 and sample k has received k
    // + 1 of them.
    const auto step = std::pow (1.0e-4, 1.0 / ramp);

    // The tolerance shrinks with the value, so the quiet end is checked as closely as the start.
    // The last ramp sample is left to the exact check below.
    for (int k = 0; k < ramp - 1; ++k)
        ASSERT_NEAR (down.getSample (1, k), std::pow (step, k + 1), 1.0e-6 * std::pow (step, k + 1)) << k;

    // The ramp must land exactly on its target and not on a product of rounded steps. The line
    // after it makes sure that it does not get there a sample early.
    EXPECT_EQ (down.getSample (1, ramp - 1), 1.0e-4f);
    EXPECT_GT (down.getSample (1, ramp - 2), 1.0e-4f);

    for (int k = ramp; k < down.getNumSamples(); ++k)
        ASSERT_EQ (down.getSample (1, k), 1.0e-4f) << k;

    // A factor of 1e-4 is 20 * log10 (1e-4) = -80 dB.
    EXPECT_NEAR (levelDb (rig, 1000.0, 1), -80.0, 0.001);

    // Releasing the band brings it back the same way and then passes it untouched.
    rig.setValue (N::FILTER_AUDITION_LEFT, 0);
    auto [in, up] = rig.run (ramp + 1000, constant (1.0f, 0.25f));

    // The ratio of neighbouring samples gives the step directly, so the input level of 0.25 drops
    // out.
    for (int k = 1; k < ramp; ++k)
        ASSERT_NEAR (up.getSample (1, k) / up.getSample (1, k - 1), 1.0 / step, 1.0e-5) << k;

    EXPECT_EQ (up.getSample (1, ramp - 1), 0.25f);
    EXPECT_TRUE (channelsEqual (in, up, 1, ramp, 1000));
}

TEST (Audition, SwitchingToDualMonoWhileAuditioningMutesTheOtherChannel)
{
    // The channel expected to go quiet is the one without a band code.
    struct Case { int left, right, mutedChannel; };

    for (auto cs : { Case { AuditionBand::eq2Bell, 0, 1 }, Case { 0, AuditionBand::lpf, 0 } })
    {
        AuditionRig rig;
        rig.audition (cs.left, cs.right);
        // EQ_MODE has not been written yet, and here the channel without a band must still pass at
        // full level.
        EXPECT_GT (levelDb (rig, 1000.0, cs.mutedChannel), -0.001);

        rig.setParam (P::EQ_MODE, (float) dualMono);
        // The lead-in inside levelDb() is longer than the fade, so this reads the level after the
        // ramp has finished.
        EXPECT_NEAR (levelDb (rig, 1000.0, cs.mutedChannel), -80.0, 0.001);
    }
}

TEST (Audition, EnteringABandOrChangingItsSlopeFadesWithoutAClick)
{
    // A 200 Hz tone bends by at most A w^2 per sample; a switch without a fade jumps by far more.
    const auto tone = sine (200.0, 48000.0, 0.5f);
    // The largest second difference of the tone itself: 0.5 * (2 pi * 200 / 48000)^2, about
    // 0.00034.
    const auto smoothest = 0.5 * juce::square (juce::MathConstants<double>::twoPi * 200.0 / 48000.0);

    // The second difference reacts to sudden steps and hardly to slow gain changes. A jump of 0.01
    // would show up as about 0.01, some 29 times the tone's own bend.
    auto largestBend = [] (const juce::AudioBuffer<float>& out)
    {
        double largest = 0.0;

        for (int k = 2; k < out.getNumSamples(); ++k)
            largest = std::max (largest, std::abs ((double) out.getSample (0, k) - 2.0 * out.getSample (0, k - 1) + out.getSample (0, k - 2)));

        return largest;
    };

    {
        AuditionRig rig;
        rig.output (rig.samples (0.1), tone);
        rig.audition (AuditionBand::eq2Bell, 0);
        // Twice the tone's own bend leaves room for the curvature that the fade and the filters
        // add.
        EXPECT_LT (largestBend (rig.output (rig.samples (0.2), tone)), 2.0 * smoothest);
    }

    {
        // The corner stays at 100 Hz; only the number of stages changes.
        AuditionRig rig;
        rig.setParam (P::HPF_L_FREQUENCY, 100.0f);
        rig.setParam (P::HPF_L_SLOPE, 1.0f);
        rig.audition (AuditionBand::hpf, 0);
        rig.output (rig.samples (0.3), tone);

        // The rig starts with slope 1, so this goes to one stage and back to two, covering the
        // change in both directions.
        for (auto slope : { 0.0f, 1.0f })
        {
            rig.setParam (P::HPF_L_SLOPE, slope);
            EXPECT_LT (largestBend (rig.output (rig.samples (0.2), tone)), 2.0 * smoothest) << slope;
        }
    }
}

//==============================================================================
TEST (Audition, MsModeLetsOnlyTheSelectedComponentBeHeard)
{
    // Mid carries 60 Hz and 3 kHz, side 80 Hz and 2.5 kHz; the HPF audition keeps what lies below 150 Hz.
    const auto rate = 48000.0;
    auto mid = [rate] (juce::int64 n) { return 0.25 * std::sin (juce::MathConstants<double>::twoPi * 60.0 * n / rate) + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 3000.0 * n / rate); };
    auto side = [rate] (juce::int64 n) { return 0.15 * std::sin (juce::MathConstants<double>::twoPi * 80.0 * n / rate) + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 2500.0 * n / rate); };
    // Left is mid plus side and right is mid minus side, so each output channel can be predicted
    // from the component that remains.
    const AuditionRig::Generator leftRight = [=] (int c, juce::int64 n) { return (float) (c == 0 ? mid (n) + side (n) : mid (n) - side (n)); };

    // With mid alone the right channel equals the left, hence a sign of +1; with side alone it is
    // the inverted left, hence -1.
    struct Case { int selected; double heard, heardAmplitude; std::vector<double> silent; float rightSign; };

    for (auto cs : { Case { 0, 60.0, 0.25, { 80.0, 2500.0, 3000.0 }, 1.0f }, Case { 1, 80.0, 0.15, { 60.0, 2500.0, 3000.0 }, -1.0f } })
    {
        AuditionRig rig;
        rig.setParam (P::EQ_MODE, (float) msMode);
        rig.setValue (N::SELECTED_CHANNEL, cs.selected);
        rig.setParam (P::HPF_L_FREQUENCY, 150.0f);
        rig.setParam (P::HPF_R_FREQUENCY, 150.0f);
        // In this mode the left slot holds the band for mid and the right slot the one for side,
        // so only the selected component gets a code.
        rig.audition (cs.selected == 0 ? AuditionBand::hpf : 0, cs.selected == 1 ? AuditionBand::hpf : 0);

        rig.output (rig.samples (0.5), leftRight);
        // 24000 samples are half a second, which holds 30, 40, 1250 and 1500 whole periods of the
        // four tones. amplitudeAt() needs that to tell them apart.
        const auto out = rig.output (24000, leftRight);

        // For 60 Hz under a 150 Hz corner the ratio is about 0.4, and two stages take away about
        // 0.22 dB.
        EXPECT_NEAR (decibels (amplitudeAt (out, 0, 0, 24000, cs.heard, rate) / cs.heardAmplitude),
                     lowPassDb (cs.heard, 150.0, 2, rate), 0.02) << cs.selected;

        // The list includes the other component's low tone. It lies below 150 Hz and would pass
        // the filter, so it is silent only if that component is really left out.
        for (auto f : cs.silent)
            EXPECT_LT (amplitudeAt (out, 0, 0, 24000, f, rate), 1.0e-3) << cs.selected << " " << f;

        for (int k = 0; k < 24000; ++k)
            ASSERT_EQ (out.getSample (1, k), cs.rightSign * out.getSample (0, k)) << k;
    }
}

TEST (Audition, MsModeCrossFadesTheHeardComponentLinearlyOver100ms)
{
    AuditionRig rig;
    rig.setParam (P::EQ_MODE, (float) msMode);
    rig.setValue (N::SELECTED_CHANNEL, 0);
    // Both components hold the band, so the later switch changes nothing but which of them is
    // heard.
    rig.audition (AuditionBand::hpf, AuditionBand::hpf);    // the low-pass at the HPF corner keeps DC

    const auto dc = constant (0.75f, 0.25f);                // mid 0.5, side 0.25
    const auto before = rig.output (rig.samples (0.5), dc);
    EXPECT_NEAR (before.getSample (0, before.getNumSamples() - 1), 0.5f, 1.0e-5f);
    EXPECT_NEAR (before.getSample (1, before.getNumSamples() - 1), 0.5f, 1.0e-5f);

    rig.setValue (N::SELECTED_CHANNEL, 1);
    const auto out = rig.output (rig.samples (0.15), dc);

    for (int k = 0; k < 4800; ++k)
    {
        // Sample k has covered k + 1 of 4800 steps. Halfway, at k = 2399, the left channel is at
        // 0.375 and the right at 0.125, because side enters the right channel with a minus sign.
        const auto t = (k + 1) / 4800.0;
        ASSERT_NEAR (out.getSample (0, k), (1.0 - t) * 0.5 + t * 0.25, 1.0e-4) << k;
        ASSERT_NEAR (out.getSample (1, k), (1.0 - t) * 0.5 - t * 0.25, 1.0e-4) << k;
    }

    EXPECT_NEAR (out.getSample (0, out.getNumSamples() - 1), 0.25f, 1.0e-5f);
    EXPECT_NEAR (out.getSample (1, out.getNumSamples() - 1), -0.25f, 1.0e-5f);
}

//==============================================================================
TEST (Audition, TurningAuditingOffEndsTheAudition)
{
    AuditionRig rig;
    rig.audition (0, AuditionBand::eq3Bell);
    rig.output (rig.samples (0.2), noise());

    rig.setValue (N::AUDITING_OPTION, false);
    // Turning the option off also clears the stored band code, and this can be read back at once.
    EXPECT_EQ ((int) rig.store.getNonAutomatableParam (N::FILTER_AUDITION_RIGHT), 0);

    // Uses up exactly the 100 ms of the release fade, so the next run must match its input from
    // the first sample.
    rig.output (rig.samples (0.1), noise (2));
    auto [in, out] = rig.run (rig.samples (0.1), noise (3));
    EXPECT_TRUE (channelsEqual (in, out, 1, 0, in.getNumSamples()));

    // While auditing is off a band code is not heard.
    rig.setValue (N::FILTER_AUDITION_LEFT, AuditionBand::eq3Bell);
    rig.output (rig.samples (0.2), noise (4));
    auto [in2, out2] = rig.run (rig.samples (0.1), noise (5));
    EXPECT_TRUE (channelsEqual (in2, out2, 0, 0, in2.getNumSamples()));
}

TEST (Audition, ASampleRateChangeRePreparesEverything)
{
    AuditionRig rig (44100.0, 256);
    rig.setParam (P::LPF_L_FREQUENCY, 5000.0f);
    rig.audition (AuditionBand::lpf, 0);
    EXPECT_NEAR (levelDb (rig, 5000.0), -3.0103, 0.02);

    rig.instance->releaseResources();
    // The flag is waited for in both directions: had it not been seen to fall first, the true
    // value awaited after prepare() could be the old one.
    ASSERT_TRUE (pumpUntil ([&] { return ! (bool) rig.store.getNonAutomatableParam (N::PROCESSOR_READY_TO_PLAY); }));
    rig.prepare (96000.0, 1024);
    ASSERT_TRUE (pumpUntil ([&] { return (bool) rig.store.getNonAutomatableParam (N::PROCESSOR_READY_TO_PLAY); }));

    // The held band goes on at the new rate, prewarped for it.
    EXPECT_NEAR (levelDb (rig, 5000.0), -3.0103, 0.02);
    EXPECT_LT (levelDb (rig, 500.0), -24.0);
    // The analyser buffers must have followed the new block size as well.
    EXPECT_EQ (rig.instance->getAnalyserBuffers()[1].getNumSamples(), 1024);

    // Fades now last 9600 samples.
    rig.setParam (P::EQ_MODE, (float) dualMono);
    // With a constant 1 on the right, that output is the ramp itself. Index 9599 is the last of
    // the 9600 steps; a ramp still timed for 44100 Hz would have ended at index 4409.
    const auto out = rig.output (12000, constant (0.0f, 1.0f));
    EXPECT_GT (out.getSample (1, 9598), 1.0e-4f);
    EXPECT_EQ (out.getSample (1, 9599), 1.0e-4f);
}

TEST (Audition, ABlockLongerThanPreparedSoundsLikeTheSameSamplesInPreparedBlocks)
{
    AuditionRig pieces (48000.0, 512), whole (48000.0, 512);
    // Changes the rig's member only. The instance stays prepared for 512 samples and now gets four
    // times as many in each call.
    whole.blockSize = 2048;

    for (auto* rig : { &pieces, &whole })
    {
        rig->setParam (P::EQ_MODE, (float) msMode);
        rig->audition (AuditionBand::eq2Bell, 0);
    }

    // Same seed, same positions and same total length: 16 calls here against 4 for the other rig.
    const auto a = pieces.output (8192, noise (9));
    const auto b = whole.output (8192, noise (9));

    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE (channelsEqual (a, b, c, 0, 8192)) << c;
}

TEST (Audition, PreparingOnAnotherThreadKeepsTheHeldBand)
{
    AuditionRig rig;
    rig.setParam (P::LPF_L_FREQUENCY, 5000.0f);
    rig.audition (AuditionBand::lpf, 0);
    rig.output (rig.samples (0.2), noise());

    // Stands in for a host that prepares away from the message thread. It is joined before more
    // audio runs, so nothing here overlaps with processBlock().
    std::thread host ([&]
    {
        rig.instance->releaseResources();
        rig.instance->setRateAndBufferSizeDetails (48000.0, 512);
        rig.instance->prepareToPlay (48000.0, 512);
    });
    host.join();
    // Runs the message loop so that anything posted during the preparation is handled before the
    // level is measured.
    pumpMessages (50);

    EXPECT_NEAR (levelDb (rig, 5000.0), -3.0103, 0.02);

    // Releasing the band must still work after the re-prepare: 0.15 s covers the fade, and then
    // the input has to pass bit for bit.
    rig.setValue (N::FILTER_AUDITION_LEFT, 0);
    rig.output (rig.samples (0.15), noise (2));
    auto [in, out] = rig.run (2048, noise (3));
    EXPECT_TRUE (channelsEqual (in, out, 0, 0, 2048));
}

//==============================================================================
TEST (Audition, ParameterWritesRacingTheAudioThreadKeepTheOutputBounded)
{
    AuditionRig rig (48000.0, 256);
    rig.setValue (N::AUDITING_OPTION, true);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    // Plain variables, because the audio thread alone uses them until join(), after which the test
    // reads them.
    float largest = 0.0f;
    bool finite = true;

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        // Each thread has its own generator with a fixed seed. The signal and the sequence of
        // writes repeat from run to run; how they interleave does not.
        juce::Random random (11);

        while (! stop.load())
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    block.setSample (c, i, random.nextFloat() - 0.5f);

            rig.instance->processBlock (block, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                {
                    const auto y = block.getSample (c, i);
                    finite = finite && std::isfinite (y);
                    largest = std::max (largest, std::abs (y));
                }

            ++blocks;
        }
    });

    juce::Random random (5);
    const int bandIndices[] = { P::EQ1_L_FREQUENCY, P::EQ2_R_FREQUENCY, P::EQ3_L_BANDWIDTH, P::HPF_R_FREQUENCY,
                                P::LPF_L_FREQUENCY, P::PUL_R_HI_CUT_FREQUENCY, P::PUL_L_HI_BOOST_FREQUENCY };

    // Goes on until both 3000 writes and 200 processed blocks are reached, so a slowly started
    // audio thread still runs against changing parameters.
    for (int i = 0; i < 3000 || blocks.load() < 200; ++i)
    {
        switch (random.nextInt (6))
        {
            // Draws codes from 0 to 13, so the audition is also released now and then.
            case 0:  rig.setValue (N::FILTER_AUDITION_LEFT, random.nextInt (14)); break;
            case 1:  rig.setValue (N::FILTER_AUDITION_RIGHT, random.nextInt (14)); break;
            case 2:  rig.setParam (P::EQ_MODE, (float) random.nextInt (3)); break;
            case 3:  rig.setValue (N::SELECTED_CHANNEL, random.nextInt (2)); break;
            // Off in about one draw out of four, as switching it off ends the audition and the
            // band codes must be drawn again.
            case 4:  rig.setValue (N::AUDITING_OPTION, random.nextInt (4) != 0); break;
            default:
            {
                const auto index = bandIndices[random.nextInt ((int) std::size (bandIndices))];
                // Scales the current value by a factor from 0.5 to just under 1.5, so the value
                // wanders: 1000 may become anything from 500 to nearly 1500 before the store takes
                // it.
                rig.setParam (index, rig.param (index) * (0.5f + random.nextFloat()));
                break;
            }
        }

        // Lets the message loop run from time to time, so that posted work is also handled while
        // audio is being processed.
        if (i % 100 == 0)
            pumpMessages (1);
    }

    stop = true;
    // Has to come before the two checks, since the thread writes finite and largest until it ends.
    audio.join();

    EXPECT_TRUE (finite);
    // The input stays within 0.5, so this allows eight times its peak for filter transients while
    // still catching a filter that runs away.
    EXPECT_LT (largest, 4.0f);
}
