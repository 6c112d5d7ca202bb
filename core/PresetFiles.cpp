#include "core/PresetFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace PresetCommandIds
{
    const juce::Identifier overrideCurrentPreset ("Override current preset");
    const juce::Identifier saveHiddenPreset ("Save hidden preset");
    const juce::Identifier savePresetToDefaultDirectory ("Save preset to default directory");
    const juce::Identifier savePresetAsDefault ("Save preset as default");
    const juce::Identifier loadHiddenPreset ("Load hidden preset");
}

const char* const presetFilePattern = "*.kvrp,*.aupreset,*.vstpreset,*.tfx,*.fxp";
const char* const presetFileExtension = ".kvrp";

namespace
{
    // Deeper than any folder a user makes by hand.
    constexpr int maxFolderDepth = 16;

    juce::File documentsChild (const char* path)
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (path);
    }


    bool comesBefore (const juce::File& a, const juce::File& b)
    {
        const auto order = a.getFullPathName().compareIgnoreCase (b.getFullPathName());
        return order != 0 ? order < 0 : a.getFullPathName() < b.getFullPathName();
    }

    void sortByPath (juce::Array<juce::File>& files)
    {
        std::stable_sort (files.begin(), files.end(), comesBefore);
    }

    // A folder as the file system knows it, whatever path or link led to it.
    struct FolderIdentity
    {
        juce::uint64 device;
        juce::uint64 inode;

        bool operator< (const FolderIdentity& other) const noexcept
        {
            return device != other.device ? device < other.device : inode < other.inode;
        }
    };

    juce::int64 nanoseconds (const struct statx_timestamp& time)
    {
        return (juce::int64) time.tv_sec * 1000000000 + (juce::int64) time.tv_nsec;
    }

    // How much of a folder's identity a reading takes: the generation costs an open of the
    // folder, wanted where a folder is told from one made later (a walk, a search for a moved
    // folder), not where times already tell a change (the checks of a listing).
    enum class Reading
    {
        whole,
        withoutGeneration
    };

    // The inode's generation, where the file system keeps one (ext4, XFS, btrfs): a folder made
    // later on a freed inode number gets another.
    std::optional<juce::uint32> generationOf (int fd)
    {
        long value = 0;     // file systems write 32 bits of it

        if (::ioctl (fd, FS_IOC_GETVERSION, &value) != 0)
            return {};

        return (juce::uint32) (unsigned long) value;
    }

    ListedFolder readFolder (const juce::File& folder, Reading reading = Reading::whole)
    {
        ListedFolder read;
        read.folder = folder;
        const auto path = folder.getFullPathName();

        // Opened first, so that what is read of it is all of one folder, whatever is renamed
        // meanwhile. A folder that cannot be opened (no read permission) is read by its path,
        // without its generation.
        const int fd = reading == Reading::whole ? ::open (path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC) : -1;
        struct Closer { int fd; ~Closer() { if (fd >= 0) ::close (fd); } } closer { fd };

        // As stat reads it: an automounted folder is not mounted for being looked at.
        struct statx info {};
        const auto wanted = (unsigned) (STATX_BASIC_STATS | STATX_BTIME);
        const bool statted = fd >= 0 ? ::statx (fd, "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, wanted, &info) == 0
                                     : ::statx (AT_FDCWD, path.toRawUTF8(), AT_NO_AUTOMOUNT, wanted, &info) == 0;

        if (! statted || (info.stx_mask & STATX_TYPE) == 0 || ! S_ISDIR (info.stx_mode))
            return read;

        read.isFolder = true;
        read.device = (juce::uint64) ::makedev (info.stx_dev_major, info.stx_dev_minor);
        read.inode = (juce::uint64) info.stx_ino;
        read.modifiedNs = nanoseconds (info.stx_mtime);
        read.changedNs = nanoseconds (info.stx_ctime);

        if ((info.stx_mask & STATX_BTIME) != 0)
        {
            read.knowsBirth = true;
            read.bornNs = nanoseconds (info.stx_btime);
        }

        if (fd >= 0)
        {
            if (const auto generation = generationOf (fd))
            {
                read.knowsGeneration = true;
                read.generation = *generation;
            }
        }

        return read;
    }

    // Which folder stands there at this moment (the walk's own bookkeeping).
    std::optional<FolderIdentity> identityOf (const juce::File& folder)
    {
        const auto read = readFolder (folder, Reading::withoutGeneration);

        if (! read.isFolder)
            return {};

        return FolderIdentity { read.device, read.inode };
    }

    juce::String realPathOf (const juce::File& file)
    {
        char* real = ::realpath (file.getFullPathName().toRawUTF8(), nullptr);

        if (real == nullptr)
            return {};

        const auto path = juce::String::fromUTF8 (real);
        std::free (real);
        return path;
    }

    // Folders reached through links that lead out of the listed folder (a link to a music
    // library, to /proc) are walked within a budget, so that the listing comes in bounded
    // time. Each such link has a budget of its own, spent by everything beyond it (further
    // links included): what lies beyond one link never costs the presets beyond another,
    // and the listed folder's own folders are never cut, however many there are.
    constexpr int maxFoldersOutside = 4096;
    constexpr juce::uint32 maxMillisecondsOutside = 2000;

    struct OutsideBudget
    {
        int folders = 0;
        juce::uint32 started = juce::Time::getMillisecondCounter();

        // One more folder; false once the budget is spent.
        bool spend()
        {
            return ++folders <= maxFoldersOutside && juce::Time::getMillisecondCounter() - started <= maxMillisecondsOutside;
        }
    };

    // The kernel's virtual file systems: their folders hold no presets, there are many of them
    // (one per process, per device) and their times change as they are looked at, so a walk
    // would only cost its budget, and every check would find them changed.
    bool isVirtualFileSystem (const juce::File& folder)
    {
        struct statfs info {};

        if (::statfs (folder.getFullPathName().toRawUTF8(), &info) != 0)
            return false;

        switch ((unsigned long) info.f_type)
        {
            case 0x9fa0:        // proc
            case 0x62656572:    // sysfs
            case 0x64626720:    // debugfs
            case 0x74726163:    // tracefs
            case 0x73636673:    // securityfs
            case 0x27e0eb:      // cgroup
            case 0x63677270:    // cgroup2
            case 0xcafe4a11:    // bpf
            case 0x6165676c:    // pstore
            case 0x62656570:    // configfs
            case 0x1cd1:        // devpts
            case 0xde5e81e4:    // efivarfs
            case 0x42494e4d:    // binfmt_misc
            case 0x65735543:    // fusectl
                return true;
            default:
                return false;
        }
    }

    // Each folder is listed once, however many links lead to it: links that lead back up,
    // or two folders that link to each other, would otherwise be walked until the depth
    // limit, once per way through them. The first way in listing order shows it. A folder
    // whose walk the depth limit cut short is walked again where it is met higher up and
    // is listed there alone, with what its first listing held moved along, so that nothing
    // below it is lost and nothing shows twice. Links to the listed folder or to a folder
    // above it are not followed at all (they would list the whole disk).
    //
    // The listed folder's own tree is walked first, links out of it standing in it as empty
    // folders; then, in listing order, what lies beyond each of them takes its place. So the
    // own folders are listed where they are, whatever links lead to them from outside, and a
    // walk of the own tree alone is the first part of the whole walk.
    //
    // While the own tree is walked, what is listed so far can be read from another thread
    // (soFar): every change of the nodes is made with soFar's lock held, and only those.
    class Walk  : private PresetWalkSoFar::Source
    {
    public:
        Walk (const juce::File& top, const std::function<bool (const juce::File&)>& keepGoingToAsk, PresetWalk extentToWalk,
              PresetWalkSoFar* soFarToShow)
            : topFolder (top),
              rootPath (realPathOf (top)),
              keepGoing (keepGoingToAsk),
              extent (extentToWalk),
              soFar (soFarToShow)
        {
            if (rootPath.isEmpty())
                return;

            for (auto above = juce::File (rootPath);; above = above.getParentDirectory())
            {
                if (auto identity = identityOf (above))
                    aboveOrAtTop.insert (*identity);

                if (above.getParentDirectory() == above)
                    break;
            }
        }

        ~Walk() override
        {
            showSoFar (false);
        }

        PresetFolderListing run (const juce::File& top)
        {
            bool whole = true;
            showSoFar (true);
            const auto root = list (top, 0, nullptr, whole);

            {
                const auto changing = change (false);
                leaveWay (root);
            }

            showSoFar (false);

            PresetFolderListing result;

            if (root >= 0)
            {
                for (const auto index : linksOut)
                {
                    if (! isListed (index))
                        continue;

                    auto read = nodes[(size_t) index].read;
                    read.folder = nodes[(size_t) index].folder;
                    read.beyondLink = true;
                    result.linksOut.push_back (read);
                }

                if (extent == PresetWalk::everything)
                {
                    walkingLinks = true;

                    for (size_t i = 0; i < linksOut.size(); ++i)
                        if (isListed (linksOut[i]))
                            walkLinkOut (linksOut[i]);
                }
            }

            result.complete = ! stopped;

            if (root < 0)
            {
                result.tree = PresetFolder { top, {}, {} };
                result.folders.push_back (readFolder (top));
            }
            else
            {
                result.tree = take (root, result.folders);
            }

            return result;
        }

    private:
        struct Node
        {
            juce::File folder;
            ListedFolder read;
            int parent = -1;
            std::vector<int> children {};
            juce::Array<juce::File> files {};
            bool dropped = false;
            bool outside = false;       // beyond a link out of the listed folder
            bool linkOut = false;       // a link out, not walked (yet)
        };

        struct Visit
        {
            int node = -1;          // where it is listed
            int depth = 0;          // of its last walk
            bool onTheWay = false;
            bool whole = false;
        };

        // The folder's node, or -1 when it is left out here (listed already, on the way down
        // to it, above the top, cut, or no folder). whole is cleared when anything below it
        // was cut.
        int list (const juce::File& folder, int depth, OutsideBudget* budget, bool& whole)
        {
            if (stopped || (keepGoing != nullptr && ! keepGoing (folder)))
            {
                stopped = true;
                whole = false;
                return -1;
            }

            const auto read = readFolder (folder);

            if (! read.isFolder)
                return -1;

            const FolderIdentity identity { read.device, read.inode };

            if (depth > 0 && (aboveOrAtTop.count (identity) > 0 || isVirtual (read.device, folder)))
                return -1;

            auto& visit = visits[identity];
            const bool replaced = visit.node >= 0 && isDropped (visit.node);

            // Listed inside a listing that a walk from higher up replaces: it moves here as it
            // was, unless walking it here reaches further down.
            if (replaced && (visit.whole || depth >= visit.depth || depth > maxFolderDepth))
                return adopt (visit, folder, whole);

            if (depth > maxFolderDepth)
            {
                whole = false;
                return -1;
            }

            auto* beyond = budget;
            std::optional<OutsideBudget> own;

            if (folder.isSymbolicLink())
            {
                const auto real = realPathOf (folder);

                if (! rootPath.isEmpty() && (real == rootPath || real.startsWith (rootPath + "/")))
                    beyond = nullptr;
                else if (beyond == nullptr && ! walkingLinks)
                    return placeLinkOut (folder, read);
                else if (beyond == nullptr)
                    beyond = &own.emplace();
            }

            if (beyond != nullptr && ! beyond->spend())
            {
                if (replaced)
                    return adopt (visit, folder, whole);

                whole = false;
                return -1;
            }

            if (visit.node >= 0 && ! replaced)
            {
                // A cut walk is repeated only where it reaches further down.
                if (! visit.whole && ! visit.onTheWay && depth >= visit.depth)
                    whole = false;

                if (visit.whole || visit.onTheWay || depth >= visit.depth)
                    return -1;
            }

            if (visit.node >= 0)
                drop (visit.node);

            const auto index = (int) nodes.size();

            {
                const auto changing = change (false);
                nodes.push_back ({ folder, read });
                nodes.back().outside = beyond != nullptr;
                way.push_back (index);
            }

            visit = { index, depth, true, false };

            // Hidden files are left out: half-written presets wait in hidden files beside them.
            juce::Array<juce::File> folders, files;

            for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories
                                                                                             | juce::File::ignoreHiddenFiles))
                (entry.isDirectory() ? folders : files).add (entry.getFile());

            sortByPath (folders);
            sortByPath (files);

            // The folder's own presets before what lies below it: they are listed so far while
            // that is walked.
            if (std::any_of (files.begin(), files.end(), [] (const juce::File& file) { return isPresetFileName (file.getFileName()); }))
            {
                const auto changing = change (true);

                for (const auto& file : files)
                    if (isPresetFileName (file.getFileName()))
                        nodes[(size_t) index].files.add (file);
            }

            bool allOfIt = true;

            // Each folder below is attached as it leaves the way, at once: whoever reads what
            // is listed so far finds it in one place or the other.
            for (const auto& sub : folders)
            {
                const auto child = list (sub, depth + 1, beyond, allOfIt);
                const auto changing = change (false);

                if (child >= 0)
                    attach (index, child);

                leaveWay (child);
            }

            visit.onTheWay = false;
            visit.whole = allOfIt;
            whole = whole && allOfIt;
            return index;
        }

        // The folders listed so far that hold presets, the folders above them, and the listed
        // folder, with the folders the walk is in the middle of (not attached yet).
        PresetFolderListing listedSoFar() const override
        {
            PresetFolderListing result;
            result.complete = false;

            if (way.empty())
            {
                result.tree.folder = topFolder;
                return result;
            }

            auto tree = copyHoldingPresets (way.front(), 0, result.folders);
            result.tree = tree.has_value() ? std::move (*tree) : PresetFolder { nodes[(size_t) way.front()].folder, {}, {} };

            if (result.folders.empty())
                result.folders.push_back (listedRead (way.front()));

            return result;
        }

        std::optional<PresetFolder> copyHoldingPresets (int index, int wayPosition, std::vector<ListedFolder>& folders) const
        {
            const auto& node = nodes[(size_t) index];
            PresetFolder copy { node.folder, {}, node.files };
            std::vector<ListedFolder> below;

            for (const auto child : node.children)
                if (auto sub = copyHoldingPresets (child, -1, below))
                    copy.subFolders.push_back (std::move (*sub));

            if (wayPosition >= 0 && (size_t) wayPosition + 1 < way.size())
                if (const auto next = way[(size_t) wayPosition + 1]; nodes[(size_t) next].parent < 0)
                    if (auto sub = copyHoldingPresets (next, wayPosition + 1, below))
                        copy.subFolders.push_back (std::move (*sub));

            if (copy.files.isEmpty() && copy.subFolders.empty() && index != way.front())
                return {};

            folders.push_back (listedRead (index));
            folders.insert (folders.end(), below.begin(), below.end());
            return copy;
        }

        ListedFolder listedRead (int index) const
        {
            const auto& node = nodes[(size_t) index];
            auto read = node.read;
            read.folder = node.folder;
            read.beyondLink = node.outside;
            return read;
        }

        // A link out of the own tree, met while that is walked: it stands there empty until
        // the own tree is done.
        int placeLinkOut (const juce::File& folder, const ListedFolder& read)
        {
            const auto changing = change (false);
            const auto index = (int) nodes.size();
            nodes.push_back ({ folder, read });
            nodes.back().linkOut = true;
            linksOut.push_back (index);
            return index;
        }

        // What lies beyond a link out takes its place, or it goes (listed elsewhere, cut).
        void walkLinkOut (int index)
        {
            const auto parent = nodes[(size_t) index].parent;
            const auto folder = nodes[(size_t) index].folder;
            int depth = 0;

            for (auto above = parent; above >= 0; above = nodes[(size_t) above].parent)
                ++depth;

            bool whole = true;
            const auto walked = list (folder, depth, nullptr, whole);
            const auto changing = change (false);
            leaveWay (walked);
            auto& siblings = nodes[(size_t) parent].children;
            const auto at = std::find (siblings.begin(), siblings.end(), index);

            if (walked >= 0)
            {
                *at = walked;
                nodes[(size_t) walked].parent = parent;
            }
            else
            {
                siblings.erase (at);
            }

            nodes[(size_t) index].parent = -1;
            nodes[(size_t) index].dropped = true;
        }

        bool isListed (int index) const
        {
            return nodes[(size_t) index].parent >= 0 && ! isDropped (index);
        }

        bool isVirtual (juce::uint64 device, const juce::File& folder)
        {
            const auto known = virtualDevices.find (device);

            if (known != virtualDevices.end())
                return known->second;

            return virtualDevices[device] = isVirtualFileSystem (folder);
        }

        // What changes the nodes holds soFar's lock; counted when it may change what is listed
        // so far (presets found, folders moved or dropped).
        std::unique_lock<std::mutex> change (bool counted)
        {
            if (soFar == nullptr)
                return {};

            std::unique_lock<std::mutex> hold (soFar->lock);

            if (counted)
                ++soFar->changes;

            return hold;
        }

        void showSoFar (bool shown)
        {
            if (soFar == nullptr)
                return;

            const std::lock_guard<std::mutex> hold (soFar->lock);

            if (shown)
                soFar->source = this;
            else if (soFar->source == this)
                soFar->source = nullptr;
            else
                return;

            ++soFar->changes;
        }

        // With the lock held: a folder whose walk is done (or that was met and left out).
        void leaveWay (int index)
        {
            if (index >= 0 && ! way.empty() && way.back() == index)
                way.pop_back();
        }

        bool isDropped (int index) const
        {
            for (; index >= 0; index = nodes[(size_t) index].parent)
                if (nodes[(size_t) index].dropped)
                    return true;

            return false;
        }

        // With the lock held.
        void attach (int parent, int child)
        {
            nodes[(size_t) parent].children.push_back (child);
            nodes[(size_t) child].parent = parent;
        }

        void detach (int index)
        {
            auto& node = nodes[(size_t) index];

            if (node.parent >= 0)
            {
                auto& siblings = nodes[(size_t) node.parent].children;
                siblings.erase (std::remove (siblings.begin(), siblings.end(), index), siblings.end());
                node.parent = -1;
            }
        }

        void drop (int index)
        {
            const auto changing = change (true);
            detach (index);
            nodes[(size_t) index].dropped = true;
        }

        // A listing moved, whole, to where the folder is met now: its paths follow it.
        int adopt (const Visit& visit, const juce::File& folder, bool& whole)
        {
            whole = whole && visit.whole;
            const auto changing = change (true);
            detach (visit.node);
            const auto from = nodes[(size_t) visit.node].folder.getFullPathName();    // a copy: relocate changes the folder
            relocate (visit.node, from, folder.getFullPathName());
            return visit.node;
        }

        void relocate (int index, const juce::String& from, const juce::String& to)
        {
            if (from == to)
                return;

            const auto moved = [&] (const juce::File& file) { return juce::File (to + file.getFullPathName().substring (from.length())); };
            auto& node = nodes[(size_t) index];
            node.folder = moved (node.folder);

            for (auto& file : node.files)
                file = moved (file);

            for (const auto child : node.children)
                relocate (child, from, to);
        }

        PresetFolder take (int index, std::vector<ListedFolder>& folders)
        {
            auto& node = nodes[(size_t) index];
            PresetFolder result { node.folder, {}, std::move (node.files) };

            // A link out not walked tells nothing of the own tree; its own list has it.
            if (node.linkOut)
                return result;

            folders.push_back (listedRead (index));

            for (const auto child : node.children)
                result.subFolders.push_back (take (child, folders));

            return result;
        }

        const juce::File topFolder;
        const juce::String rootPath;
        const std::function<bool (const juce::File&)>& keepGoing;
        const PresetWalk extent;
        PresetWalkSoFar* const soFar;
        std::set<FolderIdentity> aboveOrAtTop;
        std::map<FolderIdentity, Visit> visits;
        std::map<juce::uint64, bool> virtualDevices;
        std::vector<Node> nodes;
        std::vector<int> linksOut;
        std::vector<int> way;               // the folders being walked, the listed folder first
        bool walkingLinks = false, stopped = false;
    };

    // Where the tree lists that folder (by the path it is listed under), and how deep below
    // the top; null when it does not.
    template <typename Tree>
    Tree* findListed (Tree& top, const juce::File& folder, int& depth)
    {
        depth = 0;

        if (folder == top.folder)
            return &top;

        if (! folder.isAChildOf (top.folder))
            return nullptr;

        auto* level = &top;

        for (const auto& name : juce::StringArray::fromTokens (folder.getRelativePathFrom (top.folder), "/", {}))
        {
            const auto path = level->folder.getChildFile (name);
            const auto sub = std::find_if (level->subFolders.begin(), level->subFolders.end(),
                                           [&] (const PresetFolder& f) { return f.folder == path; });

            if (sub == level->subFolders.end())
                return nullptr;

            level = &*sub;
            ++depth;
        }

        return level;
    }
}

