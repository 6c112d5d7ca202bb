// The Standalone application: JUCE's own Standalone window and plug-in holder, started by an
// application that reads the settings file for the holder. JUCE's default application hands
// the file to the framework unchecked, and one damaged value in it stops the program at every
// start; here a value it cannot read is set aside by its key with the user told, and a file
// it cannot read at all (no plug-in state it can read in it) is set aside whole and the
// program starts with its defaults. Started before the desktop has a screen (an autostart
// at login, the display not answering yet), it waits, says so, and opens its window once the
// framework knows one: the framework's window reads the main screen's area unchecked.

#include "core/QuitSignalWatcher.h"
#include "core/StandaloneSettingsCheck.h"
#include "core/StandaloneSettingsFile.h"
#include "widgets/WindowScreen.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
#include "plugin/LumentropeStandaloneWindow.h"

#include <iostream>

namespace
{
    // Where JUCE's default Standalone keeps its settings, so that users keep theirs.
    juce::PropertiesFile::Options settingsOptions()
    {
        juce::PropertiesFile::Options options;
        options.applicationName     = JucePlugin_Name;
        options.filenameSuffix      = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName          = "~/.config";
       #else
        options.folderName          = "";
       #endif
        return options;
    }

    juce::String unreadableSettingsMessage (const juce::String& reason, const juce::File& file, const juce::File& setAsideAs)
    {
        juce::String message;
        message << "The settings file " << file.getFullPathName() << " could not be read: " << reason << ".\n\n";

        if (setAsideAs.existsAsFile() || setAsideAs.isDirectory())
            message << "It has been set aside as " << setAsideAs.getFullPathName()
                    << ". " << JucePlugin_Name << " starts with its default settings.";
        else
            message << "It could not be moved aside either. " << JucePlugin_Name
                    << " starts with its default settings and keeps no settings until the program is started again.";

        return message;
    }

    const char* const setAsideTitle = "Some settings were set aside.";

    juce::MessageBoxOptions setAsideOptions (const juce::String& message)
    {
        return juce::MessageBoxOptions()
                   .withIconType (juce::MessageBoxIconType::WarningIcon)
                   .withTitle (setAsideTitle)
                   .withMessage (message)
                   .withButton ("OK");
    }

    juce::MessageBoxOptions unsavedSettingsOptions (const juce::String& reason)
    {
        return juce::MessageBoxOptions()
                   .withIconType (juce::MessageBoxIconType::WarningIcon)
                   .withTitle ("The settings could not be saved.")
                   .withMessage (reason + "\n\nThe settings file is left as it was. What changed since it was last saved, "
                                 "the plug-in's state included, is lost when the program ends unless the file can be written by then.")
                   .withButton ("OK");
    }
}

class LumentropeStandaloneApp  : public juce::JUCEApplication
{
public:
    LumentropeStandaloneApp() = default;

    const juce::String getApplicationName() override            { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override         { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override                  { return true; }
    void anotherInstanceStarted (const juce::String&) override  {}

    void initialise (const juce::String&) override
    {
        const auto file = settingsOptions().getDefaultFile();
        auto reading = StandaloneSettingsCheck::read (file);

        if (reading.whyUnreadable.isEmpty())
        {
            settings = &openSettings (file, std::move (reading));
        }
        else
        {
            const auto setAsideAs = StandaloneSettingsCheck::setAside (file);
            unreadableMessage = unreadableSettingsMessage (reading.whyUnreadable, file, setAsideAs);

            // A file that stayed where it was is not given to the framework at all. The one
            // written in its place is no more open than it was.
            if (setAsideAs != juce::File())
            {
                settings = &openSettings (file, StandaloneSettingsCheck::read (file));
                settingsFile->keepAsPrivateAs (setAsideAs);
            }

            std::cerr << unreadableMessage << std::endl;
        }

        // What the start could not read, and what the file holds beyond the program's own
        // values and has no room for beside them, is set aside now, so that every later write
        // holds the session.
        if (settingsFile != nullptr)
        {
            settingsFile->onValuesSetAside = [this, file] (const StandaloneSettingsFile::SetAside& setAside)
            {
                setAsideMessage = StandaloneSettingsFile::describe (setAside, file);
                std::cerr << setAsideMessage << std::endl;
            };

            if (const auto setAside = settingsFile->setAsideValuesThatDoNotFit(); setAside.failed())
                printUnsavedSettings (setAside.getErrorMessage());

            settingsFile->onValuesSetAside = [this] (const StandaloneSettingsFile::SetAside& setAside) { valuesSetAside (setAside); };
        }

        // Started with the desktop, the program may find no screen yet: the framework's window
        // reads the main screen's area unchecked. It opens once there is one.
        if (WindowScreen::mainScreenArea().has_value())
        {
            openWindow();
            return;
        }

        std::cerr << "There is no screen to show the window on yet (DISPLAY is \""
                  << juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}) << "\"): "
                  << JucePlugin_Name << " opens its window once there is one." << std::endl;

        screenWait.onScreen = [this] { openWindow(); };
        screenWait.startTimer (screenWaitMilliseconds);
    }

