/*
 * Holds two constant tables that tie each mirrored value's index to a byte and mask in the status
 * or memory report, and the functions that read raw steps, the serial number and the level words
 * through them. A caller looks up a field by index and passes it with the report bytes to
 * readField, while the level readings bypass the tables because their positions are computed. The
 * two apply orders are lists built on first use and then shared; they fix the sequence in which a
 * report's values are handed on. Nothing else here keeps state, and no function checks a report's
 * length.
 */
#include "hardware/HidReportLayout.h"
#include "core/ParameterTables.h"

// The header states this index as a plain number, and both levelWordByte and statusApplyOrder
// count up from it, so a renumbered id must stop the build rather than shift the readings.
static_assert (HidReportLayout::firstLevelIndex == IN_LVL_PEAK_L, "the level words follow the readings' indices");

namespace
{
    using Report = HidReportField::Report;

    // The mask also tells the kinds of field apart: anything but 0xff counts as a bit field, so
    // these masks must stay narrower than a whole byte.
    constexpr HidReportField memoryBits (int byte, int mask)    { return { Report::memory, byte, (juce::uint8) mask, false }; }
    constexpr HidReportField memoryByte (int byte)              { return { Report::memory, byte, 0xff, false }; }
    constexpr HidReportField statusBits (int byte, int mask)    { return { Report::status, byte, (juce::uint8) mask, false }; }
    // A byte of 0xff in such a field reads as -1, which is also readField's answer for a field
    // that does not exist; only exists() tells the two apart.
    constexpr HidReportField statusSignedByte (int byte)        { return { Report::status, byte, 0xff, true }; }

    // For example, the left engage bit in byte 3 has its right twin in byte 31, and the last left
    // byte, 29, becomes 57, just short of the output levels at 59 and 60.
    constexpr int right = HidReportLayout::rightChannelOffset;

    // Indexed by AutomatableParamId; each left/right pair as its left field and the same
    // field one channel offset on.
    constexpr HidReportField automatableFields[numAutomatableParams] =
    {
        memoryBits (1, 0x03),                                   // EQ MODE
        memoryBits (3, 0x10),       memoryBits (3 + right, 0x10),   // ENGAGE
        memoryByte (59),            memoryByte (60),                // OUT LEVEL
        memoryBits (5, 0x40),       memoryBits (5 + right, 0x40),   // HPF bypass
        memoryByte (7),             memoryByte (7 + right),         // HPF frequency
        memoryByte (8),             memoryByte (8 + right),         // HPF resonance
        memoryBits (5, 0x20),       memoryBits (5 + right, 0x20),   // LPF bypass
        memoryByte (9),             memoryByte (9 + right),         // LPF frequency
        memoryBits (5, 0x10),       memoryBits (5 + right, 0x10),   // EQ1 bypass
        memoryByte (10),            memoryByte (10 + right),        // EQ1 frequency
        memoryByte (11),            memoryByte (11 + right),        // EQ1 gain
        memoryByte (12),            memoryByte (12 + right),        // EQ1 bandwidth
        memoryBits (5, 0x08),       memoryBits (5 + right, 0x08),   // EQ2 bypass
        memoryByte (13),            memoryByte (13 + right),        // EQ2 frequency
        memoryByte (14),            memoryByte (14 + right),        // EQ2 gain
        memoryByte (15),            memoryByte (15 + right),        // EQ2 bandwidth
        memoryBits (5, 0x04),       memoryBits (5 + right, 0x04),   // EQ3 bypass
        memoryByte (16),            memoryByte (16 + right),        // EQ3 frequency
        memoryByte (17),            memoryByte (17 + right),        // EQ3 gain
        memoryByte (18),            memoryByte (18 + right),        // EQ3 bandwidth
        memoryBits (5, 0x02),       memoryBits (5 + right, 0x02),   // EQ4 bypass
        memoryByte (19),            memoryByte (19 + right),        // EQ4 frequency
        memoryByte (20),            memoryByte (20 + right),        // EQ4 gain
        memoryByte (21),            memoryByte (21 + right),        // EQ4 bandwidth
        memoryBits (5, 0x01),       memoryBits (5 + right, 0x01),   // PUL bypass
        memoryByte (22),            memoryByte (22 + right),        // PUL lo boost
        memoryByte (23),            memoryByte (23 + right),        // PUL lo cut
        memoryByte (24),            memoryByte (24 + right),        // PUL lo frequency
        memoryByte (25),            memoryByte (25 + right),        // PUL hi boost
        memoryByte (26),            memoryByte (26 + right),        // PUL hi boost bandwidth
        memoryByte (27),            memoryByte (27 + right),        // PUL hi boost frequency
        memoryByte (28),            memoryByte (28 + right),        // PUL hi cut
        memoryByte (29),            memoryByte (29 + right),        // PUL hi cut frequency
        memoryBits (3, 0x04),       memoryBits (3 + right, 0x04),   // HPF slope
        memoryBits (3, 0x08),       memoryBits (3 + right, 0x08),   // HPF resonant enable
        memoryBits (1, 0x80),                                   // EQ1 lock
        memoryBits (4, 0x08),       memoryBits (4 + right, 0x08),   // EQ1 autoQ
        memoryBits (3, 0x02),       memoryBits (3 + right, 0x02),   // EQ1 shelf enable
        memoryBits (1, 0x40),                                   // EQ2 lock
        memoryBits (4, 0x04),       memoryBits (4 + right, 0x04),   // EQ2 autoQ
        memoryBits (1, 0x20),                                   // EQ3 lock
        memoryBits (4, 0x02),       memoryBits (4 + right, 0x02),   // EQ3 autoQ
        memoryBits (1, 0x10),                                   // EQ4 lock
        memoryBits (4, 0x01),       memoryBits (4 + right, 0x01),   // EQ4 autoQ
        memoryBits (3, 0x01),       memoryBits (3 + right, 0x01),   // EQ4 shelf enable
        {}                                                      // SNAPSHOT
    };

