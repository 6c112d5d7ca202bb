/*
 * Turns a parameter index into its name, kind, unit, default, range or saved-setting limits by
 * looking it up in constant tables. The two main tables are plain arrays read by position, so a
 * row's place is its index, and isAutomatable or isNonAutomatable guards such a read. The range
 * and domain tables are sparse: their rows carry the index, are searched from the top, and leave a
 * fallback for an index they lack. Defaults of non-automatable values are stored as small constant
 * descriptions, which makeVar turns into a new juce::var on request. The tables never change and
 * no call depends on an earlier one.
 */
#include "core/ParameterTables.h"

#include <iterator>

namespace
{
    // One row per automatable index. The row does not hold its own index, so its position in the
    // table is the only link to the AutomatableParamId entry.
    struct AutomatableParamInfo
    {
        const char* name;
        ParameterKind kind;
        const char* unit;
        // In the parameter's own scale, for example 132 for a frequency in Hz or 0 for a gain in
        // dB.
        float defaultValue;
        // On the 0..1 scale, and not a conversion of defaultValue: the four EQ bands have plain
        // frequencies of 132, 537, 2018 and 7026 Hz but all hold 0.393 here, and the PUL hi cut
        // rows pair a plain 0 with 0.89411. Changing one column therefore says nothing about the
        // other. For switches and choices the two columns are equal.
        float legacyDefault;
    };

