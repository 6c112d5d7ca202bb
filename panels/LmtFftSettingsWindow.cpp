/*
 * Puts the analyser settings content into a desktop window that ends its own life: the close
 * button and a plain Escape meet in closeAndDelete.
 */
#include "panels/LmtFftSettingsWindow.h"

LmtFftSettingsWindow::LmtFftSettingsWindow (KvParamsManager* manager)
    : juce::DocumentWindow (title, juce::Colour (0xff36383d), juce::DocumentWindow::closeButton, true),
      content (manager)
{
    setUsingNativeTitleBar (true);
    setResizable (false, false);
    setContentNonOwned (&content, true);
}

LmtFftSettingsWindow::~LmtFftSettingsWindow()
{
    // The content is a member and is destroyed before the DocumentWindow base, so the base has to
    // let go of it here.
    clearContentComponent();
}

bool LmtFftSettingsWindow::keyPressed (const juce::KeyPress& key)
{
    // Only these three flags are tested, so a held mouse button does not stop Escape from closing.
    const auto blocking = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier;

    if (key.getKeyCode() == juce::KeyPress::escapeKey && (key.getModifiers().getRawFlags() & blocking) == 0)
    {
        closeAndDelete();
        return true;
    }

    return false;
}

void LmtFftSettingsWindow::closeButtonPressed()
{
    closeAndDelete();
}

void LmtFftSettingsWindow::closeAndDelete()
{
    // The callback runs while the window is still whole; after the delete no member may be
    // touched.
    if (onClose)
        onClose();

    delete this;
}
