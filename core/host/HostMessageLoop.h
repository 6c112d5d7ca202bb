#pragma once

#include <memory>

/**
    Moves the framework's message loop between the plug-in's own message thread and a thread
    of the host (Linux plug-ins, where there is no process-wide event loop).

    JUCE's VST3 wrapper runs the message loop on a private thread while no editor is open, and
    on the host's run loop while one is; this does the same for a run loop that the host
    offers without an editor. Only meaningful inside a plug-in wrapper, which owns that private
    thread: a program that runs its own message loop must not make one.

    Threads: everything on the host's thread that is to run the message loop.
*/
class HostMessageLoop
{
public:
    HostMessageLoop();

    /** Gives the message loop back to the plug-in's own message thread when it was taken. */
    ~HostMessageLoop();

    /** Stops the plug-in's own message thread and makes the calling thread the message thread.
        Does nothing when the calling thread already is it. */
    void takeOverOnThisThread();

    /** Dispatches the messages and timer callbacks that are pending, in a bounded number of
        passes. */
    void dispatchPending();

private:
    struct Shared;
    std::unique_ptr<Shared> shared;
    bool takenOver = false;
};
