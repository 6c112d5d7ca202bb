/*
 * Walks the items of a HID report descriptor, adds up the bits of each input and output report by
 * report id, and turns the longest of each direction into a byte length. Global items set a size,
 * count and id that stay in force until changed; each Input or Output item then adds a field using
 * the values current at that point. The hidraw function only fetches the bytes from sysfs and
 * hands them to this same walk.
 */
#include "hardware/platform/HidReportDescriptor.h"

#include <map>
#include <vector>

namespace
{
    enum ItemType { mainItem = 0, globalItem = 1, localItem = 2 };

    enum MainTag { inputTag = 8, outputTag = 9 };
    enum GlobalTag { reportSizeTag = 7, reportIdTag = 8, reportCountTag = 9, pushTag = 10, popTag = 11 };

    struct GlobalState
    {
        juce::uint32 reportSize = 0;
        juce::uint32 reportCount = 0;
        juce::uint32 reportId = 0;
    };

    int bytesOfLongestReport (const std::map<juce::uint32, juce::uint64>& bitsPerReport)
    {
        juce::uint64 longest = 0;
        for (const auto& report : bitsPerReport)
            longest = juce::jmax (longest, report.second);

        // A direction without reports must give a plain 0, not the 1 that the id byte alone would
        // make.
        if (bitsPerReport.empty())
            return 0;

        // A field can claim absurd sizes; a report never exceeds what hidraw can carry.
        constexpr juce::uint64 maxReportBytes = 16384;
        // Rounds up to whole bytes, then adds the id byte: 512 bits give 64 + 1 = 65, 9 bits give
        // 2 + 1 = 3. Capping before the cast keeps the value within int.
        return (int) juce::jmin (maxReportBytes, (longest + 7) / 8) + 1;
    }
}

HidReportDescriptor::ReportLengths HidReportDescriptor::getReportLengths (const juce::uint8* descriptor, size_t size)
{
    std::map<juce::uint32, juce::uint64> inputBits, outputBits;
    GlobalState global;
    std::vector<GlobalState> stack;

    size_t pos = 0;
    while (pos < size)
    {
        const auto prefix = descriptor[pos];

        if (prefix == 0xfe) // long item: its data size follows, its contents don't matter here
        {
            if (pos + 1 >= size)
                break;
            // Steps over prefix, size byte, tag byte and data. This may land beyond the end, which
            // the loop condition catches.
            pos += 3 + (size_t) descriptor[pos + 1];
            continue;
        }

        // The low two bits code 0, 1, 2 or 4 data bytes. For example, 0x95 0x40 has one data byte,
        // type 1 (global) and tag 9, so it sets the report count to 64.
        const size_t dataSize = (prefix & 3) == 3 ? 4 : (size_t) (prefix & 3);
        if (pos + 1 + dataSize > size)
            break;

        // Data bytes come lowest first: 0x00 0x02 gives 512.
        juce::uint32 data = 0;
        for (size_t i = 0; i < dataSize; ++i)
            data |= (juce::uint32) descriptor[pos + 1 + i] << (8 * i);

        const auto type = (prefix >> 2) & 3;
        const auto tag = prefix >> 4;

        if (type == globalItem)
        {
            switch (tag)
            {
                case reportSizeTag:  global.reportSize = data; break;
                case reportCountTag: global.reportCount = data; break;
                case reportIdTag:    global.reportId = data; break;
                case pushTag:        stack.push_back (global); break;
                case popTag:         if (! stack.empty()) { global = stack.back(); stack.pop_back(); } break;
                default: break;
            }
        }
        else if (type == mainItem && (tag == inputTag || tag == outputTag))
        {
            auto& bits = tag == inputTag ? inputBits : outputBits;
            // Fields with the same id belong to one report, so their bits add up. Widening before
            // the multiplication keeps the product of two 32-bit values whole.
            bits[global.reportId] += (juce::uint64) global.reportSize * global.reportCount;
        }

        pos += 1 + dataSize;
    }

    return { bytesOfLongestReport (inputBits), bytesOfLongestReport (outputBits) };
}

HidReportDescriptor::ReportLengths HidReportDescriptor::getReportLengthsOfHidrawNode (const juce::String& devicePath)
{
    const auto nodeName = juce::File (devicePath).getFileName();
    if (! nodeName.startsWith ("hidraw"))
        return {};

    // sysfs states a size that is not the descriptor's, so read until the stream ends.
    juce::FileInputStream in (juce::File ("/sys/class/hidraw/" + nodeName + "/device/report_descriptor"));
    if (! in.openedOk())
        return {};

    std::vector<juce::uint8> descriptor;
    juce::uint8 chunk[512];
    // The size limit bounds memory if the stream does not end; a chunk read once the limit is
    // reached is dropped.
    for (int numRead; (numRead = in.read (chunk, (int) sizeof (chunk))) > 0 && descriptor.size() < 65536;)
        descriptor.insert (descriptor.end(), chunk, chunk + numRead);

    if (descriptor.empty())
        return {};

    return getReportLengths (descriptor.data(), descriptor.size());
}
