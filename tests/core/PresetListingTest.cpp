// The listing of the preset folders that the preset menus of a process share: the folders are
// walked again only when they changed, and a preset the plug-in writes is listed at once,
// where a walk lists it.

#include "core/KvFileReplace.h"
#include "core/LumentropePluginInstance.h"
#include "core/PresetListing.h"
#include "support/FolderTimes.h"
#include "support/FreedInode.h"
#include "support/HeldWalk.h"
#include "support/MessageLoop.h"
#include "support/TemporaryHome.h"
#include <gtest/gtest.h>
#include <functional>
#include <iostream>
#include <unistd.h>

using namespace lmt::test;

namespace
{
    juce::File touch (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("x");
        return file;
    }

    void linkFolder (const juce::File& target, const juce::File& link)
    {
        ASSERT_TRUE (target.createSymbolicLink (link, false)) << link.getFullPathName();
    }

    // What a walk of the folders lists now.
    juce::StringArray walkedNow()
    {
        juce::StringArray found;
        findPresetFiles (found);
        return found;
    }

    // A check of a handful of folders is answered long before this; nothing here is timed.
    constexpr int answerWaitMs = 30000;

    struct PresetListingChecks : ::testing::Test
    {
        TemporaryHome home;
        PresetListing listing;
        const juce::File presets = getPresetFolder(), legacy = getLegacyPresetFolder();

        PresetListingChecks()
        {
            touch (presets.getChildFile ("a.kvrp"));
            touch (presets.getChildFile ("Sub/b.kvrp"));
            touch (legacy.getChildFile ("old.kvrp"));
            touch (home.folder.getChildFile ("library/l.kvrp"));
            touch (home.folder.getChildFile ("other/o.kvrp"));
            linkFolder (home.folder.getChildFile ("library"), presets.getChildFile ("Library"));
            linkFolder (presets.getChildFile ("Sub"), presets.getChildFile ("A link to Sub"));
        }

        // The walks that one check, answered, took.
        int walksOfACheck()
        {
            const auto before = listing.getNumWalks();
            const auto request = listing.requestCheck (answerWaitMs, PresetListing::Answer::everything);
            EXPECT_TRUE (listing.hasChecked (request, PresetListing::Answer::everything));
            return listing.getNumWalks() - before;
        }

        juce::StringArray listed() const
        {
            const auto now = listing.getListing();
            return now != nullptr ? now->files : juce::StringArray();
        }
    };
}

// Each change a user can make, by hand or with another program: the next check walks once and
// lists what a walk lists; further checks read no folder's entries again.
TEST_F (PresetListingChecks, WalksAgainOnlyWhenTheFoldersChanged)
{
    struct Change
    {
        const char* what;
        std::function<void()> make;
    };

    const Change changes[] {
        { "a preset added", [&] { touch (presets.getChildFile ("c.kvrp")); } },
        { "a preset removed", [&] { presets.getChildFile ("a.kvrp").deleteFile(); } },
        { "a preset renamed", [&] { presets.getChildFile ("Sub/b.kvrp").moveFileTo (presets.getChildFile ("Sub/B2.kvrp")); } },
        { "a folder made, with a preset two levels down", [&] { touch (presets.getChildFile ("New/Deeper/n.kvrp")); } },
        { "a preset added beyond a link", [&] { touch (home.folder.getChildFile ("library/l2.kvrp")); } },
        { "a link led elsewhere", [&]
          {
              presets.getChildFile ("Library").deleteFile();
              linkFolder (home.folder.getChildFile ("other"), presets.getChildFile ("Library"));
          } },
        { "a preset added to the older folder", [&] { touch (legacy.getChildFile ("older.kvrp")); } },
        { "the older folder removed", [&] { legacy.deleteRecursively(); } },
        { "the older folder made again", [&] { touch (legacy.getChildFile ("again.kvrp")); } },
        { "a folder emptied of presets", [&] { presets.getChildFile ("New/Deeper/n.kvrp").deleteFile(); } },
    };

    backdateFolders (home.folder, 3600);
    EXPECT_EQ (walksOfACheck(), 1);
    EXPECT_EQ (listed(), walkedNow());

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);

        // The folders as if made a while ago: a check tells for sure that they did not change.
        backdateFolders (home.folder, 3600);
        walksOfACheck();
        EXPECT_EQ (walksOfACheck(), 0);
        EXPECT_EQ (walksOfACheck(), 0);

        const auto before = listed();
        change.make();
        EXPECT_EQ (walksOfACheck(), 1);
        EXPECT_EQ (listed(), walkedNow());
        EXPECT_NE (listed(), before);
    }
}