    // Carries its own index because only a few non-automatable values have a field, so this table
    // is searched rather than indexed.
    struct NonAutomatableField
    {
        int index;
        HidReportField field;
    };

    // Byte numbers mean nothing without the report kind: byte 57 is the peak hold time in a status
    // report but the right PUL hi cut frequency in a memory report.
    constexpr NonAutomatableField nonAutomatableFields[] =
    {
        { SELECTED_CHANNEL,    memoryBits (1, 0x04) },
        { CHANNEL_FOCUS,       statusSignedByte (61) },
        { HARDWARE_AB,         statusBits (HidReportLayout::hardwareAbByte, 0x01) },
        { LEVEL_METER_TYPE,    statusSignedByte (56) },
        { LEVEL_METER_PH_TIME, statusSignedByte (57) },
        { GRAPH_SCALE,         statusBits (63, 0x02) },
        { LINKED_ENGAGE,       statusBits (63, 0x04) },
    };

    std::vector<HidReportFieldRef> automatableRun (std::initializer_list<int> indices)
    {
        std::vector<HidReportFieldRef> refs;
        for (auto index : indices)
            refs.push_back ({ false, index });
        return refs;
    }

    // The two lists must be different objects, since a vector cannot insert a range of its own
    // elements.
    void append (std::vector<HidReportFieldRef>& list, const std::vector<HidReportFieldRef>& more)
    {
        list.insert (list.end(), more.begin(), more.end());
    }

    // The automatable byte fields of one channel, in byte order.
    std::vector<HidReportFieldRef> channelByteFields (int channelOffset)
    {
        // Scans the whole table once per byte, so the result follows the report's layout and not
        // the parameter numbering. With offset 28 it covers bytes 35 to 57. The output levels lie
        // outside both ranges and have to be added separately.
        std::vector<HidReportFieldRef> refs;
        for (int byte = 7; byte <= 29; ++byte)
            for (int index = 0; index < numAutomatableParams; ++index)
                if (automatableFields[index].byte == byte + channelOffset && ! automatableFields[index].isBitField())
                    refs.push_back ({ false, index });
        return refs;
    }
}

HidReportField HidReportLayout::automatableField (int index) noexcept
{
    // An index out of range gives a field whose exists() is false, as does SNAPSHOT's empty entry.
    return juce::isPositiveAndBelow (index, numAutomatableParams) ? automatableFields[index] : HidReportField {};
}

HidReportField HidReportLayout::nonAutomatableField (int naIndex) noexcept
{
    for (const auto& entry : nonAutomatableFields)
        if (entry.index == naIndex)
            return entry.field;

    return {};
}

bool HidReportLayout::isLockIndex (int index) noexcept
{
    return index == EQ1_LOCK || index == EQ2_LOCK || index == EQ3_LOCK || index == EQ4_LOCK;
}

int HidReportLayout::readField (const juce::uint8* report, const HidReportField& field) noexcept
{
    // Must come before the byte is fetched, because a missing field has byte -1.
    if (! field.exists())
        return -1;

    const auto byte = report[field.byte];

    // The bits are not shifted down: an engage bit with mask 0x10 reads as 0 or 16, not 0 or 1, so
    // raw steps have to be compared and converted in that form.
    if (field.isBitField())
        return byte & field.mask;

    // Going through int8 keeps the sign: 0xfe gives -2, where the plain byte would give 254.
    return field.readSigned ? (int) (juce::int8) byte : (int) byte;
}

