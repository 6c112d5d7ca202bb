// The Standalone's settings file is written as presets are: in the framework's own form (its
// Standalone reads it back unchanged), through a symbolic link with the linked file's mode and
// group kept, never over what is no regular file, and never at the cost of the old file.

#include "core/StandaloneSettingsFile.h"
#include "core/StateFormat.h"
#include "support/FileWriteFailures.h"
#include "support/MessageLoop.h"
#include "support/StateBlocks.h"
#include "support/TemporaryHome.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lmt::test;

namespace
{
    // The plug-in's state as JUCE's holder keeps it: a sound state block in Base64.
    juce::String stateText (float eq1Gain = 0.0f)
    {
        auto image = StateFormat::defaultImage();
        image.banks[0][(size_t) EQ1_L_GAIN] = eq1Gain;
        return blockOf (StateFormat::createTree (image)).toBase64Encoding();
    }

    // What JUCE's Standalone window and holder leave in their settings.
    void setAsTheStandaloneDoes (juce::PropertySet& settings, int windowX)
    {
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        setup.setAttribute ("audioOutputDeviceName", "default");
        settings.setValue ("audioSetup", &setup);
        settings.setValue ("shouldMuteInput", true);
        settings.setValue ("filterState", stateText());
        settings.setValue ("windowX", windowX);
        settings.setValue ("windowY", 132);
    }

    struct stat statOf (const juce::File& file, bool followLinks = true)
    {
        struct stat info {};
        const auto path = file.getFullPathName();
        (followLinks ? ::stat (path.toRawUTF8(), &info) : ::lstat (path.toRawUTF8(), &info));
        return info;
    }

    struct SettingsHome
    {
        const TemporaryHome home;
        const juce::File file = home.folder.getChildFile (".config/KV Lumentrope.settings");
    };
}

// The framework's PropertiesFile writes the same text for the same values, and reads it back.
TEST (StandaloneSettingsFile, IsWrittenInTheFrameworksOwnForm)
{
    const SettingsHome settings;
    const auto byFramework = settings.home.folder.getChildFile ("framework.settings");

    {
        juce::PropertiesFile::Options options;
        juce::PropertiesFile framework (byFramework, options);
        setAsTheStandaloneDoes (framework, 124);
        ASSERT_TRUE (framework.save());
    }

    StandaloneSettingsFile file (settings.file);
    setAsTheStandaloneDoes (file.getSettings(), 124);
    EXPECT_TRUE (file.needsToBeSaved());
    ASSERT_TRUE (file.save().wasOk());
    EXPECT_FALSE (file.needsToBeSaved());

    EXPECT_EQ (settings.file.loadFileAsString(), byFramework.loadFileAsString());

    StandaloneSettingsFile reread (settings.file);
    auto& values = reread.getSettings();
    EXPECT_EQ (values.getIntValue ("windowX"), 124);
    EXPECT_EQ (values.getValue ("filterState"), stateText());
    ASSERT_NE (values.getXmlValue ("audioSetup"), nullptr);
    EXPECT_EQ (values.getXmlValue ("audioSetup")->getStringAttribute ("deviceType"), "ALSA");
}

// Changes reach the disk a moment after they were made, as the framework's do, and at the
// latest when the settings go; nothing is written when nothing changed.
TEST (StandaloneSettingsFile, ChangesAreWrittenAfterAMomentAndWhenItGoes)
{
    const SettingsHome settings;

    {
        StandaloneSettingsFile file (settings.file, WriteSchedule::Timing { 50, 50, 0 });
        file.getSettings().setValue ("windowX", 10);
        EXPECT_TRUE (pumpUntil ([&] { return settings.file.existsAsFile(); }));
        EXPECT_EQ (StandaloneSettingsFile (settings.file).getSettings().getIntValue ("windowX"), 10);

        file.getSettings().setValue ("windowX", 20);
    }

    EXPECT_EQ (StandaloneSettingsFile (settings.file).getSettings().getIntValue ("windowX"), 20);

    const auto modified = settings.file.getLastModificationTime();
    settings.file.setLastModificationTime (modified - juce::RelativeTime::hours (1));
    { StandaloneSettingsFile untouched (settings.file); }
    EXPECT_EQ (settings.file.getLastModificationTime(), modified - juce::RelativeTime::hours (1));
}

