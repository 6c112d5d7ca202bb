/*
 * Passes a parameter value to the message thread: setValue parks it in a single slot under a spin
 * lock, and the async callback copies it to the manager, so quick successive calls deliver only
 * the last.
 */
#include "core/ThreadBarierNonAutomatableParameter.h"

ThreadBarierNonAutomatableParameter::ThreadBarierNonAutomatableParameter (KvParamsManager& m, int i)
    : manager (&m), index (i)
{
}

ThreadBarierNonAutomatableParameter::~ThreadBarierNonAutomatableParameter()
{
    cancelPendingUpdate();
}

void ThreadBarierNonAutomatableParameter::acquire() noexcept
{
    for (;;)
    {
        // Reset each round, because a failed exchange overwrites it with the lock's current value.
        juce::uint8 expected = 0;

        if (lock.compare_exchange_weak (expected, 1, std::memory_order_acquire))
            return;
    }
}

void ThreadBarierNonAutomatableParameter::release() noexcept
{
    lock.store (0, std::memory_order_release);
}

void ThreadBarierNonAutomatableParameter::setValue (juce::var newValue)
{
    cancelPendingUpdate();

    // Swap under the lock and let the old value die outside it.
    acquire();
    std::swap (held, newValue);
    release();

    triggerAsyncUpdate();
}

void ThreadBarierNonAutomatableParameter::handleAsyncUpdate()
{
    acquire();
    // Copied so that the manager is called with the lock already free.
    auto copy = held;
    release();

    if (manager->getNonAutomatableParam (index) == copy)
        return;

    manager->setNonAutomatableParam (nullptr, index, copy);
}
