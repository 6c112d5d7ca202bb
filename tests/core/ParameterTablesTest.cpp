/*
 * Pins the tables that describe the plug-in's parameters: names, indices, kinds, units, defaults,
 * ranges and which values are saved. There are two separate lists, automatable and
 * non-automatable, each with its own numbering from 0, and the tests query them through free
 * functions by index. Since states and older formats refer to parameters by number, the expected
 * indices are written out as literals beside the enumerators. Most queries are also made with
 * indices outside the lists, which must give a defined fallback.
 */
#include <gtest/gtest.h>

#include "core/ParameterTables.h"

#include <set>

TEST (ParameterTables, EnumeratorsFollowTheNamesAndIndices)
{
    struct Case { int enumerator; int index; const char* name; };

    // The enumerator and the literal index are compared separately, so inserting an entry in the
    // middle shows up here even if names and enumerators still agree with each other.
    const Case cases[] =
    {
        { EQ_MODE, 0, "EQ MODE" },
        { EQ1_L_BANDWIDTH, 21, "EQ1 L bandwidth" },
        { PUL_R_HI_BOOST_BANDWIDTH, 58, "PUL R hi boost bandwidth" },
        { EQ4_R_SHELF_ENABLE, 84, "EQ4 R shelf enable" },
        { SNAPSHOT, 85, "SNAPSHOT" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.enumerator, c.index);
        EXPECT_EQ (automatableParamName (c.index), c.name);
    }

    // Both lists start at 0, so an index means nothing without its list: 0 is EQ MODE in one and
    // IS CONNECTED in the other.
    const Case nonAutomatableCases[] =
    {
        { IS_CONNECTED, 0, "IS CONNECTED" },
        { POPUPMENUOPENED, 36, "PopupMenuOpened" },
        { ANALYSER_ON_OFF, 42, "ANALYSER ON/OFF" },
        { ANALYSER_I_O_ROUTE_ID, 43, "ANALYSER I/O ROUTE ID" },
        { FILTER_AUDITION_LEFT, 48, "FILTER AUDITION (LEFT)" },
        { FILTER_AUDITION_RIGHT, 49, "FILTER AUDITION (RIGHT)" },
        { PROCESSOR_READY_TO_PLAY, 56, "PROCESSOR READY TO PLAY" },
    };

    for (const auto& c : nonAutomatableCases)
    {
        EXPECT_EQ (c.enumerator, c.index);
        EXPECT_EQ (nonAutomatableParamName (c.index), c.name);
    }

    EXPECT_EQ (numAutomatableParams, 86);
    EXPECT_EQ (numNonAutomatableParams, 57);
    // The last enumerator of each list must sit directly before the count; an entry appended
    // without raising the count, or the reverse, fails here.
    EXPECT_EQ (SNAPSHOT + 1, numAutomatableParams);
    EXPECT_EQ (PROCESSOR_READY_TO_PLAY + 1, numNonAutomatableParams);
}

TEST (ParameterTables, EveryNameIsPresentAndUniqueAndNothingLiesBeyondTheLists)
{
    std::set<juce::String> names;

    for (int i = 0; i < numAutomatableParams; ++i)
    {
        EXPECT_TRUE (automatableParamName (i).isNotEmpty()) << i;
        // The second member of the insert result is false when the name is already in the set,
        // which is how a duplicate is found.
        EXPECT_TRUE (names.insert (automatableParamName (i)).second) << i;
    }

    // A set of its own, because uniqueness is required within a list and not between the two.
    std::set<juce::String> nonAutomatableNames;

    for (int i = 0; i < numNonAutomatableParams; ++i)
    {
        EXPECT_TRUE (nonAutomatableParamName (i).isNotEmpty()) << i;
        EXPECT_TRUE (nonAutomatableNames.insert (nonAutomatableParamName (i)).second) << i;
    }

    for (int outside : { -1, numAutomatableParams, 1000 })
        EXPECT_TRUE (automatableParamName (outside).isEmpty());

    for (int outside : { -1, numNonAutomatableParams, 1000 })
        EXPECT_TRUE (nonAutomatableParamName (outside).isEmpty());
}

