#pragma once

#include "panels/HeaderButton.h"
#include "panels/HeaderComponent.h"

/**
    The choice of the channel the editor shows: LEFT/RIGHT in DUAL, MID/SIDE in M/S
    (hidden in STEREO). Writes SELECTED CHANNEL.

    Threads: message thread.
*/
class ChannelSelector  : public HeaderComponent,
                         public KvParamsManager::NonAutomatableParamListener,
                         public KvParamsManager::AutomatableParamListener
{
public:
    explicit ChannelSelector (KvParamsManager* params);
    ~ChannelSelector() override;

    void resized() override;

    void setChannel (const juce::var& value);

    /** 0 for left/right, 1 for mid/side. */
    void setMode (int layout);
    int getLayout() const noexcept  { return layout; }

    void nonAutomatableParamChanged (int index, juce::var value) override;
    void automatableParamChanged (int index, float value) override;

    HeaderButton& getFirstButton() noexcept     { return *firstButton; }
    HeaderButton& getSecondButton() noexcept    { return *secondButton; }

private:
    int layout = 0;
    std::unique_ptr<HeaderButton> firstButton, secondButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelSelector)
};
