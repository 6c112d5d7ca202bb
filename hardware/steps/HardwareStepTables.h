#pragma once

#include <juce_core/juce_core.h>

/*
    The values that the unit's stepped controls stand for. A control's raw step, as the
    unit sends and accepts it, is an index into its table. Every table is sorted
    ascending and is immutable, so any thread may read it.

    Units are given in the names where they are not Hz: tenths, tenths of a dB, kHz.
*/

constexpr int hpfFrequencyStepsSize            = 39;
constexpr int lpfFrequencyStepsKHzSize         = 31;
constexpr int eq1FrequencyStepsSize            = 256;
constexpr int eq2FrequencyStepsSize            = 256;
constexpr int eq3FrequencyStepsSize            = 256;
constexpr int eq4FrequencyStepsSize            = 256;
constexpr int eqGainStepsTenthDbSize           = 251;
constexpr int eqQStepsTenthsSize               = 31;
constexpr int hiBoostBandwidthStepsTenthsSize  = 101;
constexpr int passiveAmountStepsTenthsSize     = 101;
constexpr int loFrequencyStepsSize             = 4;
constexpr int hiBoostFrequencyStepsSize        = 10;
constexpr int hiCutFrequencyStepsSize          = 3;
constexpr int hiCutAmountStepsTenthsSize       = 28;
constexpr int outputLevelStepsTenthDbSize      = 159;

extern const int hpfFrequencySteps[hpfFrequencyStepsSize];
extern const int lpfFrequencyStepsKHz[lpfFrequencyStepsKHzSize];
extern const int eq1FrequencySteps[eq1FrequencyStepsSize];
extern const int eq2FrequencySteps[eq2FrequencyStepsSize];
extern const int eq3FrequencySteps[eq3FrequencyStepsSize];
extern const int eq4FrequencySteps[eq4FrequencyStepsSize];
extern const int eqGainStepsTenthDb[eqGainStepsTenthDbSize];
extern const int eqQStepsTenths[eqQStepsTenthsSize];
extern const int hiBoostBandwidthStepsTenths[hiBoostBandwidthStepsTenthsSize];
extern const int passiveAmountStepsTenths[passiveAmountStepsTenthsSize];
extern const int loFrequencySteps[loFrequencyStepsSize];
extern const int hiBoostFrequencySteps[hiBoostFrequencyStepsSize];
extern const int hiCutFrequencySteps[hiCutFrequencyStepsSize];
extern const int hiCutAmountStepsTenths[hiCutAmountStepsTenthsSize];
extern const int outputLevelStepsTenthDb[outputLevelStepsTenthDbSize];

/** The index of the entry of an ascending table nearest to value; an exact tie goes to
    the higher entry, values beyond either end give the end's index, and an empty table
    gives -1. The value must already be in the table's unit, rounded to an integer.
*/
juce::int64 nearestStepIndex (const int* table, juce::int64 count, int value) noexcept;
