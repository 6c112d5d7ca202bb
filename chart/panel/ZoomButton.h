#pragma once

#include "core/KvParamsManager.h"
#include "widgets/Kv_ComponentWithHint.h"
#include "widgets/PopupMenu_LAF.h"

/**
    The graph-scale button at the chart's lower left: it shows "-15" or "-6" and opens a
    menu of the two scales, which writes GRAPH SCALE. PopupMenuOpened is true while the
    menu is shown, and false again once it is gone, whichever way it went (the button
    itself destroyed while it is open included).

    Threads: message thread.
*/
class ZoomButton  : public Kv_ComponentWithHint<juce::Button>,
                    public KvParamsManager::NonAutomatableParamListener
{
public:
    explicit ZoomButton (KvParamsManager& manager);
    ~ZoomButton() override;

    void nonAutomatableParamChanged (int index, juce::var value) override;
    void resized() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    void showGraphScaleMenu();

    /** A result of the menu: 1 the 6 dB item, 2 the 15 dB item, 0 dismissed. */
    void menuClosed (int result);

    int getScale() const noexcept                   { return scale; }
    const juce::String& getLabel() const noexcept   { return label; }
    bool isMenuShowing() const noexcept             { return menuShowing; }
    const KVPopupMenu_LAF& getMenuLook() const noexcept { return menuLook; }

private:
    std::unique_ptr<juce::PopupMenu> menu;
    int scale = 0;
    juce::String label { "-15" };
    KvParamsManager* manager;
    KVPopupMenu_LAF menuLook;
    juce::Path backgroundPath, labelPath;
    bool hovered = false;
    bool menuShowing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoomButton)
};
