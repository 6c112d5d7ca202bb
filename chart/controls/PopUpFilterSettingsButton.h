#pragma once

#include "chart/controls/FilterSettingsPanel.h"

/**
    The small triangle on a parameter box that fades the box's filter settings popup in.
    Drawn in the band colour (grey while the band is bypassed), pressed while any popup
    menu of the editor is open.

    Threads: message thread.
*/
class PopUpFilterSettingsButton  : public juce::Button,
                                   public KvParamsManager::NonAutomatableParamListener
{
public:
    explicit PopUpFilterSettingsButton (FilterSettingsPanel& popup);
    ~PopUpFilterSettingsButton() override;

    void setColour (juce::Colour colour);

    void nonAutomatableParamChanged (int index, juce::var value) override;
    void resized() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    const juce::Path& getTriangle() const noexcept  { return triangle; }

private:
    FilterSettingsPanel& popup;
    KvParamsManager& params;
    const int bypassIndex;
    juce::Colour colour;
    juce::Path triangle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopUpFilterSettingsButton)
};
