#pragma once

#include "core/KvParamsManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/**
    The older analyser's settings: a power toggle, four rotary knobs (resolution, speed,
    slope, zoom), a freeze button under the second knob and three route buttons in a
    bottom row. Each control writes its non-automatable value when it changes, unless the
    store already holds that value; the power toggle follows its value.

    Indices (this module's choice, the product's analyser values): power ANALYSER ON/OFF,
    knobs ANALYSER RESOLUTION / SPEED / SLOPE / ZOOM, freeze ANALYSER FREEZE, routes
    ANALYSER I/O ROUTE ID = 0 "Input", 1 "Output", 2 "Both". The layout is designed for
    scale 1.5 and scaled by SCALE FACTOR / 1.5.

    Thread: message thread.
*/
class KV_FFT_SettingsComponent  : public juce::Component,
                                  private KvParamsManager::NonAutomatableParamListener
{
public:
    static constexpr int designWidth = 420, designHeight = 200;

    explicit KV_FFT_SettingsComponent (KvParamsManager& store);
    ~KV_FFT_SettingsComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::ToggleButton& getPowerButton() noexcept           { return power; }
    juce::Slider& getKnob (int i) noexcept                  { return knobs[(size_t) i]; }
    juce::TextButton& getFreezeButton() noexcept            { return freeze; }
    juce::TextButton& getRouteButton (int i) noexcept       { return routeButtons[(size_t) i]; }
    int getKnobIndex (int i) const noexcept                 { return knobIndices[(size_t) i]; }
    float getLayoutScale() const noexcept                   { return layoutScale; }

private:
    void nonAutomatableParamChanged (int index, juce::var value) override;
    void write (int index, const juce::var& value);

    KvParamsManager& store;
    juce::ToggleButton power { "POWER" };
    std::array<juce::Slider, 4> knobs;
    std::array<juce::Label, 4> knobLabels;
    std::array<int, 4> knobIndices;
    juce::TextButton freeze { "Freeze" };
    std::array<juce::TextButton, 3> routeButtons;
    float layoutScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KV_FFT_SettingsComponent)
};
