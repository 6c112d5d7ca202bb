#pragma once

// Included by the Standalone's application only, after JUCE's Standalone window header.

#include "core/LumentropePluginInstance.h"
#include "core/PresetDialogs.h"
#include "widgets/WindowScreen.h"

#include <functional>

/**
    JUCE's Standalone window with its Options menu and its close button changed:

    - "Reset to default state" hands the plug-in the state of a fresh instance as a state
      from the host, where JUCE's own window deletes the plug-in and makes a new one. So the
      reset is one undo step like any other state load (Undo gives back the values, the
      snapshot banks and the preset name it replaced), and the unit stays attached with the
      settings that are not part of a state (the unit chosen, the analyser's and the
      window's settings).
    - "Save current state..." writes the file as presets are written (through a symbolic
      link, keeping its mode and group, never costing the old file on a failed write), and
      tells the user when it cannot; JUCE's own replaces a link with a plain file readable
      by everyone.
    - "Load a saved state..." tells the user when the file could not be read or holds no
      state of this plug-in, and changes nothing then; JUCE's own says nothing.
    - The settings always hold the state that plays, a moment after it changed (and after a
      reset too), so that a crash or a power loss costs no more than that moment. JUCE's
      window saves the state only when it closes, and its reset removed the saved one.

    - It comes where it was laid out (centred, or where it was left), at its size, kept inside
      the screen's work area, also where a busy window manager carries out requests late; the
      window manager and the user have the last word afterwards (see placeOnce and
      keepPaintBuffer).

    The other items are JUCE's own, with JUCE's texts.

    Threads: message thread.
*/
class LumentropeStandaloneWindow  : public juce::StandaloneFilterWindow,
                                    private juce::Timer
{
public:
    template <typename... Args>
    explicit LumentropeStandaloneWindow (Args&&... args)
        : juce::StandaloneFilterWindow (std::forward<Args> (args)...)
    {
        placeOnce();
        startTimer (stateRefreshMilliseconds);
        paintBufferKeeper.onTick = [this] { keepPaintBuffer(); };
        paintBufferKeeper.startTimer (paintBufferKeeperMilliseconds);
    }

    ~LumentropeStandaloneWindow() override
    {
        paintBufferKeeper.stopTimer();
        stopTimer();
    }

    /** Run by the close button in place of JUCE's save and quit, when set. */
    std::function<void()> onCloseButton;

    /** The plug-in instance, or null while there is none. */
    LumentropePluginInstance* getInstance() const
    {
        return dynamic_cast<LumentropePluginInstance*> (getAudioProcessor());
    }

    /** The Options menu's "Reset to default state". */
    void resetToDefaultStateAsOneStep()
    {
        auto* instance = getInstance();

        if (instance == nullptr)
        {
            resetToDefaultState();
            return;
        }

        juce::MemoryBlock state;
        instance->getDefaultStateInformation (state);
        instance->setStateInformation (state.getData(), (int) state.getSize());

        // The state that now plays, as after any other change: an Undo, then a crash, must
        // not find the saved session gone.
        pluginHolder->savePluginState();
    }

    /** The Options menu's "Save current state...". */
    void askUserToSaveState()
    {
        launchStateChooser (TRANS ("Save current state"), savePresetChooserFlags, [this] (const juce::File& file)
        {
            if (auto* instance = getInstance())
                instance->saveStateFile (file);
        });
    }

    /** The Options menu's "Load a saved state...". */
    void askUserToLoadState()
    {
        launchStateChooser (TRANS ("Load a saved state"), loadPresetChooserFlags, [this] (const juce::File& file)
        {
            if (auto* instance = getInstance())
                if (instance->loadStateFile (file).wasOk())
                    pluginHolder->savePluginState();
        });
    }

    void closeButtonPressed() override
    {
        if (onCloseButton != nullptr)
            onCloseButton();
        else
            juce::StandaloneFilterWindow::closeButtonPressed();
    }

private:
    // JUCE's item numbers, which its handleMenuResult expects.
    enum MenuItem { audioSettingsItem = 1, saveStateItem, loadStateItem, resetItem };

    // Often enough that little is lost in a crash; the settings file waits a moment more
    // before it writes, and only a state that differs from the saved one is written at all.
    static constexpr int stateRefreshMilliseconds = 1000;

    void timerCallback() override
    {
        pluginHolder->savePluginState();
    }

    // The framework made the native window at once, at no size, and sent it each size and
    // place of the layout that followed as a request of its own. A window manager busy at the
    // desktop's start carries them out late, and the framework, reading an earlier one back
    // meanwhile, sent that one again after the last (the window stood in the screen's corner,
    // a fraction of its size). So the window is made again once its place is known, and the
    // system is asked for that one place and size alone: inside the screen's work area, no
    // larger than it. From then on the window manager and the user have the last word (a
    // window maximised, tiled or moved stays so; the editor follows the size it is given).
    void placeOnce()
    {
        const auto laidOut = getBounds();
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (laidOut);

        if (display == nullptr)
            return;

        const bool onDesktop = isOnDesktop();

        if (onDesktop)
            removeFromDesktop();

        setBounds (WindowScreen::placedWithin (laidOut, display->userArea));

        if (onDesktop)
        {
            addToDesktop();

            if (auto* peer = getPeer())
            {
                // Kept by the window that went; the new one starts without.
                peer->setConstrainer (getConstrainer());

                // Its paint buffer made now, while nothing but this place is known (see
                // keepPaintBuffer).
                peer->repaint (getLocalBounds());
                peer->performAnyPendingRepaintsNow();
            }
        }
    }

    // The framework sends the window's place and size to the system again whenever it makes its
    // paint buffer anew: at its first paint, and after three seconds without painting. A window
    // manager placing the window meanwhile (one busy at the desktop's start) lets the framework
    // read a place that was never the window's (the manager's frame as it was made, in the
    // screen's corner), which it then sent: the window ended there. So the buffer is made before
    // the window shows and kept from then on (the framework keeps it while it is asked to paint,
    // also when there is nothing to paint). Nothing is asked of the window manager, and nothing
    // is read from the system: a size read while the manager has not yet carried out the one
    // request would come back from the window's content as a request of its own.
    void keepPaintBuffer()
    {
        if (auto* peer = getPeer())
            peer->performAnyPendingRepaintsNow();
    }

    struct PaintBufferKeeper  : public juce::Timer
    {
        void timerCallback() override   { onTick(); }
        std::function<void()> onTick;
    };

    static constexpr int paintBufferKeeperMilliseconds = 250;
    PaintBufferKeeper paintBufferKeeper;

    // JUCE's dialogs, with JUCE's titles, starting where the last state file was.
    void launchStateChooser (const juce::String& title, int chooserFlags, std::function<void (const juce::File&)> onChosen)
    {
        stateChooser = std::make_unique<PresetFileChooser> (title, pluginHolder->getLastFile(), juce::String());

        PresetDialogs::current().launchChooser (*stateChooser, chooserFlags, [this, onChosen = std::move (onChosen)] (const juce::File& file)
        {
            if (file == juce::File())
                return;

            if (auto* props = pluginHolder->settings.get())
                props->setValue ("lastStateFile", file.getFullPathName());

            onChosen (file);
        });
    }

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
        else if (result == saveStateItem)
            window->askUserToSaveState();
        else if (result == loadStateItem)
            window->askUserToLoadState();
        else
            window->handleMenuResult (result);
    }

    // The dialog closes with the window; its callback never runs then.
    std::unique_ptr<PresetFileChooser> stateChooser;
};
