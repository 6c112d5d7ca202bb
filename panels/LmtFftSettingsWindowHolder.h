#pragma once

#include "core/KvParamsManager.h"
#include "panels/LmtFftSettingsWindow.h"

/**
    Opens and closes the analyser settings window on ANALYSER SETTINGS WINDOW OPEN
    (non-automatable 44), whoever writes it: true opens a fresh window centred over the
    editor, false closes it; every write closes the current window first, so at most one
    exists. Closing the window itself (its close button, Escape) and destroying the holder
    with the editor write false, so the value is true only while a window is open.

    Without a display no window can exist: the value is then set back to false.

    Threads: message thread.
*/
class LmtFftSettingsWindowHolder  : public KvParamsManager::NonAutomatableParamListener,
                                    private juce::AsyncUpdater
{
public:
    LmtFftSettingsWindowHolder (KvParamsManager& params, juce::Component& editor);
    ~LmtFftSettingsWindowHolder() override;

    void nonAutomatableParamChanged (int index, juce::var value) override;

    /** The knobs' modifier keys for the host the plug-in runs in: under AAX Alt resets and
        Ctrl is fine, under every other host Ctrl resets and Shift is fine. */
    static void setHostModifiers (LmtFftSettingsComponent&);

    /** The open window, or null. */
    LmtFftSettingsWindow* getWindow() const noexcept    { return window.getComponent(); }

private:
    void show (bool shouldShow);
    void closeWindow();
    void handleAsyncUpdate() override;

    KvParamsManager& params;
    juce::Component& editor;
    juce::Component::SafePointer<LmtFftSettingsWindow> window;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LmtFftSettingsWindowHolder)
};
