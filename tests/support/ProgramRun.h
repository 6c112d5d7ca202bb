#pragma once

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace lmt::test
{
    /**
        How a program a test ran ended, and what it printed.

        juce::ChildProcess cannot be used for this: it reaps a child ended by a signal and
        then reports exit code 0, so a tool that printed everything and then crashed would
        pass. Here the status comes from waitpid itself.
    */
    struct ProgramRun
    {
        enum class Ending { notStarted, exited, signalled, hung };

        Ending ending = Ending::notStarted;
        int exitCode = -1;          // when it exited
        int signal = 0;             // when a signal ended it
        int startError = 0;         // errno, when it could not be started
        juce::String output;        // standard output and standard error together, as they came

        /** The first line of a sanitizer's report in the output, or nothing. A sanitizer
            that goes on after a report (UndefinedBehaviorSanitizer by default) may still
            exit with 0. */
        juce::String sanitizerReport() const
        {
            for (const auto& line : juce::StringArray::fromLines (output))
                for (auto* mark : { "ERROR: AddressSanitizer", "runtime error:", "WARNING: ThreadSanitizer", "ERROR: LeakSanitizer" })
                    if (line.contains (mark))
                        return line;

            return {};
        }

        juce::String describe() const
        {
            juce::String text;

            switch (ending)
            {
                case Ending::notStarted:  text = "could not be started: " + juce::String (std::strerror (startError)); break;
                case Ending::exited:      text = "exited with code " + juce::String (exitCode); break;
                case Ending::hung:        text = "did not end and was killed"; break;
                case Ending::signalled:
                {
                    const auto* name = sigabbrev_np (signal);
                    text = "was ended by signal " + juce::String (signal) + (name != nullptr ? " (SIG" + juce::String (name) + ")" : juce::String());
                    break;
                }
            }

            if (const auto report = sanitizerReport(); report.isNotEmpty())
                text << ", with a sanitizer's report: " << report.trim();

            return text;
        }

        /** Whether it exited by itself with that code and wrote no sanitizer report; how it
            ended and what it printed otherwise. */
        ::testing::AssertionResult endedWith (int code) const
        {
            if (ending == Ending::exited && exitCode == code && sanitizerReport().isEmpty())
                return ::testing::AssertionSuccess();

            return ::testing::AssertionFailure() << "expected to exit with code " << code << ", but it " << describe()
                                                 << "; its output:\n" << output;
        }
    };

    /**
        Runs a program (the first word, looked up in PATH when it has no slash) with the
        arguments after it, its standard input empty, and waits until it ends. Standard output
        and standard error are read together through one pipe, as juce::ChildProcess reads them
        with both wanted.

        hangBoundMs is a hang bound, not a speed check: a program still running then (or
        holding its output open) is killed, with everything it started, and reported as hung.
    */
    inline ProgramRun runProgram (const juce::StringArray& command, int hangBoundMs = 180000)
    {
        ProgramRun run;

        std::vector<std::string> words;
        for (const auto& word : command)
            words.push_back (word.toStdString());

        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back (word.data());
        argv.push_back (nullptr);

        if (words.empty())
        {
            run.startError = EINVAL;
            return run;
        }

        int fds[2];

        if (pipe2 (fds, O_CLOEXEC) != 0)
        {
            run.startError = errno;
            return run;
        }

        // Everything set up for the child before it starts: nothing but exec happens in it,
        // as this process has other threads running.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2 (&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2 (&actions, fds[1], 2);

        // A group of its own, so that a hung run is ended with what it started; every signal
        // back to its default and none blocked, whatever the test process set for itself.
        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        sigset_t none, all;
        sigemptyset (&none);
        sigfillset (&all);
        posix_spawnattr_setsigmask (&attributes, &none);
        posix_spawnattr_setsigdefault (&attributes, &all);
        posix_spawnattr_setpgroup (&attributes, 0);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        pid_t child = -1;
        const auto started = posix_spawnp (&child, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        posix_spawnattr_destroy (&attributes);
        close (fds[1]);

        if (started != 0)
        {
            close (fds[0]);
            run.startError = started;
            return run;
        }

        const auto deadline = juce::Time::getMillisecondCounterHiRes() + hangBoundMs;
        std::string output;
        bool open = true, reaped = false;
        int status = 0;

        const auto readWhatThereIs = [&] (int waitMs)
        {
            pollfd p { fds[0], POLLIN, 0 };

            if (poll (&p, 1, waitMs) <= 0)
                return;

            char buffer[4096];
            const auto got = read (fds[0], buffer, sizeof (buffer));

            if (got > 0)
                output.append (buffer, (size_t) got);
            else if (got == 0 || errno != EINTR)
                open = false;
        };

        while (! reaped && juce::Time::getMillisecondCounterHiRes() < deadline)
        {
            if (open)
                readWhatThereIs (50);
            else
                poll (nullptr, 0, 20);

            reaped = waitpid (child, &status, WNOHANG) == child;
        }

        if (! reaped)
        {
            kill (-child, SIGKILL);
            waitpid (child, &status, 0);
            run.ending = ProgramRun::Ending::hung;
        }
        else if (WIFSIGNALED (status))
        {
            run.ending = ProgramRun::Ending::signalled;
            run.signal = WTERMSIG (status);
        }
        else
        {
            run.ending = ProgramRun::Ending::exited;
            run.exitCode = WEXITSTATUS (status);
        }

        // What is left in the pipe; a process the program left behind holding it open is
        // not waited for.
        while (open)
        {
            const auto before = output.size();
            readWhatThereIs (0);

            if (output.size() == before)
                break;
        }

        close (fds[0]);
        run.output = juce::String::fromUTF8 (output.data(), (int) output.size());
        return run;
    }
}