juce::File getPresetFolder()
{
    return documentsChild ("Audio/Presets/Korvalinder/KV Lumentrope");
}

juce::File getLegacyPresetFolder()
{
    return documentsChild ("Audio/Presets/Korvalinder/Praxilumenoktavaris");
}

juce::String getDefaultPresetFile()
{
    return getPresetFolder().getChildFile ("Default.kvrp").getFullPathName();
}

void findPresetFiles (juce::StringArray& out)
{
    out.clear();
    collectPresetFiles (getPresetFolder(), out);
    collectPresetFiles (getLegacyPresetFolder(), out);
}

void collectPresetFiles (juce::File folder, juce::StringArray& out)
{
    listPresetFolder (folder).appendFiles (out);
}

PresetFolder listPresetFolder (const juce::File& folder)
{
    return walkPresetFolder (folder).tree;
}

PresetFolderListing walkPresetFolder (const juce::File& folder, const std::function<bool (const juce::File&)>& keepGoing,
                                      PresetWalk extent, PresetWalkSoFar* soFar)
{
    return Walk (folder, keepGoing, extent, soFar).run (folder);
}

std::optional<PresetFolderListing> PresetWalkSoFar::listed() const
{
    const std::lock_guard<std::mutex> hold (lock);

    if (source == nullptr)
        return {};

    return source->listedSoFar();
}

