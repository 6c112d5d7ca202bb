#include "core/KvFileReplace.h"
#include "core/PresetDialogs.h"
#include "core/PresetFiles.h"
#include "support/FileWriteFailures.h"
#include "support/TemporaryHome.h"
#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    juce::File touch (const juce::File& file, const juce::String& content = "x")
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText (content);
        return file;
    }

    juce::StringArray relativeTo (const juce::File& root, const juce::StringArray& paths)
    {
        juce::StringArray result;

        for (const auto& path : paths)
            result.add (juce::File (path).getRelativePathFrom (root));

        return result;
    }
}

TEST (PresetFolders, LieUnderTheDocumentsFolderOfTheCurrentHome)
{
    const TemporaryHome home;
    const auto documents = home.folder.getChildFile ("Documents");

    EXPECT_EQ (getPresetFolder(), documents.getChildFile ("Audio/Presets/Korvalinder/KV Lumentrope"));
    EXPECT_EQ (getLegacyPresetFolder(), documents.getChildFile ("Audio/Presets/Korvalinder/Praxilumenoktavaris"));
    EXPECT_EQ (getDefaultPresetFile(), getPresetFolder().getChildFile ("Default.kvrp").getFullPathName());
}

// Sub-folders before the folder's own files, depth first, each level in case-insensitive
// order of the full path; endings in any case; other and hidden files left out.
TEST (PresetFolders, ListingOrder)
{
    const TemporaryHome home;
    const auto folder = getPresetFolder();

    for (auto* name : { "b.kvrp", "a.kvrp", "B.kvrp", "c.FXP", "d.aupreset", "e.vstpreset", "f.Tfx", "notes.txt",
                        ".hidden.kvrp", "A/z.kvrp", "A/inner/y.kvrp", "a2/x.kvrp", "Empty/readme.md" })
        touch (folder.getChildFile (name));

    touch (getLegacyPresetFolder().getChildFile ("old.kvrp"));

    juce::StringArray found;
    findPresetFiles (found);

    const juce::StringArray expected { "KV Lumentrope/A/inner/y.kvrp", "KV Lumentrope/A/z.kvrp", "KV Lumentrope/a2/x.kvrp",
                                       "KV Lumentrope/a.kvrp", "KV Lumentrope/B.kvrp", "KV Lumentrope/b.kvrp",
                                       "KV Lumentrope/c.FXP", "KV Lumentrope/d.aupreset", "KV Lumentrope/e.vstpreset",
                                       "KV Lumentrope/f.Tfx", "Praxilumenoktavaris/old.kvrp" };
    EXPECT_EQ (relativeTo (folder.getParentDirectory(), found), expected);

    // Listing again starts afresh.
    findPresetFiles (found);
    EXPECT_EQ (found.size(), expected.size());
}

TEST (PresetFolders, MissingFoldersListNothing)
{
    const TemporaryHome home;
    juce::StringArray found { "left over" };
    findPresetFiles (found);
    EXPECT_TRUE (found.isEmpty());
}

TEST (PresetFolders, ALinkedFolderThatLeadsBackIsNotWalkedForever)
{
    const TemporaryHome home;
    const auto folder = getPresetFolder();
    touch (folder.getChildFile ("sub/p.kvrp"));
    ASSERT_TRUE (folder.getChildFile ("sub").createSymbolicLink (folder.getChildFile ("sub/loop"), true));
    ASSERT_TRUE (folder.createSymbolicLink (folder.getChildFile ("sub/up"), true));

    juce::StringArray found;
    findPresetFiles (found);
    EXPECT_EQ (relativeTo (folder, found), juce::StringArray ({ "sub/p.kvrp" }));
}

//==============================================================================
TEST (PresetFileReading, RefusesWhatIsNoFileOrTooLargeWithAReason)
{
    const TemporaryHome home;
    juce::MemoryBlock bytes;

    const auto empty = touch (home.folder.getChildFile ("empty.kvrp"), {});
    const auto folder = home.folder.getChildFile ("folder.kvrp");
    folder.createDirectory();

    // Larger than allowed, without writing 16 MiB: sparse files.
    const auto sparse = [&] (const char* name, juce::int64 size)
    {
        const auto file = home.folder.getChildFile (name);
        juce::FileOutputStream out (file);
        out.setPosition (size - 1);
        out.writeByte (1);
        return file;
    };

    const auto large = sparse ("large.kvrp", maxPresetFileBytes + 1);
    const auto atLimit = sparse ("limit.kvrp", maxPresetFileBytes);

    const std::pair<juce::File, const char*> cases[] =
    {
        { juce::File(), "no file" }, { home.folder.getChildFile ("missing.kvrp"), "does not exist" },
        { folder, "is a folder" }, { empty, "is empty" }, { large, "larger than 16 MiB" },
    };

    for (const auto& [file, reason] : cases)
    {
        bytes.setSize (10);
        const auto result = readPresetFile (file, bytes);
        EXPECT_TRUE (result.failed()) << reason;
        EXPECT_TRUE (result.getErrorMessage().contains (reason)) << result.getErrorMessage();
        EXPECT_TRUE (bytes.isEmpty());
    }

    // Exactly at the limit is still read.
    ASSERT_EQ (atLimit.getSize(), maxPresetFileBytes);
    EXPECT_TRUE (readPresetFile (atLimit, bytes).wasOk());
    EXPECT_EQ ((juce::int64) bytes.getSize(), maxPresetFileBytes);
}

