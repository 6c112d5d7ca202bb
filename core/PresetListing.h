#pragma once

#include "core/PresetFiles.h"
#include <juce_events/juce_events.h>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

/**
    The preset folders as the preset menus list them, one listing for the whole process: a
    walk of the folders serves every menu of every instance until the folders change. The
    walks run on a thread of their own, so that a preset folder with links to large trees (a
    disk's /usr, a network share) never holds up an editor: a menu waits for a listing at
    most menuWaitMs, and shows the last one when that runs out; the new one follows.

    The folders changed when a folder the last walk read says otherwise now (another folder
    there, other times), when one of them changed within moments of its reading (file times
    are too coarse to tell then), or when the documents folder moved. A preset the plug-in
    writes goes into the listing at once, so the list never lacks it, whichever walk runs.

    Threads: the public calls on the message thread; the checks and walks on the listing's own
    thread ("KV preset listing"), started by the first request; listeners are told on the
    message thread after each request is answered.
*/
class PresetListing  : public juce::ChangeBroadcaster,
                       private juce::Thread
{
public:
    /** Both folders as listed at one time; never changed once made. */
    struct Listing
    {
        PresetFolderListing presets, legacy;
        juce::StringArray files;            // as findPresetFiles lists them
        juce::int64 walkStartedNs = 0;      // wall clock, as file times

        /** The tree of the preset folder or of the older folder; null for any other folder. */
        const PresetFolder* treeOf (const juce::File& folder) const noexcept;
    };

    using Ptr = std::shared_ptr<const Listing>;

    /** The listing of this process, made when first asked for. It goes when its last holder
        lets it go (each plug-in instance holds it), its walk stopped. */
    static std::shared_ptr<PresetListing> getShared();

    PresetListing();
    ~PresetListing() override;

    /** The last listing of the preset folders where they are now, or null when there is none
        yet. Reads no folder. */
    Ptr getListing() const;

    /** Has the folders checked, and walked again when they changed, and waits up to
        maxWaitMs for that. Once a wait ran out, none waits again until that request is
        answered, and none waits while the last walk took longer than maxWaitMs (folders that
        take long to walk are listed when the walk is done). Returns the request's number, for
        hasChecked. */
    juce::uint64 requestCheck (int maxWaitMs);

    /** Whether that request was answered: getListing is at least as fresh. */
    bool hasChecked (juce::uint64 request) const;

    /** The plug-in has just written that file: a preset there is listed at once, where a walk
        would list it. */
    void fileWritten (const juce::File& file);

    /** How many walks were made (tests, benchmarks). */
    int getNumWalks() const noexcept         { return walks.load(); }

    /** How long a preset menu waits for a listing before it shows the last one. */
    static constexpr int menuWaitMs = 250;

    /** Folder times within this much before a walk began tell nothing: another change in the
        same tick of the file system's clock would leave them as they are (FAT counts 2 s). */
    static constexpr juce::int64 uncertainTimesNs = 3000000000;

private:
    struct Folders
    {
        juce::File presets, legacy;

        static Folders now();
        bool operator== (const Folders& other) const noexcept  { return presets == other.presets && legacy == other.legacy; }
    };

    void run() override;
    bool isUpToDate (const Listing& listing, const Folders& folders) const;
    std::shared_ptr<Listing> walk (const Folders& folders) const;
    static bool isFor (const Listing& listing, const Folders& folders);
    static bool add (Listing& listing, const juce::File& written);
    static void listFiles (Listing& listing);

    mutable std::mutex lock;
    std::condition_variable wake, answeredRequest;
    Ptr listing;
    Folders wanted;
    juce::uint64 requested = 0, taken = 0, answered = 0, overdue = 0;
    double lastWalkMs = 0.0;
    juce::Array<juce::File> writtenMeanwhile;   // while a request is being answered
    std::atomic<int> walks { 0 };

    JUCE_DECLARE_NON_COPYABLE (PresetListing)
};
