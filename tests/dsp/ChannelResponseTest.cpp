/*
 * Tests how a channel's filter sections turn parameter values into a magnitude curve. Values go in
 * through setParameter, whose result tells whether the stored value changed. Curves come out
 * through a ResponseProbe, for the whole channel or for a single section. The two helpers reset
 * the probe, apply the response to its grid and read it back in decibels, so one probe can serve
 * several curves within a test.
 */
#include <gtest/gtest.h>

#include "ResponseProbe.h"
#include "core/ParameterTables.h"
#include "dsp/response/ChannelResponse.h"

#include <cmath>

using lmt::test::ResponseProbe;

namespace
{
    // The response is accumulated into the probe's grid, so the reset has to come first; without
    // it a second call would still contain the curve of the first.
    std::vector<float> sumOf (const ChannelResponse& response, ResponseProbe& probe)
    {
        probe.reset();
        response.applyResponse (probe.grid);
        return probe.decibels();
    }

    // Applies one section alone, which lets a test add the sections up and compare the result with
    // sumOf.
    std::vector<float> sectionOf (const ChannelResponse& response, ChannelResponse::Section section, ResponseProbe& probe)
    {
        probe.reset();
        response.applySection (section, probe.grid);
        return probe.decibels();
    }

    /** Every section in, each doing something. */
    void engageEverySection (ChannelResponse& r, int offset = 0)
    {
        const std::pair<int, float> values[] =
        {
            { HPF_L_BYPASS, 0.0f },  { HPF_L_FREQUENCY, 60.0f },   { HPF_L_RESONANCE, 40.0f }, { HPF_L_RESONANT_ENABLE, 1.0f },
            { LPF_L_BYPASS, 0.0f },  { LPF_L_FREQUENCY, 18000.0f },
            { EQ1_L_BYPASS, 0.0f },  { EQ1_L_FREQUENCY, 80.0f },   { EQ1_L_GAIN, 4.0f },
            { EQ2_L_BYPASS, 0.0f },  { EQ2_L_FREQUENCY, 400.0f },  { EQ2_L_GAIN, -3.0f },      { EQ2_L_BANDWIDTH, 2.0f },
            { EQ3_L_BYPASS, 0.0f },  { EQ3_L_FREQUENCY, 2500.0f }, { EQ3_L_GAIN, 2.5f },
            { EQ4_L_BYPASS, 0.0f },  { EQ4_L_FREQUENCY, 9000.0f }, { EQ4_L_GAIN, 5.0f },       { EQ4_L_SHELF_ENABLE, 1.0f },
            { PUL_L_BYPASS, 0.0f },  { PUL_L_LO_BOOST, 6.0f },     { PUL_L_LO_CUT, 3.0f },     { PUL_L_HI_BOOST, 4.0f },
            { PUL_L_HI_CUT, 2.0f },  { PUL_L_HI_BOOST_FREQUENCY, 8000.0f },
        };

        // The table holds left-channel indices and offset is added to each, so another channel can
        // be reached only if its indices lie a constant distance away. The calls here leave offset
        // at 0.
        for (const auto& [index, value] : values)
            r.setParameter (index + offset, value);
    }
}

TEST (ChannelResponse, AtTheParameterDefaultsEverySectionIsOutAndTheCurveIsFlat)
{
    const ChannelResponse response;
    auto probe = ResponseProbe::logSpaced (6, 50000, 300);

    // The comparison is exact: a bypassed section has to leave the grid untouched, since even a
    // filter with no gain could leave rounding errors behind.
    for (auto db : sumOf (response, probe))
        EXPECT_EQ (db, 0.0f);

    for (int s = 0; s < ChannelResponse::numSections; ++s)
        EXPECT_FALSE (response.isSectionActive ((ChannelResponse::Section) s)) << ChannelResponse::getSectionName ((ChannelResponse::Section) s);

    for (int control = 0; control < ChannelResponse::numControls; ++control)
    {
        const auto index = ChannelResponse::getControlIndex (control);
        EXPECT_EQ (response.getParameter (index), defaultValueFor (index)) << automatableParamName (index);
    }
}