juce::int64 HidReportLayout::readSerialNumber (const juce::uint8* statusReport) noexcept
{
    // Bytes 0x01 and 0x02 give 1 * 256 + 2 = 258.
    return (juce::int64) statusReport[serialNumberByte] * 256 + statusReport[serialNumberByte + 1];
}

int HidReportLayout::levelWordByte (int naIndex) noexcept
{
    const auto level = naIndex - firstLevelIndex;
    if (! juce::isPositiveAndBelow (level, numLevelWords))
        return -1;

    // The two blocks do not touch: index 23 is level 7 at byte 26, ending at 27, while index 24 is
    // level 8 and starts at byte 29.
    return level < 8 ? inputLevelWordsByte + 2 * level
                     : outputLevelWordsByte + 2 * (level - 8);
}

int HidReportLayout::readLevelWord (const juce::uint8* statusReport, int naIndex) noexcept
{
    const auto byte = levelWordByte (naIndex);
    // The word is left unsigned here, so -1 cannot be mistaken for a reading.
    return byte < 0 ? -1 : statusReport[byte] * 256 + statusReport[byte + 1];
}

double HidReportLayout::levelWordToDecibels (int word) noexcept
{
    // A word of 65436 is -100 signed and gives -10 dB. The product is rounded to float before
    // widening, so it has the same single-precision accuracy as the values the mirrors store.
    return (double) ((float) signedLevelWord (word) * 0.1f);
}

const std::vector<HidReportFieldRef>& HidReportLayout::memoryApplyOrder()
{
    // Built once, on the first call, with initialisation that is safe across threads; that call
    // allocates, later ones only return the reference.
    static const auto order = []
    {
        std::vector<HidReportFieldRef> list;
        append (list, automatableRun ({ EQ1_LOCK, EQ2_LOCK, EQ3_LOCK, EQ4_LOCK, EQ_MODE }));
        // The flag is needed because automatable and non-automatable indices are numbered
        // separately and overlap.
        list.push_back ({ true, SELECTED_CHANNEL });
        append (list, automatableRun ({ ENGAGE_L, HPF_L_RESONANT_ENABLE, HPF_L_SLOPE, EQ1_L_SHELF_ENABLE, EQ4_L_SHELF_ENABLE }));
        append (list, automatableRun ({ EQ1_L_AUTOQ, EQ2_L_AUTOQ, EQ3_L_AUTOQ, EQ4_L_AUTOQ }));
        append (list, automatableRun ({ HPF_L_BYPASS, LPF_L_BYPASS, EQ1_L_BYPASS, EQ2_L_BYPASS, EQ3_L_BYPASS, EQ4_L_BYPASS, PUL_L_BYPASS }));
        // Within a channel the switches go before the byte values, and the whole left channel goes
        // before the right.
        append (list, channelByteFields (0));
        append (list, automatableRun ({ ENGAGE_R, HPF_R_RESONANT_ENABLE, HPF_R_SLOPE, EQ1_R_SHELF_ENABLE, EQ4_R_SHELF_ENABLE }));
        append (list, automatableRun ({ EQ1_R_AUTOQ, EQ2_R_AUTOQ, EQ3_R_AUTOQ, EQ4_R_AUTOQ }));
        append (list, automatableRun ({ HPF_R_BYPASS, LPF_R_BYPASS, EQ1_R_BYPASS, EQ2_R_BYPASS, EQ3_R_BYPASS, EQ4_R_BYPASS, PUL_R_BYPASS }));
        append (list, channelByteFields (rightChannelOffset));
        append (list, automatableRun ({ OUT_LEVEL_L, OUT_LEVEL_R }));
        return list;
    }();

    return order;
}

const std::vector<HidReportFieldRef>& HidReportLayout::statusApplyOrder()
{
    static const auto order = []
    {
        std::vector<HidReportFieldRef> list;
        // Goes ahead of the readings and settings, so the active memory is the first thing taken
        // from a status report.
        list.push_back ({ true, HARDWARE_AB });
        // These entries have no HidReportField: nonAutomatableField returns none for them, and
        // their values come from readLevelWord.
        for (int level = 0; level < numLevelWords; ++level)
            list.push_back ({ true, firstLevelIndex + level });
        // SELECTED CHANNEL is absent although it is non-automatable, because its bit travels in
        // the memory report and is listed in memoryApplyOrder.
        for (auto index : { LEVEL_METER_TYPE, LEVEL_METER_PH_TIME, CHANNEL_FOCUS, GRAPH_SCALE, LINKED_ENGAGE })
            list.push_back ({ true, index });
        return list;
    }();

    return order;
}
