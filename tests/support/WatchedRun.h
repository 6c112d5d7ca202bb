#pragma once

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace lmt::test
{
    /** How a watched run of many inputs ended. */
    struct WatchedRunResult
    {
        enum class Outcome { finished, hung, crashed, couldNotStart };

        Outcome outcome = Outcome::couldNotStart;
        int input = -1;             // the input that hung or crashed
        int signal = 0;             // what ended a crashed run

        bool finished() const noexcept      { return outcome == Outcome::finished; }
    };

    /**
        Runs work (0 .. count - 1) in a child process, one input after the other, and
        watches it: an input that takes longer than timeLimit ends the child (a loop that
        never returns cannot be stopped inside a thread), one that ends it by a signal
        (a stack overflowed by recursion) is reported as crashed.

        The child shares nothing with the caller but the count of inputs started and
        finished; it must not need the caller's other threads.
    */
    inline WatchedRunResult runWatched (int count, const std::function<void (int)>& work,
                                        std::chrono::milliseconds timeLimit)
    {
        struct Progress
        {
            std::atomic<int> started { -1 }, finished { 0 };
        };

        WatchedRunResult result;
        void* shared = mmap (nullptr, sizeof (Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);

        if (shared == MAP_FAILED)
            return result;

        auto* progress = new (shared) Progress();
        const auto child = fork();

        if (child < 0)
        {
            munmap (shared, sizeof (Progress));
            return result;
        }

        if (child == 0)
        {
            for (int i = 0; i < count; ++i)
            {
                progress->started.store (i);
                work (i);
                progress->finished.store (i + 1);
            }

            _exit (0);
        }

        using Clock = std::chrono::steady_clock;
        auto lastFinished = -1;
        auto since = Clock::now();

        for (;;)
        {
            int status = 0;

            if (waitpid (child, &status, WNOHANG) == child)
            {
                if (WIFEXITED (status) && WEXITSTATUS (status) == 0 && progress->finished.load() == count)
                {
                    result.outcome = WatchedRunResult::Outcome::finished;
                }
                else
                {
                    result.outcome = WatchedRunResult::Outcome::crashed;
                    result.input = progress->started.load();
                    result.signal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
                }

                break;
            }

            if (const auto done = progress->finished.load(); done != lastFinished)
            {
                lastFinished = done;
                since = Clock::now();
            }
            else if (Clock::now() - since > timeLimit)
            {
                result.outcome = WatchedRunResult::Outcome::hung;
                result.input = progress->started.load();
                kill (child, SIGKILL);
                waitpid (child, &status, 0);
                break;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        munmap (shared, sizeof (Progress));
        return result;
    }
}
