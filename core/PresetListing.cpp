#include "core/PresetListing.h"

#include <chrono>
#include <time.h>

namespace
{
    std::mutex sharedLock;
    std::weak_ptr<PresetListing> sharedListing;

    juce::int64 wallClockNs()
    {
        timespec now {};
        ::clock_gettime (CLOCK_REALTIME, &now);
        return (juce::int64) now.tv_sec * 1000000000 + (juce::int64) now.tv_nsec;
    }
}

std::shared_ptr<PresetListing> PresetListing::getShared()
{
    const std::lock_guard<std::mutex> hold (sharedLock);
    auto shared = sharedListing.lock();

    if (shared == nullptr)
    {
        shared = std::make_shared<PresetListing>();
        sharedListing = shared;
    }

    return shared;
}

PresetListing::PresetListing()
    : juce::Thread ("KV preset listing")
{
}

PresetListing::~PresetListing()
{
    // A search stops at the next folder it would read, before what it uses goes.
    searcher.stop();

    {
        const std::lock_guard<std::mutex> hold (lock);
        signalThreadShouldExit();
    }

    wake.notify_all();

    // A walk stops at the next folder it would read. Joined however long that takes, never
    // killed: JUCE 7.0.5 kills a thread that outlives stopThread's timeout, which aborts the host.
    stopThread (-1);
}

PresetListing::Folders PresetListing::Folders::now()
{
    return { getPresetFolder(), getLegacyPresetFolder() };
}

const PresetFolder* PresetListing::Listing::treeOf (const juce::File& folder) const noexcept
{
    if (folder == presets.tree.folder)
        return &presets.tree;

    if (folder == legacy.tree.folder)
        return &legacy.tree;

    return nullptr;
}

bool PresetListing::isFor (const Listing& made, const Folders& folders)
{
    return made.presets.tree.folder == folders.presets && made.legacy.tree.folder == folders.legacy;
}

PresetListing::Ptr PresetListing::getListing() const
{
    const auto folders = Folders::now();
    const std::lock_guard<std::mutex> hold (lock);
    return listing != nullptr && isFor (*listing, folders) ? listing : nullptr;
}

juce::uint64 PresetListing::requestCheck (int maxWaitMs, Answer until)
{
    const auto folders = Folders::now();
    std::unique_lock<std::mutex> hold (lock);

    if (! isThreadRunning())
        startThread (juce::Thread::Priority::low);

    // A request not yet taken up answers this one too; one being answered began too early.
    juce::uint64 request = requested;

    if (requested == taken || ! (wanted == folders))
    {
        wanted = folders;
        request = ++requested;
        wake.notify_one();
    }

    if (until == Answer::everything)
    {
        answeredRequest.wait_for (hold, std::chrono::milliseconds (juce::jmax (0, maxWaitMs)), [&] { return settled >= request; });
        return request;
    }

    if (maxWaitMs > 0 && answered >= overdue && lastOwnWalkMs <= maxWaitMs
         && ! answeredRequest.wait_for (hold, std::chrono::milliseconds (maxWaitMs), [&] { return answered >= request; }))
        overdue = request;

    if (answered < request)
    {
        hold.unlock();
        showWalkedSoFar();
    }

    return request;
}

bool PresetListing::hasChecked (juce::uint64 request, Answer until) const
{
    const std::lock_guard<std::mutex> hold (lock);
    return (until == Answer::everything ? settled : answered) >= request;
}

void PresetListing::fileWritten (const juce::File& file)
{
    const auto folders = Folders::now();
    bool changed = false;

    {
        const std::lock_guard<std::mutex> hold (lock);

        // A walk under way may have read that folder before the write: it adds the file too.
        if (walking)
            writtenMeanwhile.add (file);

        if (listing != nullptr && isFor (*listing, folders))
        {
            auto copy = std::make_shared<Listing> (*listing);

            if ((changed = add (*copy, file)))
                listing = std::move (copy);
        }
    }

    if (changed)
        sendChangeMessage();
}

juce::File PresetListing::followMoved (const Listing& shown, const juce::File& file)
{
    return followMoved (shown, file, {});
}

juce::File PresetListing::followMoved (const Listing& shown, const juce::File& file, const std::function<bool (const juce::File&)>& keepGoing)
{
    std::vector<FolderMove> moves;
    juce::File there;

    for (const auto* tree : { &shown.presets, &shown.legacy })
        if ((there = followMovedFolders (*tree, file, moves, keepGoing)) != juce::File())
            break;

    if (there == juce::File())
        return {};

    const auto folders = Folders::now();
    bool changed = false;

    {
        const std::lock_guard<std::mutex> hold (lock);

        // A walk under way may have read those folders before they moved: it lists them anew too.
        if (walking)
            movedMeanwhile.insert (movedMeanwhile.end(), moves.begin(), moves.end());

        if (listing != nullptr && isFor (*listing, folders))
        {
            auto copy = std::make_shared<Listing> (*listing);

            for (const auto& moved : moves)
                changed = move (*copy, moved) || changed;

            if (changed)
            {
                listFiles (*copy);
                listing = std::move (copy);
            }
        }
    }

    if (changed)
        sendChangeMessage();

    return there;
}

