#pragma once

#include "core/PresetFiles.h"
#include <juce_events/juce_events.h>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

/**
    The preset folders as the preset menus list them, one listing for the whole process: a
    walk of the folders serves every menu of every instance until the folders change. The
    walks run on a thread of their own, so that a preset folder with links to large trees (a
    disk's /usr, a network share) never holds up an editor.

    A walk comes in two stages. The folders' own trees (nothing beyond their links out) are
    walked first and listed at once, with what the last listing had beyond each link that
    still leads where it led; that answers a request, so a menu that waits for it (at most
    menuWaitMs) shows the folders as they are now. What lies beyond the links is walked
    after that, and only when it changed or a link leads elsewhere, and listed when walked;
    a request made meanwhile is answered in the middle of that walk.

    While there is no listing of the folders yet, their own trees' walk lists what it has
    found as it goes: at once when it finds the first presets, then every progressMs while it
    finds more, and whenever a request is not answered in its wait (read from the walk as it
    stands, even while it waits for a slow disk). So a menu is never empty once presets were
    found, however large the folders.

    The own folders changed when a folder the last walk read there says otherwise now
    (another folder there, other times), when one of them changed within moments of its
    reading (file times are too coarse to tell then), or when the documents folder moved;
    the trees beyond the links the same way, and when a link leads to another folder. A
    preset the plug-in writes goes into the listing at once, so the list never lacks it,
    whichever walk runs.

    A preset chosen from a menu whose folders were renamed or moved meanwhile is looked for on a
    thread of its own (searchMoved), the menu waiting for it no longer than for a listing.

    Threads: the public calls on the message thread; the checks and walks on the listing's own
    thread ("KV preset listing"), started by the first request, the searches for moved folders
    on another ("KV preset search"), started by the first search; listeners are told on the
    message thread after each request is answered and each search has ended.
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
        juce::int64 ownWalkStartedNs = 0;   // wall clock, as file times
        juce::int64 linksWalkStartedNs = 0; // of the walk that listed what lies beyond the links
        bool linksListed = false;           // false: a link out is not walked yet (its tree is empty or as it was)
        bool ownListed = true;              // false: what the walk of the own trees has found so far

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

    /** How much of the folders an answer has listed afresh. */
    enum class Answer
    {
        ownFolders,     // the own trees; the links' trees may follow
        everything      // the links' trees too
    };

    /** Has the folders checked, and walked again when they changed, and waits up to
        maxWaitMs for that. For the own folders: once a wait ran out, none waits again until
        that request is answered, and none waits while their last walk took longer than
        maxWaitMs (folders that take long to walk are listed when the walk is done). Not
        answered by then, a first walk of the folders under way has what it found so far listed.
        Returns the request's number, for hasChecked. */
    juce::uint64 requestCheck (int maxWaitMs, Answer until = Answer::ownFolders);

    /** Whether that request was answered that far: getListing is at least as fresh. */
    bool hasChecked (juce::uint64 request, Answer until = Answer::ownFolders) const;

    /** Where a preset file that shown listed, and that is gone, stands in now: the folder
        that held it moved (renamed, or moved within the folders) and now holds the same
        name. None when that is not so. */
    static juce::File findMoved (const Listing& shown, const Listing& now, const juce::File& file);

    /** Where a preset file that shown listed, and that is gone, stands now when folders on
        its way were renamed or moved within the folders (followMovedFolders: only the folders
        needed are read, whatever the walks are doing); the listing then lists them where they
        stand, at once. None when that is not so. Any thread; it reads the disk for as long as
        that takes (searchMoved keeps that off the message thread). */
    juce::File followMoved (const Listing& shown, const juce::File& file);

    /** One followMoved, made on the listing's search thread. */
    class MovedSearch
    {
    public:
        /** Whether the search has ended. */
        bool isDone() const;

        /** Once done: where the preset stands now, or none. */
        juce::File getFound() const;

        /** Waits up to maxWaitMs for the end; returns whether it came. */
        bool waitUntilDone (int maxWaitMs) const;

    private:
        friend class PresetListing;

        Ptr shown;
        juce::File file;
        mutable std::mutex lock;
        mutable std::condition_variable ended;
        bool done = false;
        juce::File found;
    };

    /** followMoved, on a thread of its own ("KV preset search"), so that a search of many
        folders, or of a slow or hung disk, never holds up the message thread: waits up to
        maxWaitMs for it. Listeners are told when it ends (the listing listing the folders
        where they stand). A search let go by its last holder before it began is not made;
        searches are made in the order asked for, whatever the walks are doing. */
    std::shared_ptr<const MovedSearch> searchMoved (Ptr shown, const juce::File& file, int maxWaitMs);

    /** The plug-in has just written that file: a preset there is listed at once, where a walk
        would list it. */
    void fileWritten (const juce::File& file);

    /** How many times the folders were walked (in one or both stages) for the requests
        (tests, benchmarks). */
    int getNumWalks() const noexcept         { return walks.load(); }

    /** Called on the listing's thread before each folder a walk reads, with that folder
        (tests hold a walk there, as a slow or hung disk would). */
    void setBeforeEachFolder (std::function<void (const juce::File&)> call);

    /** The same for each folder a search (searchMoved) reads the entries of, on its thread. */
    void setBeforeEachSearchedFolder (std::function<void (const juce::File&)> call);

    /** How long a preset menu waits for a listing before it shows the last one. */
    static constexpr int menuWaitMs = 250;

    /** Folder times within this much before a walk began tell nothing: another change in the
        same tick of the file system's clock would leave them as they are (FAT counts 2 s). */
    static constexpr juce::int64 uncertainTimesNs = 3000000000;

    /** How often a first walk of the folders lists what it has found so far, unless asked. */
    static constexpr double progressMs = 100.0;

