/*
 * Pins down where the unit's values sit in its HID reports and how they are scaled, using one
 * hand-written table for automatable parameters and one for unit settings. The rows drive
 * converters between plain values and raw steps, writers that put a step into report bytes, and
 * the field readers of HidReportLayout. Written and expected reports start from the same helper
 * and are compared whole, so a stray write fails too. Separate tests handle level words, the
 * serial number, unusual raw codes and the order in which fields are applied.
 */
#include "hardware/HidReportLayout.h"
#include "hardware/HidValueConverters.h"
#include "core/ParameterTables.h"

#include <gtest/gtest.h>

#include <set>

// Every mirrored value against the unit's byte map, written out by hand: the plain value, the
// raw step it becomes, and the byte (or bits) that carry it in a report. Each case is checked
// on the way out (value -> step -> report bytes) and on the way in (report bytes -> step ->
// value).

namespace
{
    // For a one-bit field, raw is the bit in its place within the byte, not 0 or 1: ENGAGE_L is
    // 0x10. Converters, writers and readField all have to agree on that form.
    struct AutomatableCase
    {
        int index;
        float value;
        int raw;
        int byte;
        juce::uint8 byteValue;   // what the field leaves in its byte of an otherwise empty report
    };

    // Scales are not all linear. EQ gain takes 0.1 per step between -10 (25) and 10 (225) but 0.2
    // outside, so -10.2 is 24 and -15 is 0. Output level is ten steps per unit from 58 at 0.0,
    // giving 158 at 10.0. Except for the output levels, a right-channel field sits 28 bytes after
    // its left twin, as with HPF frequency at 7 and 35.
    const AutomatableCase automatableCases[] =
    {
        { EQ_MODE,                   1.0f,     2,   1, 0x02 },
        { ENGAGE_L,                  1.0f,     0x10, 3, 0x10 },
        { ENGAGE_R,                  1.0f,     0x10, 31, 0x10 },
        { OUT_LEVEL_L,               0.0f,     58,  59, 58 },
        { OUT_LEVEL_R,               10.0f,    158, 60, 158 },
        { HPF_L_BYPASS,              1.0f,     0x40, 5, 0x40 },
        { HPF_R_BYPASS,              1.0f,     0x40, 33, 0x40 },
        { HPF_L_FREQUENCY,           12.0f,    1,   7, 1 },
        { HPF_R_FREQUENCY,           240.0f,   38,  35, 38 },
        { HPF_L_RESONANCE,           100.0f,   255, 8, 255 },
        { HPF_R_RESONANCE,           0.0f,     155, 36, 155 },
        { LPF_L_BYPASS,              1.0f,     0x20, 5, 0x20 },
        { LPF_R_BYPASS,              1.0f,     0x20, 33, 0x20 },
        { LPF_L_FREQUENCY,           38000.0f, 30,  9, 30 },
        { LPF_R_FREQUENCY,           2000.0f,  0,   37, 0 },
        { EQ1_L_BYPASS,              1.0f,     0x10, 5, 0x10 },
        { EQ1_R_BYPASS,              1.0f,     0x10, 33, 0x10 },
        { EQ1_L_FREQUENCY,           132.0f,   100, 10, 100 },
        { EQ1_R_FREQUENCY,           22.0f,    0,   38, 0 },
        { EQ1_L_GAIN,                0.0f,     125, 11, 125 },
        { EQ1_R_GAIN,                -15.0f,   0,   39, 0 },
        { EQ1_L_BANDWIDTH,           1.6f,     15,  12, 15 },
        { EQ1_R_BANDWIDTH,           10.0f,    30,  40, 30 },
        { EQ2_L_BYPASS,              1.0f,     0x08, 5, 0x08 },
        { EQ2_R_BYPASS,              1.0f,     0x08, 33, 0x08 },
        { EQ2_L_FREQUENCY,           537.0f,   100, 13, 100 },
        { EQ2_R_FREQUENCY,           2000.0f,  255, 41, 255 },
        { EQ2_L_GAIN,                15.0f,    250, 14, 250 },
        { EQ2_R_GAIN,                10.0f,    225, 42, 225 },
        { EQ2_L_BANDWIDTH,           0.1f,     0,   15, 0 },
        { EQ2_R_BANDWIDTH,           2.8f,     26,  43, 26 },
        { EQ3_L_BYPASS,              1.0f,     0x04, 5, 0x04 },
        { EQ3_R_BYPASS,              1.0f,     0x04, 33, 0x04 },
        { EQ3_L_FREQUENCY,           2018.0f,  61,  16, 61 },
        { EQ3_R_FREQUENCY,           460.0f,   0,   44, 0 },
        { EQ3_L_GAIN,                -10.0f,   25,  17, 25 },
        { EQ3_R_GAIN,                -10.2f,   24,  45, 24 },
        { EQ3_L_BANDWIDTH,           3.6f,     27,  18, 27 },
        { EQ3_R_BANDWIDTH,           4.8f,     28,  46, 28 },
        { EQ4_L_BYPASS,              1.0f,     0x02, 5, 0x02 },
        { EQ4_R_BYPASS,              1.0f,     0x02, 33, 0x02 },
        { EQ4_L_FREQUENCY,           7026.0f,  133, 19, 133 },
        { EQ4_R_FREQUENCY,           960.0f,   0,   47, 0 },
        { EQ4_L_GAIN,                0.5f,     130, 20, 130 },
        { EQ4_R_GAIN,                -0.1f,    124, 48, 124 },
        { EQ4_L_BANDWIDTH,           7.0f,     29,  21, 29 },
        { EQ4_R_BANDWIDTH,           1.0f,     9,   49, 9 },
        { PUL_L_BYPASS,              1.0f,     0x01, 5, 0x01 },
        { PUL_R_BYPASS,              1.0f,     0x01, 33, 0x01 },
        { PUL_L_LO_BOOST,            10.0f,    100, 22, 100 },
        { PUL_R_LO_BOOST,            2.5f,     25,  50, 25 },
        { PUL_L_LO_CUT,              0.0f,     0,   23, 0 },
        { PUL_R_LO_CUT,              7.3f,     73,  51, 73 },
        { PUL_L_LO_FREQUENCY,        20.0f,    0,   24, 0 },
        { PUL_R_LO_FREQUENCY,        100.0f,   3,   52, 3 },
        { PUL_L_HI_BOOST,            5.0f,     50,  25, 50 },
        { PUL_R_HI_BOOST,            0.1f,     1,   53, 1 },
        { PUL_L_HI_BOOST_BANDWIDTH,  10.0f,    100, 26, 100 },
        { PUL_R_HI_BOOST_BANDWIDTH,  3.3f,     33,  54, 33 },
        { PUL_L_HI_BOOST_FREQUENCY,  3000.0f,  0,   27, 0 },
        { PUL_R_HI_BOOST_FREQUENCY,  28000.0f, 9,   55, 9 },
        { PUL_L_HI_CUT,              10.0f,    255, 28, 255 },
        { PUL_R_HI_CUT,              0.0f,     228, 56, 228 },
        { PUL_L_HI_CUT_FREQUENCY,    20000.0f, 2,   29, 2 },
        { PUL_R_HI_CUT_FREQUENCY,    5000.0f,  0,   57, 0 },
        { HPF_L_SLOPE,               1.0f,     0x04, 3, 0x04 },
        { HPF_R_SLOPE,               1.0f,     0x04, 31, 0x04 },
        { HPF_L_RESONANT_ENABLE,     1.0f,     0x08, 3, 0x08 },
        { HPF_R_RESONANT_ENABLE,     1.0f,     0x08, 31, 0x08 },
        { EQ1_LOCK,                  1.0f,     0x80, 1, 0x80 },
        { EQ1_L_AUTOQ,               1.0f,     0x08, 4, 0x08 },
        { EQ1_R_AUTOQ,               1.0f,     0x08, 32, 0x08 },
        { EQ1_L_SHELF_ENABLE,        1.0f,     0x02, 3, 0x02 },
        { EQ1_R_SHELF_ENABLE,        1.0f,     0x02, 31, 0x02 },
        { EQ2_LOCK,                  1.0f,     0x40, 1, 0x40 },
        { EQ2_L_AUTOQ,               1.0f,     0x04, 4, 0x04 },
        { EQ2_R_AUTOQ,               1.0f,     0x04, 32, 0x04 },
        { EQ3_LOCK,                  1.0f,     0x20, 1, 0x20 },
        { EQ3_L_AUTOQ,               1.0f,     0x02, 4, 0x02 },
        { EQ3_R_AUTOQ,               1.0f,     0x02, 32, 0x02 },
        { EQ4_LOCK,                  1.0f,     0x10, 1, 0x10 },
        { EQ4_L_AUTOQ,               1.0f,     0x01, 4, 0x01 },
        { EQ4_R_AUTOQ,               1.0f,     0x01, 32, 0x01 },
        { EQ4_L_SHELF_ENABLE,        1.0f,     0x01, 3, 0x01 },
        { EQ4_R_SHELF_ENABLE,        1.0f,     0x01, 31, 0x01 },
    };

