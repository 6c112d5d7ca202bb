#pragma once

#include <juce_core/juce_core.h>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

/*
    Where presets live and how they are found: the preset folder and the older one under
    the user's documents folder, the default preset, the listing the preset menu shows,
    and reading a preset file within a sane size.

    Threads: any one thread at a time per call (they touch the file system and share
    nothing); the preset menus list through PresetListing, whose walks run on its own thread.
*/

/** The commands of the preset menu, posted to the instance's command queue. */
namespace PresetCommandIds
{
    extern const juce::Identifier overrideCurrentPreset;          // "Override current preset"
    extern const juce::Identifier saveHiddenPreset;               // "Save hidden preset"
    extern const juce::Identifier savePresetToDefaultDirectory;   // "Save preset to default directory"
    extern const juce::Identifier savePresetAsDefault;            // "Save preset as default"
    extern const juce::Identifier loadHiddenPreset;               // "Load hidden preset"
}

/** The files the preset menu lists and the load dialog offers. */
extern const char* const presetFilePattern;

/** The ending of the plug-in's own preset files. */
extern const char* const presetFileExtension;

/** Larger files are refused before anything is read: no preset comes near this. */
constexpr juce::int64 maxPresetFileBytes = 16 * 1024 * 1024;

/** Where presets are saved and listed from. */
juce::File getPresetFolder();

/** An older folder that is listed but never written. */
juce::File getLegacyPresetFolder();

/** The full path of "Default.kvrp" in the preset folder. */
juce::String getDefaultPresetFile();

/** Every preset file under the preset folder, then every one under the older folder. */
void findPresetFiles (juce::StringArray& out);

/** One folder's presets as the preset menu shows them: its sub-folders, then its own
    preset files, each level sorted by full path ignoring case. */
struct PresetFolder
{
    juce::File folder;
    std::vector<PresetFolder> subFolders;
    juce::Array<juce::File> files;

    /** Whether any preset lies in it or below it. */
    bool holdsPresets() const;

    /** Appends the full paths of the preset files in it and below it, each sub-folder's
        (depth first) before its own. */
    void appendFiles (juce::StringArray& out) const;
};

/** The preset folders and files under folder, hidden ones left out. A folder that links
    lead to more than once (also from below itself) is listed once, where it is met first,
    unless the depth limit cut that walk short: then it is listed only where it is met
    higher up, whole. Links to folder itself or to a folder above it are not followed.
    Everything below folder is listed, and met first; what lies beyond a link that leads out
    of it is walked after that, link by link in listing order, within a budget of folders
    and time of its own, one per such link. Folders of the kernel's virtual file systems
    (/proc, /sys and the like) hold no presets and are never walked.
*/
PresetFolder listPresetFolder (const juce::File& folder);

/** A folder a listing read: the path it is listed under and what the file system said of
    it just before its entries were read. */
struct ListedFolder
{
    juce::File folder;
    bool isFolder = false;                      // false: no folder stood there
    juce::uint64 device = 0, inode = 0;
    juce::int64 modifiedNs = 0, changedNs = 0;  // since 1970, wall clock
    juce::uint32 generation = 0;                // the inode's, where the file system keeps one
    juce::int64 bornNs = 0;                     // since 1970, where the file system keeps it
    bool knowsGeneration = false, knowsBirth = false;
    bool beyondLink = false;                    // reached through a link out of the listed folder

    /** What stands at that path now (links followed). */
    static ListedFolder now (const juce::File& folder);

    /** The same folder with the same times: its entries are as they were when it was read,
        unless they changed within the file system's time resolution of that reading. */
    bool isUnchanged (const ListedFolder& now) const noexcept;

    /** Whether the folder read as now (at whatever path) is this one, renamed or moved perhaps:
        the same device and inode, and the same generation and birth time where both readings
        know them, one of those known to both. A folder made on the inode number of a deleted
        one is not it; where the file system keeps neither, no folder is taken for it. */
    bool isSameFolder (const ListedFolder& now) const noexcept;

    /** Whether a generation or a birth time that both readings know differs: whatever the
        inode numbers say, they are two folders. */
    bool tellsApartFrom (const ListedFolder& other) const noexcept;
};

/** listPresetFolder's tree with every folder the walk read for it, the listed folder first
    (also when it is missing), then the rest of its own in listing order, then those beyond
    its links out. */
struct PresetFolderListing
{
    PresetFolder tree;
    std::vector<ListedFolder> folders;
    std::vector<ListedFolder> linksOut;     // the links out of the folder's own tree, as met: where each leads now
    bool complete = true;                   // false: keepGoing stopped the walk

    /** Whether what was read of the folder's own tree (nothing beyond its links out) is as
        it was, read with certainty before certainBeforeNs (wall clock, as file times). */
    bool ownFoldersUnchanged (juce::int64 certainBeforeNs) const;

