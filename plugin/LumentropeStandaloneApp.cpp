// The Standalone application: JUCE's own Standalone window and plug-in holder, started by an
// application that first looks at the settings file the holder is going to read. JUCE's
// default application hands the file over unchecked, and one damaged value in it stops the
// program at every start; here a file it cannot read is set aside, the user is told, and
// the program starts with its defaults.

#include "core/QuitSignalWatcher.h"
#include "core/StandaloneSettingsCheck.h"
#include "core/StandaloneSettingsFile.h"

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
        const auto reason = StandaloneSettingsCheck::whyUnreadable (file);
        juce::PropertySet* settings = nullptr;
        juce::String message;

        if (reason.isEmpty())
        {
            settings = &openSettings (file);
        }
        else
        {
            const auto setAsideAs = StandaloneSettingsCheck::setAside (file);
            message = unreadableSettingsMessage (reason, file, setAsideAs);

            // A file that stayed where it was is not given to the framework at all.
            if (setAsideAs != juce::File())
                settings = &openSettings (file);

            std::cerr << message << std::endl;
        }

        // What the file holds beyond the program's own values and has no room for beside them
        // is set aside now, so that every later write holds the session.
        juce::String setAsideMessage;

        if (settingsFile != nullptr)
        {
            settingsFile->onValuesSetAside = [&] (const StandaloneSettingsFile::SetAside& setAside)
            {
                setAsideMessage = StandaloneSettingsFile::describe (setAside, file);
                std::cerr << setAsideMessage << std::endl;
            };

            if (const auto setAside = settingsFile->setAsideValuesThatDoNotFit(); setAside.failed())
                printUnsavedSettings (setAside.getErrorMessage());

            settingsFile->onValuesSetAside = [this] (const StandaloneSettingsFile::SetAside& setAside) { valuesSetAside (setAside); };
        }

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

        if (message.isNotEmpty())
        {
            juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                              .withIconType (juce::MessageBoxIconType::WarningIcon)
                                              .withTitle ("The settings could not be read.")
                                              .withMessage (message)
                                              .withButton ("OK")
                                              .withAssociatedComponent (mainWindow.get()),
                                          nullptr);
        }

        if (setAsideMessage.isNotEmpty())
            juce::AlertWindow::showAsync (setAsideOptions (setAsideMessage).withAssociatedComponent (mainWindow.get()), nullptr);
    }

    void shutdown() override
    {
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
    juce::PropertySet& openSettings (const juce::File& file)
    {
        settingsFile = std::make_unique<StandaloneSettingsFile> (file);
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
    std::unique_ptr<LumentropeStandaloneWindow> mainWindow;

    // A logout, a shutdown, `kill` or Ctrl-C quits as the system's own request does: the
    // plug-in's state and the settings are saved on the message thread first.
    QuitSignalWatcher quitSignals { [this] (int) { systemRequestedQuit(); } };
};

JUCE_CREATE_APPLICATION_DEFINE (LumentropeStandaloneApp)
