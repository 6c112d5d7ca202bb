#pragma once

#include "core/KvParamsManager.h"
#include "panels/ChannelMode.h"
#include "panels/ChannelSelector.h"
#include "panels/EngageButton.h"
#include "panels/FocusComponent.h"
#include "panels/MasterGain.h"
#include "panels/PluginSignature.h"
#include <memory>

/**
    The header bar of the root view (1250 x 100 design units): from the left the engage
    switches, the channel mode, the channel selector and the focus switch (both hidden in
    STEREO), the signature in the middle and the output level on the right.

    Threads: message thread.
*/
class HeaderPanelView  : public juce::Component,
                         public KvParamsManager::AutomatableParamListener,
                         public KvParamsManager::NonAutomatableParamListener
{
public:
    explicit HeaderPanelView (KvParamsManager* params);
    ~HeaderPanelView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void automatableParamChanged (int index, float value) override;
    void nonAutomatableParamChanged (int index, juce::var value) override;

    EngageButton& getEngage() const noexcept            { return *engage; }
    MasterGain& getMasterGain() const noexcept          { return *masterGain; }
    ChannelMode& getChannelMode() const noexcept        { return *channelMode; }
    ChannelSelector& getChannelSelector() const noexcept { return *channelSelector; }
    FocusComponent& getFocus() const noexcept           { return *focus; }
    PluginSignature& getSignature() const noexcept      { return *signature; }

    /** Whether a unit's serial number belongs to the edition with its own line. */
    static bool isEditionSerialNumber (juce::int64 serialNumber) noexcept;

private:
    KvParamsManager* params;
    std::unique_ptr<EngageButton> engage;
    std::unique_ptr<MasterGain> masterGain;
    std::unique_ptr<ChannelMode> channelMode;
    std::unique_ptr<ChannelSelector> channelSelector;
    std::unique_ptr<FocusComponent> focus;
    std::unique_ptr<PluginSignature> signature;
    juce::ColourGradient background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderPanelView)
};