    // Rows must stand in exactly the order of AutomatableParamId, with L before R in each pair. A
    // row put in the wrong place would give two parameters each other's name, kind and defaults.
    const AutomatableParamInfo automatableParams[] =
    {
        { "EQ MODE",                  ParameterKind::Choice,    "",   0.0f,     0.0f },
        { "ENGAGE L",                 ParameterKind::Switch,    "",   1.0f,     1.0f },
        { "ENGAGE R",                 ParameterKind::Switch,    "",   1.0f,     1.0f },
        { "OUT LEVEL L",              ParameterKind::Continuous, "dB", 0.0f,     0.22745098f },
        { "OUT LEVEL R",              ParameterKind::Continuous, "dB", 0.0f,     0.22745098f },
        { "HPF L bypass",             ParameterKind::Switch,    "",   1.0f,     1.0f },
        { "HPF R bypass",             ParameterKind::Switch,    "",   1.0f,     1.0f },
        { "HPF L frequency",          ParameterKind::Continuous, "",   10.0f,    0.0f },
        { "HPF R frequency",          ParameterKind::Continuous, "",   10.0f,    0.0f },
        { "HPF L resonance",          ParameterKind::Continuous, "%",  0.0f,     0.6078f },
        { "HPF R resonance",          ParameterKind::Continuous, "%",  0.0f,     0.6078f },
        { "LPF L bypass",             ParameterKind::Switch,    "",   1.0f,     1.0f },
        { "LPF R bypass",             ParameterKind::Switch,    "",   1.0f,     1.0f },
        { "LPF L frequency",          ParameterKind::Continuous, "Hz", 38000.0f, 0.12f },
        { "LPF R frequency",          ParameterKind::Continuous, "Hz", 38000.0f, 0.12f },
        { "EQ1 L bypass",             ParameterKind::Switch,    "",   1.0f,     1.0f },
        { "EQ1 R bypass",             ParameterKind::Switch,    "",   1.0f,     1.0f },
        { "EQ1 L frequency",          ParameterKind::Continuous, "Hz", 132.0f,   0.393f },
        { "EQ1 R frequency",          ParameterKind::Continuous, "Hz", 132.0f,   0.393f },
        { "EQ1 L gain",               ParameterKind::Continuous, "dB", 0.0f,     0.4902f },
        { "EQ1 R gain",               ParameterKind::Continuous, "dB", 0.0f,     0.4902f },
        { "EQ1 L bandwidth",          ParameterKind::Continuous, "q",  1.6f,     0.06f },
        { "EQ1 R bandwidth",          ParameterKind::Continuous, "q",  1.6f,     0.06f },
        { "EQ2 L bypass",             ParameterKind::Switch,    "",   1.0f,     1.0f },
        { "EQ2 R bypass",             ParameterKind::Switch,    "",   1.0f,     1.0f },
        { "EQ2 L frequency",          ParameterKind::Continuous, "Hz", 537.0f,   0.393f },
        { "EQ2 R frequency",          ParameterKind::Continuous, "Hz", 537.0f,   0.393f },
        { "EQ2 L gain",               ParameterKind::Continuous, "dB", 0.0f,     0.4902f },
        { "EQ2 R gain",               ParameterKind::Continuous, "dB", 0.0f,     0.4902f },
        { "EQ2 L bandwidth",          ParameterKind::Continuous, "q",  1.6f,     0.06f },
        { "EQ2 R bandwidth",          ParameterKind::Continuous, "q",  1.6f,     0.06f },
        { "EQ3 L bypass",             ParameterKind::Switch,    "",   1.0f,     1.0f },
        { "EQ3 R bypass",             ParameterKind::Switch,    "",   1.0f,     1.0f },
        { "EQ3 L frequency",          ParameterKind::Continuous, "Hz", 2018.0f,  0.393f },
        { "EQ3 R frequency",          ParameterKind::Continuous, "Hz", 2018.0f,  0.393f },
        { "EQ3 L gain",               ParameterKind::Continuous, "dB", 0.0f,     0.4902f },
        { "EQ3 R gain",               ParameterKind::Continuous, "dB", 0.0f,     0.4902f },
        { "EQ3 L bandwidth",          ParameterKind::Continuous, "q",  1.6f,     0.06f },
        { "EQ3 R bandwidth",          ParameterKind::Continuous, "q",  1.6f,     0.06f },
        { "EQ4 L bypass",             ParameterKind::Switch,    "",   1.0f,     1.0f },
        { "EQ4 R bypass",             ParameterKind::Switch,    "",   1.0f,     1.0f },
        { "EQ4 L frequency",          ParameterKind::Continuous, "Hz", 7026.0f,  0.393f },
        { "EQ4 R frequency",          ParameterKind::Continuous, "Hz", 7026.0f,  0.393f },
        { "EQ4 L gain",               ParameterKind::Continuous, "dB", 0.0f,     0.4902f },
        { "EQ4 R gain",               ParameterKind::Continuous, "dB", 0.0f,     0.4902f },
        { "EQ4 L bandwidth",          ParameterKind::Continuous, "q",  1.6f,     0.06f },
        { "EQ4 R bandwidth",          ParameterKind::Continuous, "q",  1.6f,     0.06f },
        { "PUL L bypass",             ParameterKind::Switch,    "",   1.0f,     1.0f },
        { "PUL R bypass",             ParameterKind::Switch,    "",   1.0f,     1.0f },
        { "PUL L lo boost",           ParameterKind::Continuous, "",   0.0f,     0.0f },
        { "PUL R lo boost",           ParameterKind::Continuous, "",   0.0f,     0.0f },
        { "PUL L lo cut",             ParameterKind::Continuous, "",   0.0f,     0.0f },
        { "PUL R lo cut",             ParameterKind::Continuous, "",   0.0f,     0.0f },
        { "PUL L lo frequency",       ParameterKind::Continuous, "Hz", 20.0f,    0.0f },
        { "PUL R lo frequency",       ParameterKind::Continuous, "Hz", 20.0f,    0.0f },
        { "PUL L hi boost",           ParameterKind::Continuous, "",   0.0f,     0.0f },
        { "PUL R hi boost",           ParameterKind::Continuous, "",   0.0f,     0.0f },
        { "PUL L hi boost bandwidth", ParameterKind::Continuous, "",   0.0f,     0.0f },
        { "PUL R hi boost bandwidth", ParameterKind::Continuous, "",   0.0f,     0.0f },
        { "PUL L hi boost frequency", ParameterKind::Continuous, "Hz", 3000.0f,  0.0f },
        { "PUL R hi boost frequency", ParameterKind::Continuous, "Hz", 3000.0f,  0.0f },
        { "PUL L hi cut",             ParameterKind::Continuous, "",   0.0f,     0.89411f },
        { "PUL R hi cut",             ParameterKind::Continuous, "",   0.0f,     0.89411f },
        { "PUL L hi cut frequency",   ParameterKind::Continuous, "Hz", 20000.0f, 0.0f },
        { "PUL R hi cut frequency",   ParameterKind::Continuous, "Hz", 20000.0f, 0.0f },
        { "HPF L slope",              ParameterKind::Switch,    "",   1.0f,     1.0f },
        { "HPF R slope",              ParameterKind::Switch,    "",   1.0f,     1.0f },
        { "HPF L resonant enable",    ParameterKind::Switch,    "",   0.0f,     0.0f },
        { "HPF R resonant enable",    ParameterKind::Switch,    "",   0.0f,     0.0f },
        { "EQ1 lock",                 ParameterKind::Switch,    "",   0.0f,     0.0f },
        { "EQ1 L autoQ",              ParameterKind::Switch,    "",   0.0f,     0.0f },
        { "EQ1 R autoQ",              ParameterKind::Switch,    "",   0.0f,     0.0f },
        { "EQ1 L shelf enable",       ParameterKind::Switch,    "",   0.0f,     0.0f },
        { "EQ1 R shelf enable",       ParameterKind::Switch,    "",   0.0f,     0.0f },
        { "EQ2 lock",                 ParameterKind::Switch,    "",   0.0f,     0.0f },
        { "EQ2 L autoQ",              ParameterKind::Switch,    "",   0.0f,     0.0f },
        { "EQ2 R autoQ",              ParameterKind::Switch,    "",   0.0f,     0.0f },
        { "EQ3 lock",                 ParameterKind::Switch,    "",   0.0f,     0.0f },
        { "EQ3 L autoQ",              ParameterKind::Switch,    "",   0.0f,     0.0f },
        { "EQ3 R autoQ",              ParameterKind::Switch,    "",   0.0f,     0.0f },
        { "EQ4 lock",                 ParameterKind::Switch,    "",   0.0f,     0.0f },
        { "EQ4 L autoQ",              ParameterKind::Switch,    "",   0.0f,     0.0f },
        { "EQ4 R autoQ",              ParameterKind::Switch,    "",   0.0f,     0.0f },
        { "EQ4 L shelf enable",       ParameterKind::Switch,    "",   0.0f,     0.0f },
        { "EQ4 R shelf enable",       ParameterKind::Switch,    "",   0.0f,     0.0f },
        { "SNAPSHOT",                 ParameterKind::Choice,    "",   0.0f,     0.0f },    };

