/*
 * Connects the analyser's controls to a parameter store. The constructor loads knobs, freeze and
 * route from the store without notifying, and later user changes pass through write(), which skips
 * equal values. In the other direction, the component listens to the power value alone, so outside
 * changes to the others do not move their controls. Positions are design coordinates multiplied by
 * a scale read from the store.
 */
#include "dsp/analysis/KV_FFT_SettingsComponent.h"
#include "core/ParameterTables.h"

namespace
{
    // One knob's store index, caption and slider range.
    struct KnobSpec
    {
        int index;
        const char* name;
        double low, high, step;
    };

    // Row order is knob order, from left to right. The constructor reads one row per knob, so the
    // table needs at least as many rows as there are knobs.
    constexpr KnobSpec knobSpecs[] =
    {
        { NonAutomatableParamId::ANALYSER_RESOLUTION, "RESOLUTION", 6.0, 12.0, 1.0 },
        { NonAutomatableParamId::ANALYSER_SPEED,      "SPEED",      0.0, 1.0, 0.01 },
        { NonAutomatableParamId::ANALYSER_SLOPE,      "SLOPE",     -6.0, 6.0, 0.1 },
        { NonAutomatableParamId::ANALYSER_ZOOM,       "ZOOM",    -120.0, -30.0, 0.1 },
    };

    // The position in this table is the route value written to the store.
    const char* const routeNames[] = { "Input", "Output", "Both" };
}

KV_FFT_SettingsComponent::KV_FFT_SettingsComponent (KvParamsManager& s) : store (s)
{
    addAndMakeVisible (power);
    power.onClick = [this] { write (NonAutomatableParamId::ANALYSER_ON_OFF, power.getToggleState()); };

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto& spec = knobSpecs[i];
        auto& knob = knobs[i];
        knobIndices[i] = spec.index;
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 16);
        // The range comes before the value, because a slider clamps to its current range: a zoom
        // of -60 would not survive the default one.
        knob.setRange (spec.low, spec.high, spec.step);
        knob.setValue ((double) store.getNonAutomatableParam (spec.index), juce::dontSendNotification);
        // Set after the initial value. Resolution is stored as an integer and the other knobs as
        // doubles, so 9.0 on the first knob is written as 9.
        knob.onValueChange = [this, i]
        {
            const auto v = knobs[i].getValue();
            write (knobIndices[i], knobIndices[i] == NonAutomatableParamId::ANALYSER_RESOLUTION
                                       ? juce::var (juce::roundToInt (v)) : juce::var (v));
        };
        addAndMakeVisible (knob);

        knobLabels[i].setText (spec.name, juce::dontSendNotification);
        knobLabels[i].setJustificationType (juce::Justification::centred);
        addAndMakeVisible (knobLabels[i]);
    }

    // A TextButton does not keep a toggle state on click unless told to.
    freeze.setClickingTogglesState (true);
    freeze.setToggleState ((bool) store.getNonAutomatableParam (NonAutomatableParamId::ANALYSER_FREEZE), juce::dontSendNotification);
    freeze.onClick = [this] { write (NonAutomatableParamId::ANALYSER_FREEZE, freeze.getToggleState()); };
    addAndMakeVisible (freeze);

    // A stored route outside 0 to 2 leaves the three buttons off.
    const auto route = (int) store.getNonAutomatableParam (NonAutomatableParamId::ANALYSER_I_O_ROUTE_ID);

    for (int i = 0; i < 3; ++i)
    {
        auto& button = routeButtons[(size_t) i];
        button.setButtonText (routeNames[i]);
        button.setClickingTogglesState (true);
        button.setRadioGroupId (1);
        button.setToggleState (route == i, juce::dontSendNotification);
        button.onClick = [this, i]
        {
            // The radio group can also send a click to the button it turns off; without this test
            // that button would write its own route.
            if (routeButtons[(size_t) i].getToggleState())
                write (NonAutomatableParamId::ANALYSER_I_O_ROUTE_ID, i);
        };
        addAndMakeVisible (button);
    }

    store.addNonAutomatableListener (this, NonAutomatableParamId::ANALYSER_ON_OFF);
    // Setting the size runs resized(), so it comes after the children are set up.
    setSize (designWidth, designHeight);
}

KV_FFT_SettingsComponent::~KV_FFT_SettingsComponent()
{
    // The store was given a pointer to this component, so it must be withdrawn before the
    // component is gone.
    store.removeNonAutomatableListener (this, NonAutomatableParamId::ANALYSER_ON_OFF);
}

void KV_FFT_SettingsComponent::write (int index, const juce::var& value)
{
    if (store.getNonAutomatableParam (index) == value)
        return;

    store.setNonAutomatableParam (this, index, value);
}

void KV_FFT_SettingsComponent::nonAutomatableParamChanged (int index, juce::var value)
{
    if (index == NonAutomatableParamId::ANALYSER_ON_OFF)
        power.setToggleState ((bool) value, juce::dontSendNotification);
}

void KV_FFT_SettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2a2c31));
}

void KV_FFT_SettingsComponent::resized()
{
    // A factor of 1.5 gives scale 1; a factor of 3 gives 2, which moves the power toggle from (10,
    // 6, 80, 24) to (20, 12, 160, 48).
    layoutScale = (float) (double) store.getNonAutomatableParam (NonAutomatableParamId::SCALE_FACTOR) / 1.5f;
    auto scaled = [this] (int x, int y, int w, int h)
    {
        return juce::Rectangle<float> ((float) x, (float) y, (float) w, (float) h).transformedBy (
                   juce::AffineTransform::scale (layoutScale)).toNearestInt();
    };

    power.setBounds (scaled (10, 6, 80, 24));

    for (int i = 0; i < 4; ++i)
    {
        const auto x = 10 + i * 100;
        knobLabels[(size_t) i].setBounds (scaled (x, 40, 90, 16));
        knobs[(size_t) i].setBounds (scaled (x, 56, 90, 78));
    }

    // Centred under the second knob: both have their middle at x 155.
    freeze.setBounds (scaled (125, 138, 60, 20));

    for (int i = 0; i < 3; ++i)
        routeButtons[(size_t) i].setBounds (scaled (10 + i * 70, 168, 64, 22));
}