//==============================================================================
bool PresetListing::MovedSearch::isDone() const
{
    const std::lock_guard<std::mutex> hold (lock);
    return done;
}

juce::File PresetListing::MovedSearch::getFound() const
{
    const std::lock_guard<std::mutex> hold (lock);
    return found;
}

bool PresetListing::MovedSearch::waitUntilDone (int maxWaitMs) const
{
    std::unique_lock<std::mutex> hold (lock);
    return ended.wait_for (hold, std::chrono::milliseconds (juce::jmax (0, maxWaitMs)), [this] { return done; });
}

std::shared_ptr<const PresetListing::MovedSearch> PresetListing::searchMoved (Ptr shown, const juce::File& file, int maxWaitMs)
{
    auto search = std::make_shared<MovedSearch>();
    search->shown = std::move (shown);
    search->file = file;

    if (search->shown == nullptr)
    {
        search->done = true;
        return search;
    }

    searcher.add (search);
    search->waitUntilDone (maxWaitMs);
    return search;
}

void PresetListing::setBeforeEachSearchedFolder (std::function<void (const juce::File&)> call)
{
    const std::lock_guard<std::mutex> hold (lock);
    beforeEachSearchedFolder = std::move (call);
}

void PresetListing::makeSearch (MovedSearch& search, const std::function<bool()>& keepGoing)
{
    const auto beforeFolder = [this, &keepGoing] (const juce::File& folder)
    {
        std::function<void (const juce::File&)> call;

        {
            const std::lock_guard<std::mutex> hold (lock);
            call = beforeEachSearchedFolder;
        }

        if (call != nullptr)
            call (folder);

        return keepGoing();
    };

    const auto found = followMoved (*search.shown, search.file, beforeFolder);

    {
        const std::lock_guard<std::mutex> hold (search.lock);
        search.found = found;
        search.done = true;
    }

    search.ended.notify_all();
    sendChangeMessage();
}

PresetListing::SearchThread::SearchThread (PresetListing& owner)
    : juce::Thread ("KV preset search"),
      listing (owner)
{
}

PresetListing::SearchThread::~SearchThread()
{
    stop();
}

void PresetListing::SearchThread::add (std::weak_ptr<MovedSearch> search)
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        waiting.push_back (std::move (search));

        if (! isThreadRunning() && ! threadShouldExit())
            startThread();
    }

    wake.notify_one();
}

void PresetListing::SearchThread::stop()
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        signalThreadShouldExit();
    }

    wake.notify_all();
    stopThread (10000);
}

void PresetListing::SearchThread::run()
{
    for (;;)
    {
        std::shared_ptr<MovedSearch> search;

        {
            std::unique_lock<std::mutex> hold (lock);
            wake.wait (hold, [this] { return ! waiting.empty() || threadShouldExit(); });

            if (threadShouldExit())
                return;

            search = waiting.front().lock();
            waiting.pop_front();
        }

        // Nobody waits for it any more (a later choice took its place).
        if (search == nullptr)
            continue;

        listing.makeSearch (*search, [this] { return ! threadShouldExit(); });
    }
}

//==============================================================================
juce::File PresetListing::findMoved (const Listing& shown, const Listing& now, const juce::File& file)
{
    const auto folder = file.getParentDirectory();

    for (const auto* before : { &shown.presets, &shown.legacy })
        for (const auto& read : before->folders)
            if (read.isFolder && read.folder == folder)
                for (const auto* after : { &now.presets, &now.legacy })
                    for (const auto& moved : after->folders)
                        if (moved.folder != folder && read.isSameFolder (moved))
                            if (const auto there = moved.folder.getChildFile (file.getFileName()); now.files.contains (there.getFullPathName()))
                                return there;

    return {};
}

bool PresetListing::move (Listing& made, const FolderMove& moved)
{
    return moveListedFolder (made.presets, moved) || moveListedFolder (made.legacy, moved);
}

void PresetListing::setBeforeEachFolder (std::function<void (const juce::File&)> call)
{
    const std::lock_guard<std::mutex> hold (lock);
    beforeEachFolder = std::move (call);
}

// Asked before each folder a walk reads.
bool PresetListing::beforeFolder (const juce::File& folder)
{
    std::function<void (const juce::File&)> call;

    {
        const std::lock_guard<std::mutex> hold (lock);
        call = beforeEachFolder;
    }

    if (call != nullptr)
        call (folder);

    return ! threadShouldExit();
}

