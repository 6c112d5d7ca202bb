#include "core/PresetDialogs.h"
#include "core/PresetFiles.h"

namespace
{
    // JUCE's windows are placed on a screen; with none (a host run without a display) the
    // dialogs are not shown at all.
    bool haveScreen()
    {
        // Asked afresh for each dialog, as screens can come and go while the program runs.
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }

    class WindowedPresetDialogs  : public PresetDialogs
    {
    public:
        void showMessageBox (const juce::MessageBoxOptions& options) override
        {
            if (! haveScreen())
                return;

            // Nobody waits for an answer, but the box is still recorded and closes with its
            // editor.
            show (options, nullptr);
        }

        void askQuestion (const juce::MessageBoxOptions& options, std::function<void (bool)> onAnswered) override
        {
            if (! haveScreen())
            {
                // The question counts as declined, so nothing is overwritten unasked. The answer
                // comes before askQuestion returns, whereas a real box answers later, and callers
                // must cope with both.
                onAnswered (false);
                return;
            }

            // The first button answers 1, the second (and a box closed with its editor) 0.
            show (options, [onAnswered = std::move (onAnswered)] (int result) { onAnswered (result == 1); });
        }

        void closeMessageBoxesOver (juce::Component& component) override
        {
            // The list is emptied first and the loop walks the old contents, because boxes that
            // stay are pushed back into openBoxes, and growing a vector while walking it would
            // invalidate the loop.
            for (auto& open : std::exchange (openBoxes, {}))
            {
                // The box has already been dismissed and deleted; its entry is dropped by not
                // being put back.
                if (open.box == nullptr)
                    continue;

                // Only the boxes over this editor: another instance's stay with it.
                if (open.over == &component)
                    open.box->exitModalState (0);
                else
                    openBoxes.push_back (open);
            }
        }

        void launchChooser (PresetFileChooser& chooser, int flags,
                            std::function<void (const juce::File&)> onClosed) override
        {
            // Unlike askQuestion, this never calls onClosed when there is no screen, so a caller
            // must not count on being called back.
            if (! haveScreen())
                return;

            // The chooser drops this callback when it is deleted, so it never outlives its owner.
            chooser.launchAsync (flags, [onClosed = std::move (onClosed)] (const juce::FileChooser& closed)
            {
                // A cancelled chooser gives an empty juce::File, which onClosed has to recognise.
                // getResult is meant for a single file, so the flags must not allow several to be
                // selected.
                onClosed (closed.getResult());
            });
        }

    private:
        // Opens the box and records it together with the component it belongs to. The cast leaves
        // out a topmost modal component that is not an AlertWindow, and such a box is not tracked.
        void show (const juce::MessageBoxOptions& options, std::function<void (int)> callback)
        {
            juce::AlertWindow::showAsync (options, std::move (callback));

            // On the message thread the box is shown before showAsync returns: the topmost
            // modal component.
            if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0)))
                openBoxes.push_back ({ box, options.getAssociatedComponent() });
        }

        // Neither component is owned here and either may be deleted at any time. A SafePointer
        // then turns null, where a plain pointer would dangle.
        struct OpenBox
        {
            juce::Component::SafePointer<juce::Component> box;
            juce::Component::SafePointer<juce::Component> over;
        };

        std::vector<OpenBox> openBoxes;
    };

    // Null means real windows are used. The object is not owned, so it must outlive the
    // ScopedStandIn that set it.
    PresetDialogs* standIn = nullptr;
}

// juce::FileChooser keeps what it is given to itself, so copies are held here for code that needs
// to know what a chooser would ask.
PresetFileChooser::PresetFileChooser (const juce::String& t, const juce::File& folder, const juce::String& p)
    : juce::FileChooser (t, folder, p),
      title (t),
      startFolder (folder),
      pattern (p)
{
}

// The caller owns the chooser and has to keep it until the dialog is closed, since deleting it
// also ends the dialog. This filter is built from presetFileExtension, while loading uses
// presetFilePattern, so a change to one calls for a look at the other.
std::unique_ptr<PresetFileChooser> makeSavePresetChooser (const juce::File& startFolder)
{
    return std::make_unique<PresetFileChooser> ("Save preset...", startFolder, juce::String ("*") + presetFileExtension);
}

std::unique_ptr<PresetFileChooser> makeLoadPresetChooser (const juce::File& startFolder)
{
    return std::make_unique<PresetFileChooser> ("Load preset...", startFolder, presetFilePattern);
}

//==============================================================================
PresetDialogs& PresetDialogs::current()
{
    // Built on first use and kept until the program ends, so its list of open boxes lasts from
    // call to call.
    static WindowedPresetDialogs windowed;
    return standIn != nullptr ? *standIn : windowed;
}

