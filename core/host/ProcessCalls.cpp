#include "core/host/ProcessCalls.h"

namespace
{
    // The instance whose process call the thread is inside, if any; back to what it was when
    // the call ends, so nothing of a call outlives it (an offline render on a host's UI thread
    // leaves that thread the UI thread it was).
    thread_local const ProcessCalls* callOnThisThread = nullptr;
}

// The only writer of the counts is the thread inside the call: a load and a release store
// each, no read-modify-write.
ProcessCalls::Call::Call (ProcessCalls& c) noexcept
    : calls (c), previous (callOnThisThread)
{
    calls.startedCalls.store (calls.startedCalls.load (std::memory_order_relaxed) + 1, std::memory_order_release);
    callOnThisThread = &calls;
}

ProcessCalls::Call::~Call()
{
    callOnThisThread = previous;
    calls.endedCalls.store (calls.startedCalls.load (std::memory_order_relaxed), std::memory_order_release);
}

bool ProcessCalls::isCallOnThisThread() const noexcept
{
    return callOnThisThread == this;
}

bool ProcessCalls::setActive (bool isActive) noexcept
{
    // A host that stopped the processing before it deactivated starts it again after it
    // activates; one that never says stops with the deactivation.
    if (isActive)
        processing.store (true);

    active.store (isActive);
    return isRunning();
}

bool ProcessCalls::setProcessing (bool isProcessing) noexcept
{
    processing.store (isProcessing);
    return isRunning();
}