    // Locks need singling out because writing one also changes byte 2, which the other writers
    // must leave alone.
    bool isLock (int index)
    {
        return index == EQ1_LOCK || index == EQ2_LOCK || index == EQ3_LOCK || index == EQ4_LOCK;
    }

    // Bytes 1, 3, 4, 5 and their right-channel twins 31, 32, 33 hold one-bit fields (and the
    // 2-bit mode code); every other byte of a memory report is one field.
    bool isOneBitField (const AutomatableCase& c)
    {
        // EQ_MODE is left out because its code has two bits. Taking its 0x02 out of 0xff leaves
        // 0xfd, whose low bits still hold code 1, so the "all bits but mine" checks would not read
        // back as 0.
        const auto inBitByte = c.byte == 1 || c.byte == 3 || c.byte == 4 || c.byte == 5
                            || c.byte == 31 || c.byte == 32 || c.byte == 33;
        return inBitByte && c.index != EQ_MODE;
    }

    // Whatever setKind stores is present in both the written and the expected report, so comparing
    // them shows just what the writer did.
    HidReport memoryReport()
    {
        HidReport report;
        report.setKind (HidReportKind::memoryA);
        return report;
    }

    // Holds no state of its own; it lets each table row run as a separate, named test.
    class AutomatableByteMap : public ::testing::TestWithParam<AutomatableCase> {};
}

