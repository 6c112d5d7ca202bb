// lmt_busy_desktop: other programs' windows coming and going on the display DISPLAY names, as
// on a desktop that is starting, until the program is ended (SIGTERM, SIGINT) or, with
// --seconds N, for N seconds. For the shell checks of the Standalone; the C++ tests use
// BusyDesktop directly.

#include "tests/support/BusyDesktop.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>

namespace
{
    const char* const usage =
        "usage: lmt_busy_desktop [--seconds N]\n"
        "Shows twenty small windows in the top-left corner of the display DISPLAY names and takes\n"
        "them away again, round after round, until ended (SIGTERM or SIGINT) or for N seconds\n"
        "(1 to 3600). Exits 2 on bad arguments, 1 when the display cannot be opened.\n";
}

int main (int argc, char** argv)
{
    long seconds = 0;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];

        if (arg == "--help" || arg == "-h")
        {
            std::cout << usage;
            return 0;
        }

        if (arg == "--seconds" && i + 1 < argc)
        {
            char* end = nullptr;
            seconds = std::strtol (argv[++i], &end, 10);

            if (end == argv[i] || *end != 0 || seconds < 1 || seconds > 3600)
            {
                std::cerr << "lmt_busy_desktop: --seconds takes a whole number from 1 to 3600, not \"" << argv[i] << "\"\n" << usage;
                return 2;
            }

            continue;
        }

        std::cerr << "lmt_busy_desktop: unknown argument \"" << arg << "\"\n" << usage;
        return 2;
    }

    const char* display = std::getenv ("DISPLAY");

    if (display == nullptr || *display == 0)
    {
        std::cerr << "lmt_busy_desktop: DISPLAY is not set\n";
        return 1;
    }

    // The signals are taken here, on the main thread, not delivered to the window thread.
    sigset_t ending;
    sigemptyset (&ending);
    sigaddset (&ending, SIGTERM);
    sigaddset (&ending, SIGINT);
    pthread_sigmask (SIG_BLOCK, &ending, nullptr);

    lmt::test::BusyDesktop busy;

    if (! busy.isRunning())
    {
        std::cerr << "lmt_busy_desktop: cannot open the display " << display << "\n";
        return 1;
    }

    if (seconds > 0)
    {
        const timespec limit { seconds, 0 };
        sigtimedwait (&ending, nullptr, &limit);
    }
    else
    {
        int signal = 0;
        sigwait (&ending, &signal);
    }

    return 0;
}