// The kernel's virtual folders (/proc, /sys) hold no presets and change as they are looked at:
// they are not walked, and checks find nothing changed there.
TEST_F (PresetListingChecks, LinksToTheKernelsVirtualFoldersAreNeverWalked)
{
    for (auto* system : { "/proc", "/proc/self", "/sys" })
        if (juce::File (system).isDirectory())
            linkFolder (juce::File (system), presets.getChildFile (juce::String ("Z") + juce::String (system).replaceCharacter ('/', '_')));

    backdateFolders (home.folder, 3600);
    EXPECT_EQ (walksOfACheck(), 1);
    EXPECT_EQ (walksOfACheck(), 0);
    EXPECT_EQ (walksOfACheck(), 0);
    EXPECT_EQ (listed(), walkedNow());

    const auto now = listing.getListing();
    ASSERT_NE (now, nullptr);

    for (const auto& read : now->presets.folders)
        EXPECT_FALSE (read.folder.getFullPathName().contains ("/Z_")) << read.folder.getFullPathName();
}

// The own folders are listed by the time a request is answered, whatever the links lead to; the
// trees beyond the links follow, and a change of the own folders keeps them listed.
TEST_F (PresetListingChecks, TheOwnFoldersAreListedFirstAndTheLinkedTreesStay)
{
    const auto large = home.folder.getChildFile ("large");

    for (int i = 0; i < 3000; ++i)
        large.getChildFile ("f" + juce::String (i / 100) + "/g" + juce::String (i % 100)).createDirectory();

    touch (large.getChildFile ("f0/far.kvrp"));
    linkFolder (large, presets.getChildFile ("Large"));

    const juce::StringArray own { presets.getChildFile ("A link to Sub/b.kvrp").getFullPathName(),
                                  presets.getChildFile ("a.kvrp").getFullPathName(),
                                  legacy.getChildFile ("old.kvrp").getFullPathName() };

    EXPECT_TRUE (listing.hasChecked (listing.requestCheck (answerWaitMs)));

    for (const auto& file : own)
        EXPECT_TRUE (listed().contains (file)) << file;

    walksOfACheck();
    const auto far = presets.getChildFile ("Large/f0/far.kvrp").getFullPathName();
    ASSERT_TRUE (listed().contains (far));
    EXPECT_EQ (listed(), walkedNow());

    // Changed: listed again at once, the linked trees as they were; not walked again beyond
    // the links, which did not change.
    backdateFolders (home.folder, 3600);
    walksOfACheck();
    touch (presets.getChildFile ("copied.kvrp"));
    EXPECT_TRUE (listing.hasChecked (listing.requestCheck (answerWaitMs)));
    EXPECT_TRUE (listed().contains (presets.getChildFile ("copied.kvrp").getFullPathName()));
    EXPECT_TRUE (listed().contains (far));
    EXPECT_TRUE (listing.getListing()->linksListed);
    EXPECT_EQ (listed(), walkedNow());
}

// Folder times are too coarse to tell a change made right after a folder was read: a folder
// changed so recently is read again at each check, so no change is ever missed.
TEST_F (PresetListingChecks, AChangeRightAfterAWalkIsNeverMissed)
{
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        touch (presets.getChildFile ("r" + juce::String (round) + ".kvrp"));
        walksOfACheck();
        touch (presets.getChildFile ("s" + juce::String (round) + ".kvrp"));
        walksOfACheck();
        ASSERT_EQ (listed(), walkedNow());
    }
}

