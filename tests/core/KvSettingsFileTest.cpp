/*
 * Checks that a settings object writes its ValueTree to disk at the right moments and never loses
 * what was there. Trees from one helper are handed to the object, a save is asked for through the
 * message loop or by calling the async handler directly, and the file is then parsed back and
 * compared. The cases also cover destruction, failing writes and the single shared instance.
 */
#include "core/KvSettingsFile.h"
#include "core/StateFormat.h"
#include "support/FileWriteFailures.h"
#include "support/MessageLoop.h"
#include "support/TemporaryHome.h"
#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    juce::ValueTree settingsTree (int value)
    {
        juce::ValueTree tree ("SETTINGS");
        tree.setProperty ("value", value, nullptr);
        tree.setProperty ("text", juce::String::repeatedString ("settings ", 20), nullptr);
        return tree;
    }

    // The load result is not looked at: a missing file arrives at the parser as zero bytes, so the
    // comparison in the calling test decides.
    juce::ValueTree readBack (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return StateFormat::readTree (block.getData(), block.getSize());
    }

    // Gives the object a file and a tree but asks for no save, so the disk is untouched when this
    // returns.
    std::unique_ptr<KvSettingsFile> settingsFor (const juce::File& file, int value)
    {
        auto settings = std::make_unique<KvSettingsFile>();
        settings->setFile (file);
        settings->setTree (settingsTree (value));
        return settings;
    }
}

TEST (KvSettingsFile, AWriteRequestWritesTheTreeOnTheNextTurn)
{
    const TemporaryHome home;
    const auto file = home.folder.getChildFile ("settings/app.settings");
    auto settings = settingsFor (file, 1);

    settings->requestSave();
    // A request only posts the write; the file appears once messages are pumped.
    EXPECT_FALSE (file.exists());
    pumpMessages (20);

    EXPECT_TRUE (settings->getLastWriteResult().wasOk());
    EXPECT_TRUE (readBack (file).isEquivalentTo (settingsTree (1)));

    settings->setTree (settingsTree (2));
    settings->requestSave();
    pumpMessages (20);
    EXPECT_TRUE (readBack (file).isEquivalentTo (settingsTree (2)));
}

TEST (KvSettingsFile, WithoutAFileNothingTouchesTheDisk)
{
    const TemporaryHome home;

    {
        KvSettingsFile settings;
        settings.setTree (settingsTree (1));
        settings.requestSave();
        pumpMessages (20);
    }

    EXPECT_EQ (home.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

// Leaving writes only a file that exists already, and cancels a write still pending.
TEST (KvSettingsFile, DestructionWritesOnlyAFileThatExists)
{
    const TemporaryHome home;
    const auto never = home.folder.getChildFile ("never.settings");
    const auto existing = home.folder.getChildFile ("existing.settings");

    settingsFor (never, 1).reset();
    EXPECT_FALSE (never.exists());

    {
        // Here the object dies with its request pending. The pumping after the block would let a
        // callback that outlived it write the file.
        auto settings = settingsFor (never, 1);
        settings->requestSave();
    }

    pumpMessages (20);
    EXPECT_FALSE (never.exists());

    existing.replaceWithText ("old");
    settingsFor (existing, 3).reset();
    EXPECT_TRUE (readBack (existing).isEquivalentTo (settingsTree (3)));
}

// The old settings survive a write that fails: nothing is deleted before the new file is whole.
TEST (KvSettingsFile, AFailedWriteKeepsTheOldSettings)
{
    const TemporaryHome home;
    const auto file = home.folder.getChildFile ("app.settings");
    auto settings = settingsFor (file, 1);
    // Calling the handler directly writes at once, so each result can be read without pumping
    // messages.
    settings->handleAsyncUpdate();
    ASSERT_TRUE (readBack (file).isEquivalentTo (settingsTree (1)));

    settings->setTree (settingsTree (2));

    {
        // The scope ends the simulated full disk before the old file is read back.
        const ScopedFullDisk full;
        settings->handleAsyncUpdate();
    }

    EXPECT_TRUE (settings->getLastWriteResult().failed());
    EXPECT_TRUE (readBack (file).isEquivalentTo (settingsTree (1)));
    EXPECT_EQ (home.folder.getNumberOfChildFiles (juce::File::findFiles), 1);   // no temporary left behind

    // A folder that cannot be made.
    const auto unopenable = pathUnderAFile (home.folder);
    settings->setFile (unopenable);
    settings->handleAsyncUpdate();
    EXPECT_TRUE (settings->getLastWriteResult().failed());
    EXPECT_FALSE (unopenable.exists());

    if (permissionsApply())
    {
        settings->setFile (file);
        home.folder.setReadOnly (true);
        settings->handleAsyncUpdate();
        home.folder.setReadOnly (false);
        EXPECT_TRUE (settings->getLastWriteResult().failed());
        EXPECT_TRUE (readBack (file).isEquivalentTo (settingsTree (1)));
    }

    // With an existing file still set, destruction would write tree 2 over it; clearing the path
    // prevents that.
    settings->setFile ({});
}

TEST (KvSettingsFile, IsOneObjectPerProcess)
{
    auto* first = KvSettingsFile::getInstance();
    EXPECT_EQ (KvSettingsFile::getInstance(), first);
    EXPECT_EQ (KvSettingsFile::getInstanceWithoutCreating(), first);

    KvSettingsFile::deleteInstance();
    EXPECT_EQ (KvSettingsFile::getInstanceWithoutCreating(), nullptr);
}
