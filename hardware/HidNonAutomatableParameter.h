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

    void hardwareValueReceived (int raw);
    bool writeIfPending (juce::uint8* report);
    void setPendingFrom (const juce::var& value);

    juce::var getHeldValue() const                  { return heldValue; }
    int getHeldInteger() const noexcept             { return heldInteger.load(); }

    int getIndex() const noexcept                   { return index; }
    const HidMirrorState& getRawState() const noexcept { return raw; }
    bool isSettled() const noexcept                 { return ! raw.hasWriteUnderWay(); }

private:
    void handleAsyncUpdate() override;
    void timerCallback() override;
    void setHeld (const juce::var& value);

    KvParamsManager* manager;
    const int index;
    HidMirrorState raw;
    juce::var heldValue { -1.0 };
    std::atomic<int> heldInteger { -1 };
    std::function<float (int)> fromHardware;
    std::function<int (double)> toHardware;
    Writer writer;

    JUCE_DECLARE_NON_COPYABLE (HidNonAutomatableParameter)
};