TEST (HidReportByteMap, EveryMirroredAutomatableValueHasACase)
{
    std::set<int> covered;
    for (const auto& c : automatableCases)
        covered.insert (c.index);

    // The set drops duplicates, so a row entered twice cannot hide a missing one. The count is one
    // short of the total because SNAPSHOT has no field in the reports; a newly added parameter
    // fails here until it gets a row.
    EXPECT_EQ ((int) covered.size(), numAutomatableParams - 1);
    EXPECT_EQ (covered.count (SNAPSHOT), 0u);
    EXPECT_FALSE (HidReportLayout::automatableField (SNAPSHOT).exists());
}

TEST_P (AutomatableByteMap, AValueGoesOutAsItsStepInItsBytes)
{
    const auto c = GetParam();

    // The step is compared exactly, so a converter that truncates where it should round shows up
    // here, for instance 7.3 becoming 72 instead of 73.
    EXPECT_EQ (HidValueConverters::makeAutomatableToHardware (c.index) (c.value), c.raw);

    auto report = memoryReport();
    HidValueConverters::makeAutomatableWriter (c.index) (report.data(), c.raw);

    auto expected = memoryReport();
    expected[c.byte] = c.byteValue;
    // A lock write also puts 1 in byte 2. For EQ1_LOCK the report ends with 0x80 in byte 1 and 1
    // in byte 2.
    if (isLock (c.index))
        expected[2] = 1;

    EXPECT_EQ (report, expected);
}

TEST (HidReportByteMap, ABitFieldIsWrittenWithoutTouchingItsNeighbours)
{
    // The test above starts from an empty report and cannot tell a masked write from one that
    // replaces the whole byte. Here the byte starts full and the field is switched off: for
    // EQ1_L_BYPASS, 0xff must become 0xef.
    for (const auto& c : automatableCases)
    {
        if (! isOneBitField (c))
            continue;

        // All rows share one test here, so a failure needs the parameter's name to be traced to
        // its row.
        SCOPED_TRACE (automatableParamName (c.index));
        auto report = memoryReport();
        report[c.byte] = 0xff;

        HidValueConverters::makeAutomatableWriter (c.index) (report.data(),
            HidValueConverters::makeAutomatableToHardware (c.index) (0.0f));

        EXPECT_EQ (report[c.byte], (juce::uint8) (0xff & ~c.byteValue));
    }
}

