#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class KvParamsManager;

/*
    Value ranges, display texts and section masks of the automatable values.

    A table-backed range maps 0..1 onto one of the unit's step tables, so that a
    normalised position, a plain value and a hardware step always agree. In its stepped
    form positions and values land on table entries; in its continuous form they move
    linearly between neighbouring entries and nothing is snapped.

    Pure functions; each call builds a new object. Any thread.
*/

/** One bit per filter section of one channel; several bits name several sections. */
namespace SectionMask
{
    constexpr int hpf     = 1;
    constexpr int lpf     = 2;
    constexpr int eq1     = 4;
    constexpr int eq2     = 8;
    constexpr int eq3     = 16;
    constexpr int eq4     = 32;
    constexpr int loBoost = 64;
    constexpr int loCut   = 128;
    constexpr int hiBoost = 256;
    constexpr int hiCut   = 512;

    /** The lo frequency serves both the lo boost and the lo cut. */
    constexpr int loFrequency = loBoost | loCut;
    constexpr int passive     = loBoost | loCut | hiBoost | hiCut;

    /** The second channel (right, or side) uses the first channel's bits shifted up by this. */
    constexpr int secondChannelShift = 10;

    constexpr int none = 1 << 22;
    constexpr int all  = -1;

    constexpr int secondChannel (int firstChannelMask) noexcept   { return firstChannelMask << secondChannelShift; }
}

//==============================================================================
/** Ranges over the unit's step tables. The scale turns a table entry into plain units
    (0.1 for tenths, 1000 for kHz); continuous chooses the continuous form.
    The tables handed to the "given" factories must hold the number of entries in the name.
*/
juce::NormalisableRange<double> makeOutputLevelRange      (double scale, bool continuous);
juce::NormalisableRange<double> makeHpfFrequencyRange     (double scale, bool continuous);
juce::NormalisableRange<double> makeStepTable31Range      (const int* table, double scale, bool continuous);
juce::NormalisableRange<double> makeStepTable256Range     (const int* table, double scale, bool continuous);
juce::NormalisableRange<double> makeEqGainRange           (double scale, bool continuous);
juce::NormalisableRange<double> makeStepTable101Range     (const int* table, double scale, bool continuous);
juce::NormalisableRange<double> makeHiCutAmountRange      (double scale, bool continuous);
juce::NormalisableRange<double> makeLoFrequencyRange      (double scale, bool continuous);
juce::NormalisableRange<double> makeHiBoostFrequencyRange (double scale, bool continuous);
juce::NormalisableRange<double> makeHiCutFrequencyRange   (double scale, bool continuous);

/** The plain range of an automatable index; 0..1 continuous for anything without one. */
juce::NormalisableRange<double> parameterRangeFor (int index, bool continuous = false);

/** The plain values the host parameter of an automatable index takes: a choice's step
    numbers (SNAPSHOT 0..31), a switch's 0..1, else parameterRangeFor (index). */
juce::NormalisableRange<double> hostParameterRangeFor (int index);

//==============================================================================
/** Plain value to display text; answers every index. */
std::function<juce::String (float)> parameterTextFunctionFor (int index);

/** The same, for callers that hold the store; the text does not depend on it. */
std::function<juce::String (float)> parameterTextFunctionFor (KvParamsManager* store, int index);

/** The EQ3 and EQ4 frequency text: whole tens of Hz, in kHz with two decimals, so that
    2018 Hz reads "2.01 kHz" (the unit's frequency less 5 Hz, to two decimals). */
juce::String fineKilohertzText (float hz);

/** For the passive section's frequencies (53, 54, 59, 60, 63, 64): the ordinary text, or
    with the fine flag one decimal in Hz or kHz. An empty function for every other index.
*/
std::function<juce::String (float, bool)> parameterUnitTextFunctionFor (int index);

/** Normalised value to text, through the index's stepped range: what the host shows. */
std::function<juce::String (float)> hostParameterTextFunctionFor (KvParamsManager& store, int index);

/** The sections an automatable index belongs to; SectionMask::none when it has none. */
int parameterSectionMaskFor (int index);
