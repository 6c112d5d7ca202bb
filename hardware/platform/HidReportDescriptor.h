#pragma once

#include <juce_core/juce_core.h>

/**
    Reads the report lengths out of a HID report descriptor, counted as the device's pipe
    carries them: the longest report of each direction plus its report-id byte, 0 for a
    direction the device has no reports in.

    Threads: pure functions, any thread.
*/
class HidReportDescriptor
{
public:
    struct ReportLengths
    {
        int input = 0;
        int output = 0;
    };

    /** Lengths of the reports that descriptor declares; a malformed descriptor yields what
        was read before the fault. */
    static ReportLengths getReportLengths (const juce::uint8* descriptor, size_t size);

    /** Lengths of the device behind a hidraw node such as "/dev/hidraw3", read from its
        descriptor in sysfs; both 0 when it cannot be read. */
    static ReportLengths getReportLengthsOfHidrawNode (const juce::String& devicePath);
};