TEST (ParameterTables, LeftRightPairsSitAtOddAndFollowingEvenIndices)
{
    // Builds the right channel's name from the left one and expects it at the next index: index
    // 21, "EQ1 L bandwidth", needs "EQ1 R bandwidth" at 22. A channel letter at the end of a name
    // has no space after it and so gets its own branch. The last condition rejects names with no
    // channel letter, which would otherwise come through unchanged.
    const auto isPair = [] (int left)
    {
        auto r = automatableParamName (left).replace (" L ", " R ");
        if (r.endsWith (" L"))
            r = r.dropLastCharacters (1) + "R";
        return r == automatableParamName (left + 1) && r != automatableParamName (left);
    };

    // Pairs run without a break from 1/2 to 67/68. The lock switches at 69, 74, 77 and 80 have no
    // partner and shift what follows, so after 69 a pair may also start at an even index, and the
    // starts are listed one by one.
    for (int left = 1; left < 68; left += 2)
        EXPECT_TRUE (isPair (left)) << automatableParamName (left);

    for (int left : { 70, 72, 75, 78, 81, 83 })
        EXPECT_TRUE (isPair (left)) << automatableParamName (left);

    for (int lock : { 69, 74, 77, 80 })
        EXPECT_TRUE (automatableParamName (lock).endsWith (" lock"));
}

