#include "core/KvFileReplace.h"
#include "core/PresetDialogs.h"
#include "core/PresetFiles.h"
#include "support/FileWriteFailures.h"
#include "support/FreedInode.h"
#include "support/LinkShapes.h"
#include "support/TemporaryHome.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <functional>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <unistd.h>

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

namespace
{
    int countFolders (const PresetFolder& folder)
    {
        int count = 1;

        for (const auto& sub : folder.subFolders)
            count += countFolders (sub);

        return count;
    }

    void linkFolder (const juce::File& target, const juce::File& link)
    {
        ASSERT_TRUE (target.createSymbolicLink (link, false)) << link.getFullPathName();
    }
}

// Outside the preset folder, Q and R each hold three links to the other: walked once per way
// through them, the listing would run to the depth limit (3^16 folders). Each folder is walked
// once, where the listing meets it first, so each preset shows once.
TEST (PresetFolders, FoldersThatLinkToEachOtherAreWalkedOnce)
{
    const TemporaryHome home;
    const auto folder = getPresetFolder();
    const auto q = home.folder.getChildFile ("Q"), r = home.folder.getChildFile ("R");
    touch (folder.getChildFile ("p.kvrp"));
    touch (q.getChildFile ("q.kvrp"));
    touch (r.getChildFile ("r.kvrp"));
    linkFolder (q, folder.getChildFile ("out"));

    for (auto* name : { "1", "2", "3" })
    {
        linkFolder (r, q.getChildFile (juce::String ("r") + name));
        linkFolder (q, r.getChildFile (juce::String ("q") + name));
    }

    juce::StringArray found;
    findPresetFiles (found);
    EXPECT_EQ (relativeTo (folder, found), juce::StringArray ({ "out/r1/r.kvrp", "out/q.kvrp", "p.kvrp" }));

    // The preset menu's tree: the preset folder, Q and R, nothing more.
    const auto listed = listPresetFolder (folder);
    EXPECT_EQ (countFolders (listed), 3);
    ASSERT_EQ (listed.subFolders.size(), 1u);
    EXPECT_EQ (listed.subFolders[0].folder, folder.getChildFile ("out"));
}

// Without any loop: a folder that two links (or a link and its own place) lead to is listed
// once, at the first of them in listing order; a chain of folders each holding two links to
// the next is walked once per folder, not once per way down (2^16 ways here).
TEST (PresetFolders, AFolderSeveralLinksLeadToIsListedOnceWhereItIsMetFirst)
{
    const TemporaryHome home;
    const auto folder = getPresetFolder();
    touch (folder.getChildFile ("Mine/m.kvrp"));
    linkFolder (folder.getChildFile ("Mine"), folder.getChildFile ("Favourites"));
    linkFolder (folder.getChildFile ("Mine"), folder.getChildFile ("Other"));

    const auto chain = home.folder.getChildFile ("chain");
    constexpr int levels = 16;

    for (int level = 0; level < levels; ++level)
    {
        const auto here = chain.getChildFile (juce::String (level));
        touch (here.getChildFile ("c" + juce::String (level) + ".kvrp"));

        if (level + 1 < levels)
            for (auto* name : { "a", "b" })
                linkFolder (chain.getChildFile (juce::String (level + 1)), here.getChildFile (name));
    }

    linkFolder (chain.getChildFile ("0"), folder.getChildFile ("Z chain"));

    juce::StringArray found;
    findPresetFiles (found);

    juce::StringArray expected { "Favourites/m.kvrp" };
    juce::String path = "Z chain/";

    for (int level = 1; level < levels; ++level)
        path << "a/";

    for (int level = levels - 1; level >= 0; --level)
    {
        expected.add (path + "c" + juce::String (level) + ".kvrp");
        path = path.dropLastCharacters (2);
    }

    EXPECT_EQ (relativeTo (folder, found), expected);
    EXPECT_EQ (countFolders (listPresetFolder (folder)), 1 + 1 + levels);
}

namespace
{
    // The listing as the build before folders were recorded made it: a linked folder that
    // leads to the folder holding it, or above, is skipped; everything else is walked to the
    // depth limit, once per way down.
    void earlierListing (const juce::File& folder, int depth, juce::StringArray& out)
    {
        if (depth > 16 || ! folder.isDirectory())
            return;

        const auto sorted = [] (juce::Array<juce::File> files)
        {
            std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
            {
                const auto order = a.getFullPathName().compareIgnoreCase (b.getFullPathName());
                return order != 0 ? order < 0 : a.getFullPathName() < b.getFullPathName();
            });
            return files;
        };