int PresetWalkSoFar::getNumChanges() const
{
    const std::lock_guard<std::mutex> hold (lock);
    return changes;
}

namespace
{
    // A folder made since on the freed inode has other times: they tell it here, so the checks
    // of many folders are not slowed by opening each to read its generation.
    bool isUncertainOrChanged (const ListedFolder& read, juce::int64 certainBeforeNs)
    {
        return (read.isFolder && read.modifiedNs >= certainBeforeNs)
            || ! read.isUnchanged (readFolder (read.folder, Reading::withoutGeneration));
    }

    bool leadsToTheSameFolder (const ListedFolder& a, const ListedFolder& b)
    {
        return a.folder == b.folder && a.isFolder == b.isFolder && a.device == b.device && a.inode == b.inode && ! a.tellsApartFrom (b);
    }
}

bool PresetFolderListing::ownFoldersUnchanged (juce::int64 certainBeforeNs) const
{
    return std::none_of (folders.begin(), folders.end(), [&] (const ListedFolder& read)
    {
        return ! read.beyondLink && isUncertainOrChanged (read, certainBeforeNs);
    });
}

bool PresetFolderListing::linkedFoldersUnchanged (juce::int64 certainBeforeNs) const
{
    // Where each link leads is all that matters of it: what lies there is checked below.
    for (const auto& link : linksOut)
        if (! leadsToTheSameFolder (link, readFolder (link.folder, Reading::withoutGeneration)))
            return false;

    return std::none_of (folders.begin(), folders.end(), [&] (const ListedFolder& read)
    {
        return read.beyondLink && isUncertainOrChanged (read, certainBeforeNs);
    });
}