private:
    struct Folders
    {
        juce::File presets, legacy;

        static Folders now();
        bool operator== (const Folders& other) const noexcept  { return presets == other.presets && legacy == other.legacy; }
    };

    void run() override;
    void answerRequest();
    bool walkLinks (const Listing& last);
    void publish (std::shared_ptr<Listing> made);      // with the lock held
    bool ownFoldersUpToDate (const Listing& listing, const Folders& folders) const;
    static bool linksUpToDate (const Listing& listing);
    std::shared_ptr<Listing> walkOwnFolders (const Folders& folders, const Ptr& last);
    bool beforeFolder (const juce::File& folder);
    bool progressDue();
    void showWalkedSoFar();
    static bool isFor (const Listing& listing, const Folders& folders);
    juce::File followMoved (const Listing& shown, const juce::File& file, const std::function<bool (const juce::File&)>& keepGoing);
    void makeSearch (MovedSearch& search, const std::function<bool()>& keepGoing);

    // Makes the searches asked for, one at a time, in that order.
    class SearchThread  : public juce::Thread
    {
    public:
        explicit SearchThread (PresetListing& owner);
        ~SearchThread() override;

        void add (std::weak_ptr<MovedSearch> search);
        void stop();

    private:
        void run() override;

        PresetListing& listing;
        std::mutex lock;
        std::condition_variable wake;
        std::deque<std::weak_ptr<MovedSearch>> waiting;
    };

    static bool add (Listing& listing, const juce::File& written);
    static bool move (Listing& listing, const FolderMove& moved);
    static void listFiles (Listing& listing);

    mutable std::mutex lock;
    std::condition_variable wake, answeredRequest;
    Ptr listing;
    Folders wanted;
    juce::uint64 requested = 0, taken = 0, answered = 0, settled = 0, overdue = 0;
    double lastOwnWalkMs = 0.0, lastProgressMs = 0.0;
    PresetWalkSoFar walkSoFar;                  // a first walk's, while under way
    std::shared_ptr<const Listing> firstWalkBase;   // what walkSoFar completes, null when no first walk is under way
    bool firstWalkOfLegacy = false;             // walkSoFar is the older folder's (the preset folder's is in firstWalkBase)
    int changesShown = -1;                      // of walkSoFar, as last listed
    bool walking = false, walkedForRequests = false;
    juce::Array<juce::File> writtenMeanwhile;   // while the folders are being walked
    std::vector<FolderMove> movedMeanwhile; // the same
    std::function<void (const juce::File&)> beforeEachFolder, beforeEachSearchedFolder;
    std::atomic<int> walks { 0 };
    SearchThread searcher { *this };

    JUCE_DECLARE_NON_COPYABLE (PresetListing)
};