        for (const auto& sub : sorted (folder.findChildFiles (juce::File::findDirectories | juce::File::ignoreHiddenFiles, false)))
        {
            const auto target = sub.getLinkedTarget();

            if (! sub.isSymbolicLink() || ! (target == folder || folder.isAChildOf (target)))
                earlierListing (sub, depth + 1, out);
        }

        for (const auto& file : sorted (folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false)))
            if (isPresetFileName (file.getFileName()))
                out.add (file.getFullPathName());
    }

    // The files behind the listed paths, as the kernel names them.
    std::set<std::string> realFiles (const juce::StringArray& paths)
    {
        std::set<std::string> files;

        for (const auto& path : paths)
            if (char* real = ::realpath (path.toRawUTF8(), nullptr))
            {
                files.insert (real);
                std::free (real);
            }

        return files;
    }

    // Folders below the preset folder: A/2/3/.../depth, the last of them holding a link to Z.
    juce::File folderChain (const juce::File& top, int depth)
    {
        auto folder = top.getChildFile ("A");

        for (int level = 2; level < depth; ++level)
            folder = folder.getChildFile (juce::String (level));

        folder.createDirectory();
        return folder;
    }

    struct ListingShape
    {
        const char* what;
        std::function<void (const juce::File& presets, const juce::File& home)> make;
        juce::StringArray expected;    // relative to the preset folder, in listing order
    };

    std::vector<ListingShape> listingShapes()
    {
        const auto chainTo = [] (int depth)
        {
            return [depth] (const juce::File& presets, const juce::File&)
            {
                touch (presets.getChildFile ("A/a.kvrp"));
                touch (presets.getChildFile ("Z/z.kvrp"));
                touch (presets.getChildFile ("Z/Inner/inner.kvrp"));
                linkFolder (presets.getChildFile ("Z"), folderChain (presets, depth).getChildFile ("to Z"));
            };
        };

        const auto chainPath = [] (int depth)
        {
            juce::String path ("A/");

            for (int level = 2; level < depth; ++level)
                path << level << "/";

            return path + "to Z/";
        };

        // Z five levels deep (Z/1/2/3/4), with a folder beside them that the first walk
        // lists whole.
        const auto deepChainTo = [] (int depth)
        {
            return [depth] (const juce::File& presets, const juce::File&)
            {
                touch (presets.getChildFile ("A/a.kvrp"));
                touch (presets.getChildFile ("Z/z.kvrp"));
                touch (presets.getChildFile ("Z/1/one.kvrp"));
                touch (presets.getChildFile ("Z/1/2/two.kvrp"));
                touch (presets.getChildFile ("Z/1/2/3/three.kvrp"));
                touch (presets.getChildFile ("Z/1/2/3/4/four.kvrp"));
                touch (presets.getChildFile ("Z/Flat/flat.kvrp"));
                linkFolder (presets.getChildFile ("Z"), folderChain (presets, depth).getChildFile ("to Z"));
            };
        };

        const juce::StringArray deepZ { "A/a.kvrp", "Z/1/2/3/4/four.kvrp", "Z/1/2/3/three.kvrp", "Z/1/2/two.kvrp",
                                        "Z/1/one.kvrp", "Z/Flat/flat.kvrp", "Z/z.kvrp" };

        return {
            // The link is the 16th level: Z is met there first, its Inner folder is the 17th.
            // Z is listed where it is met higher up, whole, and only there.
            { "Z first met through a link 16 levels down", chainTo (16),
              { "A/a.kvrp", "Z/Inner/inner.kvrp", "Z/z.kvrp" } },
            { "Z five levels deep, first met through a link 13 levels down", deepChainTo (13), deepZ },
            { "Z five levels deep, first met through a link 14 levels down", deepChainTo (14), deepZ },
            { "Z five levels deep, first met through a link 12 levels down", deepChainTo (12),
              { chainPath (12) + "1/2/3/4/four.kvrp", chainPath (12) + "1/2/3/three.kvrp", chainPath (12) + "1/2/two.kvrp",
                chainPath (12) + "1/one.kvrp", chainPath (12) + "Flat/flat.kvrp", chainPath (12) + "z.kvrp", "A/a.kvrp" } },
            { "Z first met through a link 15 levels down", chainTo (15),
              { chainPath (15) + "Inner/inner.kvrp", chainPath (15) + "z.kvrp", "A/a.kvrp" } },
            { "Z first met through a link 17 levels down", chainTo (17),
              { "A/a.kvrp", "Z/Inner/inner.kvrp", "Z/z.kvrp" } },
            { "links to the disk's root, the home folder and the preset folder",
              [] (const juce::File& presets, const juce::File& home)
              {
                  touch (presets.getChildFile ("mine.kvrp"));
                  touch (presets.getChildFile ("Sub/s.kvrp"));
                  touch (home.getChildFile ("elsewhere.kvrp"));
                  linkFolder (juce::File ("/"), presets.getChildFile ("0 disk"));
                  linkFolder (home, presets.getChildFile ("1 home"));
                  linkFolder (presets, presets.getChildFile ("Sub/2 presets"));
              },
              { "Sub/s.kvrp", "mine.kvrp" } },
            { "a link out to a library, and a second link to a folder in it",
              [] (const juce::File& presets, const juce::File& home)
              {
                  const auto library = home.getChildFile ("library");
                  touch (library.getChildFile ("Mix/m.kvrp"));
                  touch (library.getChildFile ("l.kvrp"));
                  linkFolder (library, presets.getChildFile ("Library"));
                  linkFolder (library.getChildFile ("Mix"), presets.getChildFile ("Mixes"));
                  touch (presets.getChildFile ("p.kvrp"));
              },
              { "Library/Mix/m.kvrp", "Library/l.kvrp", "p.kvrp" } },
        };
    }
}