PresetFolderListing PresetFolderListing::ownPart() const
{
    PresetFolderListing own;
    own.tree = tree;
    own.linksOut = linksOut;
    own.complete = complete;

    for (const auto& read : folders)
        if (! read.beyondLink)
            own.folders.push_back (read);

    for (const auto& link : linksOut)
    {
        int depth = 0;

        if (auto* at = findListed (own.tree, link.folder, depth))
        {
            at->subFolders.clear();
            at->files.clear();
        }
    }

    return own;
}

bool PresetFolderListing::takeLinkedTrees (PresetFolderListing& own, const PresetFolderListing& linked)
{
    bool all = true;

    for (const auto& link : own.linksOut)
    {
        const auto same = std::find_if (linked.linksOut.begin(), linked.linksOut.end(),
                                        [&] (const ListedFolder& other) { return leadsToTheSameFolder (link, other); });

        if (same == linked.linksOut.end())
        {
            all = false;
            continue;
        }

        // Not in linked's tree: listed elsewhere, or cut; the same here.
        int depth = 0;
        if (const auto* tree = findListed (linked.tree, link.folder, depth))
            if (auto* into = findListed (own.tree, link.folder, depth))
                *into = *tree;

        for (const auto& read : linked.folders)
            if (read.beyondLink && (read.folder == link.folder || read.folder.isAChildOf (link.folder)))
                own.folders.push_back (read);
    }

    return all;
}

