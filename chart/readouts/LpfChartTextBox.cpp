/*
 * Supplies the shared read-out box with the low-pass band's data: one frequency field, and -1 for
 * the gain and Q it lacks.
 */
#include "chart/readouts/LpfChartTextBox.h"

#include "chart/BandIdentities.h"
#include "core/ParameterTables.h"

namespace
{
    const ChartTextBox::Spec lpfSpec
    {
        SectionMasks::lpf, LPF_L_BYPASS,
        { { LPF_L_FREQUENCY, ReadoutTexts::Format::kilohertz, juce::Justification::centred } },
        LPF_L_FREQUENCY, -1, -1, 38, 48
    };
}

LpfChartTextBox::LpfChartTextBox (KvParamsManager& p, int ch, ChartHandle* h)
    : ChartTextBox (p, ch, h, lpfSpec)
{
    attachListeners();
}
