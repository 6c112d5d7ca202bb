/*
 * Runs the preset and state-file commands of a plug-in instance against real files in a temporary
 * home folder. Commands are posted to the instance and the message loop is pumped; dialogs are
 * recorded, and the tests answer them by hand to continue a save or a load. Results are judged by
 * comparing file bytes with the instance's state, by the selected preset kept in the parameter
 * store, and by the recorded boxes. Later parts cover links, modes and pipes, failing writes,
 * unreadable files and older formats.
 */
#include "core/KvFileReplace.h"
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "core/PresetFiles.h"
#include "core/StateFormat.h"
#include "support/FileWriteFailures.h"
#include "support/HardwareLinkRig.h"
#include "support/LinkShapes.h"
#include "support/PresetFixtures.h"
#include "support/RecordingPresetDialogs.h"
#include "support/StateBlocks.h"
#include "support/TemporaryHome.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lmt::test;

namespace
{
    // The preset commands run against real files in a fresh HOME, with the dialogs watched
    // instead of shown.
    class PresetCommands  : public ::testing::Test
    {
    protected:
        // Waits until the instance's queue is empty and then pumps a little longer, so that
        // messages posted by the command itself are handled too. A chooser or question it opened
        // is still unanswered on return.
        void run (const juce::Identifier& command)
        {
            instance->postCommand (makeCommand (command));
            pumpUntil ([&] { return instance->getNumPendingCommands() == 0; });
            pumpMessages (10);
        }

        juce::var selectedPreset() const        { return store.getNonAutomatableParam (SELECTED_PRESET); }
        // Sets the path directly in the store, with no check of it, the way a loaded state can
        // bring in a path the user never picked.
        void select (const juce::String& path)  { store.setNonAutomatableParam (nullptr, SELECTED_PRESET, path); }

        juce::File presetFolder() const         { return getPresetFolder(); }
        juce::File defaultPreset() const        { return juce::File (getDefaultPresetFile()); }
        juce::File elsewhere (const char* name) const   { return home.folder.getChildFile ("elsewhere").getChildFile (name); }

        juce::MemoryBlock contentOf (const juce::File& file) const
        {
            juce::MemoryBlock block;
            file.loadFileAsData (block);
            return block;
        }

        // The argument is the number of choosers since the test began, not since the last command.
        // An ASSERT here leaves only this helper, not the calling test; it keeps back() from being
        // reached on an empty list.
        void expectSaveChooserOpened (size_t launches)
        {
            ASSERT_EQ (dialogs.launches.size(), launches);
            const auto& launch = dialogs.launches.back();
            EXPECT_EQ (launch.title, "Save preset...");
            EXPECT_EQ (launch.pattern, "*.kvrp");
            EXPECT_EQ (launch.startFolder, presetFolder());
            EXPECT_EQ (launch.flags, savePresetChooserFlags);
        }

        // As above, the count is a running total for the test. The full path must close the
        // message, so the user can tell which file was meant.
        void expectCouldNotOpenBox (size_t boxes, const juce::File& file)
        {
            ASSERT_EQ (dialogs.boxes.size(), boxes);
            EXPECT_EQ (dialogs.boxes.back().getTitle(), "The preset file could not be opened.");
            EXPECT_EQ (dialogs.boxes.back().getMessage(), "It could be corrupt, from another Korvalinder plug-in, "
                                                          "or it was written by an incompatible version of this plug-in.\n\n"
                                                          + file.getFullPathName());
            EXPECT_EQ (dialogs.boxes.back().getIconType(), juce::MessageBoxIconType::WarningIcon);
            ASSERT_EQ (dialogs.boxes.back().getNumButtons(), 1);
            EXPECT_EQ (dialogs.boxes.back().getButtonText (0), "OK");
        }

        void expectCouldNotSaveBox (size_t boxes)
        {
            ASSERT_EQ (dialogs.boxes.size(), boxes);
            EXPECT_EQ (dialogs.boxes.back().getTitle(), "The preset file could not be saved.");
        }

        // The order of the members matters. The home folder is set up before the instance exists
        // and removed after it has gone, and the dialogs are already being recorded when the
        // instance is made.
        TemporaryHome home;
        RecordingPresetDialogs dialogs;
        std::unique_ptr<LumentropePluginInstance> instance { makeInstance() };
        // A reference into the instance: it dangles once a test resets the instance, so it must
        // not be used after that.
        LumentropeParamsManager& store { instance->getParams() };
    };
}

//==============================================================================
TEST_F (PresetCommands, SaveWritesTheStateAsKvrpAndRecordsTheFile)
{
    store.setAutomatableParam (nullptr, EQ1_L_GAIN, 6.5f);
    run (PresetCommandIds::saveHiddenPreset);
    expectSaveChooserOpened (1);

    const auto state = stateOf (*instance);
    // The file is written when the chooser is answered, not when the command runs. The typed
    // ending is replaced, so "song.txt" is saved as "song.kvrp".
    ASSERT_TRUE (dialogs.choose (presetFolder().getChildFile ("song.txt")));

    const auto song = presetFolder().getChildFile ("song.kvrp");
    EXPECT_TRUE (contentOf (song) == state);
    EXPECT_FALSE (presetFolder().getChildFile ("song.txt").exists());
    EXPECT_EQ (selectedPreset().toString(), song.getFullPathName());

    // No ending: the plug-in's own is given.
    run (PresetCommandIds::saveHiddenPreset);
    // The folder "sub" does not exist yet; saving has to create it.
    ASSERT_TRUE (dialogs.choose (presetFolder().getChildFile ("sub/other")));
    EXPECT_TRUE (presetFolder().getChildFile ("sub/other.kvrp").existsAsFile());

    // Cancelled: nothing written, nothing recorded.
    const auto before = selectedPreset();
    run (PresetCommandIds::saveHiddenPreset);
    ASSERT_TRUE (dialogs.choose ({}));
    EXPECT_EQ (selectedPreset(), before);
    EXPECT_TRUE (dialogs.boxes.empty());

    juce::StringArray listed;
    findPresetFiles (listed);
    // The order is compared too: the preset in the subfolder comes before the one directly in the
    // preset folder, although "song" sorts before "sub".
    const juce::StringArray expected { presetFolder().getChildFile ("sub/other.kvrp").getFullPathName(),
                                       song.getFullPathName() };
    EXPECT_EQ (listed, expected);
}

