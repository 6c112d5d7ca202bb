/*
 * Describes the four passive bands as data and runs them through one class. Each spec names
 * left-channel parameters, and the four small classes at the end only pick a spec and the way a
 * frequency is tested against its steps. All four specs name the same bypass parameter.
 */
#include "chart/readouts/PassiveChartTextBox.h"

#include "chart/BandIdentities.h"
#include "core/ParameterTables.h"
#include "core/ValueRanges.h"

namespace
{
    using Format = ReadoutTexts::Format;
    using J = juce::Justification;

    const ChartTextBox::Spec loBoostSpec
    {
        SectionMasks::loBoost, PUL_L_BYPASS,
        { { PUL_L_LO_FREQUENCY, Format::hertz, J::centredBottom }, { PUL_L_LO_BOOST, Format::knob, J::centredTop } },
        PUL_L_LO_FREQUENCY, PUL_L_LO_BOOST, -1, 43, 53
    };

    // Shares its frequency parameter with the low boost, so a change of it concerns both
    // read-outs.
    const ChartTextBox::Spec loCutSpec
    {
        SectionMasks::loCut, PUL_L_BYPASS,
        { { PUL_L_LO_FREQUENCY, Format::hertz, J::centredBottom }, { PUL_L_LO_CUT, Format::knob, J::centredTop } },
        PUL_L_LO_FREQUENCY, PUL_L_LO_CUT, -1, 44, 54
    };

    // The only passive band with a third field, its bandwidth.
    const ChartTextBox::Spec hiBoostSpec
    {
        SectionMasks::hiBoost, PUL_L_BYPASS,
        { { PUL_L_HI_BOOST_FREQUENCY, Format::kilohertz, J::centredBottom }, { PUL_L_HI_BOOST, Format::knob, J::centred },
          { PUL_L_HI_BOOST_BANDWIDTH, Format::hiBoostBandwidth, J::centredTop } },
        PUL_L_HI_BOOST_FREQUENCY, PUL_L_HI_BOOST, PUL_L_HI_BOOST_BANDWIDTH, 45, 55
    };

    const ChartTextBox::Spec hiCutSpec
    {
        SectionMasks::hiCut, PUL_L_BYPASS,
        { { PUL_L_HI_CUT_FREQUENCY, Format::kilohertz, J::centredBottom }, { PUL_L_HI_CUT, Format::knob, J::centredTop } },
        PUL_L_HI_CUT_FREQUENCY, PUL_L_HI_CUT, -1, 46, 56
    };
}

PassiveChartTextBox::PassiveChartTextBox (KvParamsManager& p, int ch, ChartHandle* h, const Spec& s, bool tenths)
    : ChartTextBox (p, ch, h, s), tenthsStepTest (tenths)
{
    // Looked up for this channel's frequency, and set before the listeners are attached so that a
    // change finds it in place.
    stepFormatter = parameterUnitTextFunctionFor (indexFor (s.frequencyLeftIndex));
    attachListeners();
}

// In the tenths test both values are rounded to 0.1 before comparing: 30.04 is on the step 30 (300
// and 300), 30.06 is not (301).
bool PassiveChartTextBox::isOnStep (float value, float snapped) const
{
    // The lo frequency's steps lie a few hertz apart.
    if (tenthsStepTest)
        return juce::roundToInt (value * 10.0f) == juce::roundToInt (snapped * 10.0f);

    return ChartTextBox::isOnStep (value, snapped);
}

PassiveLobChartTextBox::PassiveLobChartTextBox (KvParamsManager& p, int ch, ChartHandle* h)
    : PassiveChartTextBox (p, ch, h, loBoostSpec, true) {}

PassiveLocChartTextBox::PassiveLocChartTextBox (KvParamsManager& p, int ch, ChartHandle* h)
    : PassiveChartTextBox (p, ch, h, loCutSpec, true) {}

// The two high bands pass false and so keep the base class's step test.
PassiveHibChartTextBox::PassiveHibChartTextBox (KvParamsManager& p, int ch, ChartHandle* h)
    : PassiveChartTextBox (p, ch, h, hiBoostSpec, false) {}

PassiveHicChartTextBox::PassiveHicChartTextBox (KvParamsManager& p, int ch, ChartHandle* h)
    : PassiveChartTextBox (p, ch, h, hiCutSpec, false) {}