// A folder the depth limit cut short where it was met first is walked again where it is met
// higher up and listed there alone: every preset the earlier listing showed is still listed,
// each exactly once.
TEST (PresetFolders, EveryPresetTheEarlierListingShowedIsStillListedOnce)
{
    for (const auto& shape : listingShapes())
    {
        SCOPED_TRACE (shape.what);
        const TemporaryHome home;
        const auto folder = getPresetFolder();
        ASSERT_TRUE (folder.createDirectory().wasOk());
        shape.make (folder, home.folder);

        juce::StringArray found, earlier;
        collectPresetFiles (folder, found);
        earlierListing (folder, 0, earlier);

        EXPECT_EQ (relativeTo (folder, found), shape.expected);

        const auto now = realFiles (found);
        EXPECT_EQ (now.size(), (size_t) found.size()) << "a preset listed twice:\n" << found.joinIntoString ("\n");

        for (const auto& file : realFiles (earlier))
            EXPECT_EQ (now.count (file), 1u) << file;

        // The menu shows what the list holds.
        juce::StringArray shown;
        listPresetFolder (folder).appendFiles (shown);
        EXPECT_EQ (shown, found);
    }
}

// The preset folder's own folders are all listed, however many there are, and a library linked
// from it is listed after them: the time and folders its walk may take are its own.
TEST (PresetFolders, ALibraryLinkedFromALargePresetFolderIsListed)
{
    const TemporaryHome home;
    const auto folder = getPresetFolder();
    juce::StringArray expected;

    for (int i = 0; i < 9000; ++i)
    {
        const auto name = "f" + juce::String (i).paddedLeft ('0', 4);
        ASSERT_TRUE (folder.getChildFile (name).createDirectory().wasOk());

        if (i % 100 == 99)
            expected.add (touch (folder.getChildFile (name + "/p.kvrp")).getFullPathName());
    }

    touch (home.folder.getChildFile ("library/lib.kvrp"));
    linkFolder (home.folder.getChildFile ("library"), folder.getChildFile ("zz_lib"));
    expected.add (folder.getChildFile ("zz_lib/lib.kvrp").getFullPathName());

    juce::StringArray found;
    findPresetFiles (found);
    EXPECT_EQ (found, expected);
}

// Beyond each link out of the preset folder a budget of its own: a tree larger than the
// budget of folders is cut, and what lies beyond the next link, and the preset folder's own
// folders after both, are listed all the same.
TEST (PresetFolders, EachLinkOutOfThePresetFolderHasABudgetOfItsOwn)
{
    const TemporaryHome home;
    const auto folder = getPresetFolder();
    const auto big = home.folder.getChildFile ("big"), small = home.folder.getChildFile ("small");

    for (int i = 0; i < 4200; ++i)
        ASSERT_TRUE (big.getChildFile ("b" + juce::String (i).paddedLeft ('0', 4)).createDirectory().wasOk());

    touch (big.getChildFile ("b0000/first.kvrp"));
    touch (big.getChildFile ("b4199/last.kvrp"));
    touch (small.getChildFile ("s.kvrp"));
    touch (small.getChildFile ("inner/i.kvrp"));
    touch (folder.getChildFile ("c own/own.kvrp"));
    linkFolder (big, folder.getChildFile ("a big"));
    linkFolder (small, folder.getChildFile ("b small"));

    juce::StringArray found;
    findPresetFiles (found);
    EXPECT_EQ (relativeTo (folder, found), juce::StringArray ({ "a big/b0000/first.kvrp", "b small/inner/i.kvrp",
                                                                "b small/s.kvrp", "c own/own.kvrp" }));
}

