#pragma once

#include <juce_core/juce_core.h>

/*
    The vocabulary of the parameter model: index, name, kind, unit and default of every
    automatable value, and index, name, default, range and saved flag of every
    non-automatable value. The indices are shared by the host, saved states, the unit's
    reports and every widget, so none of them may ever move.

    Pure functions of the index over constant tables: any thread.
*/

enum AutomatableParamId : int
{
    EQ_MODE = 0,
    ENGAGE_L,
    ENGAGE_R,
    OUT_LEVEL_L,
    OUT_LEVEL_R,
    HPF_L_BYPASS,
    HPF_R_BYPASS,
    HPF_L_FREQUENCY,
    HPF_R_FREQUENCY,
    HPF_L_RESONANCE,
    HPF_R_RESONANCE,
    LPF_L_BYPASS,
    LPF_R_BYPASS,
    LPF_L_FREQUENCY,
    LPF_R_FREQUENCY,
    EQ1_L_BYPASS,
    EQ1_R_BYPASS,
    EQ1_L_FREQUENCY,
    EQ1_R_FREQUENCY,
    EQ1_L_GAIN,
    EQ1_R_GAIN,
    EQ1_L_BANDWIDTH,
    EQ1_R_BANDWIDTH,
    EQ2_L_BYPASS,
    EQ2_R_BYPASS,
    EQ2_L_FREQUENCY,
    EQ2_R_FREQUENCY,
    EQ2_L_GAIN,
    EQ2_R_GAIN,
    EQ2_L_BANDWIDTH,
    EQ2_R_BANDWIDTH,
    EQ3_L_BYPASS,
    EQ3_R_BYPASS,
    EQ3_L_FREQUENCY,
    EQ3_R_FREQUENCY,
    EQ3_L_GAIN,
    EQ3_R_GAIN,
    EQ3_L_BANDWIDTH,
    EQ3_R_BANDWIDTH,
    EQ4_L_BYPASS,
    EQ4_R_BYPASS,
    EQ4_L_FREQUENCY,
    EQ4_R_FREQUENCY,
    EQ4_L_GAIN,
    EQ4_R_GAIN,
    EQ4_L_BANDWIDTH,
    EQ4_R_BANDWIDTH,
    PUL_L_BYPASS,
    PUL_R_BYPASS,
    PUL_L_LO_BOOST,
    PUL_R_LO_BOOST,
    PUL_L_LO_CUT,
    PUL_R_LO_CUT,
    PUL_L_LO_FREQUENCY,
    PUL_R_LO_FREQUENCY,
    PUL_L_HI_BOOST,
    PUL_R_HI_BOOST,
    PUL_L_HI_BOOST_BANDWIDTH,
    PUL_R_HI_BOOST_BANDWIDTH,
    PUL_L_HI_BOOST_FREQUENCY,
    PUL_R_HI_BOOST_FREQUENCY,
    PUL_L_HI_CUT,
    PUL_R_HI_CUT,
    PUL_L_HI_CUT_FREQUENCY,
    PUL_R_HI_CUT_FREQUENCY,
    HPF_L_SLOPE,
    HPF_R_SLOPE,
    HPF_L_RESONANT_ENABLE,
    HPF_R_RESONANT_ENABLE,
    EQ1_LOCK,
    EQ1_L_AUTOQ,
    EQ1_R_AUTOQ,
    EQ1_L_SHELF_ENABLE,
    EQ1_R_SHELF_ENABLE,
    EQ2_LOCK,
    EQ2_L_AUTOQ,
    EQ2_R_AUTOQ,
    EQ3_LOCK,
    EQ3_L_AUTOQ,
    EQ3_R_AUTOQ,
    EQ4_LOCK,
    EQ4_L_AUTOQ,
    EQ4_R_AUTOQ,
    EQ4_L_SHELF_ENABLE,
    EQ4_R_SHELF_ENABLE,
    SNAPSHOT,
};

