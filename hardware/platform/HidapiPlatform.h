#pragma once

#include "hardware/platform/HidPlatform.h"

#include <map>

/**
    The system's HID backend, over hidapi's hidraw library. Without hidapi at build time it
    finds no devices.

    Device changes are found by looking again: the notifier calls its function once a second
    and the device layer's scan compares the paths with those it knows.

    Threads: as HidPlatform; the notifier's calls come on the message thread.
*/
class HidapiPlatform final : public HidPlatform
{
public:
    /** Report lengths assumed for a device whose report descriptor cannot be read: the
        unit's 64-byte reports behind a report-id byte. */
    static constexpr int fallbackReportLength = 65;

    /** How often the notifier asks for a new look at the devices. */
    static constexpr int rescanIntervalMs = 1000;

    HidapiPlatform();
    ~HidapiPlatform() override;

    juce::StringArray enumerateDevicePaths (juce::uint16 vendorId, juce::uint16 productId) override;
    std::unique_ptr<HidConnection> openDevice (const juce::String& path) override;
    HidOpenFailure getOpenFailure (const juce::String& path) override;

    /** What the user is told when a unit's node may not be opened. */
    static HidOpenFailure permissionDenied();
    std::unique_ptr<HidDeviceChangeNotifier> createDeviceChangeNotifier (std::function<void()> onDeviceChange) override;

private:
    bool initialised = false;

    juce::CriticalSection failureLock;
    std::map<juce::String, HidOpenFailure> openFailures;

    JUCE_DECLARE_NON_COPYABLE (HidapiPlatform)
};
