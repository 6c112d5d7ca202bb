/*
 * Feeds hand-built HID report descriptors to the parser and checks the longest input and output
 * report it finds, in bytes. The remaining tests cover oversized fields and a device node that has
 * no descriptor to give.
 */
#include "hardware/platform/HidReportDescriptor.h"

#include <gtest/gtest.h>

namespace
{
    struct DescriptorCase
    {
        const char* name;
        std::vector<juce::uint8> descriptor;
        int input, output;
    };
}

TEST (HidReportDescriptor, GivesTheLongestReportOfEachDirectionWithItsIdByte)
{
    // A length is the report's bits rounded up to bytes, plus one id byte, or 0 with no report. In
    // the push and pop row, 2 x 8 bits and then, with the popped state, 3 x 1 bit make 19 bits: 3
    // bytes + 1 = 4.
    const DescriptorCase cases[] =
    {
        { "vendor page, 64 bytes each way",
          { 0x06, 0x00, 0xff, 0x09, 0x01, 0xa1, 0x01,
            0x15, 0x00, 0x26, 0xff, 0x00, 0x75, 0x08, 0x95, 0x40, 0x09, 0x01, 0x81, 0x02,
            0x95, 0x40, 0x09, 0x01, 0x91, 0x02, 0xc0 }, 65, 65 },
        { "numbered reports of different sizes",
          { 0x85, 0x01, 0x75, 0x08, 0x95, 0x10, 0x81, 0x02,
            0x85, 0x02, 0x75, 0x08, 0x95, 0x20, 0x81, 0x02,
            0x85, 0x03, 0x75, 0x01, 0x95, 0x05, 0x91, 0x02 }, 33, 2 },
        { "bits rounded up to bytes, push and pop",
          { 0x75, 0x01, 0x95, 0x03, 0xa4, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02, 0xb4, 0x81, 0x02 }, 4, 0 },
        { "no reports", {}, 0, 0 },
        { "cut off in the middle of an item", { 0x75, 0x08, 0x95, 0x04, 0x81, 0x02, 0x96, 0x01 }, 5, 0 },
        { "long item skipped", { 0xfe, 0x02, 0x00, 0xaa, 0xbb, 0x75, 0x08, 0x95, 0x02, 0x91, 0x02 }, 0, 3 },
    };

    for (const auto& c : cases)
    {
        const auto lengths = HidReportDescriptor::getReportLengths (c.descriptor.data(), c.descriptor.size());
        EXPECT_EQ (lengths.input, c.input) << c.name;
        EXPECT_EQ (lengths.output, c.output) << c.name;
    }
}

TEST (HidReportDescriptor, AbsurdSizesStayWithinWhatAPipeCarries)
{
    // Size and count are both 0xffffffff, a product that wraps to 1 in 32-bit arithmetic and does
    // not fit a signed 64-bit integer.
    const std::vector<juce::uint8> huge { 0x77, 0xff, 0xff, 0xff, 0xff, 0x97, 0xff, 0xff, 0xff, 0xff, 0x81, 0x02 };
    const auto lengths = HidReportDescriptor::getReportLengths (huge.data(), huge.size());
    EXPECT_GT (lengths.input, 0);
    EXPECT_LE (lengths.input, 16385);
}

TEST (HidReportDescriptor, ANodeThatIsNoHidrawNodeHasNoLengths)
{
    // /dev/null can be opened, so the zeros must come from the later queries failing.
    const auto lengths = HidReportDescriptor::getReportLengthsOfHidrawNode ("/dev/null");
    EXPECT_EQ (lengths.input, 0);
    EXPECT_EQ (lengths.output, 0);
}
