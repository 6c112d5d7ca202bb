/*
 * Runs one gesture on a repeating timer: signal sets the count to 2, each tick takes one off, and
 * the tick that finds 1 stops the timer and calls onEnd.
 */
#include "widgets/KvMouseWheelWaitableEvent.h"

KvMouseWheelWaitableEvent::KvMouseWheelWaitableEvent (int timeout)
    : timeoutMs (timeout)
{
}

KvMouseWheelWaitableEvent::~KvMouseWheelWaitableEvent()
{
    stopTimer();
    onBegin = nullptr;
    onEnd = nullptr;
}

void KvMouseWheelWaitableEvent::signal()
{
    if (! onBegin)
        return;

    // Every step re-arms the countdown; the gesture ends after two ticks without a step.
    state.exchange (2);

    if (isTimerRunning())
        return;

    onBegin();
    // For 1000 ms the period is 500 ms; jmax keeps it at 1 ms for timeouts below 2.
    startTimer (juce::jmax (1, timeoutMs / 2));
}

void KvMouseWheelWaitableEvent::timerCallback()
{
    if (state.fetch_sub (1) != 1)
        return;

    stopTimer();

    if (onEnd)
        onEnd();

    state.exchange (-1);
}

void KvMouseWheelWaitableEvent::finish()
{
    stopTimer();

    if (onEnd)
        onEnd();

    state.exchange (-1);
}

void KvMouseWheelWaitableEvent::finishIfRunning()
{
    if (isTimerRunning())
        finish();
}