TEST (ParameterTables, AutomatableRowsHoldTheirKindUnitAndDefaults)
{
    // The two defaults are on different scales: defaultValue is the plain value, legacyDefault the
    // old normalised one. LPF_L_FREQUENCY, for example, has 38000 Hz and 0.12.
    struct Case { int index; ParameterKind kind; const char* unit; float defaultValue; float legacyDefault; };

    const Case cases[] =
    {
        { EQ_MODE,                 ParameterKind::Choice,     "",   0.0f,     0.0f },
        { ENGAGE_R,                ParameterKind::Switch,     "",   1.0f,     1.0f },
        { OUT_LEVEL_L,             ParameterKind::Continuous, "dB", 0.0f,     0.22745098f },
        { HPF_L_FREQUENCY,         ParameterKind::Continuous, "",   10.0f,    0.0f },
        { HPF_R_RESONANCE,         ParameterKind::Continuous, "%",  0.0f,     0.6078f },
        { LPF_L_FREQUENCY,         ParameterKind::Continuous, "Hz", 38000.0f, 0.12f },
        { EQ1_R_FREQUENCY,         ParameterKind::Continuous, "Hz", 132.0f,   0.393f },
        { EQ2_L_FREQUENCY,         ParameterKind::Continuous, "Hz", 537.0f,   0.393f },
        { EQ3_L_FREQUENCY,         ParameterKind::Continuous, "Hz", 2018.0f,  0.393f },
        { EQ4_R_FREQUENCY,         ParameterKind::Continuous, "Hz", 7026.0f,  0.393f },
        { EQ3_R_GAIN,              ParameterKind::Continuous, "dB", 0.0f,     0.4902f },
        { EQ4_L_BANDWIDTH,         ParameterKind::Continuous, "q",  1.6f,     0.06f },
        { PUL_L_BYPASS,            ParameterKind::Switch,     "",   1.0f,     1.0f },
        { PUL_R_LO_CUT,            ParameterKind::Continuous, "",   0.0f,     0.0f },
        { PUL_L_LO_FREQUENCY,      ParameterKind::Continuous, "Hz", 20.0f,    0.0f },
        { PUL_R_HI_BOOST_FREQUENCY, ParameterKind::Continuous, "Hz", 3000.0f, 0.0f },
        { PUL_L_HI_CUT,            ParameterKind::Continuous, "",   0.0f,     0.89411f },
        { PUL_R_HI_CUT_FREQUENCY,  ParameterKind::Continuous, "Hz", 20000.0f, 0.0f },
        { HPF_L_SLOPE,             ParameterKind::Switch,     "",   1.0f,     1.0f },
        { HPF_R_RESONANT_ENABLE,   ParameterKind::Switch,     "",   0.0f,     0.0f },
        { EQ2_LOCK,                ParameterKind::Switch,     "",   0.0f,     0.0f },
        { EQ4_L_SHELF_ENABLE,      ParameterKind::Switch,     "",   0.0f,     0.0f },
        { SNAPSHOT,                ParameterKind::Choice,     "",   0.0f,     0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (automatableParamName (c.index));
        EXPECT_EQ (parameterKindFor (c.index), c.kind);
        EXPECT_EQ (parameterUnitFor (c.index), c.unit);
        // Exact comparison is meant: the tables must hold these very floats, with no rounding on
        // the way.
        EXPECT_EQ (defaultValueFor (c.index), c.defaultValue);
        EXPECT_EQ (defaultNormalisedValueFor (c.index), c.legacyDefault);
    }

    // Everything the table does not list.
    for (int outside : { -1, numAutomatableParams })
    {
        EXPECT_EQ (parameterKindFor (outside), ParameterKind::Continuous);
        EXPECT_TRUE (parameterUnitFor (outside).isEmpty());
        EXPECT_EQ (defaultNormalisedValueFor (outside), 0.0f);
    }
}

TEST (ParameterTables, KindsAndUnitsCoverTheRightIndices)
{
    // Sorts each index into a set by its kind and its unit and compares whole sets, so a parameter
    // that gains a wrong kind or unit fails just as one that loses its own.
    std::set<int> choices, switches, dB, percent, hz, q;

    for (int i = 0; i < numAutomatableParams; ++i)
    {
        const auto kind = parameterKindFor (i);
        if (kind == ParameterKind::Choice) choices.insert (i);
        if (kind == ParameterKind::Switch) switches.insert (i);

        const auto unit = parameterUnitFor (i);
        if (unit == "dB") dB.insert (i);
        else if (unit == "%") percent.insert (i);
        else if (unit == "Hz") hz.insert (i);
        else if (unit == "q") q.insert (i);
        else EXPECT_TRUE (unit.isEmpty()) << i;
    }

    EXPECT_EQ (choices, (std::set<int> { 0, 85 }));
    // With 2 choices and 36 switches, 48 of the 86 parameters are continuous. The unit sets below
    // hold 36 of those; the other 12, at 7, 8, 49 to 52, 55 to 58, 61 and 62, have no unit.
    EXPECT_EQ (switches, (std::set<int> { 1, 2, 5, 6, 11, 12, 15, 16, 23, 24, 31, 32, 39, 40, 47, 48,
                                           65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84 }));
    EXPECT_EQ (dB, (std::set<int> { 3, 4, 19, 20, 27, 28, 35, 36, 43, 44 }));
    EXPECT_EQ (percent, (std::set<int> { 9, 10 }));
    EXPECT_EQ (hz, (std::set<int> { 13, 14, 17, 18, 25, 26, 33, 34, 41, 42, 53, 54, 59, 60, 63, 64 }));
    EXPECT_EQ (q, (std::set<int> { 21, 22, 29, 30, 37, 38, 45, 46 }));

    // Shown in Hz by its text, but the knob carries no unit of its own.
    EXPECT_TRUE (parameterUnitFor (HPF_L_FREQUENCY).isEmpty());
}

TEST (ParameterTables, ChoiceTexts)
{
    // The order is part of the contract, because the plain value is the position in this list: the
    // legacy conversion returns 2 for DUAL MONO.
    EXPECT_EQ (choiceTextsFor (EQ_MODE), juce::StringArray ({ "STEREO", "MS MODE", "DUAL MONO" }));

    const auto banks = choiceTextsFor (SNAPSHOT);
    ASSERT_EQ (banks.size(), 32);
    // Values count from 0 but the texts from 1, so value 31 is shown as "32".
    EXPECT_EQ (banks[0], "1");
    EXPECT_EQ (banks[15], "16");
    EXPECT_EQ (banks[31], "32");

    // An index without texts of its own, inside the list or not, gets the two placeholder texts
    // and not an empty array.
    for (int other : { 1, 3, 84, 86, -1 })
        EXPECT_EQ (choiceTextsFor (other), juce::StringArray ({ "CHOICE 1", "CHOICE 2" }));
}

TEST (ParameterTables, NonAutomatableDefaults)
{
    // The expected value is a var, so that each row states the type as well as the number: 0, 0.0
    // and false are three different defaults here.
    struct Case { int index; juce::var expected; };

    const Case cases[] =
    {
        { IS_CONNECTED, false },              { SELECTED_CHANNEL, 0 },
        { CHANNEL_FOCUS, 0.0 },               { HARDWARE_AB, 0 },
        { SNAPSHOT_VISIBLE, false },          { CAN_UNDO, false },
        { MOUSE_OVER_FILTER, 4194304 },       { MOUSE_DRAG_FILTER, 0x400000 },
        { MOUSE_OVER_CHART, false },          { LEVEL_METER_PH_TIME, 0 },
        { IN_LVL_PEAK_L, -120.0 },            { OUT_LVL_RMS_PH_R, -120.0 },
        { CONNECTED_DEV_SN, 0 },              { SHOULD_BE_CONNECTED, true },
        { GRAPH_SCALE, 0 },                   { LINKED_ENGAGE, false },
        { POPUPMENUOPENED, false },           { ANALYSER_RESOLUTION, 10 },
        { ANALYSER_SPEED, 0.75 },             { ANALYSER_SLOPE, 0.0 },
        { ANALYSER_ZOOM, -90.0 },             { ANALYSER_FREEZE, false },
        { ANALYSER_ON_OFF, true },            { ANALYSER_I_O_ROUTE_ID, 2 },
        { AUDITING_OPTION, false },           { FILTER_AUDITION_RIGHT, 0 },
        { VESSARINE_EDITION, false },         { SELECTED_PRESET, "Default" },
        { HINTS_VISIBLE, false },             { HINT_DESCRIPTION, juce::String() },
        { AUTOMATABLE_PARAM_ID, -1 },         { NON_AUTOMATABLE_PARAM_ID, -1 },
        { PROCESSOR_READY_TO_PLAY, false },   { numNonAutomatableParams, -1 },
        { -1, -1 },                           { 1000, -1 },
    };

    for (const auto& c : cases)
    {
        const auto value = nonAutomatableDefaultFor (c.index);
        // The type is checked on its own because comparing two vars converts between types: an int
        // 0 equals a double 0.0, and the next line alone would accept either.
        EXPECT_TRUE (value.hasSameTypeAs (c.expected)) << c.index;
        EXPECT_EQ (value, c.expected) << c.index;
    }

    // Walks the level values by index, which relies on the enumerators from IN_LVL_PEAK_L to
    // OUT_LVL_RMS_PH_R staying consecutive.
    for (int i = IN_LVL_PEAK_L; i <= OUT_LVL_RMS_PH_R; ++i)
        EXPECT_TRUE (nonAutomatableDefaultFor (i).isDouble() && (double) nonAutomatableDefaultFor (i) == -120.0) << i;
}

TEST (ParameterTables, ScaleFactorDefaultsToTheSinglePrecision115)
{
    const auto value = nonAutomatableDefaultFor (SCALE_FACTOR);
    ASSERT_TRUE (value.isDouble());
    // The default is the float 1.15f widened to double, which is 1.1499999761581421 and not the
    // double nearest to 1.15. Writing 1.15 in the table would change the value.
    EXPECT_EQ ((double) value, (double) 1.15f);
    EXPECT_EQ ((double) value, 1.1499999761581421);
    EXPECT_NE ((double) value, 1.15);
}

TEST (ParameterTables, MouseOverParamDefaultsToTheBitOfNoParameter)
{
    const auto value = nonAutomatableDefaultFor (MOUSE_OVER_PARAM);
    ASSERT_TRUE (value.isString());

    const auto bits = value.toString();
    // One character for each of the 86 automatable parameters and one more. Read as a binary
    // number only bit 86 is set, one past the last parameter index, 85.
    EXPECT_EQ (bits.length(), 87);
    EXPECT_EQ (bits, "1" + juce::String::repeatedString ("0", 86));
}

TEST (ParameterTables, ArrayDefaults)
{
    const auto drag = nonAutomatableDefaultFor (HANDLE_XYQ_DRAG);
    // The type and size assertions come before the indexing, so a wrong default ends the test here
    // instead of giving misleading element failures.
    ASSERT_TRUE (drag.isArray());
    ASSERT_EQ (drag.size(), 1);
    EXPECT_TRUE (drag[0].isInt());
    EXPECT_EQ ((int) drag[0], -1);

    const auto cursor = nonAutomatableDefaultFor (CHART_CURSOR_XY_COORD);
    ASSERT_TRUE (cursor.isArray());
    ASSERT_EQ (cursor.size(), 2);
    EXPECT_TRUE (cursor[0].isInt() && cursor[1].isInt());
    EXPECT_EQ ((int) cursor[0], 0);
    EXPECT_EQ ((int) cursor[1], 0);

    // Each call gives a fresh array, so a caller changing its copy changes no default.
    drag.getArray()->set (0, 7);
    EXPECT_EQ ((int) nonAutomatableDefaultFor (HANDLE_XYQ_DRAG)[0], -1);
}

TEST (ParameterTables, TwentyOneValuesAreSaved)
{
    const std::set<int> saved { 1, 2, 3, 4, 5, 14, 15, 32, 33, 34, 35, 37, 38, 39, 40, 41, 42, 43, 47, 51, 52 };
    // A duplicate typed into the literal would vanish in the set without a word; the size check
    // catches it.
    ASSERT_EQ (saved.size(), 21u);

    // Runs from -2 to 59, past both ends of the list, so indices that name no parameter must also
    // be reported as not saved.
    for (int i = -2; i <= numNonAutomatableParams + 2; ++i)
        EXPECT_EQ (isSavedNonAutomatableParam (i), saved.count (i) == 1) << i;
}

TEST (ParameterTables, NonAutomatableRanges)
{
    // An interval of 0 means that values are not snapped. Parameters without a range of their own,
    // and indices outside the list such as 57 and -1, get 0 to 1 unsnapped.
    struct Case { int index; double start, end, interval; };

    const Case cases[] =
    {
        { SCALE_FACTOR,          0.5,    2.0,   0.0  },
        { ANALYSER_RESOLUTION,   6.0,    12.0,  1.0  },
        { ANALYSER_SPEED,        0.0,    1.0,   0.01 },
        { ANALYSER_SLOPE,        -6.0,   6.0,   0.1  },
        { ANALYSER_ZOOM,         -120.0, -30.0, 0.1  },
        { FILTER_AUDITION_LEFT,  0.0,    12.0,  1.0  },
        { FILTER_AUDITION_RIGHT, 0.0,    12.0,  1.0  },
        { IS_CONNECTED,          0.0,    1.0,   0.0  },
        { ANALYSER_FREEZE,       0.0,    1.0,   0.0  },
        { ANALYSER_I_O_ROUTE_ID, 0.0,    1.0,   0.0  },
        { 57,                    0.0,    1.0,   0.0  },
        { -1,                    0.0,    1.0,   0.0  },
    };

    for (const auto& c : cases)
    {
        const auto range = nonAutomatableRangeFor (c.index);
        EXPECT_EQ (range.start, c.start) << c.index;
        EXPECT_EQ (range.end, c.end) << c.index;
        EXPECT_EQ (range.interval, c.interval) << c.index;
        EXPECT_EQ (range.skew, 1.0) << c.index;
    }

    // Snapping counts intervals from the start of the range: -90.04 lies 299.6 steps of 0.1 above
    // -120, which rounds to 300 and gives -90.
    EXPECT_DOUBLE_EQ (nonAutomatableRangeFor (ANALYSER_ZOOM).snapToLegalValue (-90.04), -90.0);
    // With a skew of 1 the mapping is linear, so the middle of 6 to 12 is 9.
    EXPECT_EQ (nonAutomatableRangeFor (ANALYSER_RESOLUTION).convertFrom0to1 (0.5), 9.0);
}

TEST (ParameterTables, LegacyNonAutomatableIndices)
{
    struct Case { int legacy; int current; };

    // Up to 10 the numbers agree; from 11 on the current index is 3 higher, so 11 becomes 14 and
    // the last one, 53, becomes 56. The current indices 11 to 13 have no old counterpart, and -1
    // passes through as it is.
    const Case cases[] =
    {
        { 0, 0 }, { 1, 1 }, { 10, 10 }, { 11, 14 }, { 12, 15 }, { 13, 16 },
        { 33, 36 }, { 53, 56 }, { -1, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (legacyNonAutomatableIndex (c.legacy), c.current) << c.legacy;

    // The names line up: the old format had the same values in the same order apart from the three gaps.
    EXPECT_EQ (nonAutomatableParamName (legacyNonAutomatableIndex (11)), "LEVEL METER TYPE");
    EXPECT_EQ (nonAutomatableParamName (legacyNonAutomatableIndex (10)), "MOUSE OVER FILTER");
}