    /** Whether what was read beyond the links out is as it was (the same). */
    bool linkedFoldersUnchanged (juce::int64 certainBeforeNs) const;

    /** This listing without what lies beyond the links out: they stand empty, as a walk of
        the own tree alone lists them. */
    PresetFolderListing ownPart() const;

    /** The tree beyond each link out of own, taken from linked where that lists the same link
        leading to the same folder. Returns whether every link out of own found its tree. */
    static bool takeLinkedTrees (PresetFolderListing& own, const PresetFolderListing& linked);
};

/** How far a walk goes. */
enum class PresetWalk
{
    ownFolders,         // the folder's own tree: links out of it are listed as empty folders, not walked
    everything          // its own tree, then what lies beyond its links out
};

/** What a walk of a folder's own tree has listed so far, so that its presets can be shown
    before it is done, however large the tree. Given to walkPresetFolder; any thread may ask it
    meanwhile. */
class PresetWalkSoFar
{
public:
    /** The own tree as listed so far: the folders that hold presets and those above them, the
        folders the walk is in the middle of included, each with what the file system said of
        it; incomplete. Nothing while no walk of an own tree is under way. The walk holds this
        up only while it changes its listing in memory, never while it reads a folder. */
    std::optional<PresetFolderListing> listed() const;

    /** Counts the changes of what listed gives, over every walk given this. */
    int getNumChanges() const;

    /** The walk's side: it holds the lock while it changes its listing, counts each change
        that may change what listed gives, and stands as the source while it walks its own
        tree. */
    struct Source
    {
        virtual ~Source() = default;
        virtual PresetFolderListing listedSoFar() const = 0;
    };

    mutable std::mutex lock;
    const Source* source = nullptr;
    int changes = 0;
};

/** listPresetFolder, keeping what tells later whether the folders changed. keepGoing, when
    given, is asked before each folder with the folder it would read next; once it answers
    false the walk stops, incomplete. soFar, when given, shows what the own tree's walk listed
    so far. */
PresetFolderListing walkPresetFolder (const juce::File& folder, const std::function<bool (const juce::File&)>& keepGoing = {},
                                      PresetWalk extent = PresetWalk::everything, PresetWalkSoFar* soFar = nullptr);

/** A folder that a listing lists at from and that now stands at to. */
struct FolderMove
{
    juce::File from, to;
};

/** Where a preset file that listing lists stands now, when it is gone because folders on its
    way were renamed or moved within the listed folder: each folder on the way is looked for as
    the file system knows it (ListedFolder::isSameFolder with its listed reading), first under
    its listed name, then among the folders beside that name, then through the listed folder's
    own tree nearest its top first (links and hidden folders left out, at most
    maxFoldersSearched folders looked at). Reads only those folders, however large the tree.
    moves gets the moves found, highest first, each from the path the one before it made. None
    when the file is not found so (or is where it was), also when a folder made since stands on
    the inode of a listed one that is gone. keepGoing, when given, is asked before each folder
    whose entries are read; once it answers false the search ends, finding nothing. */
juce::File followMovedFolders (const PresetFolderListing& listing, const juce::File& file, std::vector<FolderMove>& moves,
                               const std::function<bool (const juce::File&)>& keepGoing = {});

/** How many folders followMovedFolders looks at at most, searching the tree for one that moved
    (a few hundred milliseconds' worth on a disk that answers at once). */
constexpr int maxFoldersSearched = 32768;

/** Lists the folder listed at move.from (and all listed below it) at move.to, where a walk
    would list it now, with the folders between to and the nearest listed folder above it.
    Returns whether the listing changed: false when from is not listed, to is listed already
    or lies outside the listed folder or inside from. */
bool moveListedFolder (PresetFolderListing& listing, const FolderMove& move);

/** Puts a preset file that was just written where a walk would now list it, without walking:
    in the listed folder that holds it (found as the file system knows it, also through a
    link) and in the folders the write made below that one. Other files, hidden ones, and
    files in no listed folder or beyond the depth limit change nothing. Returns whether the
    listing changed. */
bool addWrittenPreset (PresetFolderListing& listing, const juce::File& file);

/** Appends the preset files under folder: each sub-folder's files (depth first) before the
    folder's own, each level sorted by full path ignoring case. Endings match in any case.
*/
void collectPresetFiles (juce::File folder, juce::StringArray& out);

/** Whether the file's name matches the preset pattern, in any case. */
bool isPresetFileName (const juce::String& fileName);

/** Reads a whole preset file. Fails, with the reason, for a missing, unreadable, empty or
    oversized file; an oversized one is refused before its content is read.
*/
juce::Result readPresetFile (const juce::File& file, juce::MemoryBlock& bytes);