    // Stops the build when a row is added or removed without changing numAutomatableParams, which
    // is also the upper bound of the index check. It counts rows only, so their order has to be
    // compared with the enum by hand.
    static_assert (std::size (automatableParams) == numAutomatableParams);

    // A default value written as plain constant data, with a tag that says how to read it. The
    // table can then be a compile-time constant, while strings and arrays are built only when
    // makeVar is asked for them.
    struct DefaultValue
    {
        enum class Type { boolean, integer, real, text, intArray, automatableParamBits };

        Type type;
        // Holds the value for boolean (0 or 1), integer and real, the fill value for intArray, and
        // the position of the set bit for automatableParamBits. A text leaves it at 0.
        double number = 0.0;
        // Read for text only. The pointer is kept as it is, so it must point to a string that
        // lives as long as the table, such as a literal.
        const char* chars = "";
        // Number of elements, read for intArray only.
        int count = 0;
    };

    // These helpers keep tag and fields in step, so that a table row cannot fill a field its type
    // does not read. The tag also decides which type the finished juce::var has: integer (0) and
    // real (0.0) hold the same number but become an int and a double.
    constexpr DefaultValue boolean (bool b)                  { return { DefaultValue::Type::boolean, b ? 1.0 : 0.0 }; }
    // The trip through double loses nothing, since a double holds every 32-bit int exactly.
    constexpr DefaultValue integer (int i)                   { return { DefaultValue::Type::integer, (double) i }; }
    constexpr DefaultValue real (double d)                   { return { DefaultValue::Type::real, d }; }
    constexpr DefaultValue text (const char* s)              { return { DefaultValue::Type::text, 0.0, s }; }
    // The fill comes first, then the length: intArray (-1, 1) gives the array [-1] and intArray
    // (0, 2) gives [0, 0].
    constexpr DefaultValue intArray (int fill, int count)    { return { DefaultValue::Type::intArray, (double) fill, "", count }; }