TEST_P (AutomatableByteMap, ItsBytesComeInAsItsStepAndValue)
{
    const auto c = GetParam();

    auto report = memoryReport();
    report[c.byte] = c.byteValue;

    // The report is filled by hand rather than by the writer, so matching mistakes in writer and
    // reader cannot cancel each other out.
    const auto raw = HidReportLayout::readField (report.data(), HidReportLayout::automatableField (c.index));
    EXPECT_EQ (raw, c.raw);
    EXPECT_FLOAT_EQ (HidValueConverters::makeAutomatableFromHardware (c.index) (raw), c.value);

    // The other bits of a shared byte say nothing about this field.
    if (isOneBitField (c))
    {
        // Every bit except the field's own is set, so a reader that forgets its mask returns
        // something other than 0. For ENGAGE_L the byte is 0xef.
        report[c.byte] = (juce::uint8) (0xff & ~c.byteValue);
        const auto off = HidReportLayout::readField (report.data(), HidReportLayout::automatableField (c.index));
        EXPECT_EQ (off, 0);
        EXPECT_FLOAT_EQ (HidValueConverters::makeAutomatableFromHardware (c.index) (off), 0.0f);
    }
}

// GoogleTest accepts only letters, digits and underscores in a case name and requires names to be
// unique, so spaces and punctuation are dropped. Two parameter names that differ only in dropped
// characters would clash when the tests are registered.
static std::string nameOfCase (const ::testing::TestParamInfo<AutomatableCase>& testCase)
{
    return automatableParamName (testCase.param.index)
               .retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
               .toStdString();
}

// The TEST_P bodies run only through this line, once for each row of the table.
INSTANTIATE_TEST_SUITE_P (EveryField, AutomatableByteMap, ::testing::ValuesIn (automatableCases), nameOfCase);

//==============================================================================
namespace
{
    // Unit settings are spread over two kinds of report, so a row names its report as well as its
    // byte.
    struct NonAutomatableCase
    {
        int index;
        // The type held matters as well as the number: LINKED_ENGAGE is a bool, the other rows are
        // ints, and the way back is compared with its type.
        juce::var value;
        int raw;
        HidReportKind report;
        int byte;
        juce::uint8 byteValue;
    };

    // Some of these fields share a byte. GRAPH_SCALE and LINKED_ENGAGE are bits 0x02 and 0x04 of
    // status byte 63, and SELECTED_CHANNEL is bit 0x04 of memory byte 1, beside the mode code and
    // the locks. As in the first table, raw is the bit in place.
    std::vector<NonAutomatableCase> nonAutomatableCases()
    {
        return {
            { SELECTED_CHANNEL,    juce::var (1),    4, HidReportKind::memoryA, 1,  0x04 },
            { CHANNEL_FOCUS,       juce::var (1),    1, HidReportKind::status,  61, 0x01 },
            { HARDWARE_AB,         juce::var (1),    1, HidReportKind::status,  51, 0x01 },
            { LEVEL_METER_TYPE,    juce::var (1),    1, HidReportKind::status,  56, 0x01 },
            { LEVEL_METER_PH_TIME, juce::var (1),    1, HidReportKind::status,  57, 0x01 },
            { GRAPH_SCALE,         juce::var (1),    2, HidReportKind::status,  63, 0x02 },
            { LINKED_ENGAGE,       juce::var (true), 4, HidReportKind::status,  63, 0x04 },
        };
    }

    HidReport reportOfKind (HidReportKind kind)
    {
        HidReport report;
        report.setKind (kind);
        return report;
    }
}

TEST (HidReportByteMap, EachUnitSettingGoesOutAndComesBackThroughItsField)
{
    for (const auto& c : nonAutomatableCases())
    {
        SCOPED_TRACE (c.index);

        EXPECT_EQ (HidValueConverters::makeNonAutomatableToHardware (c.index) (c.value), c.raw);

        auto written = reportOfKind (c.report);
        HidValueConverters::makeNonAutomatableWriter (c.index) (written.data(), c.raw);

        auto expected = reportOfKind (c.report);
        expected[c.byte] = c.byteValue;
        EXPECT_EQ (written, expected);

        // Reads the hand-made report, not the written one, so the way in is checked independently
        // of the writer.
        const auto raw = HidReportLayout::readField (expected.data(), HidReportLayout::nonAutomatableField (c.index));
        EXPECT_EQ (raw, c.raw);

        const auto back = HidValueConverters::makeNonAutomatableFromHardware (c.index) (raw);
        // A plain comparison could let an int 1 pass for true; this one also demands the same
        // type.
        EXPECT_TRUE (back.equalsWithSameType (c.value)) << back.toString();
    }
}

