#pragma once

#include <juce_core/juce_core.h>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>

namespace lmt::test
{
    /** Gives every folder under root (root too, links not followed) the modification time
        secondsAgo seconds in the past, as folders made earlier have: a listing can then tell
        for sure whether they changed since it read them. Files keep their times.
    */
    inline void backdateFolders (const juce::File& root, int secondsAgo)
    {
        const auto setTime = [secondsAgo] (const std::filesystem::path& folder)
        {
            timespec now {};
            ::clock_gettime (CLOCK_REALTIME, &now);
            const timespec times[2] { { now.tv_sec - secondsAgo, 0 }, { now.tv_sec - secondsAgo, 0 } };
            ::utimensat (AT_FDCWD, folder.c_str(), times, AT_SYMLINK_NOFOLLOW);
        };

        const std::filesystem::path top (root.getFullPathName().toStdString());
        setTime (top);

        for (const auto& entry : std::filesystem::recursive_directory_iterator (top))
            if (entry.is_directory() && ! entry.is_symlink())
                setTime (entry.path());
    }
}
