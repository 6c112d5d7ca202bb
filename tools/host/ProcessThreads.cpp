/*
 * Reads the kernel's files under /proc/self to tell which threads run and which modules are
 * mapped. A caller keeps a set of thread ids from before some work, and the later calls report
 * what a fresh set has beyond it. Nothing is stored between calls.
 */
#include "tools/host/ProcessThreads.h"
#include <thread>

std::set<int> ProcessThreads::current()
{
    std::thread ([] {}).join();
    std::set<int> ids;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*",
                                                            juce::File::findDirectories))
        ids.insert (entry.getFile().getFileName().getIntValue());

    return ids;
}

juce::StringArray ProcessThreads::startedSince (const std::set<int>& earlier)
{
    juce::StringArray started;

    for (auto id : current())
    {
        if (earlier.count (id) == 0)
        {
            // A thread that ended after the listing has no such file any more and shows with an
            // empty name.
            const auto name = juce::File ("/proc/self/task/" + juce::String (id) + "/comm").loadFileAsString().trim();
            started.add (juce::String (id) + " (" + name + ")");
        }
    }

    return started;
}

juce::StringArray ProcessThreads::leftSince (const std::set<int>& earlier, const std::function<void (int)>& waitMs)
{
    juce::StringArray left;

    // 200 tries with 10 ms between them make the two seconds.
    for (int i = 0; i < 200; ++i)
    {
        left = startedSince (earlier);

        if (left.isEmpty())
            break;

        waitMs (10);
    }

    return left;
}

bool ProcessThreads::isMapped (const juce::String& fileName)
{
    juce::StringArray lines;
    // The permissions follow the first space, as in "r-xp", so their third letter tells executable
    // memory.
    lines.addLines (juce::File ("/proc/self/maps").loadFileAsString());

    // Only the code of a loaded module is mapped executable; a sanitizer's symbolizer keeps
    // read-only views of files it read debug information from.
    for (const auto& line : lines)
        if (line.endsWith ("/" + fileName) && line.fromFirstOccurrenceOf (" ", false, false).substring (2, 3) == "x")
            return true;

    return false;
}
