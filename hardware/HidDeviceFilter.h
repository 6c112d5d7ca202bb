#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class HidManager;
class HidDeviceScanner;

/**
    What a device manager watches: the vendor and product id of its devices, the payload
    size of their reports, and the scanner that finds them.

    Threads: set up on the message thread before the I/O thread starts; read-only afterwards.
*/
struct HidDeviceFilter
{
    HidManager& owner;
    juce::uint16 vendorId = 0;
    juce::uint16 productId = 0;

    /** Bytes of a report without its report id; reports of any other size are dropped.
        0 takes every size the device declares. */
    int reportPayloadSize = 0;

    std::unique_ptr<HidDeviceScanner> scanner;
};