TEST (HidReportByteMap, TheSixteenLevelWordsComeInAsDecibels)
{
    // Input readings in bytes 12-27, output readings in bytes 29-44, two bytes each, high first.
    const int firstByteOfWord[] = { 12, 14, 16, 18, 20, 22, 24, 26, 29, 31, 33, 35, 37, 39, 41, 43 };

    for (int level = 0; level < 16; ++level)
    {
        // Relies on the sixteen level indexes being consecutive from IN_LVL_PEAK_L, in the order
        // of the words in the report. Inserting an index among them breaks this loop.
        const auto index = IN_LVL_PEAK_L + level;
        SCOPED_TRACE (index);

        auto status = reportOfKind (HidReportKind::status);
        status[firstByteOfWord[level]] = 0xff;
        // The words are negative numbers in two's complement and differ per level. Level 3 gives
        // 0xff99, which is 65433 unsigned or -103 signed, and so -10.3 dB.
        status[firstByteOfWord[level] + 1] = (juce::uint8) (0x9c - level);

        const auto word = HidReportLayout::readLevelWord (status.data(), index);
        // The word is still unsigned at this point; the sign is applied in the conversion to
        // decibels.
        EXPECT_EQ (word, 0xff9c - level);

        const auto decibels = HidValueConverters::makeNonAutomatableFromHardware (index) (word);
        EXPECT_TRUE (decibels.isDouble());
        // The scaling is done in float and then widened. Working in double throughout would give
        // slightly different digits, enough to fail this comparison.
        EXPECT_DOUBLE_EQ ((double) decibels, (double) ((float) (-100 - level) * 0.1f));

        // Read only: nothing goes to the unit.
        EXPECT_EQ (HidValueConverters::makeNonAutomatableToHardware (index) (juce::var (-3.0)), -1);
        // Even when handed a step directly, the writer for a level must leave the report
        // unchanged.
        auto untouched = status;
        HidValueConverters::makeNonAutomatableWriter (index) (untouched.data(), 0x1234);
        EXPECT_EQ (untouched, status);
    }
}

TEST (HidReportByteMap, TheSerialNumberIsTheBigEndianWordInBytesOneAndTwo)
{
    // The high byte counts 256: 0x12, 0x34 is 18 x 256 + 52 = 4660. Unlike a level word, the
    // serial number has no sign, so 0x80, 0x01 stays 32769.
    const struct { juce::uint8 high, low; juce::int64 serial; } cases[] =
    {
        { 0x12, 0x34, 4660 }, { 0x80, 0x01, 32769 }, { 0xff, 0xff, 65535 }, { 0x00, 0x00, 0 },
    };

    for (const auto& c : cases)
    {
        auto status = reportOfKind (HidReportKind::status);
        status[1] = c.high;
        status[2] = c.low;
        EXPECT_EQ (HidReportLayout::readSerialNumber (status.data()), c.serial);
    }
}

TEST (HidReportByteMap, LevelWordsAtTheTopOfTheRange)
{
    // The sign changes just above 0x8000. That word itself reads as +3276.8, while 0x8001 is 32769
    // - 65536 = -32767 and reads as -3276.7.
    auto status = reportOfKind (HidReportKind::status);
    status[12] = 0x80;
    status[13] = 0x00;
    status[14] = 0x80;
    status[15] = 0x01;

    EXPECT_DOUBLE_EQ (HidReportLayout::levelWordToDecibels (HidReportLayout::readLevelWord (status.data(), IN_LVL_PEAK_L)), (double) 3276.8f);
    EXPECT_DOUBLE_EQ (HidReportLayout::levelWordToDecibels (HidReportLayout::readLevelWord (status.data(), IN_LVL_PEAK_R)), (double) -3276.7f);
}

TEST (HidReportByteMap, ModeCodeThreeIsReadAsStereo)
{
    auto memory = memoryReport();
    // Sets all four lock bits along with code 3 in the low two bits, so the reader has to mask the
    // locks away.
    memory[1] = 0xf3;

    const auto raw = HidReportLayout::readField (memory.data(), HidReportLayout::automatableField (EQ_MODE));
    // The reader passes the code on as it is; the converter is what turns 3 into 0.0, where code 2
    // gives 1.0.
    EXPECT_EQ (raw, 3);
    EXPECT_EQ (HidValueConverters::makeAutomatableFromHardware (EQ_MODE) (raw), 0.0f);
}

