#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** What a report carries: the low four bits of its byte 0. */
enum class HidReportKind : int
{
    status = 0,
    memoryA = 1,
    memoryB = 2
};

/**
    One report exchanged with the unit: the 64 payload bytes behind the report-id byte.

    Threads: a plain value; whoever holds it.
*/
struct HidReport
{
    static constexpr int size = 64;

    std::array<juce::uint8, size> bytes {};

    /** The kind of the report whose payload starts at data. */
    static int kindOf (const juce::uint8* data) noexcept        { return data[0] & 0x0f; }

    int getKind() const noexcept                                { return kindOf (bytes.data()); }

    /** Sets the whole of byte 0, as every outgoing report does. */
    void setKind (HidReportKind kind) noexcept                  { bytes[0] = (juce::uint8) kind; }

    juce::uint8* data() noexcept                                { return bytes.data(); }
    const juce::uint8* data() const noexcept                    { return bytes.data(); }

    juce::uint8& operator[] (int index) noexcept                { return bytes[(size_t) index]; }
    juce::uint8 operator[] (int index) const noexcept           { return bytes[(size_t) index]; }

    bool operator== (const HidReport& other) const noexcept     { return bytes == other.bytes; }
    bool operator!= (const HidReport& other) const noexcept     { return bytes != other.bytes; }

    static HidReport fromBytes (const juce::uint8* data) noexcept
    {
        HidReport report;
        std::copy (data, data + size, report.bytes.begin());
        return report;
    }
};