enum NonAutomatableParamId : int
{
    IS_CONNECTED = 0,
    SELECTED_CHANNEL,
    CHANNEL_FOCUS,
    HARDWARE_AB,
    SCALE_FACTOR,
    SNAPSHOT_VISIBLE,
    CAN_UNDO,
    CAN_REDO,
    CAN_PASTE,
    MOUSE_OVER_EDITOR,
    MOUSE_OVER_FILTER,
    MOUSE_DRAG_FILTER,
    MOUSE_OVER_CHART,
    MOUSE_OVER_PARAM,
    LEVEL_METER_TYPE,
    LEVEL_METER_PH_TIME,
    IN_LVL_PEAK_L,
    IN_LVL_PEAK_R,
    IN_LVL_PEAK_PH_L,
    IN_LVL_PEAK_PH_R,
    IN_LVL_RMS_L,
    IN_LVL_RMS_R,
    IN_LVL_RMS_PH_L,
    IN_LVL_RMS_PH_R,
    OUT_LVL_PEAK_L,
    OUT_LVL_PEAK_R,
    OUT_LVL_PEAK_PH_L,
    OUT_LVL_PEAK_PH_R,
    OUT_LVL_RMS_L,
    OUT_LVL_RMS_R,
    OUT_LVL_RMS_PH_L,
    OUT_LVL_RMS_PH_R,
    CONNECTED_DEV_SN,
    SHOULD_BE_CONNECTED,
    GRAPH_SCALE,
    LINKED_ENGAGE,
    POPUPMENUOPENED,
    ANALYSER_RESOLUTION,
    ANALYSER_SPEED,
    ANALYSER_SLOPE,
    ANALYSER_ZOOM,
    ANALYSER_FREEZE,
    ANALYSER_ON_OFF,
    ANALYSER_I_O_ROUTE_ID,
    ANALYSER_SETTINGS_WINDOW_OPEN,
    HANDLE_XYQ_DRAG,
    CHART_CURSOR_XY_COORD,
    AUDITING_OPTION,
    FILTER_AUDITION_LEFT,
    FILTER_AUDITION_RIGHT,
    VESSARINE_EDITION,
    SELECTED_PRESET,
    HINTS_VISIBLE,
    HINT_DESCRIPTION,
    AUTOMATABLE_PARAM_ID,
    NON_AUTOMATABLE_PARAM_ID,
    PROCESSOR_READY_TO_PLAY,
};

constexpr int numAutomatableParams    = 86;
constexpr int numNonAutomatableParams = 57;

enum class ParameterKind
{
    Continuous = 0,
    Choice     = 1,
    Switch     = 2
};

/** Host parameter name and saved-state NAME of an automatable index; empty out of range. */
juce::String automatableParamName (int index);

/** Saved-state NAME of a non-automatable index; empty out of range. */
juce::String nonAutomatableParamName (int index);

/** Plain default of an automatable index (0 out of range). */
float defaultValueFor (int index);

/** Normalised default the oldest preset format used for a value it lacks; 0 when not listed. */
float defaultNormalisedValueFor (int index);

/** Continuous for an index not listed. */
ParameterKind parameterKindFor (int index);

/** The named steps of a choice; a generic pair for an index that is no choice. */
juce::StringArray choiceTextsFor (int index);

/** Unit text the editor's knobs show with their value; empty when not listed. */
juce::String parameterUnitFor (int index);

/** Default of a non-automatable index; the integer -1 out of range. */
juce::var nonAutomatableDefaultFor (int index);

/** Range used by the editor's controls of a non-automatable index; 0..1 continuous when not listed. */
juce::NormalisableRange<double> nonAutomatableRangeFor (int index);

/** True for the non-automatable values that state and preset files carry. */
bool isSavedNonAutomatableParam (int index);

/** What a saved setting may hold once loaded: a text, a switch, or a number (whole or not)
    between low and high. The editor's ranges above describe its controls; these are the
    values the rest of the plug-in and the unit can work with.
*/
struct SavedSettingDomain
{
    enum class Kind { none, text, switchValue, wholeNumber, number };

    Kind kind = Kind::none;
    double low = 0.0, high = 1.0;
};

/** The domain of a saved setting; Kind::none for an index that is not saved. */
SavedSettingDomain savedSettingDomainFor (int index);

/** Current index of a non-automatable index of the older value-tree state format, which
    lacked MOUSE DRAG FILTER, MOUSE OVER CHART and MOUSE OVER PARAM; -1 for a negative index.
    The result may lie beyond the current list; callers check it.
*/
int legacyNonAutomatableIndex (int index);