// The chooser asks about the name as typed; the ending is added afterwards, so the question
// about the file really written is asked here, in the chooser's own words.
TEST_F (PresetCommands, SaveAsAsksBeforeOverwritingThePresetTheTypedNameBecomes)
{
    const auto master = presetFolder().getChildFile ("Master.kvrp");
    ASSERT_TRUE (KvFileReplace::replaceContent (master, juce::MemoryBlock ("the user's preset", 17)).wasOk());
    const auto original = contentOf (master);
    store.setAutomatableParam (nullptr, EQ1_L_GAIN, 6.5f);
    const auto before = selectedPreset();

    struct Case { const char* typed; bool overwrite; };
    // Both names end up at Master.kvrp: "Master" has the ending added, and in "Master.v2" the part
    // after the dot counts as an ending and is replaced.
    const Case refused[] = { { "Master", false }, { "Master.v2", false } };

    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.typed);
        run (PresetCommandIds::saveHiddenPreset);
        ASSERT_TRUE (dialogs.choose (presetFolder().getChildFile (c.typed)));
        // Stops here if no question is open, since the lines below read the last recorded one.
        ASSERT_TRUE (dialogs.isQuestionOpen());

        const auto& question = dialogs.questions.back();
        EXPECT_EQ (question.getTitle(), "File already exists");
        EXPECT_EQ (question.getMessage(), "There's already a file called: " + master.getFullPathName()
                                            + "\n\nAre you sure you want to overwrite it?");
        EXPECT_EQ (question.getIconType(), juce::MessageBoxIconType::WarningIcon);
        ASSERT_EQ (question.getNumButtons(), 2);
        EXPECT_EQ (question.getButtonText (0), "Overwrite");
        EXPECT_EQ (question.getButtonText (1), "Cancel");

        // Asked, not yet written; "Cancel" writes nothing and records nothing.
        EXPECT_TRUE (contentOf (master) == original);
        ASSERT_TRUE (dialogs.answer (false));
        EXPECT_TRUE (contentOf (master) == original);
        EXPECT_EQ (selectedPreset(), before);
    }

    EXPECT_EQ (dialogs.questions.size(), 2u);

    // "Overwrite" writes and records it.
    run (PresetCommandIds::saveHiddenPreset);
    ASSERT_TRUE (dialogs.choose (presetFolder().getChildFile ("Master")));
    // Taken before the answer, because answering does two things: it writes the state and then
    // records a new selected preset in the store.
    const auto state = stateOf (*instance);
    ASSERT_TRUE (dialogs.answer (true));
    EXPECT_TRUE (contentOf (master) == state);
    EXPECT_EQ (selectedPreset().toString(), master.getFullPathName());

    // Typed with its ending the chooser itself asked: no second question. A new name asks nothing.
    for (const auto* typed : { "Master.kvrp", "New" })
    {
        run (PresetCommandIds::saveHiddenPreset);
        ASSERT_TRUE (dialogs.choose (presetFolder().getChildFile (typed)));
        EXPECT_FALSE (dialogs.isQuestionOpen()) << typed;
    }

    // Two from the cancelled rounds and one from "Overwrite"; the last two names added none.
    EXPECT_EQ (dialogs.questions.size(), 3u);
    EXPECT_TRUE (presetFolder().getChildFile ("New.kvrp").existsAsFile());
    EXPECT_TRUE (dialogs.boxes.empty());
}

// A folder named as the preset would be is never taken for a file: no question about
// overwriting it, and a warning that says a folder is in the way (not that the disk is full).
TEST_F (PresetCommands, SaveAsWhereAFolderStandsSaysSoAndWritesNothing)
{
    const auto folder = presetFolder().getChildFile ("Folder.kvrp");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("inside.txt").replaceWithText ("kept"));
    const auto before = selectedPreset();

    // All three typed names become Folder.kvrp, so each must run into the same folder. The box
    // count is taken afresh in every round because the boxes pile up over the test.
    for (const auto* typed : { "Folder", "Folder.kvrp", "Folder.txt" })
    {
        SCOPED_TRACE (typed);
        const auto boxes = dialogs.boxes.size();
        run (PresetCommandIds::saveHiddenPreset);
        ASSERT_TRUE (dialogs.choose (presetFolder().getChildFile (typed)));

        EXPECT_FALSE (dialogs.isQuestionOpen());
        ASSERT_EQ (dialogs.boxes.size(), boxes + 1);
        const auto& box = dialogs.boxes.back();
        EXPECT_EQ (box.getTitle(), "The preset file could not be saved.");
        EXPECT_EQ (box.getMessage(), "There's already a folder called: " + folder.getFullPathName()
                                       + "\n\nChoose another name for the preset; the folder is left as it is.");
        EXPECT_EQ (box.getIconType(), juce::MessageBoxIconType::WarningIcon);
        ASSERT_EQ (box.getNumButtons(), 1);
        EXPECT_EQ (box.getButtonText (0), "OK");
        EXPECT_FALSE (box.getMessage().contains ("disk"));
    }

    EXPECT_TRUE (dialogs.questions.empty());
    // The folder and the file in it must survive, so the save may not clear the way by deleting
    // what stands there.
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (folder.getChildFile ("inside.txt").loadFileAsString(), "kept");
    EXPECT_EQ (selectedPreset(), before);
}

// An answer that comes after the instance has gone writes nothing.
TEST_F (PresetCommands, AnOverwriteAnswerAfterTheInstanceWentWritesNothing)
{
    const auto master = presetFolder().getChildFile ("Master.kvrp");
    ASSERT_TRUE (KvFileReplace::replaceContent (master, juce::MemoryBlock ("kept", 4)).wasOk());

    run (PresetCommandIds::saveHiddenPreset);
    ASSERT_TRUE (dialogs.choose (presetFolder().getChildFile ("Master")));
    // Destroys the instance while its question is still open. From here on only the file is looked
    // at, as the fixture's store went with the instance.
    instance.reset();
    ASSERT_TRUE (dialogs.answer (true));
    EXPECT_EQ (master.loadFileAsString(), "kept");
}

