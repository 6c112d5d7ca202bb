#pragma once

#include "core/KvParamsManager.h"
#include "panels/LmtFftInputFftButton.h"
#include "panels/LmtFftMainButton.h"
#include "panels/OXA_FFT_RotarySlider.h"

/**
    The content of the analyser settings window: POWER, the RESOLUTION, SPEED, SLOPE and
    ZOOM knobs, "Freeze" and the "Input" and "Output" route toggles. Each control writes
    one analyser value (non-automatable 37-43) and follows it, whoever writes it; the
    analyser view turns the values into the analyser's behaviour. While HINTS VISIBLE is on
    each control explains itself in a tooltip.

    Laid out in design units (720 x 200) times SCALE FACTOR.

    Threads: message thread.
*/
class LmtFftSettingsComponent  : public juce::Component,
                                 public KvParamsManager::NonAutomatableParamListener
{
public:
    explicit LmtFftSettingsComponent (KvParamsManager* manager);
    ~LmtFftSettingsComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void nonAutomatableParamChanged (int index, juce::var value) override;

    /** ANALYSER I/O ROUTE ID after a click on the input or the output toggle (0 input
        only, 1 output only, 2 both, 3 none); any other route is kept. */
    static int routeAfterClick (int route, bool inputClicked) noexcept;

    /** The tooltips' look: black text on a rounded white card, sized by the scale. */
    class ToolTipWindow_LAF  : public juce::LookAndFeel_V4
    {
    public:
        explicit ToolTipWindow_LAF (const float* scale);

        juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                               juce::Rectangle<int> parentArea) override;
        void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

        juce::TextLayout layoutFor (const juce::String& text) const;

    private:
        const float* scale;
    };

    /** The four knobs in member order: RESOLUTION, SPEED, SLOPE, ZOOM. */
    std::array<OXA_FFT_RotarySlider*, 4> getKnobs() noexcept   { return { &resolutionKnob, &speedKnob, &slopeKnob, &zoomKnob }; }

    LmtFftMainButton& getPowerButton() noexcept          { return powerButton; }
    juce::Label& getPowerLabel() noexcept                { return powerLabel; }
    LmtFftTextButton& getFreezeButton() noexcept         { return freezeButton; }
    LmtFftInputFftButton& getInputButton() noexcept      { return inputButton; }
    LmtFftInputFftButton& getOutputButton() noexcept     { return outputButton; }
    juce::TooltipWindow* getTooltipWindow() noexcept     { return tooltipWindow.get(); }
    float getScale() const noexcept                      { return scale; }

    static constexpr int designWidth = 720, designHeight = 200;

private:
    void write (int index, const juce::var& value);
    void follow (int index);
    void showRoute (int route);
    void setTooltipsShown (bool shown);

    KvParamsManager* manager;
    juce::Label powerLabel;
    LmtFftMainButton powerButton;
    OXA_FFT_RotarySlider resolutionKnob;
    OXA_FFT_RotarySlider speedKnob;
    LmtFftTextButton freezeButton;
    OXA_FFT_RotarySlider slopeKnob;
    OXA_FFT_RotarySlider zoomKnob;
    LmtFftInputFftButton inputButton;
    LmtFftInputFftButton outputButton;
    float scale = 1.25f;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    std::unique_ptr<ToolTipWindow_LAF> tooltipLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LmtFftSettingsComponent)
};
