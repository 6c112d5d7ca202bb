#include "hardware/HidNonAutomatableParameter.h"

namespace
{
    bool haveSameType (const juce::var& a, const juce::var& b)
    {
        return a.isVoid() == b.isVoid() && a.isUndefined() == b.isUndefined()
            && a.isInt() == b.isInt() && a.isInt64() == b.isInt64() && a.isBool() == b.isBool()
            && a.isDouble() == b.isDouble() && a.isString() == b.isString() && a.isArray() == b.isArray()
            && a.isBinaryData() == b.isBinaryData() && a.isObject() == b.isObject() && a.isMethod() == b.isMethod();
    }
}

HidNonAutomatableParameter::HidNonAutomatableParameter (KvParamsManager& m, int i, FromHardware from, ToHardware to, Writer w)
    : manager (&m), index (i), writer (std::move (w))
{
    jassert (from != nullptr && to != nullptr && writer != nullptr);

    // The store only ever receives doubles of single-precision accuracy from here, and the
    // converters only ever see doubles.
    fromHardware = [from] (int rawValue) { return (float) (double) from (rawValue); };
    toHardware = [to] (double value) { return to (juce::var (value)); };

    const auto current = juce::isPositiveAndBelow (index, manager->getNumNonAutomatableParams())
                           ? manager->getNonAutomatableParam (index)
                           : juce::var (-1);
    setPendingFrom (current);
    manager->addNonAutomatableListener (this, index, true);

    // The timer's record is made here, so the HID thread never allocates to start it.
    startTimer (confirmationIntervalMs);
    stopTimer();
}

HidNonAutomatableParameter::~HidNonAutomatableParameter()
{
    manager->removeNonAutomatableListener (this, index);
    cancelPendingUpdate();
    stopTimer();
}

//==============================================================================
void HidNonAutomatableParameter::nonAutomatableParamChanged (int, juce::var value)
{
    if (haveSameType (value, heldValue) && value == heldValue)
        return;

    setHeld (value);
    setPendingFrom (value);
}

void HidNonAutomatableParameter::setPendingFrom (const juce::var& value)
{
    raw.setPending (toHardware ((double) value), memoryNow());
}

void HidNonAutomatableParameter::followMemory (std::function<int()> f)
{
    activeMemory = std::move (f);
}

// The integer is the raw step the unit is sent for the value, so that a value outside the
// setting's steps (a HARDWARE AB of 2, say) still names the memory the unit was told to use.
void HidNonAutomatableParameter::setHeld (const juce::var& value)
{
    heldValue = value;
    heldInteger.exchange (toHardware ((double) value));
}

//==============================================================================
void HidNonAutomatableParameter::hardwareValueReceived (int rawValue, int memory)
{
    switch (raw.received (rawValue, memory))
    {
        case HidMirrorState::Received::changed:
            triggerAsyncUpdate();
            break;

        case HidMirrorState::Received::confirmed:
            // As for the automatable mirror: the other memory's write may still wait, and
            // the store shows the value taken.
            if (! raw.hasSentUnderWay())
                stopTimer();

            if (memory != HidMirrorState::anyMemory)
                triggerAsyncUpdate();
            break;

        case HidMirrorState::Received::ignored:
        default:
            break;
    }
}

bool HidNonAutomatableParameter::writeIfPending (juce::uint8* report, int memory)
{
    const auto rawValue = raw.takeForWrite (false, memory);

    if (rawValue < 0)
        return false;

    writer (report, rawValue);
    startTimer (confirmationIntervalMs);
    return true;
}

void HidNonAutomatableParameter::handleAsyncUpdate()
{
    // As for the automatable mirror: a change made in the plug-in meanwhile wins on both sides.
    if (! raw.mayApplyReceived())
        return;

    const auto value = (double) fromHardware (raw.getReceived());

    // An echo of what the store holds changes nothing (not even the value's type).
    if (const auto stored = manager->getNonAutomatableParam (index); (stored.isDouble() || stored.isInt() || stored.isInt64() || stored.isBool())
                                                                      && (double) stored == value && (double) heldValue == value)
        return;

    // The store first: what it carries out before a new memory takes effect (a channel's
    // repeat still on its way) is still for the memory held until now.
    const juce::var newValue (value);
    manager->setNonAutomatableParam (this, index, newValue);
    setHeld (newValue);
}

void HidNonAutomatableParameter::timerCallback()
{
    if (raw.confirmationTick() == HidMirrorState::Tick::stop)
    {
        stopTimer();

        // A write the HID thread made meanwhile started this timer just before it was stopped.
        if (raw.hasSentUnderWay())
            startTimer (confirmationIntervalMs);
    }
}