TEST_F (PresetCommands, ASavedPresetLoadsIntoAnotherInstanceThroughTheLoadDialog)
{
    store.setAutomatableParam (nullptr, EQ1_L_GAIN, 6.5f);
    store.setAutomatableParam (nullptr, HPF_R_FREQUENCY, 120.0f);
    const auto file = presetFolder().getChildFile ("mine.kvrp");
    ASSERT_TRUE (KvFileReplace::replaceContent (file, stateOf (*instance)).wasOk());

    auto other = makeInstance();
    // The fixture's helper watches the queue of its own instance only, so this command is posted
    // by hand and the loop is pumped until the chooser is open.
    other->postCommand (makeCommand (PresetCommandIds::loadHiddenPreset));
    pumpUntil ([&] { return dialogs.isChooserOpen(); });

    ASSERT_EQ (dialogs.launches.size(), 1u);
    EXPECT_EQ (dialogs.launches[0].title, "Load preset...");
    EXPECT_EQ (dialogs.launches[0].pattern, "*.kvrp,*.aupreset,*.vstpreset,*.tfx,*.fxp");
    EXPECT_EQ (dialogs.launches[0].startFolder, presetFolder());
    EXPECT_EQ (dialogs.launches[0].flags, 5);

    ASSERT_TRUE (dialogs.choose (file));
    // Loading goes on after the chooser has been answered; values may be compared only once the
    // store has settled.
    ASSERT_TRUE (settle (other->getParams()));

    EXPECT_EQ (other->getParams().getAutomatableParam (EQ1_L_GAIN), 6.5f);
    EXPECT_EQ (other->getParams().getAutomatableParam (HPF_R_FREQUENCY), 120.0f);
    EXPECT_EQ (other->getParams().getNonAutomatableParam (SELECTED_PRESET).toString(), file.getFullPathName());
    // This flag stays false for a load through the dialog. A load through loadPresetFile, as in
    // the last test, sets it.
    EXPECT_FALSE (other->isPresetLoaded());
    EXPECT_TRUE (dialogs.boxes.empty());
}

TEST_F (PresetCommands, OverrideWithTheDefaultSelectedWritesTheDefaultPresetAndItsFolder)
{
    // Both preconditions matter: the selected preset is the word "Default" and not a path, and the
    // folder is missing, so the command has to find the target and create the folder itself.
    ASSERT_EQ (selectedPreset().toString(), "Default");
    ASSERT_FALSE (presetFolder().exists());
    store.setAutomatableParam (nullptr, EQ2_L_GAIN, -3.0f);
    settle (store);   // the other channel follows in stereo
    const auto state = stateOf (*instance);

    run (PresetCommandIds::overrideCurrentPreset);

    EXPECT_TRUE (contentOf (defaultPreset()) == state);
    // After the write the word "Default" has given way to the full path of the file.
    EXPECT_EQ (selectedPreset().toString(), defaultPreset().getFullPathName());
    EXPECT_TRUE (dialogs.launches.empty());
}

// The selected preset may come from a saved state or an older preset, so it may name any
// path: only the plug-in's own presets are overwritten; anything else asks where to save.
TEST_F (PresetCommands, OverrideAsksInsteadOfWritingWhatIsNotOneOfOurPresets)
{
    const auto notes = fixtures::write (elsewhere ("notes.txt"), fixtures::textBlock ("my notes"));
    const auto notAPreset = fixtures::write (elsewhere ("other.kvrp"), fixtures::textBlock ("another program's file"));
    const auto folder = elsewhere ("folder.kvrp");
    folder.createDirectory();
    const auto folderInside = presetFolder().getChildFile ("folder.kvrp");
    folderInside.createDirectory();
    const auto legacy = fixtures::write (getLegacyPresetFolder().getChildFile ("old.kvrp"), stateOf (*instance));
    const auto legacyContent = contentOf (legacy);
    // Changing the state first makes a forbidden write visible: the older preset was saved from
    // the same instance and would otherwise be overwritten with equal bytes unnoticed.
    store.setAutomatableParam (nullptr, EQ1_L_GAIN, 9.0f);    // what a write would put there differs

    // The targets differ in why they are refused: wrong content, a folder in place of a file, a
    // location outside the preset folder, a wrong ending, a path that climbs out, and strings that
    // are no usable path.
    const juce::String targets[] =
    {
        notes.getFullPathName(), notAPreset.getFullPathName(), folder.getFullPathName(),
        folderInside.getFullPathName(),
        elsewhere ("new.kvrp").getFullPathName(),                 // a new file outside the preset folder
        legacy.getFullPathName(),                                   // the older folder is never written
        presetFolder().getChildFile ("inside.txt").getFullPathName(),
        presetFolder().getFullPathName() + "/../../escaped.kvrp",   // leads out of the preset folder
        "relative/path.kvrp", "", "/",
    };

    for (const auto& target : targets)
    {
        select (target);
        const auto launches = dialogs.launches.size();
        run (PresetCommandIds::overrideCurrentPreset);

        expectSaveChooserOpened (launches + 1);
        // Cancelling closes the chooser so that the next round can open its own, and must leave
        // the selected path as it was, even an unusable one.
        ASSERT_TRUE (dialogs.choose ({}));
        EXPECT_EQ (selectedPreset().toString(), target);
    }

    EXPECT_EQ (notes.loadFileAsString(), "my notes");
    EXPECT_EQ (notAPreset.loadFileAsString(), "another program's file");
    EXPECT_TRUE (folder.isDirectory() && folderInside.isDirectory());
    EXPECT_FALSE (elsewhere ("new.kvrp").exists());
    EXPECT_TRUE (contentOf (legacy) == legacyContent);
    EXPECT_FALSE (presetFolder().getChildFile ("inside.txt").exists());
    // Two steps up from the preset folder is the folder holding its parent, so the climbing path
    // would have put the file beside that parent.
    EXPECT_FALSE (presetFolder().getParentDirectory().getSiblingFile ("escaped.kvrp").exists());
    EXPECT_TRUE (dialogs.boxes.empty());
}