ListedFolder ListedFolder::now (const juce::File& folder)
{
    return readFolder (folder);
}

bool ListedFolder::isUnchanged (const ListedFolder& now) const noexcept
{
    return isFolder == now.isFolder && device == now.device && inode == now.inode && ! tellsApartFrom (now)
        && modifiedNs == now.modifiedNs && changedNs == now.changedNs;
}

bool ListedFolder::tellsApartFrom (const ListedFolder& other) const noexcept
{
    return (knowsGeneration && other.knowsGeneration && generation != other.generation)
        || (knowsBirth && other.knowsBirth && bornNs != other.bornNs);
}

bool ListedFolder::isSameFolder (const ListedFolder& now) const noexcept
{
    // The inode number alone is no name for a folder: ext4 and XFS give a deleted folder's
    // number to the next folder made. Where the file system keeps neither a generation nor a
    // birth time, a folder cannot be told from one made later, and none is taken for this one.
    const bool told = (knowsGeneration && now.knowsGeneration) || (knowsBirth && now.knowsBirth);

    return isFolder && now.isFolder && device == now.device && inode == now.inode && told && ! tellsApartFrom (now);
}

bool addWrittenPreset (PresetFolderListing& listing, const juce::File& file)
{
    const auto name = file.getFileName();

    if (name.startsWithChar ('.') || ! isPresetFileName (name))
        return false;

    // The nearest folder above the file that the listing holds, as the file system knows it
    // (the path written may lead through links the listing took another way), and the
    // folders the write made below it.
    juce::StringArray made;
    PresetFolder* listed = nullptr;
    int depth = 0;

    for (auto folder = file.getParentDirectory();; folder = folder.getParentDirectory())
    {
        auto listedAs = folder;

        if (const auto now = readFolder (folder); now.isFolder)
            for (const auto& read : listing.folders)
                if (read.isFolder && read.device == now.device && read.inode == now.inode && ! read.tellsApartFrom (now))
                {
                    listedAs = read.folder;
                    break;
                }

        if ((listed = findListed (listing.tree, listedAs, depth)) != nullptr)
            break;

        if (folder.getParentDirectory() == folder)
            return false;

        made.insert (0, folder.getFileName());
    }

    if (depth + made.size() > maxFolderDepth
         || std::any_of (made.begin(), made.end(), [] (const juce::String& folderName) { return folderName.startsWithChar ('.'); }))
        return false;

    bool changed = false;

    for (const auto& folderName : made)
    {
        const auto path = listed->folder.getChildFile (folderName);
        auto& subs = listed->subFolders;
        auto at = std::find_if (subs.begin(), subs.end(), [&] (const PresetFolder& sub) { return sub.folder == path; });

        if (at == subs.end())
        {
            at = subs.insert (std::find_if (subs.begin(), subs.end(), [&] (const PresetFolder& sub) { return comesBefore (path, sub.folder); }),
                              PresetFolder { path, {}, {} });
            listing.folders.push_back (readFolder (path));
            changed = true;
        }

        listed = &*at;
    }

    const auto path = listed->folder.getChildFile (name);

    if (listed->files.contains (path))
        return changed;

    int at = 0;

    while (at < listed->files.size() && ! comesBefore (path, listed->files.getReference (at)))
        ++at;

    listed->files.insert (at, path);
    return true;
}

