// A file its owner may not write (a settings file or a preset made read-only) is replaced by
// its owner as before, and the file that takes its place is no more open than it was. Run as
// an owner that is not root (root writes any file whatever its permissions): in a child
// process that is the owner of the files, watched for a minute.

#include "core/KvFileReplace.h"
#include "support/TemporaryHome.h"
#include "support/WatchedRun.h"
#include <gtest/gtest.h>
#include <grp.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

using namespace lmt::test;

TEST (KvFileReplace, AFileItsOwnerMayNotWriteIsReplacedByItsOwnerAndNoMoreOpen)
{
    const bool root = ::geteuid() == 0;
    const auto owner = root ? (uid_t) 65534 : ::geteuid();      // nobody's, as root
    const auto group = root ? (gid_t) 65534 : ::getegid();

    const auto mask = ::umask (0);
    ::umask (mask);

    struct Case
    {
        const char* what;
        bool exists;            // replaced; otherwise written new beside a model of that mode
        mode_t mode;
        mode_t expected;
    };

    const Case cases[] =
    {
        { "a read-only file", true, 0444, 0444 },
        { "a file only its owner may read", true, 0400, 0400 },
        { "a file its owner may neither read nor write", true, 0040, 0040 },
        { "a new file beside a read-only model", false, 0444, 0444 & ~mask },
        { "a new file beside a model only its owner may read", false, 0400, 0400 & ~mask },
    };

    const TemporaryHome home;
    ASSERT_EQ (::chown (home.folder.getFullPathName().toRawUTF8(), owner, group), 0);
    int n = 0, files = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto target = home.folder.getChildFile ("file" + juce::String (++n) + ".settings");
        const auto model = home.folder.getChildFile ("model" + juce::String (n) + ".settings");
        const auto& made = c.exists ? target : model;
        ASSERT_TRUE (made.replaceWithText ("the old content"));
        ASSERT_EQ (::chown (made.getFullPathName().toRawUTF8(), owner, group), 0);
        ASSERT_EQ (::chmod (made.getFullPathName().toRawUTF8(), c.mode), 0);

        const auto run = runWatched (1, [&] (int)
        {
            if (root && (::setgroups (0, nullptr) != 0 || ::setgid (group) != 0 || ::setuid (owner) != 0))
            {
                std::cerr << "could not become the owner of the files" << std::endl;
                _exit (2);
            }

            const auto written = KvFileReplace::replaceContent (target, juce::MemoryBlock ("new", 3), c.exists ? juce::File() : model);

            if (written.failed())
            {
                std::cerr << written.getErrorMessage() << std::endl;
                _exit (1);
            }
        }, std::chrono::minutes (1));

        ASSERT_TRUE (run.finished()) << "the write failed (" << (int) run.outcome << ", signal " << run.signal << ")";

        struct stat info {};
        ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 07777, c.expected);
        EXPECT_EQ (info.st_uid, owner);
        EXPECT_EQ (target.loadFileAsString(), "new");

        // Nothing else was left in the folder.
        files += c.exists ? 1 : 2;
        EXPECT_EQ (home.folder.getNumberOfChildFiles (juce::File::findFiles), files);
    }
}