// Sections in series multiply their magnitudes, so their decibels add: 4 dB from one and -3 dB
// from another at the same frequency must give 1 dB. The tolerance takes up the rounding of the
// float sums.
TEST (ChannelResponse, TheSumIsTheSumOfTheSectionsInDecibels)
{
    ChannelResponse response;
    engageEverySection (response);
    auto probe = ResponseProbe::logSpaced (6, 50000, 500);

    const auto sum = sumOf (response, probe);
    std::vector<float> added (sum.size(), 0.0f);

    for (int s = 0; s < ChannelResponse::numSections; ++s)
    {
        const auto section = (ChannelResponse::Section) s;
        // A section that stayed out would add 0 dB to both sides and the comparison would still
        // hold, so each one is checked to be in.
        EXPECT_TRUE (response.isSectionActive (section));
        const auto curve = sectionOf (response, section, probe);

        for (size_t i = 0; i < curve.size(); ++i)
            added[i] += curve[i];
    }

    for (size_t i = 0; i < sum.size(); ++i)
        EXPECT_NEAR (sum[i], added[i], 1.0e-3f) << probe.hz[i] << " Hz";
}

TEST (ChannelResponse, ADisengagedChannelDrawsAFlatLine)
{
    ChannelResponse response;
    engageEverySection (response);
    // The sections stay switched in; this control alone flattens the curve. The second call
    // returns false because 0.2 becomes 0 before it is compared with the stored value.
    EXPECT_TRUE (response.setParameter (ENGAGE_L, 0.0f));
    EXPECT_FALSE (response.setParameter (ENGAGE_L, 0.2f)) << "0.2 rounds to off as well";

    auto probe = ResponseProbe::logSpaced (6, 50000, 300);

    for (auto db : sumOf (response, probe))
        EXPECT_EQ (db, 0.0f);
}

TEST (ChannelResponse, ShelfSwitchesTradeTheBellForTheShelf)
{
    ChannelResponse response;
    response.setParameter (EQ1_L_BYPASS, 0.0f);
    response.setParameter (EQ1_L_FREQUENCY, 100.0f);
    response.setParameter (EQ1_L_GAIN, 6.0f);

    // 5 Hz is about 4.3 octaves below the 100 Hz setting. That is far enough for the bell to have
    // nearly vanished, while a low shelf still gives its full 6 dB there.
    ResponseProbe probe { 5.0f, 100.0f };
    const auto bell = sectionOf (response, ChannelResponse::eq1Section, probe);
    EXPECT_NEAR (bell[1], 6.0f, 1.0e-3f);
    EXPECT_NEAR (bell[0], 0.0f, 0.5f);

    EXPECT_TRUE (response.setParameter (EQ1_L_SHELF_ENABLE, 1.0f));
    const auto shelf = sectionOf (response, ChannelResponse::eq1Section, probe);
    EXPECT_NEAR (shelf[0], 6.0f, 0.05f) << "the shelf keeps its gain below the corner";
}

TEST (ChannelResponse, EachChannelTakesOnlyItsOwnIndices)
{
    ChannelResponse left (0), right (1);

    EXPECT_TRUE (right.setParameter (EQ2_R_BYPASS, 0.0f));
    EXPECT_TRUE (right.setParameter (EQ2_R_GAIN, 9.0f));
    // An index of the other channel must not reach the matching control here: were it taken, the 9
    // dB read below would be -9 dB.
    EXPECT_FALSE (right.setParameter (EQ2_L_GAIN, -9.0f));
    EXPECT_FALSE (left.setParameter (EQ2_R_GAIN, 9.0f));
    EXPECT_FALSE (left.setParameter (EQ1_LOCK, 1.0f)) << "the gain locks do not shape a curve";
    EXPECT_FALSE (left.setParameter (SNAPSHOT, 3.0f));
    // The switch is stored and reported as a change although EQ4 itself is not switched in, so it
    // adds nothing to the 9 dB expected below.
    EXPECT_TRUE (right.setParameter (EQ4_R_SHELF_ENABLE, 1.0f));

    ResponseProbe probe { 537.0f };
    EXPECT_NEAR (sumOf (right, probe)[0], 9.0f, 1.0e-3f);
    EXPECT_EQ (sumOf (left, probe)[0], 0.0f);
    EXPECT_EQ (right.getParameter (EQ2_R_GAIN), 9.0f);
}

