#pragma once

#include "panels/HeaderComponent.h"
#include "panels/HeaderMasterSlider.h"

/**
    The header's OUTPUT: the output level of the selected channel (the first channel's in
    STEREO).

    Threads: message thread.
*/
class MasterGain  : public HeaderComponent,
                    public KvParamsManager::NonAutomatableParamListener,
                    public KvParamsManager::AutomatableParamListener
{
public:
    explicit MasterGain (KvParamsManager* params);
    ~MasterGain() override;

    void resized() override;
    void nonAutomatableParamChanged (int index, juce::var value) override;
    void automatableParamChanged (int index, float value) override;

    HeaderMasterSlider& getSlider (int channel) const noexcept  { return *sliders.getUnchecked (channel); }

private:
    void showSelectedChannel();

    juce::OwnedArray<HeaderMasterSlider> sliders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterGain)
};