// A link to the disk's root or to /proc lists nothing from there; the listing comes at once
// and still holds every preset of the preset folder, whichever way the link sorts.
TEST (PresetFolders, ALinkToTheWholeDiskIsNotWalked)
{
    const TemporaryHome home;
    const auto folder = getPresetFolder();
    touch (folder.getChildFile ("mine.kvrp"));
    touch (folder.getChildFile ("zz/last.kvrp"));

    for (auto* target : { "/", "/proc", "/proc/self", "/usr" })
        if (juce::File (target).isDirectory())
            linkFolder (juce::File (target), folder.getChildFile ("0 " + juce::String (target).replaceCharacter ('/', '_')));

    juce::StringArray found;
    findPresetFiles (found);

    EXPECT_TRUE (found.contains (folder.getChildFile ("mine.kvrp").getFullPathName())) << found.joinIntoString ("\n");
    EXPECT_TRUE (found.contains (folder.getChildFile ("zz/last.kvrp").getFullPathName())) << found.joinIntoString ("\n");

    // Nothing through the link to the root (it leads above the preset folder); nothing of the
    // home folder's own either.
    for (const auto& path : found)
        EXPECT_FALSE (juce::File (path).isAChildOf (folder.getChildFile ("0 _"))) << path;

    const auto listed = listPresetFolder (folder);
    EXPECT_TRUE (std::none_of (listed.subFolders.begin(), listed.subFolders.end(),
                               [&] (const PresetFolder& sub) { return sub.folder == folder.getChildFile ("0 _"); }));
}