    void shutdown() override
    {
        screenWait.stopTimer();

        // However the program ends, the plug-in's state is kept with the other settings.
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        mainWindow = nullptr;

        if (settingsFile != nullptr)
        {
            if (auto saved = settingsFile->saveIfNeeded(); saved.failed())
                printUnsavedSettings (saved.getErrorMessage());

            // Its last try, when it goes, has no window left to tell in.
            settingsFile->onWriteFailed = printUnsavedSettings;
            settingsFile->onWritten = nullptr;
            settingsFile->onValuesSetAside = [file = settingsFile->getFile()] (const StandaloneSettingsFile::SetAside& setAside)
            {
                std::cerr << StandaloneSettingsFile::describe (setAside, file) << std::endl;
            };
        }
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    // The window, centred on the main screen or where it was left, and the boxes about the
    // settings over it. Only once the framework knows a screen.
    void openWindow()
    {
        // A window position off every screen is dropped before the window reads it.
        if (settings != nullptr)
        {
            juce::Array<juce::Rectangle<int>> screens;

            for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
                screens.add (display.totalArea);

            StandaloneSettingsCheck::dropWindowPositionOffScreen (*settings, screens);
        }

        mainWindow = std::make_unique<LumentropeStandaloneWindow> (getApplicationName(),
                                                                    juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                                                    settings, false);
        mainWindow->onCloseButton = [this] { closeFromWindow(); };
        mainWindow->setVisible (true);

        if (unreadableMessage.isNotEmpty())
        {
            juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                              .withIconType (juce::MessageBoxIconType::WarningIcon)
                                              .withTitle ("The settings could not be read.")
                                              .withMessage (unreadableMessage)
                                              .withButton ("OK")
                                              .withAssociatedComponent (mainWindow.get()),
                                          nullptr);
        }

        if (setAsideMessage.isNotEmpty())
            juce::AlertWindow::showAsync (setAsideOptions (setAsideMessage).withAssociatedComponent (mainWindow.get()), nullptr);
    }

    // Asks the system again and again until the framework knows a screen.
    struct ScreenWait  : public juce::Timer
    {
        void timerCallback() override
        {
            WindowScreen::lookAgain();

            if (! WindowScreen::mainScreenArea().has_value())
                return;

            stopTimer();
            onScreen();
        }

        std::function<void()> onScreen;
    };

    static constexpr int screenWaitMilliseconds = 250;

    juce::PropertySet& openSettings (const juce::File& file, StandaloneSettingsCheck::Reading reading)
    {
        settingsFile = std::make_unique<StandaloneSettingsFile> (file, std::move (reading));
        settingsFile->onWriteFailed = [this] (const juce::String& reason) { settingsNotSaved (reason); };
        settingsFile->onWritten = [this] { toldSettingsNotSaved = false; };
        return settingsFile->getSettings();
    }

    static void printUnsavedSettings (const juce::String& reason)
    {
        std::cerr << "The settings could not be saved: " << reason << std::endl;
    }

    // A timed write failed: the user is told at the first failure, and again only after a
    // write has succeeded in between (the file is tried again at every change).
    void settingsNotSaved (const juce::String& reason)
    {
        printUnsavedSettings (reason);

        if (! toldSettingsNotSaved)
            tellSettingsNotSaved (reason, nullptr);
    }

    // Values a write had no room for beside the program's own: the user is told which, over
    // the plug-in's editor (in the output alone while another settings box is open).
    void valuesSetAside (const StandaloneSettingsFile::SetAside& setAside)
    {
        const auto message = StandaloneSettingsFile::describe (setAside, settingsFile->getFile());
        std::cerr << message << std::endl;
        auto* instance = mainWindow != nullptr ? mainWindow->getInstance() : nullptr;

        if (instance == nullptr || settingsBoxOpen)
            return;

        settingsBoxOpen = true;
        PresetDialogs::current().askQuestion (instance->overEditor (setAsideOptions (message)),
                                              [this] (bool) { settingsBoxOpen = false; });
    }

    // Over the plug-in's editor, as its own message boxes are. False when there is no window
    // to tell in, or the box is still open.
    bool tellSettingsNotSaved (const juce::String& reason, std::function<void()> onDismissed)
    {
        auto* instance = mainWindow != nullptr ? mainWindow->getInstance() : nullptr;

        if (instance == nullptr || settingsBoxOpen)
            return false;

        toldSettingsNotSaved = true;
        settingsBoxOpen = true;

        PresetDialogs::current().askQuestion (instance->overEditor (unsavedSettingsOptions (reason)),
                                              [this, onDismissed = std::move (onDismissed)] (bool)
        {
            settingsBoxOpen = false;

            if (onDismissed != nullptr)
                onDismissed();
        });

        return true;
    }

    // The close button: as JUCE's (the plug-in's state into the settings, then quit), but the
    // settings are written while the window is still there to say that they could not be.
    void closeFromWindow()
    {
        mainWindow->pluginHolder->savePluginState();

        if (settingsFile != nullptr)
        {
            if (auto saved = settingsFile->saveIfNeeded(); saved.failed())
            {
                printUnsavedSettings (saved.getErrorMessage());

                if (tellSettingsNotSaved (saved.getErrorMessage(), [] { quit(); }))
                    return;
            }
        }

        quit();
    }

    bool toldSettingsNotSaved = false;
    bool settingsBoxOpen = false;

    std::unique_ptr<StandaloneSettingsFile> settingsFile;
    juce::PropertySet* settings = nullptr;
    juce::String unreadableMessage, setAsideMessage;   // told over the window once it opens
    ScreenWait screenWait;
    std::unique_ptr<LumentropeStandaloneWindow> mainWindow;

    // A logout, a shutdown, `kill` or Ctrl-C quits as the system's own request does: the
    // plug-in's state and the settings are saved on the message thread first.
    QuitSignalWatcher quitSignals { [this] (int) { systemRequestedQuit(); } };
};

JUCE_CREATE_APPLICATION_DEFINE (LumentropeStandaloneApp)