TEST_F (PresetCommands, AStateNamingAnotherFileMakesOverrideAsk)
{
    const auto notes = fixtures::write (elsewhere ("notes.txt"), fixtures::textBlock ("my notes"));

    auto tree = store.createStateTree();
    // Settings are found by their PARAM_ID and not by position, and the path is put into the
    // stored value as if the state had been saved with it.
    tree.getChildWithName ("SETTINGS").getChildWithProperty ("PARAM_ID", (int) SELECTED_PRESET)
        .setProperty ("VALUE", notes.getFullPathName(), nullptr);
    const auto block = blockOf (tree);
    // Goes through the call a host uses to restore a session, which takes the settings along, the
    // selected preset among them.
    instance->setStateInformation (block.getData(), (int) block.getSize());
    ASSERT_TRUE (settle (store));
    // Makes sure the foreign path really reached the store; without this the test could pass
    // because the path was dropped on loading.
    ASSERT_EQ (selectedPreset().toString(), notes.getFullPathName());

    run (PresetCommandIds::overrideCurrentPreset);
    expectSaveChooserOpened (1);
    EXPECT_EQ (notes.loadFileAsString(), "my notes");

    // The user saves it properly instead.
    ASSERT_TRUE (dialogs.choose (presetFolder().getChildFile ("kept")));
    EXPECT_EQ (selectedPreset().toString(), presetFolder().getChildFile ("kept.kvrp").getFullPathName());
}

TEST_F (PresetCommands, OverrideWritesOurPresetsInsideAndOutsideThePresetFolder)
{
    // One the user saved outside the preset folder.
    run (PresetCommandIds::saveHiddenPreset);
    // A location outside the preset folder is fine here because the user picks it in the chooser.
    // The file then holds one of our own states, so a later override may write to it.
    ASSERT_TRUE (dialogs.choose (elsewhere ("mine.kvrp")));
    const auto mine = elsewhere ("mine.kvrp");
    ASSERT_EQ (selectedPreset().toString(), mine.getFullPathName());

    // The state as it stood when saved: the save then names the preset unchanged again.
    store.setAutomatableParam (nullptr, EQ3_L_GAIN, 4.0f);
    settle (store);
    // Captured after settling, so that it includes the right channel following the left one.
    const auto changed = stateOf (*instance);
    run (PresetCommandIds::overrideCurrentPreset);
    EXPECT_TRUE (contentOf (mine) == changed);
    EXPECT_FALSE (store.isPresetModified());

    // A new one inside the preset folder, in a folder still to be made.
    const auto inside = presetFolder().getChildFile ("new folder/new.kvrp");
    select (inside.getFullPathName());
    run (PresetCommandIds::overrideCurrentPreset);
    // The path was selected before the command ran, so writing changes nothing in the store and
    // the state may be read afterwards.
    EXPECT_TRUE (contentOf (inside) == stateOf (*instance));

    // The single chooser is the one from the first save; neither override asked.
    EXPECT_EQ (dialogs.launches.size(), 1u);
    EXPECT_TRUE (dialogs.boxes.empty());
}

// "Save" over a preset the user keeps through a link, with a mode and group of its own: the
// file it points to gets the state, the link and the file's mode and group stay. A pipe in
// a preset's place is refused with the reason, and left as it was.
TEST_F (PresetCommands, SaveKeepsAPresetsLinkModeAndGroupAndRefusesWhatIsNoFile)
{
    const auto real = elsewhere ("kept/real.kvrp");
    const auto link = presetFolder().getChildFile ("Linked.kvrp");
    ASSERT_TRUE (KvFileReplace::replaceContent (real, stateOf (*instance)).wasOk());
    // symlink() creates no folders, so the preset folder has to exist before the link is made.
    ASSERT_TRUE (presetFolder().createDirectory().wasOk());
    ASSERT_EQ (::symlink (real.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    // Root may give a file any group, and group 1 is not the one root's new files normally get, so
    // a file created anew without restoring its group would show. Other users can only be sure of
    // their own group.
    const auto group = ::geteuid() == 0 ? (gid_t) 1 : ::getegid();
    // An owner of -1 tells chown to leave the owner alone.
    ASSERT_EQ (::chown (real.getFullPathName().toRawUTF8(), (uid_t) -1, group), 0);
    ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), 0640), 0);

    select (link.getFullPathName());
    store.setAutomatableParam (nullptr, EQ3_L_GAIN, 4.0f);
    pumpMessages (20);   // STEREO: the right channel follows
    const auto state = stateOf (*instance);
    run (PresetCommandIds::overrideCurrentPreset);

    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (contentOf (real) == state);
    struct stat info {};
    ::stat (real.getFullPathName().toRawUTF8(), &info);
    // The mask drops the file type bits and leaves the permissions with the setuid, setgid and
    // sticky bits.
    EXPECT_EQ (info.st_mode & 07777, 0640u);
    EXPECT_EQ (info.st_gid, group);
    EXPECT_TRUE (dialogs.boxes.empty());

    const auto pipe = presetFolder().getChildFile ("Pipe.kvrp");
    // A pipe passes a mere test for existence, but opening one for writing blocks until someone
    // reads, so it has to be recognised by its type.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
    select (pipe.getFullPathName());
    run (PresetCommandIds::overrideCurrentPreset);

    expectCouldNotSaveBox (1);
    EXPECT_TRUE (dialogs.boxes.back().getMessage().contains ("not a regular file")) << dialogs.boxes.back().getMessage();
    ::stat (pipe.getFullPathName().toRawUTF8(), &info);
    // It must still be a pipe: moving a new regular file over the name would have replaced it.
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
}