// Changes that keep coming (a drag, the state copied into the settings every moment) are
// written while they come, not only once they stop; each write holds the latest change.
TEST (StandaloneSettingsFile, ChangesThatKeepComingAreWrittenWhileTheyCome)
{
    const SettingsHome settings;
    StandaloneSettingsFile file (settings.file, WriteSchedule::Timing { 200, 300, 100 });
    int writes = 0;
    file.onWritten = [&] { ++writes; };

    // A change every 20 ms, until the file has been written three times (or for 10 s).
    int changes = 0;

    for (; writes < 3 && changes < 500; ++changes)
    {
        file.getSettings().setValue ("windowX", changes);
        pumpMessages (20);
    }

    EXPECT_EQ (writes, 3) << "after " << changes << " changes";
    EXPECT_EQ (StandaloneSettingsFile (settings.file).getSettings().getIntValue ("windowX"), changes - 1);
}

// Kept behind a link to a private file: the link stays a link, the file it points to gets the
// new settings and keeps its mode and group.
TEST (StandaloneSettingsFile, IsWrittenThroughItsLinkKeepingModeAndGroup)
{
    const SettingsHome settings;
    const auto real = settings.home.folder.getChildFile ("dotfiles/lumentrope.settings");
    ASSERT_TRUE (real.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (real.replaceWithText ("<PROPERTIES><VALUE name=\"windowX\" val=\"1\"/></PROPERTIES>"));
    ASSERT_TRUE (settings.file.getParentDirectory().createDirectory().wasOk());
    ASSERT_EQ (::symlink ("../dotfiles/lumentrope.settings", settings.file.getFullPathName().toRawUTF8()), 0);
    const auto group = ::geteuid() == 0 ? (gid_t) 1 : ::getegid();
    ASSERT_EQ (::chown (real.getFullPathName().toRawUTF8(), (uid_t) -1, group), 0);
    ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), 0600), 0);

    {
        StandaloneSettingsFile file (settings.file);
        EXPECT_EQ (file.getSettings().getIntValue ("windowX"), 1);
        setAsTheStandaloneDoes (file.getSettings(), 300);
    }

    EXPECT_TRUE (S_ISLNK (statOf (settings.file, false).st_mode));
    EXPECT_EQ (StandaloneSettingsFile (real).getSettings().getIntValue ("windowX"), 300);
    EXPECT_EQ (statOf (real).st_mode & 07777, 0600u);
    EXPECT_EQ (statOf (real).st_gid, group);
    EXPECT_EQ (settings.file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// A folder or a pipe where the file should be is refused with the reason and left as it was;
// a write that fails (a full disk) leaves the old file whole.
TEST (StandaloneSettingsFile, WhatIsNoFileIsRefusedAndAFailedWriteKeepsTheOldFile)
{
    const SettingsHome settings;
    ASSERT_TRUE (settings.file.getParentDirectory().createDirectory().wasOk());

    ASSERT_TRUE (settings.file.createDirectory().wasOk());
    {
        StandaloneSettingsFile file (settings.file);
        file.getSettings().setValue ("windowX", 5);
        const auto refused = file.save();
        EXPECT_TRUE (refused.failed());
        EXPECT_TRUE (refused.getErrorMessage().contains ("folder")) << refused.getErrorMessage();
        EXPECT_TRUE (file.needsToBeSaved());
    }
    EXPECT_TRUE (settings.file.isDirectory());
    ASSERT_TRUE (settings.file.deleteRecursively());

    ASSERT_EQ (::mkfifo (settings.file.getFullPathName().toRawUTF8(), 0600), 0);
    {
        StandaloneSettingsFile file (settings.file, std::nullopt);
        file.getSettings().setValue ("windowX", 5);
        const auto refused = file.save();
        EXPECT_TRUE (refused.failed());
        EXPECT_TRUE (refused.getErrorMessage().contains ("not a regular file")) << refused.getErrorMessage();
    }
    EXPECT_TRUE (S_ISFIFO (statOf (settings.file).st_mode));
    ASSERT_TRUE (settings.file.deleteFile());

    {
        StandaloneSettingsFile file (settings.file);
        setAsTheStandaloneDoes (file.getSettings(), 7);
        ASSERT_TRUE (file.save().wasOk());
    }
    const auto before = settings.file.loadFileAsString();

    StandaloneSettingsFile file (settings.file);
    file.getSettings().setValue ("filterState", stateText (4.0f));

    {
        const ScopedFullDisk full;
        EXPECT_TRUE (file.save().failed());
    }

    EXPECT_EQ (settings.file.loadFileAsString(), before);
    EXPECT_TRUE (file.needsToBeSaved());
    EXPECT_EQ (settings.file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);   // no temporary left
}
