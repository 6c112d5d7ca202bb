#pragma once

#include "hardware/HidDevice.h"
#include "hardware/HidDeviceChangeWatcher.h"
#include "hardware/HidDeviceFilter.h"
#include "hardware/HidWriteBufferPool.h"
#include "hardware/platform/HidPlatform.h"

/**
    Finds the devices a filter asks for and opens them: every scan compares the paths the
    platform lists with the paths it knows and tells the device manager which came and went.
    It also holds the write-buffer pool that all devices share.

    Threads: construction, scans and destruction on the message thread; open and the pool on
    the HID I/O thread; deviceChanged from any thread.
*/
class HidDeviceScanner
{
public:
    /** Largest report, in bytes on the pipe, that a device may declare and still be opened. */
    static constexpr int maxReportLength = 4096;

    /** Starts hearing device changes and scans once, forgetting nothing known yet. */
    HidDeviceScanner (HidDeviceFilter& filter, std::shared_ptr<HidPlatform> platform);
    ~HidDeviceScanner();

    /** Tells the device manager about every path that vanished, then every path that
        appeared, since the last scan (all present paths when forgetKnown is true). A device
        that could no longer be read counts as vanished, and as appeared again when the
        platform still lists it. */
    void scan (bool forgetKnown);

    /** Opens a device whose opening was requested; false when it cannot be opened now, so
        that the request stands and the next service pass tries again. HID I/O thread, under
        the device lock. */
    bool open (HidDevice& device);

    juce::StringArray enumerateDevicePaths (juce::uint16 vendorId, juce::uint16 productId);

    /** News that devices may have changed; a scan follows once the news settles. Any thread. */
    void deviceChanged()                              { watcher.deviceChanged(); }

    HidWriteBufferPool& getWriteBufferPool() noexcept { return writeBufferPool; }

    const juce::StringArray& getKnownPaths() const noexcept { return knownPaths; }

private:
    HidDeviceFilter& filter;
    std::shared_ptr<HidPlatform> platform;
    juce::StringArray knownPaths;
    HidWriteBufferPool writeBufferPool;
    HidDeviceChangeWatcher watcher;

    JUCE_DECLARE_NON_COPYABLE (HidDeviceScanner)
};