namespace
{
    using KeepGoing = std::function<bool (const juce::File&)>;

    bool mayRead (const KeepGoing& keepGoing, const juce::File& folder)
    {
        return keepGoing == nullptr || keepGoing (folder);
    }

    const ListedFolder* findRead (const PresetFolderListing& listing, const juce::File& folder)
    {
        for (const auto& read : listing.folders)
            if (read.isFolder && read.folder == folder)
                return &read;

        return nullptr;
    }

    juce::File movedPath (const juce::File& file, const FolderMove& move)
    {
        if (file == move.from)
            return move.to;

        return move.to.getChildFile (file.getRelativePathFrom (move.from));
    }

    void relocate (PresetFolder& level, const FolderMove& move)
    {
        level.folder = movedPath (level.folder, move);

        for (auto& file : level.files)
            file = movedPath (file, move);

        for (auto& sub : level.subFolders)
            relocate (sub, move);
    }

    // Folders are mostly moved within a few levels of where they were: the tree is searched
    // nearest its top first. Entries are told by what the folder's listing says of them (kind,
    // inode), so only the one that may be it is looked up. The inode is held by one folder at a
    // time: one that stands on it and is another folder means the wanted one is gone.
    juce::File searchOwnTree (const juce::File& top, const ListedFolder& wanted, const KeepGoing& keepGoing)
    {
        std::deque<juce::String> waiting { top.getFullPathName() };
        int lookedAt = 0;

        while (! waiting.empty())
        {
            const auto folder = waiting.front();
            waiting.pop_front();

            if (! mayRead (keepGoing, juce::File (folder)))
                return {};

            auto* dir = ::opendir (folder.toRawUTF8());

            if (dir == nullptr)
                continue;

            struct Closer { DIR* dir; ~Closer() { ::closedir (dir); } } closer { dir };

            while (const auto* entry = ::readdir (dir))
            {
                // Hidden folders (and . and ..) and links are left out, as the walks leave them.
                if (entry->d_name[0] == '.' || (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN))
                    continue;

                if (++lookedAt > maxFoldersSearched)
                    return {};

                struct stat info {};
                const bool known = entry->d_type == DT_DIR && (juce::uint64) entry->d_ino != wanted.inode;

                if (! known && (::fstatat (::dirfd (dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || ! S_ISDIR (info.st_mode)))
                    continue;

                const auto path = folder + "/" + juce::String::fromUTF8 (entry->d_name);

                if (! known && (juce::uint64) info.st_dev == wanted.device && (juce::uint64) info.st_ino == wanted.inode)
                    return wanted.isSameFolder (readFolder (juce::File (path))) ? juce::File (path) : juce::File();

                waiting.push_back (path);
            }
        }

        return {};
    }

    juce::File findBeside (const juce::File& folder, const ListedFolder& wanted, const KeepGoing& keepGoing)
    {
        if (! mayRead (keepGoing, folder))
            return {};

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findDirectories
                                                                                     | juce::File::ignoreHiddenFiles))
        {
            // Only the one on the wanted inode is opened for its generation.
            const auto read = readFolder (entry.getFile(), Reading::withoutGeneration);

            if (read.device == wanted.device && read.inode == wanted.inode)
                return wanted.isSameFolder (readFolder (entry.getFile())) ? entry.getFile() : juce::File();
        }

        return {};
    }

