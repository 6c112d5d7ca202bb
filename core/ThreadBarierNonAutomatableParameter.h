#pragma once

#include "core/KvParamsManager.h"
#include <atomic>

/**
    Hands one non-automatable value from any thread to the store on the message thread.

    setValue may be called from any thread (audio, HID, a state load); the store is
    written in handleAsyncUpdate on the message thread, and only when the value held
    then differs from the stored one. Several values set between two turns of the
    message loop end in one write of the last of them.
*/
class ThreadBarierNonAutomatableParameter  : public juce::AsyncUpdater
{
public:
    ThreadBarierNonAutomatableParameter (KvParamsManager& manager, int index);
    ~ThreadBarierNonAutomatableParameter() override;

    void setValue (juce::var newValue);
    void handleAsyncUpdate() override;

    int getIndex() const noexcept   { return index; }

private:
    void acquire() noexcept;
    void release() noexcept;

    KvParamsManager* manager;
    int index;
    std::atomic<juce::uint8> lock { 0 };
    juce::var held;

    JUCE_DECLARE_NON_COPYABLE (ThreadBarierNonAutomatableParameter)
};