// A preset the plug-in writes is in the listing at once, without a walk, where the next walk
// lists it; what no walk lists stays out.
TEST_F (PresetListingChecks, AWrittenPresetIsListedAtOnceWhereAWalkListsIt)
{
    struct Case
    {
        const char* what;
        juce::File written;
        juce::String listedAs;      // empty: not listed
    };

    const Case cases[] {
        { "in the preset folder", presets.getChildFile ("new.kvrp"), presets.getChildFile ("new.kvrp").getFullPathName() },
        { "in folders the write made", presets.getChildFile ("Made/Deeper/m.kvrp"), presets.getChildFile ("Made/Deeper/m.kvrp").getFullPathName() },
        { "in a folder listed through a link", presets.getChildFile ("Sub/s.kvrp"), presets.getChildFile ("A link to Sub/s.kvrp").getFullPathName() },
        { "in a library linked from the preset folder", home.folder.getChildFile ("library/y.kvrp"),
          presets.getChildFile ("Library/y.kvrp").getFullPathName() },
        { "a preset of another format", presets.getChildFile ("song.vstpreset"), presets.getChildFile ("song.vstpreset").getFullPathName() },
        { "in the older folder", legacy.getChildFile ("o.kvrp"), legacy.getChildFile ("o.kvrp").getFullPathName() },
        { "a hidden file", presets.getChildFile (".half written.kvrp"), {} },
        { "in a hidden folder the write made", presets.getChildFile (".trash/t.kvrp"), {} },
        { "no preset", presets.getChildFile ("notes.txt"), {} },
        { "outside the folders", home.folder.getChildFile ("Desktop/d.kvrp"), {} },
    };

    EXPECT_EQ (walksOfACheck(), 1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto walks = listing.getNumWalks();
        ASSERT_TRUE (KvFileReplace::replaceContent (c.written, juce::MemoryBlock ("state", 5)).wasOk());
        listing.fileWritten (c.written);

        const auto atOnce = listed();
        EXPECT_EQ (listing.getNumWalks(), walks);

        if (c.listedAs.isEmpty())
            EXPECT_FALSE (atOnce.contains (c.written.getFullPathName())) << atOnce.joinIntoString ("\n");
        else
            EXPECT_TRUE (atOnce.contains (c.listedAs)) << atOnce.joinIntoString ("\n");

        EXPECT_EQ (atOnce, walkedNow());
    }
}

// The documents folder follows HOME: a listing of the folders elsewhere is not shown.
TEST_F (PresetListingChecks, ListsTheFoldersWhereTheyAreNow)
{
    EXPECT_EQ (listing.getListing(), nullptr);
    walksOfACheck();
    ASSERT_NE (listing.getListing(), nullptr);

    {
        const TemporaryHome elsewhere;
        touch (getPresetFolder().getChildFile ("elsewhere.kvrp"));
        EXPECT_EQ (listing.getListing(), nullptr);
        EXPECT_EQ (walksOfACheck(), 1);
        EXPECT_EQ (listed(), juce::StringArray (getPresetFolder().getChildFile ("elsewhere.kvrp").getFullPathName()));
    }

    EXPECT_EQ (walksOfACheck(), 1);
    EXPECT_EQ (listed(), walkedNow());
}