// A preset whose folders moved is followed only to a folder that is the one listed: renamed or
// moved it is, a folder made on the inode number a deleted one freed is not (ext4 gives that
// number to the next folder made), whatever it holds and wherever it stands. Where the file
// system does not give the number again, the listing is made to say what it would have said
// had it done so: the deleted folder's generation and birth with the new folder's inode.
TEST (PresetFolders, AMovedFolderIsFollowedOnlyWhenItIsThatFolder)
{
    struct Case
    {
        const char* what;
        const char* listed;             // the preset, as listed
        const char* from;               // the folder renamed, or deleted
        const char* to;                 // where it stands now, or the folder made on its inode
        bool renamed;
        std::vector<const char*> made;  // presets in the new folder
        const char* foundAt;            // null: not followed
    };

    const Case cases[] {
        { "its folder renamed", "Old Masters/Bright.kvrp", "Old Masters", "Older Masters", true, {}, "Older Masters/Bright.kvrp" },
        { "a folder above it renamed", "Old Masters/Deep/d.kvrp", "Old Masters", "Older Masters", true, {}, "Older Masters/Deep/d.kvrp" },
        { "its folder moved deep into another", "Old Masters/Bright.kvrp", "Old Masters", "Other/x/Old Masters", true, {},
          "Other/x/Old Masters/Bright.kvrp" },
        { "its folder deleted, one made beside it on its inode", "Old Masters/Bright.kvrp", "Old Masters", "Downloaded", false,
          { "Bright.kvrp" }, nullptr },
        { "its folder deleted, one made deep in the tree on its inode", "Old Masters/Bright.kvrp", "Old Masters", "Other/x/Downloaded",
          false, { "Bright.kvrp" }, nullptr },
        { "a folder above it deleted, one made on its inode", "Old Masters/Deep/d.kvrp", "Old Masters", "Downloaded", false,
          { "Deep/d.kvrp" }, nullptr },
        { "its own folder deleted, one made on its inode", "Old Masters/Deep/d.kvrp", "Old Masters/Deep", "Old Masters/Deeper", false,
          { "d.kvrp" }, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const TemporaryHome home;
        const auto folder = getPresetFolder();

        for (auto* name : { "Old Masters/Bright.kvrp", "Old Masters/Deep/d.kvrp", "Other/x/o.kvrp", "Mix.kvrp" })
            touch (folder.getChildFile (name), name);

        auto listing = walkPresetFolder (folder);
        const auto from = folder.getChildFile (c.from), to = folder.getChildFile (c.to);

        if (c.renamed)
        {
            ASSERT_TRUE (to.getParentDirectory().createDirectory().wasOk());
            ASSERT_TRUE (from.moveFileTo (to));
        }
        else
        {
            if (! makeOnFreedInode (from, to, home.folder.getChildFile ("spares")))
            {
                std::cout << "[ the file system gave no folder the freed inode: the listing stands in for it ]" << std::endl;
                const auto now = ListedFolder::now (to);
                auto read = std::find_if (listing.folders.begin(), listing.folders.end(),
                                          [&] (const ListedFolder& r) { return r.folder == from; });
                ASSERT_NE (read, listing.folders.end());
                read->device = now.device;
                read->inode = now.inode;
            }

            for (auto* name : c.made)
                touch (to.getChildFile (name), "new");
        }

        std::vector<FolderMove> moves;
        const auto found = followMovedFolders (listing, folder.getChildFile (c.listed), moves);

        if (c.foundAt == nullptr)
        {
            EXPECT_EQ (found, juce::File());
            EXPECT_TRUE (moves.empty());
        }
        else
        {
            EXPECT_EQ (found, folder.getChildFile (c.foundAt));
            ASSERT_EQ (moves.size(), 1u);
            EXPECT_EQ (moves[0].from, from);
            EXPECT_EQ (moves[0].to, to);
        }
    }
}

// What tells a folder from one made later on its inode number is read where the file system
// keeps it: on the disks presets live on (ext4, XFS, btrfs) a generation or a birth time, or both.
TEST (PresetFolders, AFolderIsToldFromOneMadeLaterOnItsInode)
{
    const TemporaryHome home;
    const auto folder = home.folder.getChildFile ("a");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto before = ListedFolder::now (folder);

    ASSERT_TRUE (before.isFolder);
    EXPECT_TRUE (before.knowsGeneration || before.knowsBirth);
    EXPECT_TRUE (before.isSameFolder (ListedFolder::now (folder)));

    // Renamed, it is the same folder.
    const auto renamed = home.folder.getChildFile ("b");
    ASSERT_TRUE (folder.moveFileTo (renamed));
    EXPECT_TRUE (before.isSameFolder (ListedFolder::now (renamed)));

    // Another folder on the same inode number is not, whichever of the two it tells.
    const auto reused = home.folder.getChildFile ("c");

    if (makeOnFreedInode (renamed, reused, home.folder.getChildFile ("spares")))
    {
        const auto now = ListedFolder::now (reused);
        EXPECT_EQ (now.inode, before.inode);
        EXPECT_FALSE (before.isSameFolder (now));
        EXPECT_TRUE (before.tellsApartFrom (now));
        EXPECT_FALSE (before.isUnchanged (now));
    }
    else
    {
        std::cout << "[ the file system gave no folder the freed inode ]" << std::endl;
    }

    // Nothing known but the inode: not taken for it.
    auto bare = before;
    bare.knowsGeneration = bare.knowsBirth = false;
    EXPECT_FALSE (bare.isSameFolder (bare));
    EXPECT_FALSE (ListedFolder {}.isSameFolder (ListedFolder {}));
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

namespace
{
    // A socket bound at the path, there until the test ends.
    struct BoundSocket
    {
        explicit BoundSocket (const juce::File& path) : fd (::socket (AF_UNIX, SOCK_STREAM, 0))
        {
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            const auto name = path.getFullPathName().toStdString();

            if (fd >= 0 && name.size() < sizeof (address.sun_path))
            {
                std::memcpy (address.sun_path, name.c_str(), name.size() + 1);
                bound = ::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
            }
        }

        ~BoundSocket()  { if (fd >= 0) ::close (fd); }

        int fd;
        bool bound = false;
    };

    // The read runs on a thread of its own: one that waits for a pipe's writer fails the test
    // (the pipe is then opened for writing, which ends the wait) instead of stopping it.
    juce::Result readOrRelease (const juce::File& file, const juce::File& pipe)
    {
        juce::MemoryBlock bytes ("left over", 9);
        auto reading = std::async (std::launch::async, [&] { return readPresetFile (file, bytes); });

        if (reading.wait_for (std::chrono::minutes (1)) != std::future_status::ready)
        {
            ADD_FAILURE() << file.getFullPathName() << ": the read waits for a writer";
            const int writer = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            reading.wait();

            if (writer >= 0)
                ::close (writer);
        }

        const auto result = reading.get();
        EXPECT_TRUE (bytes.isEmpty()) << file.getFullPathName();
        return result;
    }
}

// A pipe, directly or through a link, and a socket are refused at once, before anything is
// opened, as what they are (the framework takes a socket for a folder).
TEST (PresetFileReading, APipeOrSocketIsRefusedWithoutWaiting)
{
    const TemporaryHome home;
    const auto pipe = home.folder.getChildFile ("pipe.kvrp");
    const auto link = home.folder.getChildFile ("link to pipe.kvrp");
    const auto socket = home.folder.getChildFile ("socket.kvrp");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE (pipe.createSymbolicLink (link, false));
    const BoundSocket bound (socket);
    ASSERT_TRUE (bound.bound);

    for (const auto& file : { pipe, link, socket })
    {
        const auto result = readOrRelease (file, pipe);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains ("is not a regular file")) << result.getErrorMessage();
        EXPECT_FALSE (result.getErrorMessage().contains ("folder")) << result.getErrorMessage();
    }

    EXPECT_FALSE (KvFileReplace::isFolder (socket));
    EXPECT_TRUE (KvFileReplace::isFolder (home.folder));
    EXPECT_FALSE (KvFileReplace::isFolder (pipe));

    const auto refused = KvFileReplace::replaceContent (socket, juce::MemoryBlock ("x", 1));
    EXPECT_TRUE (refused.getErrorMessage().contains ("not a regular file")) << refused.getErrorMessage();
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

namespace
{
    struct stat statOf (const juce::File& file, bool followLinks = true)
    {
        struct stat info {};
        const auto path = file.getFullPathName();
        (followLinks ? ::stat (path.toRawUTF8(), &info) : ::lstat (path.toRawUTF8(), &info));
        return info;
    }

    juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false, "*"))
            names.add (child.getFileName());

        for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
            names.add (child.getFileName());

        names.sort (false);
        return names;
    }

    bool makeLink (const juce::String& pointsTo, const juce::File& link)
    {
        return ::symlink (pointsTo.toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
    }
}