    // A set of one bit per automatable index plus one, written most significant bit first;
    // only the top bit, which stands for no parameter, is set.
    constexpr DefaultValue automatableParamBits()            { return { DefaultValue::Type::automatableParamBits, (double) numAutomatableParams }; }

    // One row per non-automatable index, again tied to its enum entry by position alone.
    struct NonAutomatableParamInfo
    {
        // The text is not always the enum name with spaces: ANALYSER_I_O_ROUTE_ID is "ANALYSER I/O
        // ROUTE ID" and POPUPMENUOPENED is "PopupMenuOpened". One cannot be derived from the
        // other.
        const char* name;
        // A row set to true also needs a row in savedSettingDomains; without it
        // savedSettingDomainFor reports Kind::none for a value that is saved.
        bool saved;
        DefaultValue defaultValue;
    };

    // Rows must follow NonAutomatableParamId in order. The scale factor is a float widened to
    // double, so its default is about 1.14999998 and does not compare equal to the double 1.15.
    // Most saved rows are settings a user would expect to find again, while meter readings, mouse
    // positions and undo flags are left unsaved.
    const NonAutomatableParamInfo nonAutomatableParams[] =
    {
        { "IS CONNECTED",                  false, boolean (false) },
        { "SELECTED CHANNEL",              true,  integer (0) },
        { "CHANNEL FOCUS",                 true,  real (0.0) },
        { "HARDWARE AB",                   true,  integer (0) },
        { "SCALE FACTOR",                  true,  real ((double) 1.15f) },
        { "SNAPSHOT VISIBLE",              true,  boolean (false) },
        { "CAN UNDO",                      false, boolean (false) },
        { "CAN REDO",                      false, boolean (false) },
        { "CAN PASTE",                     false, boolean (false) },
        { "MOUSE OVER EDITOR",             false, boolean (false) },
        { "MOUSE OVER FILTER",             false, integer (4194304) },
        { "MOUSE DRAG FILTER",             false, integer (4194304) },
        { "MOUSE OVER CHART",              false, boolean (false) },
        { "MOUSE OVER PARAM",              false, automatableParamBits() },
        { "LEVEL METER TYPE",              true,  integer (0) },
        { "LEVEL METER PH TIME",           true,  integer (0) },
        { "IN LVL PEAK L",                 false, real (-120.0) },
        { "IN LVL PEAK R",                 false, real (-120.0) },
        { "IN LVL PEAK PH L",              false, real (-120.0) },
        { "IN LVL PEAK PH R",              false, real (-120.0) },
        { "IN LVL RMS L",                  false, real (-120.0) },
        { "IN LVL RMS R",                  false, real (-120.0) },
        { "IN LVL RMS PH L",               false, real (-120.0) },
        { "IN LVL RMS PH R",               false, real (-120.0) },
        { "OUT LVL PEAK L",                false, real (-120.0) },
        { "OUT LVL PEAK R",                false, real (-120.0) },
        { "OUT LVL PEAK PH L",             false, real (-120.0) },
        { "OUT LVL PEAK PH R",             false, real (-120.0) },
        { "OUT LVL RMS L",                 false, real (-120.0) },
        { "OUT LVL RMS R",                 false, real (-120.0) },
        { "OUT LVL RMS PH L",              false, real (-120.0) },
        { "OUT LVL RMS PH R",              false, real (-120.0) },
        { "CONNECTED DEV SN",              true,  integer (0) },
        { "SHOULD BE CONNECTED",           true,  boolean (true) },
        { "GRAPH SCALE",                   true,  integer (0) },
        { "LINKED ENGAGE",                 true,  boolean (false) },
        { "PopupMenuOpened",               false, boolean (false) },
        { "ANALYSER RESOLUTION",           true,  integer (10) },
        { "ANALYSER SPEED",                true,  real (0.75) },
        { "ANALYSER SLOPE",                true,  real (0.0) },
        { "ANALYSER ZOOM",                 true,  real (-90.0) },
        { "ANALYSER FREEZE",               true,  boolean (false) },
        { "ANALYSER ON/OFF",               true,  boolean (true) },
        { "ANALYSER I/O ROUTE ID",         true,  integer (2) },
        { "ANALYSER SETTINGS WINDOW OPEN", false, boolean (false) },
        { "HANDLE XYQ DRAG",               false, intArray (-1, 1) },
        { "CHART CURSOR XY COORD",         false, intArray (0, 2) },
        { "AUDITING OPTION",               true,  boolean (false) },
        { "FILTER AUDITION (LEFT)",        false, integer (0) },
        { "FILTER AUDITION (RIGHT)",       false, integer (0) },
        { "VESSARINE EDITION",             false, boolean (false) },
        { "SELECTED PRESET",               true,  text ("Default") },
        { "HINTS VISIBLE",                 true,  boolean (false) },
        { "HINT DESCRIPTION",              false, text ("") },
        { "AUTOMATABLE PARAM ID",          false, integer (-1) },
        { "NON AUTOMATABLE PARAM ID",      false, integer (-1) },
        { "PROCESSOR READY TO PLAY",       false, boolean (false) },    };

