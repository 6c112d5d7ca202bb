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
    {
        const std::lock_guard<std::mutex> hold (lock);
        signalThreadShouldExit();
    }

    wake.notify_all();

    // A walk stops at the next folder it would read.
    stopThread (10000);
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

juce::File PresetListing::findMoved (const Listing& shown, const Listing& now, const juce::File& file)
{
    const auto folder = file.getParentDirectory();

    for (const auto* before : { &shown.presets, &shown.legacy })
        for (const auto& read : before->folders)
            if (read.isFolder && read.folder == folder)
                for (const auto* after : { &now.presets, &now.legacy })
                    for (const auto& moved : after->folders)
                        if (moved.isFolder && moved.device == read.device && moved.inode == read.inode && moved.folder != folder)
                            if (const auto there = moved.folder.getChildFile (file.getFileName()); now.files.contains (there.getFullPathName()))
                                return there;

    return {};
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

            const bool answeredMeanwhile = last != nullptr && ! linksUpToDate (*last) && walkLinks (*last);

            if (threadShouldExit())
                return;

            if (! answeredMeanwhile)
            {
                const std::lock_guard<std::mutex> hold (lock);
                settled = checkedFor;
                walking = false;
                writtenMeanwhile.clearQuick();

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
    for (const auto& file : writtenMeanwhile)
        add (*made, file);

    listing = std::move (made);
    walkedForRequests = true;
}

bool PresetListing::ownFoldersUpToDate (const Listing& made, const Folders& folders) const
{
    const auto certainBefore = made.ownWalkStartedNs - uncertainTimesNs;
    return isFor (made, folders) && ! threadShouldExit()
        && made.presets.ownFoldersUnchanged (certainBefore) && made.legacy.ownFoldersUnchanged (certainBefore);
}

bool PresetListing::linksUpToDate (const Listing& made)
{
    const auto certainBefore = made.linksWalkStartedNs - uncertainTimesNs;
    return made.linksListed && made.presets.linkedFoldersUnchanged (certainBefore) && made.legacy.linkedFoldersUnchanged (certainBefore);
}

// The own trees, with what the last listing had beyond each link that still leads to the same
// folder: a menu shows those presets while the links are walked again.
std::shared_ptr<PresetListing::Listing> PresetListing::walkOwnFolders (const Folders& folders, const Ptr& last) const
{
    auto made = std::make_shared<Listing>();
    made->ownWalkStartedNs = wallClockNs();

    const std::function<bool()> keepGoing = [this] { return ! threadShouldExit(); };
    made->presets = walkPresetFolder (folders.presets, keepGoing, PresetWalk::ownFolders);
    made->legacy = walkPresetFolder (folders.legacy, keepGoing, PresetWalk::ownFolders);

    if (! made->presets.complete || ! made->legacy.complete)
        return nullptr;

    if (last != nullptr && isFor (*last, folders))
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
    const std::function<bool()> keepGoing = [this, &answeredMeanwhile]
    {
        if (threadShouldExit())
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
