/*
 * Builds the read-out of one EQ band from its band number and ties the bandwidth field to the
 * AUTO-Q and shelf switches. Parameter changes arrive in automatableParamChanged(), which updates
 * the toggle, the field and the icon; a click on the toggle takes the other way and writes the
 * parameter inside the gesture its press opened. Both paths end in applyAutoQ().
 */
#include "chart/readouts/ParametricChartTextBox.h"

#include "chart/BandIdentities.h"
#include "chart/controls/ChartPopUpFilterSettingsButton.h"
#include "chart/controls/FilterSettingsPanel.h"
#include "chart/readouts/BandwidthValueTextBox.h"
#include "core/ParameterTables.h"

namespace
{
    using Format = ReadoutTexts::Format;
    // The distance between two bands' bypass indices serves as the step for frequency, gain and
    // bandwidth too, so the bands must keep the same parameter layout. The AUTO-Q indices are
    // listed one by one instead.
    constexpr int parametersPerBand = EQ2_L_BYPASS - EQ1_L_BYPASS;
    constexpr int autoQIndices[4] = { EQ1_L_AUTOQ, EQ2_L_AUTOQ, EQ3_L_AUTOQ, EQ4_L_AUTOQ };

    ChartTextBox::Spec specFor (int band)
    {
        const auto offset = parametersPerBand * band;
        const auto frequency = EQ1_L_FREQUENCY + offset, gain = EQ1_L_GAIN + offset, q = EQ1_L_BANDWIDTH + offset;

        // Bands 0 and 1 read in hertz, 2 and 3 in kilohertz. The shifted mask needs the four EQ
        // masks to be consecutive bits.
        return { SectionMasks::eq1 << band, EQ1_L_BYPASS + offset,
                 { { frequency, band < 2 ? Format::hertz : Format::kilohertzFine, juce::Justification::centredBottom },
                   { gain, Format::gain, juce::Justification::centred },
                   { q, Format::bandwidth, juce::Justification::centredTop, ChartTextBox::FieldKind::bandwidth, autoQIndices[band] } },
                 frequency, gain, q, 39 + band, 49 + band };
    }

    bool isOn (float value) noexcept    { return juce::roundToInt (value) != 0; }
}

ParametricChartTextBox::ParametricChartTextBox (KvParamsManager& p, int ch, int b, ChartHandle* h)
    : ChartTextBox (p, ch, h, specFor (b)),
      band (b),
      shelfIndex (b == 0 ? EQ1_L_SHELF_ENABLE + ch : b == 3 ? EQ4_L_SHELF_ENABLE + ch : -1),
      autoQIndex (autoQIndices[b] + ch),
      autoQ (bandColour, "AUTO-Q"),
      bandwidthField (dynamic_cast<BandwidthValueTextBox*> (fields[2])),
      autoQGesture (p, static_cast<KvParamsManager::AutomatableParamListener*> (this), autoQIndices[b] + ch)
{
    if (shelfIndex >= 0)
    {
        settingsPanel = std::make_unique<FilterSettingsPanel> (params, (SectionMasks::eq1 << band) << (SectionMasks::rightShift * channel), bandColour);
        settingsButton = std::make_unique<ChartPopUpFilterSettingsButton> (*settingsPanel);
        settingsButton->isBoxPlacedBelow = [this] { return placedBelow; };
        addAndMakeVisible (*settingsButton);
        settingsButton->setAlwaysOnTop (true);
    }

    autoQ.setHint (&params, AUTOMATABLE_PARAM_ID, autoQIndex);
    autoQ.onPress = [this] { autoQGesture.begin(); };
    autoQ.onRelease = [this] { autoQGesture.end(); };
    autoQ.onClick = [this]
    {
        const auto on = autoQ.getToggleState();

        // Writes only when the parameter differs from the toggle. The field is then updated
        // directly, without waiting for a listener call.
        if (isOn (params.getAutomatableParam (autoQIndex)) != on)
            autoQGesture.set (on ? 1.0f : 0.0f);

        applyAutoQ (on);
    };

    autoQToggle = &autoQ;
    addAndMakeVisible (autoQ);
    autoQ.setAlwaysOnTop (true);

    attachListeners ({ autoQIndex, shelfIndex });
}

ParametricChartTextBox::~ParametricChartTextBox()
{
    // The callbacks use autoQGesture, which is declared after the toggle and so destroyed before
    // it; clearing them keeps a late event from reaching it.
    autoQ.onPress = nullptr;
    autoQ.onRelease = nullptr;
    autoQ.onClick = nullptr;
}

void ParametricChartTextBox::applyAutoQ (bool on)
{
    if (bandwidthField != nullptr)
    {
        bandwidthField->setLinkedSwitchState (on);
        bandwidthField->setEnabled (! on);
    }

    autoQ.repaint();
}

void ParametricChartTextBox::automatableParamChanged (int index, float value)
{
    if (index == autoQIndex)
    {
        // Without a notification, so a change that came from the parameter is not written back
        // through onClick.
        autoQ.setToggleState (isOn (value), juce::dontSendNotification);
        applyAutoQ (isOn (value));
    }
    else if (index == shelfIndex)
    {
        // A shelf has no bandwidth.
        const auto shelf = isOn (value);

        if (bandwidthField != nullptr)
            bandwidthField->setVisible (! shelf);

        autoQ.setVisible (! shelf);

        if (settingsButton != nullptr)
            settingsButton->setIconType (shelf ? (band == 0 ? 7 : 8) : 6);

        repaint();
    }
    else
    {
        ChartTextBox::automatableParamChanged (index, value);
    }
}

void ParametricChartTextBox::bandEngagedChanged (bool isEngaged)
{
    autoQ.setBandEngaged (isEngaged);
}

void ParametricChartTextBox::layoutButtons (int, int h)
{
    // The settings button hangs 5 pixels below the engage button, while the toggle is placed from
    // the bottom edge.
    if (settingsButton != nullptr)
        settingsButton->setBounds (5, engageButton.getBottom() + 5, 25, 18);

    if (settingsPanel != nullptr)
        settingsPanel->setSize (121, 32 * settingsPanel->getNumItems());

    autoQ.setBounds (5, h - 23, 25, 18);
}
