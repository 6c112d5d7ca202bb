#include "hardware/HidAutomatableParameter.h"

namespace
{
    constexpr int firstGestureEndMs = 300;
    constexpr int shortestGestureEndMs = 100;
    constexpr int longestGestureEndMs = 1000;
    constexpr int fastGestureEndMs = 5;
}

HidAutomatableParameter::HidAutomatableParameter (KvParamsManager& m, int i, FromHardware from, ToHardware to, Writer w)
    : manager (&m), index (i), fromHardware (std::move (from)), toHardware (std::move (to)), writer (std::move (w))
{
    jassert (fromHardware != nullptr && toHardware != nullptr && writer != nullptr);

    // The timers' records are made here, so the HID thread never allocates to start one.
    startTimer (gestureEndTimerId, longestGestureEndMs);
    startTimer (confirmationTimerId, confirmationIntervalMs);
    stopTimer (gestureEndTimerId);
    stopTimer (confirmationTimerId);
}

HidAutomatableParameter::~HidAutomatableParameter()
{
    cancelPendingUpdate();
    stopTimer (confirmationTimerId);

    // A gesture left open would swallow every later gesture on this parameter.
    endGesture();
}

//==============================================================================
void HidAutomatableParameter::hardwareValueReceived (int rawValue, int memory)
{
    switch (raw.received (rawValue, memory))
    {
        case HidMirrorState::Received::changed:
            triggerAsyncUpdate();
            break;

        case HidMirrorState::Received::confirmed:
            // Another memory's write may still wait for its echo.
            if (! raw.hasSentUnderWay())
                stopTimer (confirmationTimerId);

            // The store shows the value taken, also after a switch back showed the memory's older one.
            if (memory != HidMirrorState::anyMemory)
                triggerAsyncUpdate();
            break;

        case HidMirrorState::Received::ignored:
        default:
            break;
    }
}

bool HidAutomatableParameter::writeIfPending (juce::uint8* report, int memory)
{
    return writeTaken (report, raw.takeForWrite (false, memory));
}

void HidAutomatableParameter::write (juce::uint8* report)
{
    writeTaken (report, raw.takeForWrite (true));
}

bool HidAutomatableParameter::writeTaken (juce::uint8* report, int rawValue)
{
    if (rawValue < 0)
        return false;

    writer (report, rawValue);
    startTimer (confirmationTimerId, confirmationIntervalMs);
    return true;
}

void HidAutomatableParameter::setValue (float value)
{
    raw.setPending (toHardware (value), memoryNow());
}

void HidAutomatableParameter::automatableParamChanged (int, float value)
{
    if (value == lastValue)
        return;

    lastValue = value;
    raw.setPending (toHardware (value), memoryNow());
}

void HidAutomatableParameter::followMemory (std::function<int()> f)
{
    activeMemory = std::move (f);
}

//==============================================================================
int HidAutomatableParameter::gestureEndDelayMs (bool gestureOpen, juce::int64 nowMs, juce::int64 lastChangeMs) noexcept
{
    if (! gestureOpen)
        return firstGestureEndMs;

    // Taken in 32 bits, as the clock is: a clock going backwards gives the floor.
    const auto gap = (juce::int32) (juce::uint32) (nowMs - lastChangeMs);
    return (int) juce::jlimit ((juce::int64) shortestGestureEndMs, (juce::int64) longestGestureEndMs, 3 * (juce::int64) gap);
}

void HidAutomatableParameter::handleAsyncUpdate()
{
    // A load or an undo still on its way is finished first: a value it gives reaches this
    // mirror as a change to send, and the knob's older value is then not applied over it.
    manager->prepareForChangeBy (asSource(), index);

    // A change made in the plug-in meanwhile goes to the unit and overrides this one there,
    // or has done so already and been confirmed; applying the unit's older value now would
    // leave the two sides holding different values.
    if (! raw.mayApplyReceived())
        return;

    const auto value = fromHardware (raw.getReceived());

    // What a memory's report brings after a switch may be what the store holds already: the
    // host hears no gesture that changes nothing.
    if (value == manager->getAutomatableParam (index))
    {
        lastValue = value;
        return;
    }

    stopTimer (gestureEndTimerId);
    const auto now = juce::Time::currentTimeMillis();
    const auto delay = gestureEndDelayMs (gestureActive, now, lastChangeTimeMs);

    if (! gestureActive)
    {
        manager->beginAutomatableGesture (asSource(), index);
        gestureActive = true;
    }

    lastChangeTimeMs = now;
    const auto endDelay = fastGestureEnd ? fastGestureEndMs : delay;
    gestureEndDueMs = now + endDelay;
    startTimer (gestureEndTimerId, endDelay);

    lastValue = value;
    manager->setAutomatableParam (asSource(), index, lastValue);
}

void HidAutomatableParameter::timerCallback (int timerId)
{
    if (timerId == gestureEndTimerId)
    {
        const auto remaining = gestureEndDueMs - juce::Time::currentTimeMillis();

        if (remaining > 0 && remaining <= longestGestureEndMs)
        {
            startTimer (gestureEndTimerId, (int) remaining);
            return;
        }

        stopTimer (gestureEndTimerId);
        endGesture();
        return;
    }

    if (timerId == confirmationTimerId && raw.confirmationTick() == HidMirrorState::Tick::stop)
    {
        stopTimer (confirmationTimerId);

        // A write the HID thread made meanwhile started this timer just before it was stopped.
        if (raw.hasSentUnderWay())
            startTimer (confirmationTimerId, confirmationIntervalMs);
    }
}

void HidAutomatableParameter::endGesture()
{
    stopTimer (gestureEndTimerId);

    if (! gestureActive)
        return;

    gestureActive = false;
    manager->endAutomatableGesture (asSource(), index);
}
