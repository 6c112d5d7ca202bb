/*
 * Builds the high-pass read-out on the shared box and keeps its settings icon and resonance field
 * in step with two switches, slope and resonant mode. Changes of those two are handled here; every
 * other parameter goes on to the base class.
 */
#include "chart/readouts/HpfChartTextBox.h"

#include "chart/BandIdentities.h"
#include "chart/controls/ChartPopUpFilterSettingsButton.h"
#include "chart/controls/FilterSettingsPanel.h"
#include "chart/readouts/ResonanceValueTextBox.h"
#include "core/ParameterTables.h"

namespace
{
    using Format = ReadoutTexts::Format;

    // The indices are those of the left channel; the constructor adds the channel number for its
    // own two switches.
    const ChartTextBox::Spec hpfSpec
    {
        SectionMasks::hpf, HPF_L_BYPASS,
        { { HPF_L_FREQUENCY, Format::hpfHertz, juce::Justification::centred },
          { HPF_L_RESONANCE, Format::percent, juce::Justification::centred, ChartTextBox::FieldKind::resonance, HPF_L_RESONANT_ENABLE } },
        HPF_L_FREQUENCY, -1, HPF_L_RESONANCE, 37, 47
    };

    bool isOn (float value) noexcept    { return juce::roundToInt (value) != 0; }
}

HpfChartTextBox::HpfChartTextBox (KvParamsManager& p, int ch, ChartHandle* h)
    : ChartTextBox (p, ch, h, hpfSpec),
      slopeIndex (HPF_L_SLOPE + ch),
      resonantEnableIndex (HPF_L_RESONANT_ENABLE + ch),
      resonanceField (dynamic_cast<ResonanceValueTextBox*> (fields[1]))
{
    settingsPanel = std::make_unique<FilterSettingsPanel> (params, SectionMasks::hpf << (SectionMasks::rightShift * channel), bandColour);
    settingsButton = std::make_unique<ChartPopUpFilterSettingsButton> (*settingsPanel);
    settingsButton->isBoxPlacedBelow = [this] { return placedBelow; };
    addAndMakeVisible (*settingsButton);
    hidePanelAtOnce = true;

    // Comes last, because the change handler uses the settings button without a null check.
    attachListeners ({ slopeIndex, resonantEnableIndex });
}

void HpfChartTextBox::automatableParamChanged (int index, float value)
{
    if (index != slopeIndex && index != resonantEnableIndex)
    {
        ChartTextBox::automatableParamChanged (index, value);
        return;
    }

    // The switch that changed is taken from the call, the other from the manager. Slope adds 1 and
    // resonant mode 4, so both on give icon 5.
    const auto slope = index == slopeIndex ? isOn (value) : isOn (params.getAutomatableParam (slopeIndex));
    const auto resonant = index == resonantEnableIndex ? isOn (value) : isOn (params.getAutomatableParam (resonantEnableIndex));
    settingsButton->setIconType ((slope ? 1 : 0) + (resonant ? 4 : 0));
    settingsButton->repaint();

    if (index == resonantEnableIndex && resonanceField != nullptr)
        resonanceField->setLinkedSwitchState (resonant);
}

void HpfChartTextBox::layoutButtons (int, int h)
{
    // 23 up with a height of 18 leaves 5 pixels below the button.
    settingsButton->setBounds (5, h - 23, 25, 18);
    settingsPanel->setSize (121, 32 * settingsPanel->getNumItems());
}
