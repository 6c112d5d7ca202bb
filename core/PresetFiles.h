#pragma once

#include <juce_core/juce_core.h>
#include <functional>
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
    bool beyondLink = false;                    // reached through a link out of the listed folder

    /** What stands at that path now (links followed). */
    static ListedFolder now (const juce::File& folder);

    /** The same folder with the same times: its entries are as they were when it was read,
        unless they changed within the file system's time resolution of that reading. */
    bool isUnchanged (const ListedFolder& now) const noexcept;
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

/** listPresetFolder, keeping what tells later whether the folders changed. keepGoing, when
    given, is asked before each folder; once it answers false the walk stops, incomplete. */
PresetFolderListing walkPresetFolder (const juce::File& folder, const std::function<bool()>& keepGoing = {},
                                      PresetWalk extent = PresetWalk::everything);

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
