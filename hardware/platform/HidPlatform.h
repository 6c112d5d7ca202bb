#pragma once

#include "hardware/platform/HidConnection.h"
#include "hardware/platform/HidDeviceChangeNotifier.h"
#include "hardware/platform/HidOpenFailure.h"

#include <functional>
#include <memory>

/**
    The one seam between the HID device layer and the operating system: find the paths of
    the devices of one vendor and product id, open one, and hear when devices come and go.
    Everything above it is plain C++ and JUCE, so the same layer runs on the real backend and
    on the simulated unit of the tests.

    Threads: enumerateDevicePaths and createDeviceChangeNotifier on the message thread;
    openDevice on the HID I/O thread. Implementations are safe to use from both at once.
*/
class HidPlatform
{
public:
    virtual ~HidPlatform() = default;

    /** The paths of the present devices with these ids, in a stable order. A path names one
        device for as long as it stays plugged in. */
    virtual juce::StringArray enumerateDevicePaths (juce::uint16 vendorId, juce::uint16 productId) = 0;

    /** Opens the device at path for reading and writing; null when it cannot be opened now. */
    virtual std::unique_ptr<HidConnection> openDevice (const juce::String& path) = 0;

    /** Why the last openDevice of path failed, when it did and the backend can tell (HID
        I/O thread, right after that call). */
    virtual HidOpenFailure getOpenFailure (const juce::String& path)     { juce::ignoreUnused (path); return {}; }

    /** Starts calling onDeviceChange (from any thread) whenever devices may have changed, for
        as long as the returned object lives. */
    virtual std::unique_ptr<HidDeviceChangeNotifier> createDeviceChangeNotifier (std::function<void()> onDeviceChange) = 0;

    /** The backend that new device managers use: the one given to setDefault, otherwise the
        system's own. */
    static std::shared_ptr<HidPlatform> getDefault();

    /** Makes every device manager created from now on use this backend; null goes back to the
        system's own. Tests use it to put the simulated unit in place of real devices. */
    static void setDefault (std::shared_ptr<HidPlatform> platform);
};
