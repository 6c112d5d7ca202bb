#include "hardware/HidAutomatableParameter.h"
#include "core/KvDawParameter.h"

#include <utility>

namespace
{
    constexpr int firstGestureEndMs = 300;
    constexpr int shortestGestureEndMs = 100;
    constexpr int longestGestureEndMs = 1000;
    constexpr int fastGestureEndMs = 5;
    constexpr int reportPollMs = 10;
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
            changeReadMs.store (nowMs());
            triggerAsyncUpdate();
            break;

        case HidMirrorState::Received::confirmed:
            // Another memory's write may still wait for its echo.
            if (! raw.hasSentUnderWay())
                stopTimer (confirmationTimerId);

            // The store shows the value taken, also after a switch back showed the memory's older one.
            if (memory != HidMirrorState::anyMemory)
            {
                changeReadMs.store (nowMs());
                triggerAsyncUpdate();
            }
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

void HidAutomatableParameter::automatableParamChanged (int changedIndex, float value)
{
    automatableParamChangedBy (nullptr, changedIndex, value);
}

void HidAutomatableParameter::automatableParamChangedBy (void* source, int, float value)
{
    if (source == asSource() || value == lastValue)
        return;

    lastValue = value;

    // The host's value (its automation playing, say) was sent without its hearing a change
    // made on the unit meanwhile: that change wins over it.
    const auto fromHost = source != nullptr && source == hostSource();
    raw.setPending (toHardware (value), memoryNow(), fromHost ? HidMirrorState::Yield::toUnitChange : HidMirrorState::Yield::never);
}

void HidAutomatableParameter::followMemory (std::function<int()> f)
{
    activeMemory = std::move (f);
}

void HidAutomatableParameter::hearReportsFrom (std::function<juce::int64()> f)
{
    lastReportRead = std::move (f);
}

void HidAutomatableParameter::useClock (std::function<juce::int64()> f)
{
    clock = std::move (f);
}

void* HidAutomatableParameter::hostSource() const
{
    // The host's own parameter writes its values into the store naming itself.
    return static_cast<void*> (dynamic_cast<KvParamsManager::AutomatableParamListener*> (manager->getHostParameter (index)));
}

bool HidAutomatableParameter::isHostWriteOnItsWay() const
{
    auto* host = dynamic_cast<KvDawParameter*> (manager->getHostParameter (index));
    return host != nullptr && ! manager->areHostParametersHeld() && host->isHostWriteOnItsWay();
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

    // A memory's own value shown after a switch (or a write's echo shown again) is no change
    // made on the unit: a host write that reached the plug-in before it, still on its way to
    // the store, is newer and wins, as a write made after the switch does. Its update was
    // posted first, so one more turn lets it arrive; a write held back longer (a state being
    // applied) does not hold this up.
    if (! raw.isReceivedAUnitChange() && ! std::exchange (waitedForHostWrite, true) && isHostWriteOnItsWay())
    {
        triggerAsyncUpdate();
        return;
    }

    waitedForHostWrite = false;

    // From here on the host hears the unit's change: a value it sends later is newer.
    raw.receivedTakenUp();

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
    const auto now = nowMs();
    const auto readAt = changeReadMs.load();
    const auto delay = gestureEndDelayMs (gestureActive, readAt, lastChangeTimeMs);

    if (! gestureActive)
    {
        manager->beginAutomatableGesture (asSource(), index);
        gestureActive = true;
    }

    lastChangeTimeMs = readAt;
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
        if (gestureMayEnd())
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

bool HidAutomatableParameter::gestureMayEnd()
{
    const auto now = nowMs();
    const auto remaining = gestureEndDueMs - now;

    if (remaining > 0 && remaining <= longestGestureEndMs)
    {
        startTimer (gestureEndTimerId, (int) remaining);
        return false;
    }

    // A change the HID thread has read but this thread has not applied yet belongs to the
    // gesture: its update re-arms the end.
    if (gestureActive && isUpdatePending())
    {
        startTimer (gestureEndTimerId, reportPollMs);
        return false;
    }

    // The unit may have changed before the due time in a report not read yet (the HID thread
    // did not get its turn): wait for a report read after it, while reports still come.
    if (gestureActive && lastReportRead != nullptr && ! fastGestureEnd)
    {
        const auto overdue = now - gestureEndDueMs;

        if (lastReportRead() < gestureEndDueMs && overdue >= 0 && overdue < longestWaitForReportMs)
        {
            startTimer (gestureEndTimerId, reportPollMs);
            return false;
        }
    }

    return true;
}

void HidAutomatableParameter::endGesture()
{
    stopTimer (gestureEndTimerId);

    if (! gestureActive)
        return;

    gestureActive = false;
    manager->endAutomatableGesture (asSource(), index);
}
