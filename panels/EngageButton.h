#pragma once

#include "panels/HeaderComponent.h"
#include "panels/HeaderLinkButton.h"
#include "panels/HeaderPowerButton.h"

/**
    The engage switches of the two channels (the selected channel's shown; the first one
    alone in STEREO) and, in DUAL, the switch that links them. Each click is one change
    gesture on ENGAGE L or R.

    Threads: message thread.
*/
class EngageButton  : public HeaderComponent,
                      public KvParamsManager::NonAutomatableParamListener,
                      public KvParamsManager::AutomatableParamListener
{
public:
    explicit EngageButton (KvParamsManager* params);
    ~EngageButton() override;

    void resized() override;

    void powerButtonClicked (juce::Button* button, int parameterIndex);

    void automatableParamChanged (int index, float value) override;
    void nonAutomatableParamChanged (int index, juce::var value) override;

    HeaderPowerButton& getPowerButton (int channel) noexcept    { return powerButtons[(size_t) channel]; }
    HeaderLinkButton& getLinkButton() noexcept                  { return linkButton; }

private:
    void showSelectedChannel();

    std::array<HeaderPowerButton, 2> powerButtons;
    HeaderLinkButton linkButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EngageButton)
};