    // Guards the row count as the assert above does for the automatable table. Here too, two
    // swapped rows would still compile.
    static_assert (std::size (nonAutomatableParams) == numNonAutomatableParams);

    // Limits and step for a control. Only values that need something other than 0..1 have a row.
    struct NonAutomatableRange
    {
        int index;
        // An interval of 0 means no snapping; any other value is the step, so 6 to 12 with
        // interval 1 allows the seven whole numbers from 6 to 12.
        double start, end, interval;
    };

    // Row order is free here, because rows are found by their index. The defaults of the listed
    // values lie inside these ranges, such as 1.15 within 0.5 to 2 and -90 within -120 to -30, and
    // a changed limit should keep that so.
    const NonAutomatableRange nonAutomatableRanges[] =
    {
        { SCALE_FACTOR,            0.5,    2.0,   0.0  },
        { ANALYSER_RESOLUTION,     6.0,    12.0,  1.0  },
        { ANALYSER_SPEED,          0.0,    1.0,   0.01 },
        { ANALYSER_SLOPE,          -6.0,   6.0,   0.1  },
        { ANALYSER_ZOOM,           -120.0, -30.0, 0.1  },
        { FILTER_AUDITION_LEFT,    0.0,    12.0,  1.0  },
        { FILTER_AUDITION_RIGHT,   0.0,    12.0,  1.0  },
    };

    // Joins a saved index to the values it may hold. Scale factor and the analyser resolution,
    // speed, slope and zoom also have a row in nonAutomatableRanges with the same limits, so a
    // change to one table needs a look at the other.
    struct SavedSettingRow
    {
        int index;
        // For text the low and high fields carry no meaning and are left at 0. For wholeNumber the
        // kind speaks of the value and not of the stored type: CHANNEL FOCUS is a whole number of
        // 0 or 1 although its default is a double.
        SavedSettingDomain domain;
    };

    using Domain = SavedSettingDomain::Kind;

