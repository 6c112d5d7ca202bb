#pragma once

#include <juce_events/juce_events.h>
#include <functional>

/**
    Lets a signal that asks a program to end (SIGTERM at logout, shutdown or `kill`, SIGINT
    from Ctrl-C, SIGHUP when its terminal goes away) end the Standalone application the way
    its close button does, so that nothing is lost. The handler itself only writes the
    signal's number into a pipe (async-signal-safe); the message thread, woken by the pipe,
    calls onQuitRequested, which runs the application's normal quit. A signal that arrives
    while the message loop is not running waits in the pipe and changes nothing.

    One watcher at a time in a process; while it lives it owns the three signals' handlers and
    gives the previous ones back when destroyed.

    Threads: constructed, called back and destroyed on the message thread; the handler runs on
    whichever thread the signal lands on.
*/
class QuitSignalWatcher
{
public:
    explicit QuitSignalWatcher (std::function<void (int signalNumber)> onQuitRequested);
    ~QuitSignalWatcher();

    /** False when the pipe or a handler could not be set up: the signals then act as before. */
    bool isWatching() const noexcept        { return watching; }

    /** The signals watched. */
    static const int signalNumbers[3];

private:
    void readPipe (int fd);

    std::function<void (int)> onQuitRequested;
    int pipeEnds[2] { -1, -1 };
    bool watching = false;
    struct Previous;
    std::unique_ptr<Previous> previous;

    JUCE_DECLARE_NON_COPYABLE (QuitSignalWatcher)
};
