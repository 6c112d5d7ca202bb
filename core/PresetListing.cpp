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

juce::uint64 PresetListing::requestCheck (int maxWaitMs)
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

    if (maxWaitMs > 0 && answered >= overdue && lastWalkMs <= maxWaitMs
         && ! answeredRequest.wait_for (hold, std::chrono::milliseconds (maxWaitMs), [&] { return answered >= request; }))
        overdue = request;

    return request;
}

bool PresetListing::hasChecked (juce::uint64 request) const
{
    const std::lock_guard<std::mutex> hold (lock);
    return answered >= request;
}

void PresetListing::fileWritten (const juce::File& file)
{
    const auto folders = Folders::now();
    bool changed = false;

    {
        const std::lock_guard<std::mutex> hold (lock);

        // A walk under way may have read that folder before the write: it adds the file too.
        if (taken > answered)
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

void PresetListing::run()
{
    for (;;)
    {
        Folders folders;
        Ptr last;
        juce::uint64 request = 0;

        {
            std::unique_lock<std::mutex> hold (lock);
            wake.wait (hold, [this] { return requested > taken || threadShouldExit(); });

            if (threadShouldExit())
                return;

            request = taken = requested;
            folders = wanted;
            last = listing;
        }

        const auto started = juce::Time::getMillisecondCounterHiRes();
        auto made = last != nullptr && isUpToDate (*last, folders) ? nullptr : walk (folders);

        if (threadShouldExit())
            return;

        {
            const std::lock_guard<std::mutex> hold (lock);

            if (made != nullptr)
            {
                lastWalkMs = juce::Time::getMillisecondCounterHiRes() - started;

                for (const auto& file : writtenMeanwhile)
                    add (*made, file);

                listing = std::move (made);
                ++walks;
            }

            writtenMeanwhile.clearQuick();
            answered = request;
        }

        answeredRequest.notify_all();
        sendChangeMessage();
    }
}

bool PresetListing::isUpToDate (const Listing& made, const Folders& folders) const
{
    if (! isFor (made, folders))
        return false;

    const auto certainBefore = made.walkStartedNs - uncertainTimesNs;

    for (const auto* walked : { &made.presets, &made.legacy })
    {
        for (const auto& read : walked->folders)
        {
            if (threadShouldExit() || (read.isFolder && read.modifiedNs >= certainBefore))
                return false;

            if (! read.isUnchanged (ListedFolder::now (read.folder)))
                return false;
        }
    }

    return true;
}

std::shared_ptr<PresetListing::Listing> PresetListing::walk (const Folders& folders) const
{
    auto made = std::make_shared<Listing>();
    made->walkStartedNs = wallClockNs();

    const std::function<bool()> keepGoing = [this] { return ! threadShouldExit(); };
    made->presets = walkPresetFolder (folders.presets, keepGoing);
    made->legacy = walkPresetFolder (folders.legacy, keepGoing);

    if (! made->presets.complete || ! made->legacy.complete)
        return nullptr;

    listFiles (*made);
    return made;
}
