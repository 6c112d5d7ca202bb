// lmt_misbehaving: a program that prints what it is given and then ends badly, on purpose: the
// checks of the tests that run programs must fail when a program ends so, whatever it printed.
// A fixture of the tests only; the shipped tools have no such switches.

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{
    const char* const usage =
        "usage: lmt_misbehaving ENDING [LINE...]\n"
        "Prints each LINE on standard output, then ends as ENDING says:\n"
        "  exit=N        exits with code N\n"
        "  segv          is ended by SIGSEGV (whatever handler a sanitizer set)\n"
        "  abort         is ended by SIGABRT\n"
        "  ubsan-report  writes a report as UndefinedBehaviorSanitizer writes one when it goes on,\n"
        "                then exits with 0\n"
        "  tsan-report   writes a report as ThreadSanitizer does, then exits with 0\n"
        "  overflow      overflows a signed integer (a build with UndefinedBehaviorSanitizer\n"
        "                reports it), then exits with 0\n"
        "  hang          never ends by itself\n"
        "Exits 2 on bad arguments.\n";

    [[noreturn]] void endBy (int signal)
    {
        std::signal (signal, SIG_DFL);
        std::raise (signal);
        std::_Exit (70);
    }
}

int main (int argc, char** argv)
{
    if (argc < 2 || std::strcmp (argv[1], "--help") == 0)
    {
        std::fputs (usage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }

    for (int i = 2; i < argc; ++i)
        std::printf ("%s\n", argv[i]);

    std::fflush (stdout);
    const std::string ending (argv[1]);

    if (ending.rfind ("exit=", 0) == 0)
        return std::atoi (ending.c_str() + 5);

    if (ending == "segv")
        endBy (SIGSEGV);

    if (ending == "abort")
        endBy (SIGABRT);

    if (ending == "ubsan-report")
    {
        std::fprintf (stderr, "tests/support/MisbehavingProgram.cpp:60:21: runtime error: signed integer overflow: "
                              "2147483647 + 1 cannot be represented in type 'int'\n");
        return 0;
    }

    if (ending == "tsan-report")
    {
        std::fprintf (stderr, "==================\nWARNING: ThreadSanitizer: data race (pid=%d)\n"
                              "  Write of size 4 at 0x7b0400000000 by thread T1:\n==================\n", (int) getpid());
        return 0;
    }

    if (ending == "overflow")
    {
        // From the arguments, so that the compiler cannot work it out beforehand.
        volatile int count = INT_MAX - 1 + (argc > 100 ? 0 : 1);
        const int more = count + argc;
        std::printf ("%d\n", more);
        return 0;
    }

    if (ending == "hang")
    {
        for (;;)
            pause();
    }

    std::fprintf (stderr, "lmt_misbehaving: unknown ending %s\n%s", argv[1], usage);
    return 2;
}
