#pragma once

#include "core/KvParamsManager.h"
#include "chart/controls/GestureClickButton.h"

/**
    A band's engage switch, drawn as the band's filter-shape icon (with "12" or "24" for the
    HPF slopes). Its toggle state means the band is engaged; it follows the band's bypass
    switch and, for the HPF, EQ1 and EQ4, the switches that change the band's shape.

    The owner writes the bypass value in onClick and brackets the click with the press and
    release callbacks (see GestureClickButton), so the write lies inside the owner's gesture.

    Threads: message thread.
*/
class FilterOnOffButton  : public GestureClickButton<juce::Button>,
                           public KvParamsManager::AutomatableParamListener
{
public:
    FilterOnOffButton (KvParamsManager& params, int sectionMask, juce::Colour bandColour);
    ~FilterOnOffButton() override;

    void setIconType (int type);
    int getIconType() const noexcept                { return iconType; }
    const juce::String& getSlopeText() const noexcept   { return slopeText; }
    int getBypassIndex() const noexcept             { return bypassIndex; }
    int getSectionMask() const noexcept             { return sectionMask; }

    /** Set by the parameter box while its band is hovered anywhere in the editor. */
    void setBandHighlighted (bool shouldBeHighlighted);
    bool isBandHighlighted() const noexcept         { return bandHighlighted; }

    /** The "12"/"24" label of the HPF's filter-shape icons 0, 1, 4 and 5; empty for the others. */
    static juce::String slopeTextFor (int iconType);

    void automatableParamChanged (int index, float value) override;

    void resized() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    const juce::Path& getDrawnPath() const noexcept     { return drawnPath; }

private:
    void updateIconFromParameters();
    juce::Array<int> listenedIndices() const;

    KvParamsManager& params;
    const int sectionMask;
    const int bypassIndex;
    const juce::Colour bandColour;
    int iconType = 6;
    juce::Path iconPath;
    juce::String slopeText;
    juce::Path drawnPath, backgroundPath;
    bool bandHighlighted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterOnOffButton)
};
