#pragma once

#include "chart/controls/FilterSettingsPanel.h"
#include "chart/controls/ForwardedClickButton.h"
#include <functional>

/**
    The filter-shape icon on a band's chart value box that opens the band's filter settings
    popup next to the box. It takes no clicks itself: the value box forwards its mouse
    events and sets the highlight and the icon type.

    Threads: message thread.
*/
class ChartPopUpFilterSettingsButton  : public ForwardedClickButton<juce::Button>,
                                        public KvParamsManager::AutomatableParamListener
{
public:
    explicit ChartPopUpFilterSettingsButton (FilterSettingsPanel& popup);
    ~ChartPopUpFilterSettingsButton() override;

    void setIconType (int type);
    int getIconType() const noexcept            { return iconType; }
    void setHighlighted (bool highlighted);
    juce::Colour getCurrentColour() const noexcept  { return currentColour; }

    /** Whether the value box holding the button sits below its handle (the popup then
        opens above the button); set by the value box. */
    std::function<bool()> isBoxPlacedBelow = [] { return false; };

    void automatableParamChanged (int index, float value) override;

    void resized() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    void togglePopup();

    /** The click runs onClick (which opens or closes the popup). */
    void forwardedClick() override;

    FilterSettingsPanel& popup;
    KvParamsManager& params;
    const int bypassIndex;
    const juce::Colour bandColour;
    juce::Colour currentColour;
    int iconType = 6;
    juce::Path drawnPath;
    juce::String slopeText;
    KvVBlankComponentAnimator animator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChartPopUpFilterSettingsButton)
};