// A link stays a link: the file it points to gets the new content, followed through a chain
// of links and relative targets, and a link that points nowhere yet makes its target.
TEST (FileReplacement, ASymbolicLinkIsFollowedAndStaysALink)
{
    const TemporaryHome home;
    const auto real = touch (home.folder.getChildFile ("presets/real.kvrp"), "the old content");
    const auto link = home.folder.getChildFile ("link.kvrp");
    const auto chain = home.folder.getChildFile ("chain.kvrp");
    const auto dangling = home.folder.getChildFile ("dangling.kvrp");
    const auto loop = home.folder.getChildFile ("loop.kvrp");
    ASSERT_TRUE (makeLink ("presets/real.kvrp", link));
    ASSERT_TRUE (makeLink (link.getFullPathName(), chain));
    ASSERT_TRUE (makeLink ("presets/made.kvrp", dangling));
    ASSERT_TRUE (makeLink ("loop.kvrp", loop));
    const juce::MemoryBlock data ("new bytes", 9);

    for (const auto& path : { link, chain })
    {
        SCOPED_TRACE (path.getFileName());
        real.replaceWithText ("the old content");
        ASSERT_TRUE (KvFileReplace::replaceContent (path, data).wasOk());
        EXPECT_TRUE (S_ISLNK (statOf (path, false).st_mode));
        EXPECT_EQ (real.loadFileAsString(), "new bytes");
    }

    EXPECT_TRUE (S_ISLNK (statOf (link, false).st_mode));
    ASSERT_TRUE (KvFileReplace::replaceContent (dangling, data).wasOk());
    EXPECT_TRUE (S_ISLNK (statOf (dangling, false).st_mode));
    EXPECT_EQ (home.folder.getChildFile ("presets/made.kvrp").loadFileAsString(), "new bytes");

    const auto refused = KvFileReplace::replaceContent (loop, data);
    EXPECT_TRUE (refused.failed());
    EXPECT_TRUE (refused.getErrorMessage().contains ("loop")) << refused.getErrorMessage();
    EXPECT_TRUE (S_ISLNK (statOf (loop, false).st_mode));

    // Nothing left beside the files: no temporary, no stray copy.
    EXPECT_EQ (namesIn (home.folder.getChildFile ("presets")), juce::StringArray ({ "made.kvrp", "real.kvrp" }));
}

// Links are followed as the kernel follows them: a relative target counts from the folder the
// link really lies in, also when the path reaches it through a linked folder. The file the
// kernel names gets the content, every link stays a link, and nothing appears where the path
// as written would have led (a "library" folder beside "Presets").
TEST (FileReplacement, LinksAreFollowedAsTheKernelFollowsThem)
{
    const TemporaryHome home;
    const LinkShapes shapes (home.folder.getChildFile ("root"));
    const juce::MemoryBlock data ("new bytes", 9);

    for (const auto& c : shapes.cases())
    {
        SCOPED_TRACE (c.what);
        juce::File followed;
        ASSERT_TRUE (KvFileReplace::resolveLinks (c.path, followed).wasOk());
        EXPECT_EQ (followed.getFullPathName(), c.written.getFullPathName());
        EXPECT_TRUE (KvFileReplace::checkTarget (c.path).wasOk());

        const auto result = KvFileReplace::replaceContent (c.path, data);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_TRUE (S_ISLNK (statOf (c.path, false).st_mode));
        EXPECT_TRUE (S_ISREG (statOf (c.written, false).st_mode));
        EXPECT_EQ (c.written.loadFileAsString(), "new bytes");
    }

    EXPECT_EQ (shapes.topLevelNames(), juce::StringArray ({ "Presets", "mnt", "other" }));
    EXPECT_EQ (namesIn (shapes.root.getChildFile ("mnt/shared/library")),
               juce::StringArray ({ "Absolute.kvrp", "Chain.kvrp", "Master.kvrp", "New.kvrp" }));

    // A link to a folder, however it is written, is refused before anything is written.
    const auto toFolder = shapes.root.getChildFile ("Presets/Folder.kvrp");
    ASSERT_TRUE (makeLink ("../library/", toFolder));
    EXPECT_TRUE (KvFileReplace::replaceContent (toFolder, data).failed());
    EXPECT_TRUE (shapes.root.getChildFile ("mnt/shared/library").isDirectory());
}