TEST (ChannelResponse, ValuesThatAreNotNumbersChangeNothing)
{
    ChannelResponse response;
    response.setParameter (PUL_L_BYPASS, 0.0f);
    response.setParameter (PUL_L_HI_BOOST, 5.0f);

    ResponseProbe probe { 3000.0f };
    const auto before = sumOf (response, probe)[0];

    // NaN compares unequal even to itself, so a plain test for a changed value would accept it.
    // The old value has to stay in place, and the curve afterwards is compared exactly.
    EXPECT_FALSE (response.setParameter (PUL_L_HI_BOOST, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE (response.setParameter (PUL_L_HI_BOOST_FREQUENCY, std::numeric_limits<float>::infinity()));
    EXPECT_FALSE (response.setParameter (EQ1_L_GAIN, std::numeric_limits<float>::quiet_NaN()));

    EXPECT_EQ (sumOf (response, probe)[0], before);
    EXPECT_EQ (response.getParameter (PUL_L_HI_BOOST), 5.0f);
}

TEST (ChannelResponse, PassiveKnobsAreClampedToTheirTravel)
{
    ChannelResponse atTen, beyond;

    for (auto* r : { &atTen, &beyond })
        r->setParameter (PUL_L_BYPASS, 0.0f);

    atTen.setParameter (PUL_L_LO_BOOST, 10.0f);
    beyond.setParameter (PUL_L_LO_BOOST, 40.0f);
    // 40 was stored as 10, so 12, which is limited to 10 too, is no change. Had the raw 40 been
    // kept, this call would return true.
    EXPECT_FALSE (beyond.setParameter (PUL_L_LO_BOOST, 12.0f)) << "still the end of the travel";

    ResponseProbe probe { 20.0f };
    EXPECT_EQ (sumOf (atTen, probe), sumOf (beyond, probe));
}

TEST (ChannelResponse, ControlKeysComeFromTheParameterNames)
{
    struct Case { const char* key; int index; };
    const Case cases[] =
    {
        { "engage",                 ENGAGE_L },
        { "hpf_frequency",          HPF_L_FREQUENCY },
        { "eq1_gain",               EQ1_L_GAIN },
        { "eq4_bandwidth",          EQ4_L_BANDWIDTH },
        { "pul_hi_boost_frequency", PUL_L_HI_BOOST_FREQUENCY },
        { "hpf_resonant_enable",    HPF_L_RESONANT_ENABLE },
        { "eq4_shelf_enable",       EQ4_L_SHELF_ENABLE },
    };

    for (const auto& c : cases)
    {
        // A key carries no channel: EQ1_L_GAIN is found as eq1_gain. The ASSERT ends the test
        // before a negative control could be used for the lookups that follow.
        const auto control = ChannelResponse::findControl (c.key);
        ASSERT_GE (control, 0) << c.key;
        EXPECT_EQ (ChannelResponse::getControlIndex (control), c.index) << c.key;
        EXPECT_EQ (ChannelResponse::getControlKey (control), c.key);
    }

    // Both lookups answer -1 when there is nothing to find: for an unknown key, and for a control
    // number one past the last.
    EXPECT_EQ (ChannelResponse::findControl ("out_level"), -1);
    EXPECT_EQ (ChannelResponse::getControlIndex (ChannelResponse::numControls), -1);
}