bool PresetListing::add (Listing& made, const juce::File& written)
{
    if (! addWrittenPreset (made.presets, written) && ! addWrittenPreset (made.legacy, written))
        return false;

    listFiles (made);
    return true;
}

void PresetListing::listFiles (Listing& made)
{
    made.files.clearQuick();
    made.presets.tree.appendFiles (made.files);
    made.legacy.tree.appendFiles (made.files);
}

// Each round takes a request and answers it with the own folders, then walks what lies beyond
// the links when it changed, again while requests came meanwhile (each answered in the middle
// of that walk), so that the listing is settled for every request it took.
void PresetListing::run()
{
    for (;;)
    {
        {
            std::unique_lock<std::mutex> hold (lock);
            wake.wait (hold, [this] { return requested > taken || threadShouldExit(); });

            if (threadShouldExit())
                return;

            walking = true;
            walkedForRequests = false;
        }

        answerRequest();

        for (;;)
        {
            if (threadShouldExit())
                return;

            juce::uint64 checkedFor = 0;
            Ptr last;

            {
                const std::lock_guard<std::mutex> hold (lock);
                checkedFor = taken;
                last = listing;
            }

            const bool answeredMeanwhile = last != nullptr && last->ownListed && ! linksUpToDate (*last) && walkLinks (*last);

            if (threadShouldExit())
                return;

            if (! answeredMeanwhile)
            {
                const std::lock_guard<std::mutex> hold (lock);
                settled = checkedFor;
                walking = false;
                writtenMeanwhile.clearQuick();
                movedMeanwhile.clear();

                if (walkedForRequests)
                    ++walks;

                break;
            }
        }

        answeredRequest.notify_all();
        sendChangeMessage();
    }
}

void PresetListing::answerRequest()
{
    Folders folders;
    Ptr last;
    juce::uint64 request = 0;

    {
        const std::lock_guard<std::mutex> hold (lock);
        request = taken = requested;
        folders = wanted;
        last = listing;
    }

    const auto started = juce::Time::getMillisecondCounterHiRes();
    auto made = last != nullptr && ownFoldersUpToDate (*last, folders) ? nullptr : walkOwnFolders (folders, last);

    if (threadShouldExit())
        return;

    {
        // Listed and answered at once: whoever sees the answer sees the listing.
        const std::lock_guard<std::mutex> hold (lock);

        if (made != nullptr)
        {
            lastOwnWalkMs = juce::Time::getMillisecondCounterHiRes() - started;
            publish (std::move (made));
        }

        answered = request;
    }

    answeredRequest.notify_all();
    sendChangeMessage();
}

// With the lock held.
void PresetListing::publish (std::shared_ptr<Listing> made)
{
    bool moved = false;

    for (const auto& folder : movedMeanwhile)
        moved = move (*made, folder) || moved;

    if (moved)
        listFiles (*made);

    for (const auto& file : writtenMeanwhile)
        add (*made, file);

    listing = std::move (made);
    walkedForRequests = true;
}

bool PresetListing::ownFoldersUpToDate (const Listing& made, const Folders& folders) const
{
    const auto certainBefore = made.ownWalkStartedNs - uncertainTimesNs;
    return isFor (made, folders) && made.ownListed && ! threadShouldExit()
        && made.presets.ownFoldersUnchanged (certainBefore) && made.legacy.ownFoldersUnchanged (certainBefore);
}

bool PresetListing::linksUpToDate (const Listing& made)
{
    const auto certainBefore = made.linksWalkStartedNs - uncertainTimesNs;
    return made.linksListed && made.presets.linkedFoldersUnchanged (certainBefore) && made.legacy.linkedFoldersUnchanged (certainBefore);
}

