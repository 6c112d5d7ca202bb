#pragma once

#include <juce_core/juce_core.h>
#include <vector>

/*
    Where presets live and how they are found: the preset folder and the older one under
    the user's documents folder, the default preset, the listing the preset menu shows,
    and reading a preset file within a sane size.

    Threads: message thread (they touch the file system; nothing is shared).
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
    Everything below folder is listed; what lies beyond a link that leads out of it is
    listed within a budget of folders and time of its own, one per such link.
*/
PresetFolder listPresetFolder (const juce::File& folder);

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