// A first walk of large folders lists what it found so far, before it is done and while it
// waits on a slow disk: a request not answered in its wait has it listed, never an empty list
// once presets were found. The older folder follows the preset folder; everything comes once
// the walk is done.
TEST_F (PresetListingChecks, AFirstWalkListsWhatItFoundSoFar)
{
    const auto tree = presets.getChildFile ("M many");

    for (int i = 0; i < 2000; ++i)
        tree.getChildFile ("f" + juce::String (i / 50) + "/g" + juce::String (i % 50)).createDirectory();

    touch (tree.getChildFile ("f0/g0/first.kvrp"));
    touch (tree.getChildFile ("f39/g49/last of the tree.kvrp"));
    touch (presets.getChildFile ("Z late/late.kvrp"));
    backdateFolders (home.folder, 3600);

    struct Hold
    {
        const char* what;
        juce::File before;
        juce::StringArray listed;     // so far, in listing order
    };

    const Hold holds[] {
        { "in the preset folder, after the large tree", presets.getChildFile ("Z late"),
          { presets.getChildFile ("A link to Sub/b.kvrp").getFullPathName(), tree.getChildFile ("f0/g0/first.kvrp").getFullPathName(),
            tree.getChildFile ("f39/g49/last of the tree.kvrp").getFullPathName(), presets.getChildFile ("a.kvrp").getFullPathName() } },
        { "in the middle of the large tree", tree.getChildFile ("f20/g0"),
          { presets.getChildFile ("A link to Sub/b.kvrp").getFullPathName(), tree.getChildFile ("f0/g0/first.kvrp").getFullPathName(),
            presets.getChildFile ("a.kvrp").getFullPathName() } },
        { "in the older folder", legacy,
          { presets.getChildFile ("A link to Sub/b.kvrp").getFullPathName(), tree.getChildFile ("f0/g0/first.kvrp").getFullPathName(),
            tree.getChildFile ("f39/g49/last of the tree.kvrp").getFullPathName(), presets.getChildFile ("Z late/late.kvrp").getFullPathName(),
            presets.getChildFile ("a.kvrp").getFullPathName() } },
    };

    for (const auto& hold : holds)
    {
        SCOPED_TRACE (hold.what);
        PresetListing fresh;
        HeldWalk held (fresh, hold.before);
        const auto request = fresh.requestCheck (0);
        ASSERT_TRUE (held.waitUntilHeld());

        // Asked again while the walk waits: what it found so far is listed at once.
        const auto again = fresh.requestCheck (PresetListing::menuWaitMs);
        EXPECT_FALSE (fresh.hasChecked (request));
        EXPECT_FALSE (fresh.hasChecked (again));
        const auto soFar = fresh.getListing();
        ASSERT_NE (soFar, nullptr);
        EXPECT_FALSE (soFar->ownListed);
        EXPECT_EQ (soFar->files, hold.listed);
        EXPECT_NE (soFar->treeOf (presets), nullptr);
        EXPECT_NE (soFar->treeOf (legacy), nullptr);

        held.letGo();
        const auto all = fresh.requestCheck (answerWaitMs, PresetListing::Answer::everything);
        ASSERT_TRUE (fresh.hasChecked (all, PresetListing::Answer::everything));
        ASSERT_NE (fresh.getListing(), nullptr);
        EXPECT_TRUE (fresh.getListing()->ownListed);
        EXPECT_EQ (fresh.getListing()->files, walkedNow());
    }
}

