#pragma once

#include "panels/HeaderButton.h"
#include "panels/HeaderComponent.h"

/**
    The FOCUS switch of the header (CHANNEL FOCUS), shown outside STEREO.

    Threads: message thread.
*/
class FocusComponent  : public HeaderComponent,
                        public KvParamsManager::NonAutomatableParamListener
{
public:
    explicit FocusComponent (KvParamsManager* params);
    ~FocusComponent() override;

    void resized() override;
    void focusClicked();
    void nonAutomatableParamChanged (int index, juce::var value) override;

    HeaderButton& getFocusButton() noexcept     { return focusButton; }

private:
    HeaderButton focusButton { "FOCUS" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusComponent)
};