    template <typename Folders>
    auto findSub (Folders& subs, const juce::File& folder)
    {
        return std::find_if (subs.begin(), subs.end(), [&] (const PresetFolder& sub) { return sub.folder == folder; });
    }

    void insertSorted (std::vector<PresetFolder>& subs, PresetFolder&& folder)
    {
        const auto at = std::find_if (subs.begin(), subs.end(), [&] (const PresetFolder& sub) { return comesBefore (folder.folder, sub.folder); });
        subs.insert (at, std::move (folder));
    }
}

juce::File followMovedFolders (const PresetFolderListing& listing, const juce::File& file, std::vector<FolderMove>& moves,
                               const std::function<bool (const juce::File&)>& keepGoing)
{
    moves.clear();
    const auto& top = listing.tree.folder;

    if (! file.isAChildOf (top))
        return {};

    // The listed folder itself stands where it stood; what moved lies below it.
    if (const auto* read = findRead (listing, top); read == nullptr || ! read->isSameFolder (readFolder (top)))
        return {};

    juce::Array<juce::File> way;

    for (auto folder = file.getParentDirectory(); folder != top; folder = folder.getParentDirectory())
        way.insert (0, folder);

    auto here = top;

    for (const auto& listedAt : way)
    {
        const auto* read = findRead (listing, listedAt);

        if (read == nullptr)
            return {};

        const auto named = here.getChildFile (listedAt.getFileName());
        auto at = named;

        if (! read->isSameFolder (readFolder (at)))
        {
            if ((at = findBeside (here, *read, keepGoing)) == juce::File() && (at = searchOwnTree (top, *read, keepGoing)) == juce::File())
            {
                moves.clear();
                return {};
            }

            moves.push_back ({ named, at });
        }

        here = at;
    }

    const auto there = here.getChildFile (file.getFileName());

    if (moves.empty() || ! there.existsAsFile())
    {
        moves.clear();
        return {};
    }

    return there;
}

