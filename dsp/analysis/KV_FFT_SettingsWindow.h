#pragma once

#include "dsp/analysis/KV_FFT_SettingsComponent.h"

#include <functional>

/**
    The window that holds the older analyser's settings. Escape without modifiers acts
    as the close button; closing calls onClose and deletes the window, so the opener keeps
    at most a SafePointer to it.

    Thread: message thread.
*/
class KV_FFT_SettingsWindow  : public juce::DocumentWindow
{
public:
    explicit KV_FFT_SettingsWindow (KvParamsManager& store);
    ~KV_FFT_SettingsWindow() override;

    std::function<void()> onClose;

    KV_FFT_SettingsComponent& getSettings() noexcept    { return content; }

    bool keyPressed (const juce::KeyPress&) override;
    void closeButtonPressed() override;

private:
    KV_FFT_SettingsComponent content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KV_FFT_SettingsWindow)
};
