#pragma once

#include "core/KvParamsManager.h"
#include "hardware/HidMirrorState.h"

#include <functional>

/**
    Keeps one non-automatable value (a setting of the unit, or one of its level readings) and
    its field in the unit's reports in step, with the same pending, echo and resend rules as
    the automatable mirror but no host gesture.

    Every value it writes into the store is a double var of single-precision accuracy; the
    raw step of the value it holds is also kept in an atomic, because the bridge reads the
    HARDWARE AB mirror's on the HID thread to know which memory is active.

    Threads: hardwareValueReceived and writeIfPending on the HID thread; the store's listener
    call, setPendingFrom, the async update and the timer on the message thread;
    getHeldInteger on any thread.
*/
class HidNonAutomatableParameter  : public KvParamsManager::NonAutomatableParamListener,
                                    private juce::AsyncUpdater,
                                    private juce::Timer
{
public:
    using FromHardware = std::function<juce::var (int)>;
    using ToHardware = std::function<int (const juce::var&)>;
    using Writer = std::function<void (juce::uint8*, int)>;

    static constexpr int confirmationIntervalMs = 1000;

    /** Takes the store's current value as pending and joins its index's listeners (without
        the initial call). */
    HidNonAutomatableParameter (KvParamsManager& manager, int index,
                                FromHardware fromHardware, ToHardware toHardware, Writer writer);
    ~HidNonAutomatableParameter() override;

    void nonAutomatableParamChanged (int index, juce::var value) override;

    /** A raw value from a report of that memory (0 A, 1 B); anyMemory for a status field. */
    void hardwareValueReceived (int raw, int memory = HidMirrorState::anyMemory);

    /** Writes the value pending for that memory (anyMemory: a status field) into an answer to its report. */
    bool writeIfPending (juce::uint8* report, int memory = HidMirrorState::anyMemory);
    void setPendingFrom (const juce::var& value);

    /** For a setting of each memory: ties each value the store gives the mirror to the
        memory active then (0 A, 1 B), as the function tells it from any thread. Set before
        the mirror's first listener call; without it, values are for any memory. */
    void followMemory (std::function<int()> activeMemory);

    /** The whole state is pushed into that memory: the store shows it from now on, and a
        value set for no memory in particular is for it. */
    void enterMemory (int memory, int unitRaw = -1) noexcept    { raw.enterMemory (memory, unitRaw); }

    juce::var getHeldValue() const                  { return heldValue; }
    int getHeldInteger() const noexcept             { return heldInteger.load(); }

    int getIndex() const noexcept                   { return index; }
    const HidMirrorState& getRawState() const noexcept { return raw; }

    /** Holds a write for that memory that a mirror of an earlier attachment held. */
    void holdFor (int memory, HidMirrorState::HeldWrite write) noexcept    { raw.holdFor (memory, write); }

    /** The store's value this mirror was made with is that memory's own setting. */
    void firstValueIsOf (int memory) noexcept       { raw.firstValueIsOf (memory); }
    bool isSettled() const noexcept                 { return ! raw.hasWriteUnderWay(); }
    bool isSettledIn (int memory) const noexcept    { return ! raw.hasWriteUnderWayFor (memory); }

private:
    void handleAsyncUpdate() override;
    void timerCallback() override;
    void setHeld (const juce::var& value);
    int memoryNow() const           { return activeMemory != nullptr ? activeMemory() : HidMirrorState::anyMemory; }

    KvParamsManager* manager;
    const int index;
    HidMirrorState raw;
    juce::var heldValue { -1.0 };
    std::atomic<int> heldInteger { -1 };
    std::function<float (int)> fromHardware;
    std::function<int (double)> toHardware;
    Writer writer;
    std::function<int()> activeMemory;

    JUCE_DECLARE_NON_COPYABLE (HidNonAutomatableParameter)
};
