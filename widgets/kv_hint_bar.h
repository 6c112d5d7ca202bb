#pragma once

#include "core/KvParamsManager.h"
#include "widgets/KvFormattedText.h"

/**
    A black bar that shows the text of HINT DESCRIPTION (non-automatable 53), with the
    markup of KvFormattedText, in white 14-pixel text whatever the editor's scale. Clicks
    pass through the bar and its text to what lies under them.

    Threads: message thread.
*/
class kv_hint_bar  : public juce::Component,
                     public KvParamsManager::NonAutomatableParamListener
{
public:
    explicit kv_hint_bar (KvParamsManager* params);
    ~kv_hint_bar() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void nonAutomatableParamChanged (int index, juce::var value) override;

    KvFormattedText& getFormattedText() noexcept    { return formattedText; }

    static constexpr float textHeight = 14.0f;

protected:
    KvParamsManager* params;
    const int textIndex;
    KvFormattedText formattedText;
    juce::Colour backgroundColour { 0xff000000 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (kv_hint_bar)
};
