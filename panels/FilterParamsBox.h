#pragma once

#include "chart/controls/AutoQToggle.h"
#include "chart/controls/EqLockToggle.h"
#include "chart/controls/FilterOnOffButton.h"
#include "chart/controls/FilterSettingsPanel.h"
#include "chart/controls/PopUpFilterSettingsButton.h"
#include "panels/ParamSlider.h"
#include <memory>

/**
    One filter section of one channel in the parameter panel: a header row with the
    section's on/off button and, where the section has them, its LOCK toggle and its
    filter settings button; below it the section's knobs, three to a column, and for the
    EQ bands an AUTO-Q toggle beside the Q knob. The box lights up while its band is
    hovered anywhere in the editor and closes its settings popup when the pointer leaves.

    Every click on a toggle is one change gesture: the press opens it, the click writes
    inside it and the release closes it.

    Threads: message thread.
*/
class FilterParamsBox  : public juce::Component,
                         public KvParamsManager::AutomatableParamListener,
                         public KvParamsManager::NonAutomatableParamListener
{
public:
    FilterParamsBox (KvParamsManager& params, int sectionMask, bool rightChannel);
    ~FilterParamsBox() override;

    ParamSlider* getGainKnob() const noexcept               { return gainKnob; }
    int getNumKnobs() const noexcept                        { return knobs.size(); }
    ParamSlider* getKnob (int i) const noexcept             { return knobs[i]; }
    ParamSlider* findKnob (int parameterIndex) const noexcept;
    FilterOnOffButton& getOnOffButton() noexcept            { return *onOffButton; }
    AutoQToggle* getAutoQToggle() const noexcept            { return autoQToggle.get(); }
    EqLockToggle* getLockToggle() const noexcept            { return lockToggle.get(); }
    PopUpFilterSettingsButton* getSettingsButton() const noexcept   { return settingsButton.get(); }
    FilterSettingsPanel* getSettingsPopup() const noexcept  { return settingsPopup.get(); }
    int getSectionMask() const noexcept                     { return sectionMask; }
    bool isHighlighted() const noexcept                     { return highlighted; }
    bool isBypassed() const noexcept                        { return bypassed; }
    juce::Colour getColour() const noexcept                 { return colour; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void automatableParamChanged (int index, float value) override;
    void nonAutomatableParamChanged (int index, juce::var value) override;

private:
    bool isPassive() const noexcept     { return passiveChannel != 0; }
    int maskForPressedPart() const;
    int maskForHoveredPart() const;
    void hidePopupAtOnce();
    juce::Array<int> automatableIndicesListened() const;

    KvParamsManager& params;
    const int sectionMask;
    const int bypassIndex;
    const int autoQIndex;
    const int lockIndex;
    const int passiveChannel;
    const bool right;
    std::unique_ptr<FilterOnOffButton> onOffButton;
    juce::OwnedArray<ParamSlider> knobs;
    std::unique_ptr<AutoQToggle> autoQToggle;
    std::unique_ptr<EqLockToggle> lockToggle;
    std::unique_ptr<PopUpFilterSettingsButton> settingsButton;
    std::unique_ptr<FilterSettingsPanel> settingsPopup;
    ParamSlider* gainKnob = nullptr;
    juce::Colour colour;
    bool highlighted = false;
    bool bypassed = true;
    bool hasPopup = false;
    bool listensToLock = false;
    int draggedPassivePart;
    int hoveredPassivePart;

    // The clicks' gestures on BYPASS (the on/off button as source) and AUTO Q (the box).
    std::unique_ptr<KvAutomatableGesture> bypassGesture, autoQGesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterParamsBox)
};