    // Serial numbers are the unit's 16-bit ones; I/O ROUTE 3 shows neither route.
    const SavedSettingRow savedSettingDomains[] =
    {
        { SELECTED_CHANNEL,      { Domain::wholeNumber, 0.0,    1.0 } },
        { CHANNEL_FOCUS,         { Domain::wholeNumber, 0.0,    1.0 } },
        { HARDWARE_AB,           { Domain::wholeNumber, 0.0,    1.0 } },
        { SCALE_FACTOR,          { Domain::number,      0.5,    2.0 } },
        { SNAPSHOT_VISIBLE,      { Domain::switchValue, 0.0,    1.0 } },
        { LEVEL_METER_TYPE,      { Domain::wholeNumber, 0.0,    1.0 } },
        { LEVEL_METER_PH_TIME,   { Domain::wholeNumber, 0.0,    1.0 } },
        { CONNECTED_DEV_SN,      { Domain::wholeNumber, 0.0,    65535.0 } },
        { SHOULD_BE_CONNECTED,   { Domain::switchValue, 0.0,    1.0 } },
        { GRAPH_SCALE,           { Domain::wholeNumber, 0.0,    1.0 } },
        { LINKED_ENGAGE,         { Domain::switchValue, 0.0,    1.0 } },
        { ANALYSER_RESOLUTION,   { Domain::wholeNumber, 6.0,    12.0 } },
        { ANALYSER_SPEED,        { Domain::number,      0.0,    1.0 } },
        { ANALYSER_SLOPE,        { Domain::number,      -6.0,   6.0 } },
        { ANALYSER_ZOOM,         { Domain::number,      -120.0, -30.0 } },
        { ANALYSER_FREEZE,       { Domain::switchValue, 0.0,    1.0 } },
        { ANALYSER_ON_OFF,       { Domain::switchValue, 0.0,    1.0 } },
        { ANALYSER_I_O_ROUTE_ID, { Domain::wholeNumber, 0.0,    3.0 } },
        { AUDITING_OPTION,       { Domain::switchValue, 0.0,    1.0 } },
        { SELECTED_PRESET,       { Domain::text,        0.0,    0.0 } },
        { HINTS_VISIBLE,         { Domain::switchValue, 0.0,    1.0 } },
    };

    // The index is a signed int and -1 is in use as "no parameter", so the lower bound is as
    // necessary as the upper one. The last accepted index is 85 here and 56 in the check below.
    bool isAutomatable (int index) noexcept      { return index >= 0 && index < numAutomatableParams; }
    bool isNonAutomatable (int index) noexcept   { return index >= 0 && index < numNonAutomatableParams; }

    // Builds a new value on every call. That matters for arrays: copies of a juce::var share one
    // array, so a single stored default would let a change made by one holder show up in the
    // others.
    juce::var makeVar (const DefaultValue& d)
    {
        switch (d.type)
        {
            case DefaultValue::Type::boolean:   return d.number != 0.0;
            // The cast makes the var an int. Without it the whole-number defaults would become
            // doubles and be written out as such.
            case DefaultValue::Type::integer:   return (int) d.number;
            case DefaultValue::Type::real:      return d.number;
            case DefaultValue::Type::text:      return juce::String (d.chars);

            case DefaultValue::Type::intArray:
            {
                // The elements are ints, even though the fill value is kept as a double.
                juce::Array<juce::var> values;

                for (int i = 0; i < d.count; ++i)
                    values.add ((int) d.number);

                return values;
            }

            case DefaultValue::Type::automatableParamBits:
            {
                // With 86 parameters this gives 87 bits, numbered 0 to 86. Bits 0 to 85 belong to
                // the parameters and bit 86, the value kept in number, is the one that is set.
                const auto numBits = numAutomatableParams + 1;
                const auto setBit = (int) d.number;
                juce::String bits;
                // One byte for each digit and one for the terminator, 88 in all, so the string
                // need not grow while digits are added.
                bits.preallocateBytes ((size_t) numBits + 1);

                // Counts down so that the highest bit is written first. The result is a "1"
                // followed by 86 zeros, and the digit for parameter i stands at text position 86 -
                // i.
                for (int bit = numBits - 1; bit >= 0; --bit)
                    bits << (bit == setBit ? "1" : "0");

                return bits;
            }
        }

        // Reached only by a type without a case above. A new DefaultValue::Type needs its own
        // case, or its defaults come out as a void var.
        return {};
    }
}

