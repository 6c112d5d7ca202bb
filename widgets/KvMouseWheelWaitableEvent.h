#pragma once

#include <juce_events/juce_events.h>
#include <atomic>
#include <functional>

/**
    Turns a burst of wheel steps into one change gesture: the first step calls `onBegin`
    (open the gesture there), later steps keep it alive, and `onEnd` (close it) comes once
    no step has arrived for between timeoutMs / 2 and timeoutMs, or at once on `finish`.
    A gesture runs exactly while the timer runs.

    The destructor calls neither callback; a user whose gesture may be running closes it
    first (`finishIfRunning` in its own destructor).

    Threads: message thread.
*/
class KvMouseWheelWaitableEvent  : private juce::Timer
{
public:
    explicit KvMouseWheelWaitableEvent (int timeoutMs);
    ~KvMouseWheelWaitableEvent() override;

    /** One wheel step; ignored while `onBegin` is empty. */
    void signal();

    /** Ends the running gesture now. */
    void finish();

    /** Ends the gesture now if one runs. */
    void finishIfRunning();

    bool isGestureRunning() const noexcept      { return isTimerRunning(); }
    int getTimeoutMs() const noexcept           { return timeoutMs; }

    std::function<void()> onBegin = [] {};
    std::function<void()> onEnd = [] {};

private:
    void timerCallback() override;

    const int timeoutMs;
    std::atomic<int> state { 0 };

    JUCE_DECLARE_NON_COPYABLE (KvMouseWheelWaitableEvent)
};