PresetDialogs::ScopedStandIn::ScopedStandIn (PresetDialogs& s)
    : previous (std::exchange (standIn, &s))
{
}

PresetDialogs::ScopedStandIn::~ScopedStandIn()
{
    standIn = previous;
}

juce::MessageBoxOptions PresetDialogs::couldNotOpenPresetOptions (const juce::File& file)
{
    return juce::MessageBoxOptions()
               .withIconType (juce::MessageBoxIconType::WarningIcon)
               .withTitle ("The preset file could not be opened.")
               .withMessage ("It could be corrupt, from another Korvalinder plug-in, or it was written by "
                             "an incompatible version of this plug-in.\n\n" + file.getFullPathName())
               .withButton ("OK");
}

// Offers only OK, because a folder is never replaced; an existing file gets
// overwriteQuestionOptions instead.
juce::MessageBoxOptions PresetDialogs::folderInTheWayOptions (const juce::File& folder)
{
    return juce::MessageBoxOptions()
               .withIconType (juce::MessageBoxIconType::WarningIcon)
               .withTitle ("The preset file could not be saved.")
               .withMessage ("There's already a folder called: " + folder.getFullPathName()
                               + "\n\nChoose another name for the preset; the folder is left as it is.")
               .withButton ("OK");
}

juce::MessageBoxOptions PresetDialogs::presetFileGoneOptions (const juce::File& file)
{
    return juce::MessageBoxOptions()
               .withIconType (juce::MessageBoxIconType::WarningIcon)
               .withTitle ("The preset file could not be opened.")
               .withMessage (file.getFullPathName() + " no longer exists.")
               .withButton ("OK");
}

// The reason is shown as given, with no full stop added, so it should arrive as a complete
// sentence.
juce::MessageBoxOptions PresetDialogs::couldNotSavePresetOptions (const juce::String& reason)
{
    return juce::MessageBoxOptions()
               .withIconType (juce::MessageBoxIconType::WarningIcon)
               .withTitle ("The preset file could not be saved.")
               .withMessage (reason + "\n\nCheck that the folder can be written to and that the disk is not full.")
               .withButton ("OK");
}

juce::MessageBoxOptions PresetDialogs::couldNotSaveStateOptions (const juce::String& reason)
{
    return juce::MessageBoxOptions()
               .withIconType (juce::MessageBoxIconType::WarningIcon)
               .withTitle ("The state file could not be saved.")
               .withMessage (reason + "\n\nCheck that the folder can be written to and that the disk is not full.")
               .withButton ("OK");
}

// Here a full stop is added to the reason, so it should come without one. The file's path appears
// only when the reason is empty. The closing sentence is true only if the failed load left all
// values alone, so use this text just for that case.
juce::MessageBoxOptions PresetDialogs::couldNotReadStateOptions (const juce::File& file, const juce::String& reason)
{
    // A reason is given when the file could not be read at all; one read whole that loads
    // nothing is most likely damaged or of another program.
    const auto why = reason.isNotEmpty() ? reason + "."
                                         : "It could be corrupt, from another Korvalinder plug-in, or it was written by "
                                           "an incompatible version of this plug-in.\n\n" + file.getFullPathName();

    return juce::MessageBoxOptions()
               .withIconType (juce::MessageBoxIconType::WarningIcon)
               .withTitle ("The state file could not be read.")
               .withMessage (why + "\n\nNothing has been changed.")
               .withButton ("OK");
}

// Button order carries the meaning: askQuestion takes the first button as yes, so swapping the two
// would make Cancel overwrite the file. FLNM is replaced after translation, so a translated text
// has to keep that word.
juce::MessageBoxOptions PresetDialogs::overwriteQuestionOptions (const juce::File& file)
{
    return juce::MessageBoxOptions()
               .withIconType (juce::MessageBoxIconType::WarningIcon)
               .withTitle (TRANS ("File already exists"))
               .withMessage (TRANS ("There's already a file called: FLNM").replace ("FLNM", file.getFullPathName())
                               + "\n\n" + TRANS ("Are you sure you want to overwrite it?"))
               .withButton (TRANS ("Overwrite"))
               .withButton (TRANS ("Cancel"));
}

// Meant for when the folder could not be shown. Whether it exists is checked as the text is built,
// and an existing folder leads to the message about the missing program.
juce::MessageBoxOptions PresetDialogs::presetFolderOptions (const juce::File& folder)
{
    const auto why = folder.isDirectory() ? juce::String ("No program that shows folders (xdg-open) was found on this system.")
                                          : juce::String ("The folder is made when the first preset is saved.");

    return juce::MessageBoxOptions()
               .withIconType (juce::MessageBoxIconType::InfoIcon)
               .withTitle ("Preset folder")
               .withMessage ("The presets are kept in this folder:\n\n" + folder.getFullPathName() + "\n\n" + why)
               .withButton ("OK");
}
