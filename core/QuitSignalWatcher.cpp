/*
 * Hands three process signals to one callback through a non-blocking pipe, whose write end sits in
 * a process-wide atomic. The constructor opens the pipe, publishes that end, registers the reader
 * and installs the handlers last, so a signal they catch finds a pipe ready; the destructor
 * restores the old handlers before it closes the pipe. On other platforms the class does nothing
 * and stays not watching.
 */
#include "core/QuitSignalWatcher.h"

#if JUCE_LINUX || JUCE_BSD
 #include <atomic>
 #include <cerrno>
 #include <csignal>
 #include <fcntl.h>
 #include <unistd.h>
#endif

#if JUCE_LINUX || JUCE_BSD

const int QuitSignalWatcher::signalNumbers[3] { SIGTERM, SIGINT, SIGHUP };

namespace
{
    // The pipe's write end, as the handler finds it: an int the handler may read lock-free.
    std::atomic<int> signalPipe { -1 };
    static_assert (std::atomic<int>::is_always_lock_free);

    extern "C" void quitSignalHandler (int signalNumber)
    {
        // The handler can interrupt code between a failed call and its look at errno, and write
        // may change errno.
        const auto savedErrno = errno;

        if (const auto fd = signalPipe.load(); fd >= 0)
        {
            const auto byte = (unsigned char) signalNumber;
            [[maybe_unused]] const auto wrote = ::write (fd, &byte, 1);   // a full pipe already holds a request
        }

        errno = savedErrno;
    }
}

struct QuitSignalWatcher::Previous
{
    struct sigaction actions[3] {};
    bool installed[3] {};
};

QuitSignalWatcher::QuitSignalWatcher (std::function<void (int)> callback)
    : onQuitRequested (std::move (callback)),
      previous (std::make_unique<Previous>())
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (signalPipe.load() >= 0 || ::pipe2 (pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0)
    {
        // A second watcher, or no pipe: the signals act as before.
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }

    signalPipe = pipeEnds[1];
    juce::LinuxEventLoop::registerFdCallback (pipeEnds[0], [this] (int fd) { readPipe (fd); });

    struct sigaction action {};
    action.sa_handler = quitSignalHandler;
    sigemptyset (&action.sa_mask);
    // Lets restartable system calls that the signal interrupts carry on instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;

    watching = true;

    for (size_t i = 0; i < 3; ++i)
    {
        previous->installed[i] = ::sigaction (signalNumbers[i], &action, &previous->actions[i]) == 0;
        watching = watching && previous->installed[i];
    }
}

QuitSignalWatcher::~QuitSignalWatcher()
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (size_t i = 0; i < 3; ++i)
        if (previous->installed[i])
            ::sigaction (signalNumbers[i], &previous->actions[i], nullptr);

    // Negative when the constructor gave up; signalPipe may then be another watcher's and must
    // stay as it is.
    if (pipeEnds[0] < 0)
        return;

    signalPipe = -1;
    juce::LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
    ::close (pipeEnds[0]);
    ::close (pipeEnds[1]);
}

void QuitSignalWatcher::readPipe (int fd)
{
    unsigned char bytes[16];
    int last = 0;

    // Empties the pipe, up to 16 bytes at a time, so that a burst gives one callback with the
    // latest number: SIGINT then SIGTERM reads 2, 15 and reports 15. An empty pipe fails with
    // EAGAIN, which ends the loop.
    for (;;)
    {
        const auto got = ::read (fd, bytes, sizeof (bytes));

        if (got > 0)
            last = bytes[got - 1];
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break;
    }

    if (last != 0 && onQuitRequested != nullptr)
        onQuitRequested (last);
}

#else

const int QuitSignalWatcher::signalNumbers[3] {};

struct QuitSignalWatcher::Previous {};

QuitSignalWatcher::QuitSignalWatcher (std::function<void (int)> callback)
    : onQuitRequested (std::move (callback))
{
}

QuitSignalWatcher::~QuitSignalWatcher() = default;

void QuitSignalWatcher::readPipe (int) {}

#endif