// The preset folder kept on a shared drive through a link, its presets links of every shape:
// "Save" and "Save as" write the file the kernel reaches through them (a relative link's ".."
// from its real folder), and nothing appears beside the preset folder.
TEST_F (PresetCommands, SaveWritesWhereTheKernelFollowsTheLinks)
{
    const LinkShapes shapes (home.folder.getChildFile ("drive"));
    ASSERT_TRUE (presetFolder().getParentDirectory().createDirectory().wasOk());
    // Here the preset folder itself is a link. Only its parent is created beforehand, as the link
    // could not be made where a folder already stands.
    ASSERT_EQ (::symlink (shapes.root.getChildFile ("mnt/shared/presets").getFullPathName().toRawUTF8(),
                          presetFolder().getFullPathName().toRawUTF8()), 0);
    // Each round raises the gain by 0.5 dB, starting at 1.5, so the state left by one case can
    // never pass for the write of the next.
    float gain = 1.0f;

    for (const auto& c : shapes.cases())
    {
        SCOPED_TRACE (c.what);
        // The preset is addressed through the linked folder, so its path crosses the folder's link
        // first and then the link of the preset itself.
        const auto preset = presetFolder().getChildFile (c.path.getFileName());
        select (preset.getFullPathName());
        store.setAutomatableParam (nullptr, EQ3_L_GAIN, gain += 0.5f);
        pumpMessages (20);
        const auto state = stateOf (*instance);
        run (PresetCommandIds::overrideCurrentPreset);

        EXPECT_TRUE (contentOf (c.written) == state);
        // The link must remain: a save that replaced the name itself would leave the shared file
        // old and turn the link into a plain file.
        EXPECT_TRUE (preset.isSymbolicLink());
        EXPECT_EQ (selectedPreset().toString(), preset.getFullPathName());
    }

    store.setAutomatableParam (nullptr, EQ3_L_GAIN, -3.0f);
    pumpMessages (20);
    const auto state = stateOf (*instance);
    run (PresetCommandIds::saveHiddenPreset);
    ASSERT_TRUE (dialogs.choose (presetFolder().getChildFile ("Master.kvrp")));
    // The save dialog's route has to follow the links as the override does, ending at the file in
    // the shared library folder.
    EXPECT_TRUE (contentOf (shapes.root.getChildFile ("mnt/shared/library/Master.kvrp")) == state);

    EXPECT_TRUE (dialogs.boxes.empty());
    // The one entry is the preset folder's link, so no temporary file was left next to it; the
    // names on the drive are checked for the same reason.
    EXPECT_EQ (presetFolder().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (shapes.topLevelNames(), juce::StringArray ({ "Presets", "mnt", "other" }));
}

//==============================================================================
TEST_F (PresetCommands, SaveAsDefaultWritesTheCurrentStateAndCancelsAQueuedDefault)
{
    store.setAutomatableParam (nullptr, EQ1_R_GAIN, 2.5f);
    settle (store);
    const auto state = stateOf (*instance);

    // The request only notes the file and queues the work. The file can be read from
    // getDefaultPresetToCreate until the write has succeeded or the request is cancelled.
    instance->requestDefaultPresetFile();
    EXPECT_EQ (instance->getDefaultPresetToCreate(), defaultPreset());
    // Calls the handler directly, so the save runs while the queued default is still waiting;
    // posted as usual, it would come after it.
    instance->unhandledCommand (makeCommand (PresetCommandIds::savePresetAsDefault));
    EXPECT_EQ (instance->getDefaultPresetToCreate(), juce::File());

    // Lets the command that was queued earlier run, which gives it the chance to overwrite the
    // file if it had not been cancelled.
    pumpUntil ([&] { return instance->getNumPendingCommands() == 0; });
    pumpMessages (10);

    EXPECT_TRUE (contentOf (defaultPreset()) == state);    // not overwritten by the queued default
    // Unlike an override, saving as default leaves the selected preset at the word "Default" and
    // does not record the path.
    EXPECT_EQ (selectedPreset().toString(), "Default");
}

TEST_F (PresetCommands, WithNoPresetAnywhereTheQueuedDefaultIsWritten)
{
    juce::StringArray listed;
    findPresetFiles (listed);
    // The precondition of the test: the fresh home must hold no presets in any folder that is
    // searched.
    ASSERT_TRUE (listed.isEmpty());

    store.setAutomatableParam (nullptr, EQ1_R_GAIN, 2.5f);   // not what the default holds
    instance->requestDefaultPresetFile();
    EXPECT_FALSE (defaultPreset().exists());                 // only once the queue runs

    pumpUntil ([&] { return instance->getNumPendingCommands() == 0; });
    pumpMessages (10);

    juce::MemoryBlock defaults;
    // Asked for while the gain is changed, so this also shows that the default state does not
    // depend on the current values.
    instance->getDefaultStateInformation (defaults);
    EXPECT_TRUE (contentOf (defaultPreset()) == defaults);
    // The noted file is cleared after a successful write, which tells later code that nothing is
    // left to create.
    EXPECT_EQ (instance->getDefaultPresetToCreate(), juce::File());

    findPresetFiles (listed);
    EXPECT_EQ (listed, juce::StringArray (defaultPreset().getFullPathName()));

    // The default state is a fresh instance's.
    auto fresh = makeInstance();
    EXPECT_TRUE (stateOf (*fresh) == defaults);
}

//==============================================================================
// A failed write is told, never recorded, and leaves the flags as they were.
TEST_F (PresetCommands, FailedWritesAreReportedAndNotRecorded)
{
    run (PresetCommandIds::saveHiddenPreset);
    // The path runs through a plain file as if it were a folder, so its parent can be neither
    // found nor created.
    ASSERT_TRUE (dialogs.choose (pathUnderAFile (home.folder)));
    expectCouldNotSaveBox (1);
    EXPECT_EQ (selectedPreset().toString(), "Default");

    // The preset folder cannot be made: a plain file has its name.
    presetFolder().getParentDirectory().createDirectory();
    presetFolder().replaceWithText ("in the way");

    run (PresetCommandIds::overrideCurrentPreset);
    expectCouldNotSaveBox (2);
    EXPECT_EQ (selectedPreset().toString(), "Default");

    instance->requestDefaultPresetFile();
    pumpUntil ([&] { return instance->getNumPendingCommands() == 0; });
    pumpMessages (10);
    expectCouldNotSaveBox (3);
    // After a failed write the noted file stays, whereas success clears it. The failed "save as
    // default" below must not clear it either.
    EXPECT_EQ (instance->getDefaultPresetToCreate(), defaultPreset());

    run (PresetCommandIds::savePresetAsDefault);
    expectCouldNotSaveBox (4);
    EXPECT_EQ (instance->getDefaultPresetToCreate(), defaultPreset());
    EXPECT_EQ (presetFolder().loadFileAsString(), "in the way");
}

TEST_F (PresetCommands, AFullDiskKeepsTheOldPreset)
{
    // This first override succeeds and provides the old preset that the failing one must keep.
    run (PresetCommandIds::overrideCurrentPreset);
    const auto saved = contentOf (defaultPreset());
    // Rules out comparing two empty or tiny files later, which would prove nothing.
    ASSERT_GT (saved.getSize(), 1000u);

    store.setAutomatableParam (nullptr, EQ1_L_GAIN, -8.0f);

    {
        const ScopedFullDisk full;
        run (PresetCommandIds::overrideCurrentPreset);
    }

    expectCouldNotSaveBox (1);
    EXPECT_TRUE (contentOf (defaultPreset()) == saved);
}

//==============================================================================
namespace
{
    // One kind of unreadable file. The name matters, since its ending selects the reader, and
    // "why" is a part of the error message to expect. The bytes are made from a real state passed
    // in, so that truncated presets can be cut from sound data.
    struct BadPreset
    {
        const char* fileName;
        const char* why;
        std::function<juce::MemoryBlock (const juce::MemoryBlock& state)> bytes;
    };

    // The seed is fixed, so each run produces the same bytes and a failure can be repeated.
    juce::MemoryBlock noise (size_t size, int seed)
    {
        juce::Random random (seed);
        juce::MemoryBlock block (size);

        for (size_t i = 0; i < size; ++i)
            block[i] = (char) random.nextInt (256);

        return block;
    }

    // A well-formed tree with a foreign root type: it parses, so only the check of the type can
    // refuse it.
    juce::MemoryBlock otherTree()
    {
        juce::ValueTree tree ("SOME_OTHER_PLUGIN");
        tree.setProperty ("x", 1, nullptr);
        return blockOf (tree);
    }

    // A .kvrp that cannot be understood is reported as something the plug-in cannot read, the
    // container formats as holding no state. The upper-case "text.KVRP" shows that the ending is
    // matched without regard to case, and the two "half" files are real states cut in the middle.
    const BadPreset badPresets[] =
    {
        { "empty.kvrp", "is empty", [] (const auto&) { return juce::MemoryBlock(); } },
        { "noise.kvrp", "can read", [] (const auto&) { return noise (5000, 1); } },
        { "other.kvrp", "can read", [] (const auto&) { return otherTree(); } },
        { "half.kvrp", "can read", [] (const auto& s) { return juce::MemoryBlock (s.getData(), s.getSize() / 2); } },
        { "text.KVRP", "can read", [] (const auto&) { return fixtures::textBlock ("L_UMENTROPE_1_3_0 is not enough"); } },
        { "noise.vstpreset", "no state", [] (const auto&) { return noise (3000, 2); } },
        { "other.fxp", "no state", [] (const auto&) { return fixtures::fxp (otherTree()); } },
        { "noise.aupreset", "no state", [] (const auto&) { return noise (3000, 3); } },
        { "tiny.aupreset", "no state", [] (const auto&) { return fixtures::textBlock ("<plist/>"); } },
        { "noise.tfx", "no state", [] (const auto&) { return noise (3000, 4); } },
        { "half.vstpreset", "no state", [] (const auto& s) { auto f = fixtures::vstPreset (s); f.setSize (f.getSize() / 2); return f; } },
    };

    // Adds a test parameter to the ordinary fixture. The parameter is an index into the table
    // above, so each file gets a fresh home and instance.
    class UnreadablePresets  : public PresetCommands,
                               public ::testing::WithParamInterface<size_t> {};
}

// Whatever cannot be loaded changes nothing, says so in the warning box and to the caller,
// and never counts as loaded.
TEST_P (UnreadablePresets, ShowTheWarningAndChangeNothing)
{
    const auto& bad = badPresets[GetParam()];
    store.setAutomatableParam (nullptr, EQ1_L_GAIN, 3.0f);
    ASSERT_TRUE (settle (store));
    const auto file = fixtures::write (home.folder.getChildFile (bad.fileName), bad.bytes (stateOf (*instance)));
    // Taken after settling, or a change still on its way would look like damage done by the load.
    const auto before = stateOf (*instance);

    const auto result = store.openPresetFile (file);

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains (bad.why)) << result.getErrorMessage();
    expectCouldNotOpenBox (1, file);
    EXPECT_FALSE (store.isPresetLoading());
    EXPECT_FALSE (store.isLoadPending());
    EXPECT_FALSE (instance->isPresetLoaded());
    // Settling once more before the comparison gives a load that was wrongly queued the time to
    // show itself.
    ASSERT_TRUE (settle (store));
    EXPECT_TRUE (stateOf (*instance) == before);

    // The same through the load dialog: the file is not recorded as the selected preset.
    run (PresetCommandIds::loadHiddenPreset);
    ASSERT_TRUE (dialogs.choose (file));
    // The count reaches 2 because the direct attempt above has already shown its box.
    expectCouldNotOpenBox (2, file);
    EXPECT_EQ (selectedPreset().toString(), "Default");
    EXPECT_TRUE (stateOf (*instance) == before);
}

