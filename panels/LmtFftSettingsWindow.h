#pragma once

#include "panels/LmtFftSettingsComponent.h"
#include <functional>

/**
    The desktop window "KV vOXA Analyser Settings" around the analyser settings. Its close
    button, or Escape pressed without Shift, Ctrl or Alt, runs onClose and then deletes the
    window, with its content and every listener registration the content holds.

    Threads: message thread.
*/
class LmtFftSettingsWindow  : public juce::DocumentWindow
{
public:
    explicit LmtFftSettingsWindow (KvParamsManager* manager);
    ~LmtFftSettingsWindow() override;

    bool keyPressed (const juce::KeyPress&) override;
    void closeButtonPressed() override;

    LmtFftSettingsComponent& getContent() noexcept     { return content; }

    /** The opener's close action; nothing until set. */
    std::function<void()> onClose;

    static constexpr const char* title = "KV vOXA Analyser Settings";

private:
    void closeAndDelete();

    LmtFftSettingsComponent content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LmtFftSettingsWindow)
};
