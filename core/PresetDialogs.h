#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

/** A preset file dialog that remembers how it was set up, so that it can be told apart
    without opening it.
*/
class PresetFileChooser  : public juce::FileChooser
{
public:
    PresetFileChooser (const juce::String& title, const juce::File& startFolder, const juce::String& pattern);

    const juce::String& getTitle() const noexcept       { return title; }
    const juce::File& getStartFolder() const noexcept   { return startFolder; }
    const juce::String& getPattern() const noexcept     { return pattern; }

private:
    juce::String title;
    juce::File startFolder;
    juce::String pattern;
};

/** "Save preset..." for ".kvrp" files, starting in startFolder. */
std::unique_ptr<PresetFileChooser> makeSavePresetChooser (const juce::File& startFolder);

/** "Load preset..." for every preset file the menu lists, starting in startFolder. */
std::unique_ptr<PresetFileChooser> makeLoadPresetChooser (const juce::File& startFolder);

constexpr int savePresetChooserFlags = juce::FileBrowserComponent::saveMode
                                     | juce::FileBrowserComponent::canSelectFiles
                                     | juce::FileBrowserComponent::warnAboutOverwriting;
constexpr int loadPresetChooserFlags = juce::FileBrowserComponent::openMode
                                     | juce::FileBrowserComponent::canSelectFiles;

/**
    Where the preset commands show their message boxes and open their file dialogs. The
    windowed one is used unless a stand-in is installed: tests and command-line tools have
    no window to show, and watch what would have been shown instead.

    Threads: message thread.
*/
class PresetDialogs
{
public:
    virtual ~PresetDialogs() = default;

    /** Shows the box (over the options' associated component, if any) and returns at once. */
    virtual void showMessageBox (const juce::MessageBoxOptions& options) = 0;

    /** Closes the boxes still open over that component (an editor that is closing), as if
        dismissed; none is left behind, modal, pointing at a component that has gone. */
    virtual void closeMessageBoxesOver (juce::Component& component)  { juce::ignoreUnused (component); }

    /** Opens the dialog and returns at once; onClosed is called on the message thread with
        the chosen file, or with juce::File() when the dialog was cancelled. It is never
        called once the chooser is deleted.
    */
    virtual void launchChooser (PresetFileChooser& chooser, int flags,
                                std::function<void (const juce::File&)> onClosed) = 0;

    /** Asks a question with two buttons and returns at once; onAnswered is called on the
        message thread with true for the first button, false for the second and for a box
        closed unanswered (or one that could not be shown).
    */
    virtual void askQuestion (const juce::MessageBoxOptions& options, std::function<void (bool)> onAnswered) = 0;

    /** The stand-in installed last, or the windowed dialogs. */
    static PresetDialogs& current();

    /** Puts a stand-in in place of the windowed dialogs for its own lifetime. */
    class ScopedStandIn
    {
    public:
        explicit ScopedStandIn (PresetDialogs& standIn);
        ~ScopedStandIn();

    private:
        PresetDialogs* previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedStandIn)
    };

    /** The warning shown when a preset file loads nothing; it names the file, which the
        preset arrows may have stepped past. */
    static juce::MessageBoxOptions couldNotOpenPresetOptions (const juce::File& file);

    /** The warning shown when a listed preset file is no longer there. */
    static juce::MessageBoxOptions presetFileGoneOptions (const juce::File& file);

    /** The warning shown when a preset file could not be written, with the reason. */
    static juce::MessageBoxOptions couldNotSavePresetOptions (const juce::String& reason);

    /** The warning shown when a file of saved state could not be written, with the reason. */
    static juce::MessageBoxOptions couldNotSaveStateOptions (const juce::String& reason);

    /** The warning shown when a file of saved state loads nothing: the reason when it could
        not be read, none when it was read but holds no state this plug-in can use. */
    static juce::MessageBoxOptions couldNotReadStateOptions (const juce::File& file, const juce::String& reason);

    /** The warning shown when a preset would be saved where a folder stands. */
    static juce::MessageBoxOptions folderInTheWayOptions (const juce::File& folder);

    /** The file dialog's own question before a file is overwritten, in its words. */
    static juce::MessageBoxOptions overwriteQuestionOptions (const juce::File& file);

    /** Where the presets are, for a system that cannot show the folder itself. */
    static juce::MessageBoxOptions presetFolderOptions (const juce::File& folder);
};
