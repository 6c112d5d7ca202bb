#pragma once

#include "hardware/platform/HidPlatform.h"

#include <juce_events/juce_events.h>

/**
    Hears the platform's device-change news and calls onDeviceChange once, 100 ms after the
    last piece of news of a burst, so that a burst of changes leads to one scan.

    Threads: created, destroyed and calling onDeviceChange on the message thread; the
    platform's news may come from any thread.
*/
class HidDeviceChangeWatcher final : private juce::Timer,
                                     private juce::AsyncUpdater
{
public:
    static constexpr int settleTimeMs = 100;

    explicit HidDeviceChangeWatcher (HidPlatform& platform);
    ~HidDeviceChangeWatcher() override;

    std::function<void()> onDeviceChange;

    /** Something may have changed: (re)starts the settle time. Any thread. */
    void deviceChanged()                { triggerAsyncUpdate(); }

private:
    void handleAsyncUpdate() override   { startTimer (settleTimeMs); }
    void timerCallback() override;

    std::unique_ptr<HidDeviceChangeNotifier> notifier;

    JUCE_DECLARE_NON_COPYABLE (HidDeviceChangeWatcher)
};
