/*
 * Hosts the settings component as window content and routes Escape and the close button through
 * one closing path.
 */
#include "dsp/analysis/KV_FFT_SettingsWindow.h"

KV_FFT_SettingsWindow::KV_FFT_SettingsWindow (KvParamsManager& store)
    : juce::DocumentWindow ("Analyser settings", juce::Colour (0xff2a2c31), juce::DocumentWindow::closeButton, false),
      content (store)
{
    setUsingNativeTitleBar (false);
    setResizable (false, false);
    setContentNonOwned (&content, true);
}

KV_FFT_SettingsWindow::~KV_FFT_SettingsWindow()
{
    // The content is a member, destroyed before the base window, so it is detached first.
    clearContentComponent();
}

bool KV_FFT_SettingsWindow::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey
        && ! key.getModifiers().isAnyModifierKeyDown())
    {
        closeButtonPressed();
        return true;
    }

    return juce::DocumentWindow::keyPressed (key);
}

void KV_FFT_SettingsWindow::closeButtonPressed()
{
    if (onClose)
        onClose();

    // Requires a window made with new; no member may be touched afterwards.
    delete this;
}