// As many links as the kernel follows (40) lead to the file, which is written; one more is
// refused as the kernel refuses it, as a chain that is too long (it is no loop).
TEST (FileReplacement, AChainOfAsManyLinksAsTheKernelFollowsIsFollowed)
{
    const TemporaryHome home;
    const auto file = touch (home.folder.getChildFile ("real.kvrp"), "the old content");

    const auto chainOf = [&] (int links)
    {
        auto next = file;

        for (int n = links; n >= 1; --n)
        {
            const auto link = home.folder.getChildFile (juce::String (links) + "-" + juce::String (n) + ".kvrp");
            EXPECT_TRUE (makeLink (next.getFileName(), link));
            next = link;
        }

        return next;
    };

    for (const auto links : { 39, 40, 41, 81, 100 })
    {
        SCOPED_TRACE (links);
        const auto start = chainOf (links);
        const int fd = ::open (start.getFullPathName().toRawUTF8(), O_RDONLY);
        const auto kernelOpens = fd >= 0;

        if (fd >= 0)
            ::close (fd);

        EXPECT_EQ (kernelOpens, links <= 40);

        juce::File followed;
        const auto resolved = KvFileReplace::resolveLinks (start, followed);
        EXPECT_EQ (resolved.wasOk(), kernelOpens) << resolved.getErrorMessage();

        const auto written = KvFileReplace::replaceContent (start, juce::MemoryBlock ("new", 3));
        EXPECT_EQ (written.wasOk(), kernelOpens) << written.getErrorMessage();

        if (kernelOpens)
        {
            EXPECT_EQ (followed, file);
            EXPECT_EQ (file.loadFileAsString(), "new");
            ASSERT_TRUE (file.replaceWithText ("the old content"));
        }
        else
        {
            EXPECT_TRUE (written.getErrorMessage().endsWith ("its chain of symbolic links is too long (more than 40 links)"))
                << written.getErrorMessage();
            EXPECT_FALSE (written.getErrorMessage().contains ("loop")) << written.getErrorMessage();
            EXPECT_EQ (resolved.getErrorMessage(), written.getErrorMessage());
            EXPECT_EQ (file.loadFileAsString(), "the old content");
        }

        EXPECT_TRUE (S_ISLNK (statOf (start, false).st_mode));
    }
}

// Links that lead round in a ring, short or longer than the kernel follows, reached at the
// ring or through a chain into it, are told as a loop; nothing is written.
TEST (FileReplacement, ARingOfLinksOfAnyLengthIsToldAsALoop)
{
    const TemporaryHome home;

    for (const auto& [ringLength, leadIn] : { std::pair (2, 0), std::pair (40, 0), std::pair (41, 0), std::pair (60, 0), std::pair (30, 45) })
    {
        SCOPED_TRACE (juce::String (ringLength) + " links round, " + juce::String (leadIn) + " leading there");
        const auto name = [&] (const char* kind, int n) { return juce::String (ringLength) + "-" + juce::String (leadIn) + kind + juce::String (n) + ".kvrp"; };

        for (int n = 0; n < ringLength; ++n)
            ASSERT_TRUE (makeLink (name ("-ring-", (n + 1) % ringLength), home.folder.getChildFile (name ("-ring-", n))));

        auto start = home.folder.getChildFile (name ("-ring-", 0));

        for (int n = 0; n < leadIn; ++n)
        {
            const auto link = home.folder.getChildFile (name ("-lead-", n));
            ASSERT_TRUE (makeLink (start.getFileName(), link));
            start = link;
        }

        juce::File followed;
        const auto resolved = KvFileReplace::resolveLinks (start, followed);
        EXPECT_TRUE (resolved.failed());
        EXPECT_TRUE (resolved.getErrorMessage().endsWith ("its symbolic links lead round in a loop")) << resolved.getErrorMessage();

        const auto written = KvFileReplace::replaceContent (start, juce::MemoryBlock ("new", 3));
        EXPECT_EQ (written.getErrorMessage(), resolved.getErrorMessage());
        EXPECT_TRUE (S_ISLNK (statOf (start, false).st_mode));
    }
}

