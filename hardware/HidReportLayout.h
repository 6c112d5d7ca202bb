#pragma once

#include "hardware/HidReport.h"

#include <vector>

/** Where one mirrored value lives in the unit's reports. */
struct HidReportField
{
    enum class Report
    {
        none,
        status,
        memory
    };

    Report report = Report::none;
    int byte = -1;

    /** The field's bits; 0xff for a field that is the whole byte. */
    juce::uint8 mask = 0;

    /** Whole-byte status fields that the unit sends as signed bytes. */
    bool readSigned = false;

    bool exists() const noexcept        { return report != Report::none; }
    bool isBitField() const noexcept    { return mask != 0xff; }
};

/** One value handed to a mirror when a report is applied: an automatable index, or a
    non-automatable one when nonAutomatable is set. */
struct HidReportFieldRef
{
    bool nonAutomatable = false;
    int index = -1;
};

/**
    The unit's report layout: which byte and bits of a status or memory report carry each
    mirrored value, and how the serial number and the level words are read.

    Threads: pure functions over constant tables; any thread.
*/
class HidReportLayout
{
public:
    static constexpr int serialNumberByte = 1;      // high byte; the low byte follows
    static constexpr int inputLevelWordsByte = 12;  // eight 16-bit big-endian words
    static constexpr int outputLevelWordsByte = 29; // eight more
    static constexpr int firstLevelIndex = 16;      // non-automatable IN LVL PEAK L
    static constexpr int numLevelWords = 16;
    static constexpr int hardwareAbByte = 51;
    static constexpr int lockWrittenByte = 2;       // memory byte set to 1 with any lock field
    static constexpr int rightChannelOffset = 28;

    /** The memory-report field of an automatable index; none for SNAPSHOT and out of range. */
    static HidReportField automatableField (int index) noexcept;

    /** The field of a non-automatable index (status, or memory for SELECTED CHANNEL); none for
        the level readings, which are words, and every unmirrored index. */
    static HidReportField nonAutomatableField (int naIndex) noexcept;

    /** True for the four gain locks, whose writing also sets byte 2. */
    static bool isLockIndex (int index) noexcept;

    /** The raw step of a field: the masked byte of a bit field, the unsigned byte of a byte
        field, the signed byte of a signed status field. */
    static int readField (const juce::uint8* report, const HidReportField& field) noexcept;

    /** Bytes 1-2 of a status report as an unsigned big-endian word: 0..65535. */
    static juce::int64 readSerialNumber (const juce::uint8* statusReport) noexcept;

    /** The status byte of the high byte of a level reading's word; -1 unless naIndex is one of
        the sixteen level readings (16-31). */
    static int levelWordByte (int naIndex) noexcept;

    /** The level word of a reading as sent, 0..65535; -1 unless naIndex is a level reading. */
    static int readLevelWord (const juce::uint8* statusReport, int naIndex) noexcept;

    /** A level word as a signed number: above 0x8000 it counts down from 65536. */
    static int signedLevelWord (int word) noexcept  { return word > 0x8000 ? word - 65536 : word; }

    /** A level word in dB: the signed word times 0.1 in single precision. */
    static double levelWordToDecibels (int word) noexcept;

    /** The fields of a memory report in the order they are handed to the mirrors. */
    static const std::vector<HidReportFieldRef>& memoryApplyOrder();

    /** The same for a status report (the level readings included). */
    static const std::vector<HidReportFieldRef>& statusApplyOrder();
};
