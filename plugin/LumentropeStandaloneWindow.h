#pragma once

// Included by the Standalone's application only, after JUCE's Standalone window header.

#include "core/LumentropePluginInstance.h"

/**
    JUCE's Standalone window with one change in its Options menu: "Reset to default state"
    hands the plug-in the state of a fresh instance as a state from the host, where JUCE's own
    window deletes the plug-in and makes a new one. So the reset is one undo step like any
    other state load (Undo gives back the values, the snapshot banks and the preset name it
    replaced), and the unit stays attached with the settings that are not part of a state
    (the unit chosen, the analyser's and the window's settings). The other items are JUCE's
    own, with JUCE's texts.

    Threads: message thread.
*/
class LumentropeStandaloneWindow  : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

    /** The Options menu's "Reset to default state". */
    void resetToDefaultStateAsOneStep()
    {
        auto* instance = dynamic_cast<LumentropePluginInstance*> (getAudioProcessor());

        if (instance == nullptr)
        {
            resetToDefaultState();
            return;
        }

        juce::MemoryBlock state;
        instance->getDefaultStateInformation (state);
        instance->setStateInformation (state.getData(), (int) state.getSize());

        // As JUCE's reset: the state saved before is gone from the settings; the program
        // saves the state it then has when it ends.
        if (auto* props = pluginHolder->settings.get())
            props->removeValue ("filterState");
    }

private:
    // JUCE's item numbers, which its handleMenuResult expects.
    enum MenuItem { audioSettingsItem = 1, saveStateItem, loadStateItem, resetItem };

    // The Options button: JUCE's menu, item for item.
    void buttonClicked (juce::Button*) override
    {
        juce::PopupMenu m;
        m.addItem (audioSettingsItem, TRANS ("Audio/MIDI Settings..."));
        m.addSeparator();
        m.addItem (saveStateItem, TRANS ("Save current state..."));
        m.addItem (loadStateItem, TRANS ("Load a saved state..."));
        m.addSeparator();
        m.addItem (resetItem, TRANS ("Reset to default state"));

        m.showMenuAsync (juce::PopupMenu::Options(), juce::ModalCallbackFunction::forComponent (menuResult, this));
    }

    static void menuResult (int result, LumentropeStandaloneWindow* window)
    {
        if (window == nullptr || result == 0)
            return;

        if (result == resetItem)
            window->resetToDefaultStateAsOneStep();
        else
            window->handleMenuResult (result);
    }
};