// The own trees, with what the last listing had beyond each link that still leads to the same
// folder: a menu shows those presets while the links are walked again. With no listing of
// these folders to show meanwhile, what the walk found so far is listed as it goes.
std::shared_ptr<PresetListing::Listing> PresetListing::walkOwnFolders (const Folders& folders, const Ptr& last)
{
    auto made = std::make_shared<Listing>();
    made->ownWalkStartedNs = wallClockNs();
    made->presets.tree.folder = folders.presets;
    made->legacy.tree.folder = folders.legacy;

    const bool lastIsWhole = last != nullptr && isFor (*last, folders) && last->ownListed;
    auto* soFar = lastIsWhole ? nullptr : &walkSoFar;

    // With nothing else to show meanwhile, what the walk found so far is listed as it goes.
    const auto showFrom = [&] (bool legacyFolder)
    {
        const std::lock_guard<std::mutex> hold (lock);
        firstWalkBase = std::make_shared<const Listing> (*made);
        firstWalkOfLegacy = legacyFolder;
        lastProgressMs = 0.0;
    };

    const std::function<bool (const juce::File&)> keepGoing = [this, soFar] (const juce::File& folder)
    {
        if (soFar != nullptr && progressDue())
            showWalkedSoFar();

        return beforeFolder (folder);
    };

    if (soFar != nullptr)
        showFrom (false);

    made->presets = walkPresetFolder (folders.presets, keepGoing, PresetWalk::ownFolders, soFar);

    if (soFar != nullptr)
        showFrom (true);

    made->legacy = walkPresetFolder (folders.legacy, keepGoing, PresetWalk::ownFolders, soFar);

    if (soFar != nullptr)
    {
        const std::lock_guard<std::mutex> hold (lock);
        firstWalkBase = nullptr;
    }

    if (! made->presets.complete || ! made->legacy.complete)
        return nullptr;

    if (lastIsWhole)
    {
        const bool presetLinks = PresetFolderListing::takeLinkedTrees (made->presets, last->presets);
        const bool legacyLinks = PresetFolderListing::takeLinkedTrees (made->legacy, last->legacy);
        made->linksListed = presetLinks && legacyLinks && last->linksListed;
        made->linksWalkStartedNs = last->linksWalkStartedNs;
    }
    else
    {
        made->linksListed = made->presets.linksOut.empty() && made->legacy.linksOut.empty();
        made->linksWalkStartedNs = made->ownWalkStartedNs;
    }

    listFiles (*made);
    return made;
}

// Walks everything, links included, and lists what lies beyond the links with the own trees as
// last listed (listed again meanwhile, perhaps). A request that comes meanwhile is answered
// between two folders of the walk; returns whether one did.
bool PresetListing::walkLinks (const Listing& last)
{
    bool answeredMeanwhile = false;
    const std::function<bool (const juce::File&)> keepGoing = [this, &answeredMeanwhile] (const juce::File& folder)
    {
        if (! beforeFolder (folder))
            return false;

        bool asked = false;

        {
            const std::lock_guard<std::mutex> hold (lock);
            asked = requested > taken;
        }

        if (asked)
        {
            answerRequest();
            answeredMeanwhile = true;
        }

        return ! threadShouldExit();
    };

    const Folders folders { last.presets.tree.folder, last.legacy.tree.folder };
    const auto started = wallClockNs();
    const auto presets = walkPresetFolder (folders.presets, keepGoing, PresetWalk::everything);
    const auto legacy = walkPresetFolder (folders.legacy, keepGoing, PresetWalk::everything);

    if (! presets.complete || ! legacy.complete)
        return answeredMeanwhile;

    Ptr now;

    {
        const std::lock_guard<std::mutex> hold (lock);
        now = listing;
    }

    if (now == nullptr || ! isFor (*now, folders))
        return answeredMeanwhile;

    if (! now->ownListed)
        return answeredMeanwhile;

    auto made = std::make_shared<Listing> (*now);
    made->presets = made->presets.ownPart();
    made->legacy = made->legacy.ownPart();
    const bool presetLinks = PresetFolderListing::takeLinkedTrees (made->presets, presets);
    const bool legacyLinks = PresetFolderListing::takeLinkedTrees (made->legacy, legacy);
    made->linksListed = presetLinks && legacyLinks;
    made->linksWalkStartedNs = started;
    listFiles (*made);

    {
        const std::lock_guard<std::mutex> hold (lock);
        publish (std::move (made));
    }

    sendChangeMessage();
    return answeredMeanwhile;
}

// Presets found since the listing last showed the walk, and it is time to show them: the first
// at once, then every progressMs.
bool PresetListing::progressDue()
{
    const auto changes = walkSoFar.getNumChanges();
    const std::lock_guard<std::mutex> hold (lock);
    return changes != changesShown
        && (lastProgressMs <= 0.0 || juce::Time::getMillisecondCounterHiRes() - lastProgressMs >= progressMs);
}

// A first walk under way is listed as far as it has come, when that changed since it was
// last. Any thread: the walk holds this up only while it changes its listing in memory.
void PresetListing::showWalkedSoFar()
{
    {
        const std::lock_guard<std::mutex> hold (lock);

        if (firstWalkBase == nullptr)
            return;

        const auto changes = walkSoFar.getNumChanges();

        if (changes == changesShown)
            return;

        // Between the two folders' walks there is nothing new to show.
        auto soFar = walkSoFar.listed();

        if (! soFar.has_value())
            return;

        auto made = std::make_shared<Listing> (*firstWalkBase);
        (firstWalkOfLegacy ? made->legacy : made->presets) = std::move (*soFar);

        made->ownListed = false;
        made->linksListed = false;
        listFiles (*made);
        publish (std::move (made));
        changesShown = changes;
        lastProgressMs = juce::Time::getMillisecondCounterHiRes();
    }

    sendChangeMessage();
}
