#pragma once

#include "core/KvParamsManager.h"
#include "panels/FilterParamsBox.h"

/** The gain lock applied to two gain knobs: while linked, each knob's limits follow the
    offset of the two gains in the unit's gain table (see gainLockLimits); unlinked, each
    has its whole range. Nothing happens when either knob is missing. */
void linkGainSliderRanges (ParamSlider* left, ParamSlider* right, bool linked);

/**
    The parameter panel of the root view (1250 x 165 design units): one box of knobs per
    filter section and channel, the selected channel's seven shown, and the gain limits of
    the EQ gain knobs kept by the gain lock. The limits are computed when the mode or a
    lock changes, not on every gain change.

    Threads: message thread.
*/
class ParamsPanelView  : public juce::Component,
                         public KvParamsManager::NonAutomatableParamListener,
                         public KvParamsManager::AutomatableParamListener
{
public:
    explicit ParamsPanelView (KvParamsManager* params);
    ~ParamsPanelView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void nonAutomatableParamChanged (int index, juce::var value) override;
    void automatableParamChanged (int index, float value) override;

    /** Box `position` (0 HPF, 1..4 EQ1-EQ4, 5 PASSIVE, 6 LPF) of a channel. */
    FilterParamsBox* getBox (bool rightChannel, int position) const noexcept
    {
        return (rightChannel ? rightBoxes : leftBoxes)[position];
    }

    static constexpr int numBoxesPerChannel = 7;

private:
    /** The boxes of the channel shown: the selected one, or the first in STEREO. */
    void showSelectedChannel();

    void applyGainLock (int band, float lockValue);

    KvParamsManager& params;
    juce::OwnedArray<FilterParamsBox> leftBoxes, rightBoxes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamsPanelView)
};