// Test names may hold only letters, digits and underscores, so the dot is replaced: "empty.kvrp"
// runs as "empty_kvrp".
INSTANTIATE_TEST_SUITE_P (Files, UnreadablePresets, ::testing::Range ((size_t) 0, std::size (badPresets)),
                          [] (const auto& testParam) { return juce::String (badPresets[testParam.param].fileName)
                                                      .replaceCharacter ('.', '_').toStdString(); });

TEST_F (PresetCommands, FilesThatAreNoPresetsAreRefusedWithAReason)
{
    const auto folder = home.folder.getChildFile ("folder.kvrp");
    folder.createDirectory();

    const auto large = home.folder.getChildFile ("large.kvrp");
    {
        juce::FileOutputStream out (large);
        // Moving past the end and writing a single byte makes the file one byte larger than the
        // limit without writing all that comes before.
        out.setPosition (maxPresetFileBytes);
        out.writeByte (1);
    }

    // The preset menu's load path refuses a pipe before opening it (opening it would wait for
    // a writer), also through a link.
    const auto pipe = home.folder.getChildFile ("pipe.kvrp");
    const auto linkToPipe = home.folder.getChildFile ("link to pipe.kvrp");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
    // The call is made on the target and takes the place of the link; false means that nothing
    // already there is replaced.
    ASSERT_TRUE (pipe.createSymbolicLink (linkToPipe, false));

    const std::pair<juce::File, const char*> cases[] =
    {
        { home.folder.getChildFile ("missing.kvrp"), "does not exist" }, { folder, "is a folder" },
        { large, "larger than 16 MiB" }, { pipe, "is not a regular file" }, { linkToPipe, "is not a regular file" },
    };

    for (const auto& [file, why] : cases)
    {
        const auto result = store.openPresetFile (file);
        EXPECT_TRUE (result.getErrorMessage().contains (why)) << result.getErrorMessage();
        EXPECT_FALSE (store.isPresetLoading());
    }

    // One box for each of the five cases, the last of them naming the link and not the pipe behind
    // it.
    expectCouldNotOpenBox (5, linkToPipe);
}