bool moveListedFolder (PresetFolderListing& listing, const FolderMove& move)
{
    auto& tree = listing.tree;

    if (move.from == move.to || move.to.isAChildOf (move.from) || ! move.to.isAChildOf (tree.folder))
        return false;

    int depth = 0;
    auto* parent = findListed (tree, move.from.getParentDirectory(), depth);

    if (parent == nullptr || findSub (parent->subFolders, move.from) == parent->subFolders.end()
         || findListed (tree, move.to, depth) != nullptr)
        return false;

    // The nearest listed folder above to, and the names of the folders between.
    juce::StringArray between;
    const auto listedAbove = [&]
    {
        between.clear();

        for (auto folder = move.to.getParentDirectory();; folder = folder.getParentDirectory())
        {
            if (auto* listed = findListed (tree, folder, depth))
                return listed;

            between.insert (0, folder.getFileName());
        }
    };

    const auto from = findSub (parent->subFolders, move.from);
    auto moved = std::move (*from);
    parent->subFolders.erase (from);
    relocate (moved, move);

    // Looked up after the erase, which may have moved it.
    auto* into = listedAbove();

    for (const auto& name : between)
    {
        const auto path = into->folder.getChildFile (name);
        insertSorted (into->subFolders, PresetFolder { path, {}, {} });
        listing.folders.push_back (readFolder (path));
        into = &*findSub (into->subFolders, path);
    }

    insertSorted (into->subFolders, std::move (moved));

    const auto follow = [&move] (ListedFolder& read)
    {
        if (read.folder == move.from || read.folder.isAChildOf (move.from))
            read.folder = movedPath (read.folder, move);
    };

    std::for_each (listing.folders.begin(), listing.folders.end(), follow);
    std::for_each (listing.linksOut.begin(), listing.linksOut.end(), follow);
    return true;
}

bool PresetFolder::holdsPresets() const
{
    return ! files.isEmpty()
        || std::any_of (subFolders.begin(), subFolders.end(), [] (const PresetFolder& sub) { return sub.holdsPresets(); });
}

void PresetFolder::appendFiles (juce::StringArray& out) const
{
    for (const auto& sub : subFolders)
        sub.appendFiles (out);

    for (const auto& file : files)
        out.add (file.getFullPathName());
}

bool isPresetFileName (const juce::String& fileName)
{
    // The file systems the presets came from ignore case, so the pattern does too.
    for (const auto& pattern : juce::StringArray::fromTokens (presetFilePattern, ",", {}))
        if (fileName.matchesWildcard (pattern, true))
            return true;

    return false;
}

juce::Result readPresetFile (const juce::File& file, juce::MemoryBlock& bytes)
{
    bytes.reset();

    if (file == juce::File())
        return juce::Result::fail ("no file was given");

    const auto name = file.getFullPathName();
    const auto* path = name.toRawUTF8();

    // What stands there is looked at before it is opened: opening a pipe waits for a writer
    // that may never come. (The framework's isDirectory also says so for a socket.)
    struct stat info {};

    if (::stat (path, &info) != 0)
    {
        if (errno == ENOENT)
            return juce::Result::fail (name + " does not exist");

        return juce::Result::fail (name + " could not be opened (" + juce::String (std::strerror (errno)) + ")");
    }

    const auto kindRefusal = [&] (const struct stat& st)
    {
        return juce::Result::fail (S_ISDIR (st.st_mode) ? name + " is a folder"
                                                        : name + " is not a regular file (a device, a pipe or a socket)");
    };

    if (! S_ISREG (info.st_mode))
        return kindRefusal (info);

    const auto tooLarge = juce::Result::fail (name + " is larger than "
                                              + juce::String (maxPresetFileBytes / (1024 * 1024)) + " MiB");

    if (info.st_size > maxPresetFileBytes)
        return tooLarge;

    // Opened without waiting, and looked at once more: what stands there may have changed.
    const int fd = ::open (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return juce::Result::fail (name + " could not be opened (" + juce::String (std::strerror (errno)) + ")");

    struct Closer { int fd; ~Closer() { ::close (fd); } } closer { fd };

    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return kindRefusal (info);

    // At most one byte more than allowed: a file that grew since its size was taken is
    // still refused, and nothing larger is ever held.
    constexpr size_t limit = (size_t) maxPresetFileBytes + 1;
    juce::MemoryOutputStream out;
    juce::HeapBlock<char> buffer (65536);

    while (out.getDataSize() < limit)
    {
        const auto wanted = juce::jmin ((size_t) 65536, limit - out.getDataSize());
        const auto got = ::read (fd, buffer, wanted);

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
        {
            return juce::Result::fail (name + " could not be read (" + juce::String (std::strerror (errno)) + ")");
        }

        if (got == 0)
            break;

        out.write (buffer, (size_t) got);
    }

    if ((juce::int64) out.getDataSize() > maxPresetFileBytes)
        return tooLarge;

    if (out.getDataSize() == 0)
        return juce::Result::fail (name + " is empty");

    bytes = out.getMemoryBlock();
    return juce::Result::ok();
}