// A preset whose folders were renamed or moved since a listing was shown is found where it
// stands now from that listing, while a walk of the folders waits; the listing lists them there
// at once, as a walk would. Moved out of the folders or gone: not found.
TEST_F (PresetListingChecks, MovedFoldersAreFollowedWithoutAWalk)
{
    touch (presets.getChildFile ("Deep/er/d.kvrp"));
    touch (presets.getChildFile ("Other/o.kvrp"));

    struct Case
    {
        const char* what;
        juce::String file;                                  // as listed, under the preset folder
        std::vector<std::pair<juce::String, juce::String>> moves;       // under the preset folder, in that order
        juce::String foundAt;                               // empty: not found
    };

    const Case cases[] {
        { "its folder renamed", "Deep/er/d.kvrp", { { "Deep/er", "Deep/est" } }, "Deep/est/d.kvrp" },
        { "a folder above it renamed", "Deep/est/d.kvrp", { { "Deep", "Deeper" } }, "Deeper/est/d.kvrp" },
        { "two folders on its way renamed", "Deeper/est/d.kvrp", { { "Deeper/est", "Deeper/er" }, { "Deeper", "Deep" } }, "Deep/er/d.kvrp" },
        { "the folder a link in the folders leads to renamed", "A link to Sub/b.kvrp", { { "Sub", "Sub renamed" } }, "Sub renamed/b.kvrp" },
        { "its folder moved into another folder", "Other/o.kvrp", { { "Other", "Deep/er/Other" } }, "Deep/er/Other/o.kvrp" },
        { "its folder moved into a new folder", "Deep/er/Other/o.kvrp", { { "Deep/er/Other", "New/Other" } }, "New/Other/o.kvrp" },
        { "its folder moved out of the folders", "New/Other/o.kvrp", { { "New/Other", "../Other" } }, {} },
        { "the file gone", "a.kvrp", { { "a.kvrp", "a moved.kvrp" } }, {} },
    };

    EXPECT_EQ (walksOfACheck(), 1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        backdateFolders (home.folder, 3600);
        walksOfACheck();
        const auto shown = listing.getListing();
        ASSERT_NE (shown, nullptr);
        ASSERT_TRUE (shown->files.contains (presets.getChildFile (c.file).getFullPathName()));

        // A walk begun now waits before the first folder it would read.
        HeldWalk held (listing, presets);
        const auto walks = listing.getNumWalks();

        for (const auto& [from, to] : c.moves)
        {
            ASSERT_TRUE (presets.getChildFile (to).getParentDirectory().createDirectory());
            ASSERT_TRUE (presets.getChildFile (from).moveFileTo (presets.getChildFile (to)));
        }

        listing.requestCheck (0);
        ASSERT_TRUE (held.waitUntilHeld());

        const auto found = listing.followMoved (*shown, presets.getChildFile (c.file));
        EXPECT_TRUE (held.isHeld());

        if (c.foundAt.isEmpty())
        {
            EXPECT_EQ (found, juce::File());
            EXPECT_EQ (listing.getListing(), shown);
        }
        else
        {
            EXPECT_EQ (found, presets.getChildFile (c.foundAt));
            EXPECT_TRUE (listed().contains (found.getFullPathName())) << listed().joinIntoString ("\n");
            EXPECT_EQ (listed(), walkedNow());
        }

        held.letGo();
        walksOfACheck();
        EXPECT_GT (listing.getNumWalks(), walks);
        EXPECT_EQ (listed(), walkedNow());
    }
}

// A folder is taken for the one a listing showed only when it is that folder: renamed it is
// followed, and a walk's listing finds it there too; deleted, with a folder made on the inode
// number it freed and holding a preset of the same name, it is not, either way.
TEST_F (PresetListingChecks, AFolderMadeOnADeletedFoldersInodeIsNotTakenForIt)
{
    struct Case
    {
        const char* what;
        const char* file;           // as listed, under the preset folder
        const char* from;           // renamed, or deleted
        const char* to;             // where it stands now, or the folder made on its inode
        bool renamed;
        const char* foundAt;        // null: not found
    };

    const Case cases[] {
        { "its folder renamed", "Other/o.kvrp", "Other", "Other moved", true, "Other moved/o.kvrp" },
        { "its folder deleted and one made on its inode", "Other moved/o.kvrp", "Other moved", "Downloaded", false, nullptr },
        { "a folder above it deleted and one made on its inode", "Deep/er/d.kvrp", "Deep", "Downloaded too", false, nullptr },
    };

    touch (presets.getChildFile ("Deep/er/d.kvrp"));
    touch (presets.getChildFile ("Other/o.kvrp"));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        backdateFolders (home.folder, 3600);
        walksOfACheck();
        const auto shown = listing.getListing();
        const auto file = presets.getChildFile (c.file);
        ASSERT_NE (shown, nullptr);
        ASSERT_TRUE (shown->files.contains (file.getFullPathName()));

        const auto from = presets.getChildFile (c.from), to = presets.getChildFile (c.to);

        if (c.renamed)
        {
            ASSERT_TRUE (from.moveFileTo (to));
        }
        else
        {
            if (! makeOnFreedInode (from, to, home.folder.getChildFile ("spares")))
                std::cout << "[ the file system gave no folder the freed inode ]" << std::endl;

            touch (to.getChildFile (file.getRelativePathFrom (from)));
        }

        const auto expected = c.foundAt != nullptr ? presets.getChildFile (c.foundAt) : juce::File();
        const auto search = listing.searchMoved (shown, file, answerWaitMs);
        ASSERT_TRUE (search->waitUntilDone (answerWaitMs));
        EXPECT_EQ (search->getFound(), expected);

        // The folders walked again: found there the same way, or not at all.
        walksOfACheck();
        const auto now = listing.getListing();
        ASSERT_NE (now, nullptr);
        ASSERT_EQ (now->files, walkedNow());
        EXPECT_TRUE (now->files.contains (to.getChildFile (file.getRelativePathFrom (from)).getFullPathName()));
        EXPECT_EQ (PresetListing::findMoved (*shown, *now, file), expected);
    }
}

