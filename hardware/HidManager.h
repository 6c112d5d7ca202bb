#pragma once

#include "hardware/HidDevice.h"
#include "hardware/HidDeviceFilter.h"
#include "hardware/platform/HidPlatform.h"

#include <juce_events/juce_events.h>

#include <vector>

/**
    The generic USB HID layer: keeps one HidDevice per present device of one vendor and
    product id, opens and closes devices when asked, and runs all device I/O on one thread of
    its own. Every complete input report goes to the device's listeners, and the answer a
    listener leaves is written back as one output report with report id 0 in front.

    A derived class decides which device is opened or closed and when; it is told, 100 ms
    after the last change of a burst, that the device list changed (onDeviceListChanged).

    Threads: construction, destruction, scans and the device-list timer on the message
    thread; the service loop, opening, closing, reading and writing on the HID I/O thread.
    deviceLock guards the device list and every device's listeners on both.
*/
class HidManager : public juce::Thread,
                   public juce::Timer
{
public:
    static constexpr juce::uint16 defaultVendorId = 0x04d8;
    static constexpr juce::uint16 defaultProductId = 0xf044;

    /** Opens and closes are served at most this often; it is also the longest wait for input. */
    static constexpr int servicePassIntervalMs = 10;

    /** onDeviceListChanged runs this long after the last change of a burst. */
    static constexpr int deviceListSettleTimeMs = 100;

    using DeviceArray = std::vector<std::shared_ptr<HidDevice>>;

    /** No filter and no devices until startWatching. Null platform: HidPlatform::getDefault(). */
    explicit HidManager (const juce::String& nameOfThread, std::shared_ptr<HidPlatform> platform = {});

    /** Stops the I/O thread (which closes every device), then frees the devices and scanner. */
    ~HidManager() override;

    /** Starts finding devices of these ids (reports of reportPayloadSize bytes, or any size for 0)
        and starts the I/O thread. False, changing nothing, when already watching. */
    bool startWatching (juce::uint16 vendorId = defaultVendorId,
                        juce::uint16 productId = defaultProductId,
                        int reportPayloadSize = 0);

    /** Set by the derived class; called on the message thread once the device list settled. */
    std::function<void()> onDeviceListChanged;

    /** The present devices, in the order they were found. Read under deviceLock. */
    const DeviceArray& getDevices() const noexcept      { return devices; }

    /** The one lock over the device list, every device's listeners, and the derived class's
        own bookkeeping of devices. Recursive. */
    juce::CriticalSection deviceLock;

    //==============================================================================
    // Called by the scanner (message thread)

    /** Appends a device for a path not yet in the list. */
    void deviceAdded (const juce::String& path);

    /** Tells the listeners of the device at path that it is gone and takes it out of the list;
        the record itself lives on while anything still holds it. */
    void deviceRemoved (const juce::String& path);

    /** Paths of devices that could no longer be read, which the next scan takes as gone. */
    juce::StringArray getPathsOfLostDevices() const;

    /** Looks for device changes now instead of waiting for the platform's news. */
    void rescanDevices();

    HidPlatform& getPlatform() noexcept                 { return *platform; }

    //==============================================================================
    void run() override;
    void timerCallback() override;

protected:
    /** The I/O thread closed devices, as asked, in its last service pass (HID I/O thread,
        under deviceLock). */
    virtual void devicesClosed() {}

    /** Asks the I/O thread to end and waits for it; its last pass closes every device and tells
        every listener. The derived class calls it first in its destructor, while the listeners
        that the thread may still call are intact. */
    void stopIoThread();

private:
    void servicePass();
    void readReports (int timeoutMs);
    void handleReport (HidDevice& device, int numBytes);
    void endOfThreadPass();
    void closeRetiredDevices();     // HID I/O thread, under deviceLock

    std::shared_ptr<HidPlatform> platform;
    std::unique_ptr<HidDeviceFilter> filter;
    DeviceArray devices;

    // Gone from the list but perhaps still open: the I/O thread closes them at its next pass.
    DeviceArray retiredDevices;

    // HID I/O thread only; kept to avoid allocating on every turn.
    DeviceArray devicesToRead;
    juce::Array<HidDevice::Listener*> listenersToCall;

    JUCE_DECLARE_NON_COPYABLE (HidManager)
};