TEST (PresetFileReading, PatternMatchesInAnyCase)
{
    for (auto* name : { "a.kvrp", "A.KVRP", "b.AuPreset", "c.vstpreset", "d.TFX", "e.fxp" })
        EXPECT_TRUE (isPresetFileName (name)) << name;

    for (auto* name : { "a.kvrp.bak", "fxp", "a.fxb", "a.txt", "kvrp" })
        EXPECT_FALSE (isPresetFileName (name)) << name;
}

//==============================================================================
// A write that fails never costs the old content.
TEST (FileReplacement, AFailedWriteKeepsTheOldContent)
{
    const TemporaryHome home;
    const auto file = touch (home.folder.getChildFile ("p.kvrp"), "the old content");
    juce::MemoryBlock large (4096, true);

    {
        const ScopedFullDisk full;
        const auto result = KvFileReplace::replaceContent (file, large);
        EXPECT_TRUE (result.failed());
    }

    EXPECT_EQ (file.loadFileAsString(), "the old content");
    EXPECT_EQ (home.folder.getNumberOfChildFiles (juce::File::findFiles), 1);   // no temporary left behind

    const auto blocked = pathUnderAFile (home.folder);
    EXPECT_TRUE (KvFileReplace::replaceContent (blocked, large).failed());
    EXPECT_TRUE (KvFileReplace::replaceContent (home.folder, large).failed());   // a folder
    EXPECT_TRUE (KvFileReplace::replaceContent ({}, large).failed());

    EXPECT_TRUE (KvFileReplace::replaceContent (home.folder.getChildFile ("new/sub/p.kvrp"), large).wasOk());
    EXPECT_EQ (home.folder.getChildFile ("new/sub/p.kvrp").getSize(), 4096);
    EXPECT_TRUE (KvFileReplace::replaceContent (file, large).wasOk());
    EXPECT_EQ (file.getSize(), 4096);
}

TEST (FileReplacement, AReadOnlyFolderKeepsTheOldContent)
{
    if (! permissionsApply())
        GTEST_SKIP() << "folder permissions do not stop root";

    const TemporaryHome home;
    const auto folder = home.folder.getChildFile ("read only");
    const auto file = touch (folder.getChildFile ("p.kvrp"), "the old content");
    folder.setReadOnly (true);
    juce::MemoryBlock data (100, true);

    EXPECT_TRUE (KvFileReplace::replaceContent (file, data).failed());
    folder.setReadOnly (false);
    EXPECT_EQ (file.loadFileAsString(), "the old content");
}

//==============================================================================
TEST (PresetDialogs, TheWarningBoxesAreThePluginsOwn)
{
    const auto open = PresetDialogs::couldNotOpenPresetOptions();
    EXPECT_EQ (open.getTitle(), "The preset file could not be opened.");
    EXPECT_EQ (open.getMessage(), "It could be corrupt, from another Korvalinder plug-in, or it was written by an "
                                  "incompatible version of this plug-in.");
    EXPECT_EQ (open.getIconType(), juce::MessageBoxIconType::WarningIcon);
    ASSERT_EQ (open.getNumButtons(), 1);
    EXPECT_EQ (open.getButtonText (0), "OK");
    EXPECT_EQ (open.getAssociatedComponent(), nullptr);

    const auto save = PresetDialogs::couldNotSavePresetOptions ("/x/p.kvrp: its folder could not be made");
    EXPECT_EQ (save.getTitle(), "The preset file could not be saved.");
    EXPECT_TRUE (save.getMessage().startsWith ("/x/p.kvrp: its folder could not be made"));
    EXPECT_EQ (save.getIconType(), juce::MessageBoxIconType::WarningIcon);
    ASSERT_EQ (save.getNumButtons(), 1);
    EXPECT_EQ (save.getButtonText (0), "OK");
}

TEST (PresetDialogs, TheChoosersAskForPresets)
{
    const juce::File start ("/some/folder");
    const auto save = makeSavePresetChooser (start);
    const auto load = makeLoadPresetChooser (start);

    EXPECT_EQ (save->getTitle(), "Save preset...");
    EXPECT_EQ (save->getPattern(), "*.kvrp");
    EXPECT_EQ (save->getStartFolder(), start);
    EXPECT_EQ (load->getTitle(), "Load preset...");
    EXPECT_EQ (load->getPattern(), "*.kvrp,*.aupreset,*.vstpreset,*.tfx,*.fxp");
    // JUCE's own save dialog, used where no native one exists, lets a file be chosen only with canSelectFiles.
    EXPECT_EQ (savePresetChooserFlags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                           | juce::FileBrowserComponent::warnAboutOverwriting);
    EXPECT_EQ (loadPresetChooserFlags, 5);
}