//==============================================================================
// The Standalone's "Save current state...": written as presets are, through a link, keeping
// the file's mode; a write that fails says why and keeps the old file.
TEST_F (PresetCommands, SavingTheStateKeepsALinkAndItsModeAndAFailedWriteKeepsTheOldFile)
{
    const auto real = elsewhere ("private/state.bin");
    const auto link = home.folder.getChildFile ("states").getChildFile ("link.bin");
    ASSERT_TRUE (KvFileReplace::replaceContent (real, otherTree()).wasOk());
    ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (link.getParentDirectory().createDirectory().wasOk());
    // A relative target is resolved from the folder that holds the link: "states/.." is the home
    // folder, and "elsewhere/private/state.bin" lies below it. Resolved from the working directory
    // it would lead somewhere else.
    ASSERT_EQ (::symlink ("../elsewhere/private/state.bin", link.getFullPathName().toRawUTF8()), 0);

    store.setAutomatableParam (nullptr, EQ3_L_GAIN, 4.0f);
    ASSERT_TRUE (settle (store));
    const auto state = stateOf (*instance);

    EXPECT_TRUE (instance->saveStateFile (link).wasOk());
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (contentOf (real) == state);
    struct stat info {};
    ::stat (real.getFullPathName().toRawUTF8(), &info);
    EXPECT_EQ (info.st_mode & 07777, 0600u);
    EXPECT_TRUE (dialogs.boxes.empty());

    store.setAutomatableParam (nullptr, EQ3_L_GAIN, -4.0f);
    ASSERT_TRUE (settle (store));

    {
        ScopedFullDisk full;
        // The state has changed by now, so a write that slipped through would show in the file's
        // bytes.
        EXPECT_TRUE (instance->saveStateFile (link).failed());
    }

    EXPECT_TRUE (contentOf (real) == state);
    EXPECT_TRUE (link.isSymbolicLink());
    ASSERT_EQ (dialogs.boxes.size(), 1u);
    EXPECT_EQ (dialogs.boxes.back().getTitle(), "The state file could not be saved.");
    // The message starts with the path the user chose, the link, and not with the file it leads
    // to.
    EXPECT_TRUE (dialogs.boxes.back().getMessage().startsWith (link.getFullPathName() + ": ")) << dialogs.boxes.back().getMessage();
    EXPECT_EQ (dialogs.boxes.back().getIconType(), juce::MessageBoxIconType::WarningIcon);

    const auto underAFile = pathUnderAFile (home.folder);
    EXPECT_TRUE (instance->saveStateFile (underAFile).failed());
    ASSERT_EQ (dialogs.boxes.size(), 2u);
    EXPECT_TRUE (dialogs.boxes.back().getMessage().contains ("cannot be reached")) << dialogs.boxes.back().getMessage();
}

// The Standalone's "Load a saved state...": a file that loads nothing says so, says that
// nothing changed, and changes nothing; a good one loads as a state from the host, settings
// included.
TEST_F (PresetCommands, LoadingAStateFileThatLoadsNothingSaysSoAndChangesNothing)
{
    store.setAutomatableParam (nullptr, EQ1_L_GAIN, 3.0f);
    store.setNonAutomatableParam (nullptr, ANALYSER_ZOOM, -60.0);
    ASSERT_TRUE (settle (store));
    const auto before = stateOf (*instance);

    struct Case { juce::File file; const char* shown; };
    std::vector<Case> cases;

    // Takes only the .kvrp entries, "text.KVRP" included, since the others are container formats.
    // An empty file has its own wording; the rest share the text about corruption.
    for (const auto& bad : badPresets)
        if (juce::String (bad.fileName).endsWithIgnoreCase (".kvrp"))
            cases.push_back ({ fixtures::write (home.folder.getChildFile (bad.fileName), bad.bytes (before)),
                               juce::String (bad.fileName) == "empty.kvrp" ? "is empty." : "It could be corrupt" });

    cases.push_back ({ home.folder.getChildFile ("missing.kvrp"), "does not exist." });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        const auto boxes = dialogs.boxes.size();
        EXPECT_TRUE (instance->loadStateFile (c.file).failed());
        ASSERT_EQ (dialogs.boxes.size(), boxes + 1);
        const auto& box = dialogs.boxes.back();
        EXPECT_EQ (box.getTitle(), "The state file could not be read.");
        EXPECT_TRUE (box.getMessage().contains (c.shown)) << box.getMessage();
        EXPECT_TRUE (box.getMessage().contains (c.file.getFullPathName())) << box.getMessage();
        EXPECT_TRUE (box.getMessage().endsWith ("\n\nNothing has been changed.")) << box.getMessage();
        EXPECT_EQ (box.getIconType(), juce::MessageBoxIconType::WarningIcon);
        ASSERT_EQ (box.getNumButtons(), 1);
        EXPECT_EQ (box.getButtonText (0), "OK");
        EXPECT_FALSE (store.isLoadPending());
        ASSERT_TRUE (settle (store));
        // The settings count as well: the zoom of -60 set above is part of the compared state.
        EXPECT_TRUE (stateOf (*instance) == before);
    }

    auto other = makeInstance();
    other->getParams().setAutomatableParam (nullptr, EQ1_L_GAIN, -5.0f);
    other->getParams().setNonAutomatableParam (nullptr, ANALYSER_ZOOM, -30.0);
    ASSERT_TRUE (settle (other->getParams()));
    // The name has no preset ending, so for a state file the content alone decides whether it
    // loads.
    const auto good = fixtures::write (home.folder.getChildFile ("good.state"), stateOf (*other));
    const auto boxes = dialogs.boxes.size();

    EXPECT_TRUE (instance->loadStateFile (good).wasOk());
    ASSERT_TRUE (settle (store));
    EXPECT_EQ (dialogs.boxes.size(), boxes);
    EXPECT_FLOAT_EQ ((float) store.getAutomatableParam (EQ1_L_GAIN), -5.0f);
    // The zoom comes from the file. A preset would have left this setting at the instance's own
    // value, which is the difference between the two ways of loading.
    EXPECT_DOUBLE_EQ ((double) store.getNonAutomatableParam (ANALYSER_ZOOM), -30.0);
}

