#pragma once

#include "panels/HeaderButton.h"
#include "panels/HeaderComponent.h"

/**
    The channel mode choice STEREO, M/S or DUAL. A click only selects its button and asks
    for confirmation; the mode changes on "YES", in one change gesture on EQ MODE, and
    SELECTED CHANNEL is written again so that everything that follows it re-applies it for
    the new mode. Any other answer puts the buttons back.

    The confirmation is shown inside the editor and closes with the control: an answer given
    after the editor has gone would have nothing to change.

    Threads: message thread.
*/
class ChannelMode  : public HeaderComponent,
                     public KvParamsManager::AutomatableParamListener
{
public:
    explicit ChannelMode (KvParamsManager* params);
    ~ChannelMode() override;

    void resized() override;

    void confirmModeChange (int buttonIndex);
    void modeChangeConfirmed (int result, int newMode);
    int getSelectedIndex() const;
    void setSelectedIndex (int index);

    void automatableParamChanged (int index, float value) override;

    HeaderButton& getModeButton (int i) const noexcept  { return *modeButtons.getUnchecked (i); }

    /** The open confirmation window, or null. */
    juce::Component* getConfirmationWindow() const noexcept     { return confirmation.getComponent(); }

    static const char* const confirmationTitle;
    static const char* const confirmationMessage;

private:
    juce::Component* editorOrWindow();

    juce::OwnedArray<HeaderButton> modeButtons;
    juce::Component::SafePointer<juce::Component> confirmation;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelMode)
};
