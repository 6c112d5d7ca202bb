#pragma once

#include <juce_core/juce_core.h>

/**
    One open HID device as the platform sees it: a pipe of whole reports, each with its
    report-id byte first, of the lengths the device declares. Destroying it closes the
    device.

    Threads: used by one thread at a time (the HID I/O thread); never shared.
*/
class HidConnection
{
public:
    virtual ~HidConnection() = default;

    /** Byte length of an input report, report-id byte included. */
    virtual int getInputReportLength() const = 0;

    /** Byte length of an output report, report-id byte included. */
    virtual int getOutputReportLength() const = 0;

    /** Reads the next input report into buffer, report-id byte first, never writing more than
        capacity bytes. Waits up to timeoutMs (0: only looks). Returns the number of bytes the
        report had on the pipe (cut to capacity), 0 when none arrived, or -1 when the device
        can no longer be read (it was unplugged or failed).
    */
    virtual int read (juce::uint8* buffer, int capacity, int timeoutMs) = 0;

    /** Writes one output report whose first byte is the report id. Returns the number of bytes
        written, or -1.
    */
    virtual int write (const juce::uint8* data, int numBytes) = 0;
};
