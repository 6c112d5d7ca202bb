#pragma once

#include <juce_core/juce_core.h>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace lmt::test
{
    /** A disk that is full beyond a few bytes, for the whole process while it exists: files
        may not grow past the limit (writes fail with EFBIG), which holds for root too.
    */
    class ScopedFullDisk
    {
    public:
        explicit ScopedFullDisk (rlim_t bytes = 64)
        {
            ::getrlimit (RLIMIT_FSIZE, &previous);
            previousHandler = std::signal (SIGXFSZ, SIG_IGN);
            rlimit limit = previous;
            limit.rlim_cur = bytes;
            ::setrlimit (RLIMIT_FSIZE, &limit);
        }

        ~ScopedFullDisk()
        {
            ::setrlimit (RLIMIT_FSIZE, &previous);
            std::signal (SIGXFSZ, previousHandler);
        }

    private:
        rlimit previous {};
        void (*previousHandler) (int) = nullptr;
    };

    /** A path that cannot be made: its folder would have to go where a plain file is. */
    inline juce::File pathUnderAFile (const juce::File& folder)
    {
        const auto blocker = folder.getChildFile ("a file, not a folder");
        blocker.replaceWithText ("x");
        return blocker.getChildFile ("preset.kvrp");
    }

    /** Whether folder permissions stop this process (they do not stop root). */
    inline bool permissionsApply()
    {
        return ::geteuid() != 0;
    }
}