// "Load a saved state..." goes by the rule a host's state goes by: a sound state followed by
// other bytes, or a tree that carries no value, is refused with the box and changes nothing,
// as the host's path refuses it; the older formats load on both.
TEST_F (PresetCommands, LoadingAStateFileGoesByTheRuleOfAHostsState)
{
    auto other = makeInstance();
    other->getParams().setAutomatableParam (nullptr, EQ1_L_GAIN, -5.0f);
    ASSERT_TRUE (settle (other->getParams()));
    const auto sound = stateOf (*other);

    // The first block is taken by value, so the sound state is not changed by appending to it and
    // can be used again in the next rows.
    const auto followedBy = [] (juce::MemoryBlock block, const juce::MemoryBlock& tail) { block.append (tail.getData(), tail.getSize()); return block; };

    juce::StringPairArray values;
    values.set ("paramNo_19", "0.9");
    const auto oldest = legacyXmlBlock (legacyXml (values));

    struct Case { const char* what; juce::MemoryBlock bytes; bool loads; };

    const Case cases[] =
    {
        { "a sound state", sound, true },
        { "the oldest format", oldest, true },
        { "a sound state followed by junk", followedBy (sound, noise (64, 7)), false },
        { "a sound state followed by one byte", followedBy (sound, juce::MemoryBlock (1, true)), false },
        { "a sound state followed by itself", followedBy (sound, sound), false },
        { "the oldest format followed by junk", followedBy (oldest, noise (16, 8)), false },
        { "a tree that carries no value", blockOf (juce::ValueTree (StateFormat::currentRootType)), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The check of the bytes and the actual load below must agree in each case, so neither may
        // be loosened or tightened alone.
        EXPECT_EQ (StateFormat::isReadable (c.bytes.getData(), c.bytes.getSize()), c.loads);

        // A new instance per case, since a state loaded in one round would otherwise become the
        // starting point of the next.
        auto target = makeInstance();
        target->getParams().setAutomatableParam (nullptr, EQ1_L_GAIN, 3.0f);
        ASSERT_TRUE (settle (target->getParams()));
        const auto before = stateOf (*target);
        // The same file is written again in each round; its name stays constant while only the
        // content varies.
        const auto file = fixtures::write (home.folder.getChildFile ("state.kvrp"), c.bytes);
        const auto boxes = dialogs.boxes.size();

        EXPECT_EQ (target->loadStateFile (file).wasOk(), c.loads);
        ASSERT_TRUE (settle (target->getParams()));

        if (c.loads)
        {
            EXPECT_EQ (dialogs.boxes.size(), boxes);
            EXPECT_TRUE (stateOf (*target) != before);
        }
        else
        {
            ASSERT_EQ (dialogs.boxes.size(), boxes + 1);
            EXPECT_EQ (dialogs.boxes.back().getTitle(), "The state file could not be read.");
            EXPECT_TRUE (dialogs.boxes.back().getMessage().endsWith ("\n\nNothing has been changed.")) << dialogs.boxes.back().getMessage();
            EXPECT_TRUE (stateOf (*target) == before);
        }
    }
}

//==============================================================================
TEST_F (PresetCommands, AKvrpOfAnOlderFormatLoads)
{
    auto tree = StateFormat::createTree (StateFormat::defaultImage());
    juce::ValueTree v200 ("L_UMENTROPE_2_0_0");
    // The type of a ValueTree cannot be changed, so the content is copied into a new tree that has
    // the older root type.
    v200.copyPropertiesAndChildrenFrom (tree, nullptr);
    v200.getChildWithName ("SETTINGS").removeAllChildren (nullptr);
    // The parameter's index serves as its position among the children. In the old format the value
    // is normalised: 0.5 × 255 is cut to step 127, which is +0.2 dB.
    v200.getChild (0).getChild (EQ1_L_GAIN).setProperty ("VALUE", 0.5, nullptr);   // +0.2 dB

    juce::StringPairArray values;
    values.set ("paramNo_19", "0.9");

    const std::pair<const char*, juce::MemoryBlock> files[] =
    {
        { "old.kvrp", blockOf (v200) },
        { "oldest.kvrp", legacyXmlBlock (legacyXml (values)) },
    };

    for (const auto& [name, bytes] : files)
    {
        auto target = makeInstance();
        const auto file = fixtures::write (home.folder.getChildFile (name), bytes);
        EXPECT_TRUE (target->getParams().openPresetFile (file).wasOk()) << name;
        // Opening only starts the load: the flag is up on return and drops once the store has
        // settled.
        EXPECT_TRUE (target->getParams().isPresetLoading());
        ASSERT_TRUE (settle (target->getParams()));
        EXPECT_FALSE (target->getParams().isPresetLoading());

        // The expected result is not spelled out: the same bytes go straight into a second
        // instance, and both must end in the same state, so the file route adds and loses nothing.
        auto reference = makeInstance();
        reference->getParams().loadState (bytes.getData(), (int) bytes.getSize(), true);
        ASSERT_TRUE (settle (reference->getParams()));
        EXPECT_TRUE (stateOf (*target) == stateOf (*reference)) << name;
    }

    EXPECT_TRUE (dialogs.boxes.empty());
}

// A preset carries settings, but loading one keeps the instance's own (its unit, its view).
TEST_F (PresetCommands, APresetChangesTheSnapshotsButNotTheSettings)
{
    auto source = makeInstance();
    source->getParams().setAutomatableParam (nullptr, EQ4_L_GAIN, 5.0f);
    source->getParams().setNonAutomatableParam (nullptr, HINTS_VISIBLE, false);
    // A path that differs from the target's own, so a preset that carried its settings over would
    // be noticed at the end.
    source->getParams().setNonAutomatableParam (nullptr, SELECTED_PRESET, "/somewhere/else.kvrp");
    const auto file = fixtures::write (presetFolder().getChildFile ("p.kvrp"), stateOf (*source));

    ASSERT_TRUE (instance->loadPresetFile (file).wasOk());
    // Checked before settling: the flag is set as soon as the call has succeeded.
    EXPECT_TRUE (instance->isPresetLoaded());
    ASSERT_TRUE (settle (store));

    // The gain arrives while the selected preset stays "Default". Recording the file is the load
    // dialog's task, not that of this call.
    EXPECT_EQ (store.getAutomatableParam (EQ4_L_GAIN), 5.0f);
    EXPECT_EQ (store.getNonAutomatableParam (HINTS_VISIBLE), nonAutomatableDefaultFor (HINTS_VISIBLE));
    EXPECT_EQ (selectedPreset().toString(), "Default");
}
