#include "core/FolderReveal.h"

#if JUCE_LINUX || JUCE_BSD
 #include <unistd.h>
#endif

namespace
{
   #if JUCE_LINUX || JUCE_BSD
    bool isExecutableFile (const juce::File& f)
    {
        return f.existsAsFile() && ::access (f.getFullPathName().toRawUTF8(), X_OK) == 0;
    }

    // A program by name as the shell finds it, through PATH (an empty entry is the current folder).
    bool isOnPath (const juce::String& program)
    {
        if (juce::File::isAbsolutePath (program))
            return isExecutableFile (juce::File (program));

        const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});

        for (const auto& dir : juce::StringArray::fromTokens (path, ":", {}))
            if (isExecutableFile (juce::File::getCurrentWorkingDirectory().getChildFile (dir.isEmpty() ? "." : dir).getChildFile (program)))
                return true;

        return false;
    }
   #endif
}

bool canRevealFolders()
{
   #if JUCE_LINUX || JUCE_BSD
    // What File::revealToUser tries, in its order (Process::openDocument on Linux).
    for (auto* program : { "xdg-open", "/etc/alternatives/x-www-browser", "firefox", "mozilla",
                           "google-chrome", "chromium-browser", "opera", "konqueror" })
        if (isOnPath (program))
            return true;

    return false;
   #else
    return true;
   #endif
}

bool revealFolderToUser (const juce::File& folder)
{
    if (! folder.isDirectory() || ! canRevealFolders())
        return false;

    folder.revealToUser();
    return true;
}
