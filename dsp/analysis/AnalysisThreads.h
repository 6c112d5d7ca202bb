#pragma once

#include <juce_core/juce_core.h>

/** Stops a worker thread by request and joins it.

    The worker's own waits are short (at most 100 ms), so it always leaves by itself; a
    bounded stopThread would kill it mid-step instead, leaving its buffers and events in
    whatever state it was in.
*/
inline void stopThreadAndJoin (juce::Thread& thread, juce::WaitableEvent* wakeEvent = nullptr)
{
    thread.signalThreadShouldExit();

    if (wakeEvent != nullptr)
        wakeEvent->signal();

    thread.stopThread (-1);
}