TEST (HidReportByteMap, SignedStatusBytesCountAnyNonZeroValueAsOn)
{
    auto status = reportOfKind (HidReportKind::status);
    status[56] = 0xff;
    status[61] = 0xfe;

    const auto meterRaw = HidReportLayout::readField (status.data(), HidReportLayout::nonAutomatableField (LEVEL_METER_TYPE));
    // A whole-byte status field is sign-extended, so 0xff arrives as -1. The converter must
    // therefore test for non-zero rather than for a positive number or exactly 1.
    EXPECT_EQ (meterRaw, -1);
    EXPECT_TRUE (HidValueConverters::makeNonAutomatableFromHardware (LEVEL_METER_TYPE) (meterRaw).equalsWithSameType (juce::var (1)));

    const auto focusRaw = HidReportLayout::readField (status.data(), HidReportLayout::nonAutomatableField (CHANNEL_FOCUS));
    // CHANNEL_FOCUS is not folded to 1 like the meter type: 0xfe arrives as -2 and keeps that
    // value.
    EXPECT_TRUE (HidValueConverters::makeNonAutomatableFromHardware (CHANNEL_FOCUS) (focusRaw).equalsWithSameType (juce::var (-2)));
}

TEST (HidReportByteMap, AnAnswerWithoutLocksKeepsByteTwoAsReceived)
{
    auto memory = memoryReport();
    // The starting value is neither 0 nor 1, so a writer that sets or clears byte 2 is noticed.
    memory[2] = 0x5a;

    // SNAPSHOT is included although it has no field, so its converter and writer must cope with
    // being called and leave byte 2 alone.
    for (int index = 0; index < numAutomatableParams; ++index)
        if (! isLock (index))
            HidValueConverters::makeAutomatableWriter (index) (memory.data(),
                HidValueConverters::makeAutomatableToHardware (index) (defaultValueFor (index)));

    EXPECT_EQ (memory[2], 0x5a);
}

TEST (HidReportByteMap, FieldsAreHandedOnInTheUnitsOrder)
{
    const auto& memoryOrder = HidReportLayout::memoryApplyOrder();
    // SNAPSHOT drops out and SELECTED_CHANNEL, a unit setting carried in the memory report, comes
    // in, hence the -1 and +1.
    ASSERT_EQ (memoryOrder.size(), (size_t) (numAutomatableParams - 1 + 1));

    EXPECT_EQ (memoryOrder[0].index, EQ1_LOCK);
    EXPECT_EQ (memoryOrder[4].index, EQ_MODE);
    // Automatable and unit-setting indexes are looked up by separate functions, so an entry needs
    // this flag to say which set its index belongs to.
    EXPECT_TRUE (memoryOrder[5].nonAutomatable);
    EXPECT_EQ (memoryOrder[5].index, SELECTED_CHANNEL);
    EXPECT_EQ (memoryOrder[6].index, ENGAGE_L);
    // Positions follow the byte order: six entries from byte 1, five from byte 3, four from byte 4
    // and seven from byte 5 make 22. Bytes 7 to 29 then give one entry each, up to position 44.
    // The right channel repeats the same 39 entries from 45, which puts the output levels at 84
    // and 85.
    EXPECT_EQ (memoryOrder[22].index, HPF_L_FREQUENCY);   // byte 7
    EXPECT_EQ (memoryOrder[23].index, HPF_L_RESONANCE);   // byte 8
    EXPECT_EQ (memoryOrder[44].index, PUL_L_HI_CUT_FREQUENCY); // byte 29
    EXPECT_EQ (memoryOrder[45].index, ENGAGE_R);
    EXPECT_EQ (memoryOrder[84].index, OUT_LEVEL_L);
    EXPECT_EQ (memoryOrder[85].index, OUT_LEVEL_R);

    const auto& statusOrder = HidReportLayout::statusApplyOrder();
    // One A/B entry, sixteen levels and five settings. This is not byte order: HARDWARE_AB is in
    // byte 51 yet comes before the levels, which start at byte 12.
    ASSERT_EQ (statusOrder.size(), (size_t) 22);
    EXPECT_EQ (statusOrder[0].index, HARDWARE_AB);
    EXPECT_EQ (statusOrder[1].index, IN_LVL_PEAK_L);
    EXPECT_EQ (statusOrder[16].index, OUT_LVL_RMS_PH_R);
    EXPECT_EQ (statusOrder[17].index, LEVEL_METER_TYPE);
    EXPECT_EQ (statusOrder[21].index, LINKED_ENGAGE);
}