// A search for a preset whose folders moved runs on a thread of its own: the caller waits no
// longer than it said it would (here the search is held, as a hung disk holds it, beyond
// that), and once the disk answers the search ends, the preset found where it stands and the
// listing listing it there; listeners are told.
TEST_F (PresetListingChecks, ASearchForMovedFoldersHoldsUpNoCaller)
{
    struct Told  : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override     { ++changes; }
        int changes = 0;
    };

    touch (presets.getChildFile ("Deep/er/d.kvrp"));
    backdateFolders (home.folder, 3600);
    walksOfACheck();
    const auto shown = listing.getListing();
    ASSERT_NE (shown, nullptr);
    ASSERT_TRUE (shown->files.contains (presets.getChildFile ("Deep/er/d.kvrp").getFullPathName()));
    pumpMessages (50);

    Told told;
    listing.addChangeListener (&told);
    HeldWalk held (listing, presets, HeldWalk::Of::searches);
    ASSERT_TRUE (presets.getChildFile ("Deep").moveFileTo (presets.getChildFile ("Deep renamed")));

    const auto search = listing.searchMoved (shown, presets.getChildFile ("Deep/er/d.kvrp"), PresetListing::menuWaitMs);
    ASSERT_TRUE (held.waitUntilHeld());
    EXPECT_FALSE (search->isDone());
    EXPECT_EQ (search->getFound(), juce::File());
    EXPECT_EQ (listing.getListing(), shown);

    held.letGo();
    ASSERT_TRUE (search->waitUntilDone (60000));
    EXPECT_EQ (search->getFound(), presets.getChildFile ("Deep renamed/er/d.kvrp"));
    EXPECT_TRUE (listed().contains (presets.getChildFile ("Deep renamed/er/d.kvrp").getFullPathName())) << listed().joinIntoString ("\n");
    EXPECT_TRUE (pumpUntil ([&] { return told.changes > 0; }, 60000));
    listing.removeChangeListener (&told);
}

// Every instance of a process shows the same listing; it goes with the last of them.
TEST (PresetListingSharing, TheInstancesOfAProcessShareOneListing)
{
    const TemporaryHome home;
    std::weak_ptr<PresetListing> shared;

    {
        LumentropePluginInstance first, second;
        EXPECT_EQ (&first.getPresetListing(), &second.getPresetListing());

        shared = PresetListing::getShared();
        EXPECT_EQ (shared.lock().get(), &first.getPresetListing());

        touch (getPresetFolder().getChildFile ("p.kvrp"));
        first.getPresetListing().requestCheck (answerWaitMs, PresetListing::Answer::everything);
        ASSERT_NE (second.getPresetListing().getListing(), nullptr);
        EXPECT_EQ (second.getPresetListing().getListing()->files, walkedNow());
    }

    EXPECT_TRUE (shared.expired());
}