// The conditional tests the index before the array is touched, and the other lookups by position
// do the same. Callers may therefore pass an unchecked index.
juce::String automatableParamName (int index)
{
    return isAutomatable (index) ? juce::String (automatableParams[index].name) : juce::String();
}

juce::String nonAutomatableParamName (int index)
{
    return isNonAutomatable (index) ? juce::String (nonAutomatableParams[index].name) : juce::String();
}

// The fallback of 0 is also the genuine default of many parameters, so the result cannot be used
// to test whether an index exists.
float defaultValueFor (int index)
{
    return isAutomatable (index) ? automatableParams[index].defaultValue : 0.0f;
}

// Reads the legacyDefault column, so the result must not be mixed with defaultValueFor: for
// OUT_LEVEL_L this gives 0.22745098 where the plain default is 0 dB.
float defaultNormalisedValueFor (int index)
{
    return isAutomatable (index) ? automatableParams[index].legacyDefault : 0.0f;
}

ParameterKind parameterKindFor (int index)
{
    return isAutomatable (index) ? automatableParams[index].kind : ParameterKind::Continuous;
}

// Chosen by index and not by ParameterKind. A new row of kind Choice gets the generic pair until
// it has a branch of its own here.
juce::StringArray choiceTextsFor (int index)
{
    // The position in the list is the step number, so the order of these texts is part of their
    // meaning.
    if (index == EQ_MODE)
        return { "STEREO", "MS MODE", "DUAL MONO" };

    if (index == SNAPSHOT)
    {
        juce::StringArray banks;

        // Labels count from 1 while list positions count from 0: position 0 reads "1" and position
        // 31 reads "32".
        for (int bank = 1; bank <= 32; ++bank)
            banks.add (juce::String (bank));

        return banks;
    }

    return { "CHOICE 1", "CHOICE 2" };
}

juce::String parameterUnitFor (int index)
{
    return isAutomatable (index) ? juce::String (automatableParams[index].unit) : juce::String();
}

// A result of -1 does not prove a bad index, because AUTOMATABLE PARAM ID and its non-automatable
// counterpart have -1 as their real default.
juce::var nonAutomatableDefaultFor (int index)
{
    return isNonAutomatable (index) ? makeVar (nonAutomatableParams[index].defaultValue) : juce::var (-1);
}

juce::NormalisableRange<double> nonAutomatableRangeFor (int index)
{
    // No bounds check is needed, since the index is only compared. The first match wins, so a
    // second row for the same index would never be seen.
    for (const auto& r : nonAutomatableRanges)
        if (r.index == index)
            return { r.start, r.end, r.interval };

    // Suits switches and two-step values such as GRAPH_SCALE, but an index outside the enum gets
    // it too.
    return { 0.0, 1.0, 0.0 };
}

// The bounds check comes first and stops the evaluation, so the table is not read for a bad index;
// such an index counts as not saved.
bool isSavedNonAutomatableParam (int index)
{
    return isNonAutomatable (index) && nonAutomatableParams[index].saved;
}

SavedSettingDomain savedSettingDomainFor (int index)
{
    for (const auto& row : savedSettingDomains)
        if (row.index == index)
            return row.domain;

    // The empty domain still has limits of 0 and 1 from its member defaults, so callers have to
    // look at kind before they use low and high.
    return {};
}

// Works on the number alone, without reading a table. The three values the old format lacked sit
// at 11 to 13 today, directly after MOUSE_OVER_FILTER at 10.
int legacyNonAutomatableIndex (int index)
{
    if (index < 0)
        return -1;

    // Old 10 stays 10, while old 11 becomes 14, which is LEVEL_METER_TYPE. Old 53 becomes 56, the
    // last current index, and old 54 becomes 57, which is past the end. The 3 is fixed by the old
    // format and must not follow later additions to the enum.
    return index <= MOUSE_OVER_FILTER ? index : index + 3;
}
