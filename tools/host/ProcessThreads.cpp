#include "tools/host/ProcessThreads.h"

std::set<int> ProcessThreads::current()
{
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
            const auto name = juce::File ("/proc/self/task/" + juce::String (id) + "/comm").loadFileAsString().trim();
            started.add (juce::String (id) + " (" + name + ")");
        }
    }

    return started;
}

bool ProcessThreads::isMapped (const juce::String& fileName)
{
    juce::StringArray lines;
    lines.addLines (juce::File ("/proc/self/maps").loadFileAsString());

    for (const auto& line : lines)
        if (line.endsWith ("/" + fileName))
            return true;

    return false;
}