TEST (FileReplacement, AReplacedFileKeepsItsPermissionsGroupAndOwner)
{
    const TemporaryHome home;
    const auto file = touch (home.folder.getChildFile ("p.kvrp"), "the old content");
    const auto path = file.getFullPathName();
    const bool root = ::geteuid() == 0;

    // As root another owner and group (daemon's); otherwise the process's own group, which
    // it may give.
    const auto owner = root ? (uid_t) 1 : ::geteuid();
    const auto group = root ? (gid_t) 1 : ::getegid();
    ASSERT_EQ (::chown (path.toRawUTF8(), owner, group), 0);

    // A read-only file too: the folder is what a replacement needs to be able to write.
    for (const mode_t mode : std::initializer_list<mode_t> { 0640, 0600, 0664, 0444 })
    {
        SCOPED_TRACE (mode);
        ASSERT_EQ (::chmod (path.toRawUTF8(), mode), 0);

        ASSERT_TRUE (KvFileReplace::replaceContent (file, juce::MemoryBlock ("new", 3)).wasOk());
        const auto info = statOf (file);
        EXPECT_EQ (info.st_mode & 07777, mode);
        EXPECT_EQ (info.st_gid, group);
        EXPECT_EQ (info.st_uid, owner);
        EXPECT_EQ (file.loadFileAsString(), "new");
    }
}

// A folder, a pipe, a device: refused with the reason, and left exactly as they were.
TEST (FileReplacement, WhatIsNoRegularFileIsRefusedAndNothingIsWritten)
{
    const TemporaryHome home;
    const auto folder = home.folder.getChildFile ("empty folder");
    const auto full = home.folder.getChildFile ("full folder");
    const auto fifo = home.folder.getChildFile ("pipe.kvrp");
    const auto linkToFifo = home.folder.getChildFile ("link to pipe.kvrp");
    const auto device = home.folder.getChildFile ("device.kvrp");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    touch (full.getChildFile ("inside.kvrp"));
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE (makeLink ("pipe.kvrp", linkToFifo));

    struct Case { juce::File path; const char* reason; mode_t kind; };
    std::vector<Case> cases {
        { folder, "is a folder", S_IFDIR },
        { full, "is a folder", S_IFDIR },
        { fifo, "not a regular file", S_IFIFO },
        { linkToFifo, "not a regular file", S_IFLNK },
    };

    // A character device like /dev/full, made here where the process may (root outside a
    // restricted container).
    if (::mknod (device.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, 7)) == 0)
        cases.push_back ({ device, "not a regular file", S_IFCHR });

    const auto before = namesIn (home.folder);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path.getFileName());
        EXPECT_TRUE (KvFileReplace::checkTarget (c.path).failed());

        const auto result = KvFileReplace::replaceContent (c.path, juce::MemoryBlock (100, true));
        ASSERT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.reason)) << result.getErrorMessage();
        EXPECT_TRUE (result.getErrorMessage().contains (c.path.getFullPathName())) << result.getErrorMessage();
        EXPECT_EQ (statOf (c.path, false).st_mode & S_IFMT, c.kind);
    }

    EXPECT_EQ (namesIn (home.folder), before);
    EXPECT_EQ (namesIn (full), juce::StringArray ({ "inside.kvrp" }));

    // A plain file, or nothing yet, passes the check without being touched.
    EXPECT_TRUE (KvFileReplace::checkTarget (touch (home.folder.getChildFile ("plain.kvrp"))).wasOk());
    EXPECT_TRUE (KvFileReplace::checkTarget (home.folder.getChildFile ("not yet.kvrp")).wasOk());
    EXPECT_FALSE (home.folder.getChildFile ("not yet.kvrp").exists());
    EXPECT_TRUE (KvFileReplace::checkTarget ({}).failed());
}

//==============================================================================
TEST (PresetDialogs, TheWarningBoxesAreThePluginsOwn)
{
    const auto open = PresetDialogs::couldNotOpenPresetOptions (juce::File ("/x/Broken.kvrp"));
    EXPECT_EQ (open.getTitle(), "The preset file could not be opened.");
    EXPECT_EQ (open.getMessage(), "It could be corrupt, from another Korvalinder plug-in, or it was written by an "
                                  "incompatible version of this plug-in.\n\n/x/Broken.kvrp");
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
