/*
 * Turns an automatable index into a value range, a display text function and a section mask. The
 * facts about an index sit in one row of a constant table, which rowFor looks up, with a fallback
 * row for an index outside it. Rows that carry a step table go through makeTableRange, which
 * builds three closures for JUCE: position to value, value to position, and snapping. Texts go
 * through textOf, so the plain, host and unit text functions share the same wording. The closures
 * keep a pointer to the step table, not a copy of its entries, so a table must outlive every range
 * built from it.
 */
#include "core/ValueRanges.h"

#include "core/ParameterTables.h"
#include "hardware/steps/HardwareStepTables.h"

#include <cmath>
#include <iterator>
#include <limits>

namespace
{
    using Range = juce::NormalisableRange<double>;

    // Nearest integer, an exact half going to the even neighbour (the default rounding
    // mode), as the unit's firmware rounds. NaN gives 0 and huge values saturate, so
    // no caller can index outside a table.
    int roundHalfToEven (double x) noexcept
    {
        // Converting NaN to int is undefined, and jlimit would pass it through because its
        // comparisons are false, so it is caught first.
        if (std::isnan (x))
            return 0;

        // Both int limits are exact in a double, so a value clamped to them still fits when it is
        // cast.
        constexpr auto lowest  = (double) std::numeric_limits<int>::min();
        constexpr auto highest = (double) std::numeric_limits<int>::max();
        // With the default rounding mode 2.5 gives 2, 3.5 gives 4 and 0.5 gives 0.
        return (int) std::nearbyint (juce::jlimit (lowest, highest, x));
    }

    // Limits x to lower..upper and sends NaN to lower, so the arithmetic and the index lookups
    // that follow get a real number.
    double clampNaNSafe (double lower, double upper, double x) noexcept
    {
        // The test is negated on purpose of NaN: every ordered comparison with it is false, so it
        // takes this branch. Written as x < lower it would fall through.
        if (! (x >= lower))
            return lower;

        // x is a number by now, so an ordinary comparison is enough.
        return x > upper ? upper : x;
    }

    // Gives each table entry an equal share of 0..1, whatever the distance between the values.
    // Needs at least two entries, because size - 1 is a divisor below; makeTableRange checks that
    // first.
    Range makeSteppedRange (const int* table, int size, double scale)
    {
        const auto last = size - 1;

        // The start and end that JUCE passes are ignored, since the position counts entries and
        // not units.
        auto fromProportion = [table, last, scale] (double, double, double p)
        {
            // For 31 entries last is 30, so position 0.5 gives entry 15, and 0.25 gives 7.5, which
            // rounds to the even entry 8.
            const auto i = roundHalfToEven ((float) last * (float) clampNaNSafe (0.0, 1.0, p));
            return table[juce::jlimit (0, last, i)] * scale;
        };

        // The way back: the value is divided into table units, matched to an entry, and the
        // entry's index becomes a fraction of last. Entry 15 of 31 gives 0.5.
        auto toProportion = [table, size, last, scale] (double start, double end, double x)
        {
            // Rounding removes the residue of the division. With a scale of 0.1 a value of 3.5
            // becomes the integer 35 that the table is searched for.
            const auto k = roundHalfToEven ((float) clampNaNSafe (start, end, x) / (float) scale);
            return (double) nearestStepIndex (table, size, k) / (double) last;
        };

        // Searches just as toProportion does, so a snapped value and its position name the same
        // entry. The result is formed as in fromProportion, table entry times scale, so the two
        // give identical doubles.
        auto snap = [table, size, scale] (double start, double end, double x)
        {
            const auto k = roundHalfToEven ((float) clampNaNSafe (start, end, x) / (float) scale);
            return table[nearestStepIndex (table, size, k)] * scale;
        };

        // The three functions have the same signature, so a swapped order would still compile.
        // JUCE expects position to value, value to position, then snapping. The last entry must be
        // greater than the first for the range to have a proper start and end.
        return { table[0] * scale, table[last] * scale, fromProportion, toProportion, snap };
    }

    // Treats the entries as equally spaced points on 0..1 and joins them with straight lines. Both
    // directions use the same points, so toProportion undoes fromProportion up to rounding,
    // provided the table ascends.
    Range makeContinuousRange (const int* table, int size, double scale)
    {
        const auto last = size - 1;

        auto fromProportion = [table, last, scale] (double, double, double p)
        {
            // A fractional entry index: with last at 30, position 0.25 gives 7.5, halfway between
            // entries 7 and 8.
            const auto e = last * clampNaNSafe (0.0, 1.0, p);
            // The cast truncates, which is a floor here because e is never negative. Position 1
            // gives i equal to last and leaves no fraction.
            const auto i = juce::jlimit (0, last, (int) e);
            const auto lo = (float) (table[i] * scale);
            // The last entry has no right-hand neighbour. Reusing lo returns its value without
            // reading past the table.
            const auto hi = i < last ? (float) (table[i + 1] * scale) : lo;
            return (double) lo + ((double) hi - (double) lo) * (e - i);
        };

        // Finds the segment that holds the value by halving, then adds the fraction within it to
        // the segment's index.
        auto toProportion = [table, last, scale] (double start, double end, double x)
        {
            const auto y = (float) clampNaNSafe (start, end, x) / (float) scale;
            // The search starts with the whole table as its interval. hi starts at last without
            // being compared, so a value equal to the last entry ends in the final segment with a
            // fraction of 1.
            int lo = 0, hi = last;

            // Stops when lo and hi are neighbours. A two-entry table is already there and skips
            // the loop.
            while (hi - lo > 1)
            {
                // While hi is at least lo + 2, mid lies strictly between them, so either branch
                // shrinks the interval and the loop ends.
                const auto mid = (lo + hi) / 2;

                // A value equal to an entry belongs to the segment that starts there. The halving
                // relies on entries that never descend.
                if (y >= (float) table[mid])
                    lo = mid;
                else
                    hi = mid;
            }

            // Equal neighbours enclose a segment of no width in which every position means
            // the same value. Its middle, rather than a division by zero, keeps the position
            // clear of the neighbouring segment whatever the rounding on the way back.
            const auto width = (float) (table[hi] - table[lo]);
            const auto fraction = width > 0.0f ? (y - (float) table[lo]) / width : 0.5f;
            // With entries 20 and 30 at indexes 4 and 5 and last at 30, a value of 25 has fraction
            // 0.5 and position 4.5 / 30, or 0.15.
            const auto position = (fraction + (float) lo) / (float) last;

            // Clamped here as well: a narrowed start or end may lie outside the table.
            return (double) juce::jlimit (0.0f, 1.0f, position);
        };

        // Only the ends are enforced, so a value between two steps stays as it is. NaN becomes
        // start.
        auto snap = [] (double start, double end, double x)
        {
            return clampNaNSafe (start, end, x);
        };

        return { table[0] * scale, table[last] * scale, fromProportion, toProportion, snap };
    }

    // The common gate for table-backed ranges. Both builders divide by scale and by size - 1 and
    // read the table unchecked, so bad input has to stop here.
    Range makeTableRange (const int* table, int size, double scale, bool continuous)
    {
        // One entry would make the divisor size - 1 zero. The negated test on scale rejects NaN
        // along with zero and negatives. Whatever fails gets a plain continuous 0..1.
        if (table == nullptr || size < 2 || ! (scale > 0.0))
            return { 0.0, 1.0 };

        return continuous ? makeContinuousRange (table, size, scale)
                          : makeSteppedRange (table, size, scale);
    }

    //==============================================================================
    struct RangeSpec
    {
        // Null marks a plain range. parameterRangeFor decides by this pointer alone which of the
        // other fields it reads.
        const int* table;
        int size;
        // Plain units per table unit: an entry of 35 in tenths with scale 0.1 means 3.5.
        double scale;
        double plainEnd;        // without a table: 0..plainEnd
        // Zero leaves values unsnapped; 1 restricts them to whole numbers.
        double plainInterval;
    };

    // Taking the array by reference lets the compiler deduce its length, so a row's size cannot
    // drift from its table. A bare pointer does not match this parameter.
    template <size_t size>
    constexpr RangeSpec stepped (const int (&table)[size], double scale)
    {
        return { table, (int) size, scale, 0.0, 0.0 };
    }

    constexpr RangeSpec plainRange (double end, double interval)
    {
        return { nullptr, 0, 1.0, end, interval };
    }

    // How textOf words a value. The three kilohertz kinds all take a value in Hz and differ in how
    // they round it.
    enum class TextKind
    {
        eqMode,
        switchTexts,
        decibels,
        hertz,
        percent,
        kiloHertzOfHz,
        kiloHertzTruncated,
        kiloHertzRounded,
        bandwidth,
        oneDecimal,
        hiBoostBandwidth,
        twoDecimals
    };

    // The two texts are read for switchTexts alone. They point to string literals, so a copy held
    // in a closure stays valid for the life of the program.
    struct TextSpec
    {
        TextKind kind;
        const char* onText = "";
        const char* offText = "";
    };

    constexpr TextSpec text (TextKind kind)                                 { return { kind }; }
    constexpr TextSpec switchTexts (const char* onText, const char* offText) { return { TextKind::switchTexts, onText, offText }; }

    // Selects the wording for the fine flag; none makes parameterUnitTextFunctionFor return an
    // empty function.
    enum class UnitText { none, fineHertz, fineKiloHertz };

    struct AutomatableRow
    {
        RangeSpec range;
        TextSpec text;
        int sectionMask;
        UnitText unitText;
    };

    // A row's position is its index, and the numbers in the labels are only comments. Inserting or
    // moving a row therefore changes the meaning of every index after it. Right-channel rows carry
    // the left row's mask shifted by secondChannel: row 5 has 1 and row 6 has 1024. Switch rows
    // have interval 0; the rounding to on or off happens in textOf and hostParameterRangeFor.
    const AutomatableRow automatableRows[] =
    {
        /*  0 EQ MODE                    */ { plainRange (2.0, 1.0), text (TextKind::eqMode), SectionMask::none, UnitText::none },
        /*  1 ENGAGE L                   */ { plainRange (1.0, 0.0), switchTexts ("ENGAGED", "OFF"), SectionMask::none, UnitText::none },
        /*  2 ENGAGE R                   */ { plainRange (1.0, 0.0), switchTexts ("ENGAGED", "OFF"), SectionMask::none, UnitText::none },
        /*  3 OUT LEVEL L                */ { stepped (outputLevelStepsTenthDb, 0.1), text (TextKind::decibels), SectionMask::none, UnitText::none },
        /*  4 OUT LEVEL R                */ { stepped (outputLevelStepsTenthDb, 0.1), text (TextKind::decibels), SectionMask::none, UnitText::none },
        /*  5 HPF L bypass               */ { plainRange (1.0, 0.0), switchTexts ("BYPASSED", "ON"), SectionMask::hpf, UnitText::none },
        /*  6 HPF R bypass               */ { plainRange (1.0, 0.0), switchTexts ("BYPASSED", "ON"), SectionMask::secondChannel (SectionMask::hpf), UnitText::none },
        /*  7 HPF L frequency            */ { stepped (hpfFrequencySteps, 1.0), text (TextKind::hertz), SectionMask::hpf, UnitText::none },
        /*  8 HPF R frequency            */ { stepped (hpfFrequencySteps, 1.0), text (TextKind::hertz), SectionMask::secondChannel (SectionMask::hpf), UnitText::none },
        /*  9 HPF L resonance            */ { plainRange (100.0, 1.0), text (TextKind::percent), SectionMask::hpf, UnitText::none },
        /* 10 HPF R resonance            */ { plainRange (100.0, 1.0), text (TextKind::percent), SectionMask::secondChannel (SectionMask::hpf), UnitText::none },
        /* 11 LPF L bypass               */ { plainRange (1.0, 0.0), switchTexts ("BYPASSED", "ON"), SectionMask::lpf, UnitText::none },
        /* 12 LPF R bypass               */ { plainRange (1.0, 0.0), switchTexts ("BYPASSED", "ON"), SectionMask::secondChannel (SectionMask::lpf), UnitText::none },
        /* 13 LPF L frequency            */ { stepped (lpfFrequencyStepsKHz, 1000.0), text (TextKind::kiloHertzOfHz), SectionMask::lpf, UnitText::none },
        /* 14 LPF R frequency            */ { stepped (lpfFrequencyStepsKHz, 1000.0), text (TextKind::kiloHertzOfHz), SectionMask::secondChannel (SectionMask::lpf), UnitText::none },
        /* 15 EQ1 L bypass               */ { plainRange (1.0, 0.0), switchTexts ("BYPASSED", "ON"), SectionMask::eq1, UnitText::none },
        /* 16 EQ1 R bypass               */ { plainRange (1.0, 0.0), switchTexts ("BYPASSED", "ON"), SectionMask::secondChannel (SectionMask::eq1), UnitText::none },
        /* 17 EQ1 L frequency            */ { stepped (eq1FrequencySteps, 1.0), text (TextKind::hertz), SectionMask::eq1, UnitText::none },
        /* 18 EQ1 R frequency            */ { stepped (eq1FrequencySteps, 1.0), text (TextKind::hertz), SectionMask::secondChannel (SectionMask::eq1), UnitText::none },
        /* 19 EQ1 L gain                 */ { stepped (eqGainStepsTenthDb, 0.1), text (TextKind::decibels), SectionMask::eq1, UnitText::none },
        /* 20 EQ1 R gain                 */ { stepped (eqGainStepsTenthDb, 0.1), text (TextKind::decibels), SectionMask::secondChannel (SectionMask::eq1), UnitText::none },
        /* 21 EQ1 L bandwidth            */ { stepped (eqQStepsTenths, 0.1), text (TextKind::bandwidth), SectionMask::eq1, UnitText::none },
        /* 22 EQ1 R bandwidth            */ { stepped (eqQStepsTenths, 0.1), text (TextKind::bandwidth), SectionMask::secondChannel (SectionMask::eq1), UnitText::none },
        /* 23 EQ2 L bypass               */ { plainRange (1.0, 0.0), switchTexts ("BYPASSED", "ON"), SectionMask::eq2, UnitText::none },
        /* 24 EQ2 R bypass               */ { plainRange (1.0, 0.0), switchTexts ("BYPASSED", "ON"), SectionMask::secondChannel (SectionMask::eq2), UnitText::none },
        /* 25 EQ2 L frequency            */ { stepped (eq2FrequencySteps, 1.0), text (TextKind::hertz), SectionMask::eq2, UnitText::none },
        /* 26 EQ2 R frequency            */ { stepped (eq2FrequencySteps, 1.0), text (TextKind::hertz), SectionMask::secondChannel (SectionMask::eq2), UnitText::none },
        /* 27 EQ2 L gain                 */ { stepped (eqGainStepsTenthDb, 0.1), text (TextKind::decibels), SectionMask::eq2, UnitText::none },
        /* 28 EQ2 R gain                 */ { stepped (eqGainStepsTenthDb, 0.1), text (TextKind::decibels), SectionMask::secondChannel (SectionMask::eq2), UnitText::none },
        /* 29 EQ2 L bandwidth            */ { stepped (eqQStepsTenths, 0.1), text (TextKind::bandwidth), SectionMask::eq2, UnitText::none },
        /* 30 EQ2 R bandwidth            */ { stepped (eqQStepsTenths, 0.1), text (TextKind::bandwidth), SectionMask::secondChannel (SectionMask::eq2), UnitText::none },
        /* 31 EQ3 L bypass               */ { plainRange (1.0, 0.0), switchTexts ("BYPASSED", "ON"), SectionMask::eq3, UnitText::none },
        /* 32 EQ3 R bypass               */ { plainRange (1.0, 0.0), switchTexts ("BYPASSED", "ON"), SectionMask::secondChannel (SectionMask::eq3), UnitText::none },
        /* 33 EQ3 L frequency            */ { stepped (eq3FrequencySteps, 1.0), text (TextKind::kiloHertzTruncated), SectionMask::eq3, UnitText::none },
        /* 34 EQ3 R frequency            */ { stepped (eq3FrequencySteps, 1.0), text (TextKind::kiloHertzTruncated), SectionMask::secondChannel (SectionMask::eq3), UnitText::none },
        /* 35 EQ3 L gain                 */ { stepped (eqGainStepsTenthDb, 0.1), text (TextKind::decibels), SectionMask::eq3, UnitText::none },
        /* 36 EQ3 R gain                 */ { stepped (eqGainStepsTenthDb, 0.1), text (TextKind::decibels), SectionMask::secondChannel (SectionMask::eq3), UnitText::none },
        /* 37 EQ3 L bandwidth            */ { stepped (eqQStepsTenths, 0.1), text (TextKind::bandwidth), SectionMask::eq3, UnitText::none },
        /* 38 EQ3 R bandwidth            */ { stepped (eqQStepsTenths, 0.1), text (TextKind::bandwidth), SectionMask::secondChannel (SectionMask::eq3), UnitText::none },
        /* 39 EQ4 L bypass               */ { plainRange (1.0, 0.0), switchTexts ("BYPASSED", "ON"), SectionMask::eq4, UnitText::none },
        /* 40 EQ4 R bypass               */ { plainRange (1.0, 0.0), switchTexts ("BYPASSED", "ON"), SectionMask::secondChannel (SectionMask::eq4), UnitText::none },
        /* 41 EQ4 L frequency            */ { stepped (eq4FrequencySteps, 1.0), text (TextKind::kiloHertzTruncated), SectionMask::eq4, UnitText::none },
        /* 42 EQ4 R frequency            */ { stepped (eq4FrequencySteps, 1.0), text (TextKind::kiloHertzTruncated), SectionMask::secondChannel (SectionMask::eq4), UnitText::none },
        /* 43 EQ4 L gain                 */ { stepped (eqGainStepsTenthDb, 0.1), text (TextKind::decibels), SectionMask::eq4, UnitText::none },
        /* 44 EQ4 R gain                 */ { stepped (eqGainStepsTenthDb, 0.1), text (TextKind::decibels), SectionMask::secondChannel (SectionMask::eq4), UnitText::none },
        /* 45 EQ4 L bandwidth            */ { stepped (eqQStepsTenths, 0.1), text (TextKind::bandwidth), SectionMask::eq4, UnitText::none },
        /* 46 EQ4 R bandwidth            */ { stepped (eqQStepsTenths, 0.1), text (TextKind::bandwidth), SectionMask::secondChannel (SectionMask::eq4), UnitText::none },
        /* 47 PUL L bypass               */ { plainRange (1.0, 0.0), switchTexts ("BYPASSED", "ON"), SectionMask::passive, UnitText::none },
        /* 48 PUL R bypass               */ { plainRange (1.0, 0.0), switchTexts ("BYPASSED", "ON"), SectionMask::secondChannel (SectionMask::passive), UnitText::none },
        /* 49 PUL L lo boost             */ { stepped (passiveAmountStepsTenths, 0.1), text (TextKind::oneDecimal), SectionMask::loBoost, UnitText::none },
        /* 50 PUL R lo boost             */ { stepped (passiveAmountStepsTenths, 0.1), text (TextKind::oneDecimal), SectionMask::secondChannel (SectionMask::loBoost), UnitText::none },
        /* 51 PUL L lo cut               */ { stepped (passiveAmountStepsTenths, 0.1), text (TextKind::oneDecimal), SectionMask::loCut, UnitText::none },
        /* 52 PUL R lo cut               */ { stepped (passiveAmountStepsTenths, 0.1), text (TextKind::oneDecimal), SectionMask::secondChannel (SectionMask::loCut), UnitText::none },
        /* 53 PUL L lo frequency         */ { stepped (loFrequencySteps, 1.0), text (TextKind::hertz), SectionMask::loFrequency, UnitText::fineHertz },
        /* 54 PUL R lo frequency         */ { stepped (loFrequencySteps, 1.0), text (TextKind::hertz), SectionMask::secondChannel (SectionMask::loFrequency), UnitText::fineHertz },
        /* 55 PUL L hi boost             */ { stepped (passiveAmountStepsTenths, 0.1), text (TextKind::oneDecimal), SectionMask::hiBoost, UnitText::none },
        /* 56 PUL R hi boost             */ { stepped (passiveAmountStepsTenths, 0.1), text (TextKind::oneDecimal), SectionMask::secondChannel (SectionMask::hiBoost), UnitText::none },
        /* 57 PUL L hi boost bandwidth   */ { stepped (hiBoostBandwidthStepsTenths, 0.1), text (TextKind::hiBoostBandwidth), SectionMask::hiBoost, UnitText::none },
        /* 58 PUL R hi boost bandwidth   */ { stepped (hiBoostBandwidthStepsTenths, 0.1), text (TextKind::hiBoostBandwidth), SectionMask::secondChannel (SectionMask::hiBoost), UnitText::none },
        /* 59 PUL L hi boost frequency   */ { stepped (hiBoostFrequencySteps, 1.0), text (TextKind::kiloHertzRounded), SectionMask::hiBoost, UnitText::fineKiloHertz },
        /* 60 PUL R hi boost frequency   */ { stepped (hiBoostFrequencySteps, 1.0), text (TextKind::kiloHertzRounded), SectionMask::secondChannel (SectionMask::hiBoost), UnitText::fineKiloHertz },
        /* 61 PUL L hi cut               */ { stepped (hiCutAmountStepsTenths, 0.1), text (TextKind::oneDecimal), SectionMask::hiCut, UnitText::none },
        /* 62 PUL R hi cut               */ { stepped (hiCutAmountStepsTenths, 0.1), text (TextKind::oneDecimal), SectionMask::secondChannel (SectionMask::hiCut), UnitText::none },
        /* 63 PUL L hi cut frequency     */ { stepped (hiCutFrequencySteps, 1.0), text (TextKind::kiloHertzRounded), SectionMask::hiCut, UnitText::fineKiloHertz },
        /* 64 PUL R hi cut frequency     */ { stepped (hiCutFrequencySteps, 1.0), text (TextKind::kiloHertzRounded), SectionMask::secondChannel (SectionMask::hiCut), UnitText::fineKiloHertz },
        /* 65 HPF L slope                */ { plainRange (1.0, 0.0), switchTexts ("24db/oct", "12db/oct"), SectionMask::hpf, UnitText::none },
        /* 66 HPF R slope                */ { plainRange (1.0, 0.0), switchTexts ("24db/oct", "12db/oct"), SectionMask::secondChannel (SectionMask::hpf), UnitText::none },
        /* 67 HPF L resonant enable      */ { plainRange (1.0, 0.0), switchTexts ("RESONANT", "NORMAL"), SectionMask::hpf, UnitText::none },
        /* 68 HPF R resonant enable      */ { plainRange (1.0, 0.0), switchTexts ("RESONANT", "NORMAL"), SectionMask::secondChannel (SectionMask::hpf), UnitText::none },
        /* 69 EQ1 lock                   */ { plainRange (1.0, 0.0), switchTexts ("LOCKED", "UNLOCKED"), SectionMask::all, UnitText::none },
        /* 70 EQ1 L autoQ                */ { plainRange (1.0, 0.0), switchTexts ("ON", "OFF"), SectionMask::eq1, UnitText::none },
        /* 71 EQ1 R autoQ                */ { plainRange (1.0, 0.0), switchTexts ("ON", "OFF"), SectionMask::secondChannel (SectionMask::eq1), UnitText::none },
        /* 72 EQ1 L shelf enable         */ { plainRange (1.0, 0.0), switchTexts ("SHELF", "PEAK"), SectionMask::eq1, UnitText::none },
        /* 73 EQ1 R shelf enable         */ { plainRange (1.0, 0.0), switchTexts ("SHELF", "PEAK"), SectionMask::secondChannel (SectionMask::eq1), UnitText::none },
        /* 74 EQ2 lock                   */ { plainRange (1.0, 0.0), switchTexts ("LOCKED", "UNLOCKED"), SectionMask::all, UnitText::none },
        /* 75 EQ2 L autoQ                */ { plainRange (1.0, 0.0), switchTexts ("ON", "OFF"), SectionMask::eq2, UnitText::none },
        /* 76 EQ2 R autoQ                */ { plainRange (1.0, 0.0), switchTexts ("ON", "OFF"), SectionMask::secondChannel (SectionMask::eq2), UnitText::none },
        /* 77 EQ3 lock                   */ { plainRange (1.0, 0.0), switchTexts ("LOCKED", "UNLOCKED"), SectionMask::all, UnitText::none },
        /* 78 EQ3 L autoQ                */ { plainRange (1.0, 0.0), switchTexts ("ON", "OFF"), SectionMask::eq3, UnitText::none },
        /* 79 EQ3 R autoQ                */ { plainRange (1.0, 0.0), switchTexts ("ON", "OFF"), SectionMask::secondChannel (SectionMask::eq3), UnitText::none },
        /* 80 EQ4 lock                   */ { plainRange (1.0, 0.0), switchTexts ("LOCKED", "UNLOCKED"), SectionMask::all, UnitText::none },
        /* 81 EQ4 L autoQ                */ { plainRange (1.0, 0.0), switchTexts ("ON", "OFF"), SectionMask::eq4, UnitText::none },
        /* 82 EQ4 R autoQ                */ { plainRange (1.0, 0.0), switchTexts ("ON", "OFF"), SectionMask::secondChannel (SectionMask::eq4), UnitText::none },
        /* 83 EQ4 L shelf enable         */ { plainRange (1.0, 0.0), switchTexts ("SHELF", "PEAK"), SectionMask::eq4, UnitText::none },
        /* 84 EQ4 R shelf enable         */ { plainRange (1.0, 0.0), switchTexts ("SHELF", "PEAK"), SectionMask::secondChannel (SectionMask::eq4), UnitText::none },
        /* 85 SNAPSHOT                   */ { plainRange (1.0, 0.0), text (TextKind::twoDecimals), SectionMask::none, UnitText::none },    };

    // rowFor bounds its lookup by numAutomatableParams, so the row count has to match it exactly.
    // This catches a missing or extra row, but not two rows in the wrong order.
    static_assert (std::size (automatableRows) == numAutomatableParams);

    // Anything beyond the table: no range of its own, two decimals, no section.
    const AutomatableRow otherIndex { plainRange (1.0, 0.0), text (TextKind::twoDecimals), SectionMask::none, UnitText::none };

    // Returns a reference to constant data at namespace scope, so callers may hold on to it.
    // Negative and too large indexes both get otherIndex.
    const AutomatableRow& rowFor (int index) noexcept
    {
        return index >= 0 && index < numAutomatableParams ? automatableRows[index] : otherIndex;
    }

    //==============================================================================
    juce::String withDecimals (float value, int decimals)
    {
        // Adding zero turns -0 into 0, so nothing shows a signed zero.
        return juce::String (value + 0.0f, decimals);
    }

    juce::String textOf (const TextSpec& spec, float value)
    {
        // There is no default case, so compilers that check switches over enums can point out a
        // new kind that lacks its text.
        switch (spec.kind)
        {
            case TextKind::eqMode:
            {
                // A value of 0.5 rounds to 0 and 1.5 to 2. Any result other than 1 or 2 reads as
                // STEREO.
                const auto mode = roundHalfToEven (value);
                return mode == 1 ? "MS MODE" : (mode == 2 ? "DUAL MONO" : "STEREO");
            }

            // Exactly 0.5 rounds to the even 0 and shows offText; anything a little above it shows
            // onText.
            case TextKind::switchTexts:         return roundHalfToEven (value) != 0 ? spec.onText : spec.offText;
            // The number text brings its own minus sign, while the plus has to be added: 3.5 reads
            // "+3.5 dB" and 0 reads "0.0 dB".
            case TextKind::decibels:            return (value > 0.0f ? "+" : "") + withDecimals (value, 1) + " dB";
            case TextKind::hertz:               return juce::String (roundHalfToEven (value)) + " Hz";
            case TextKind::percent:             return juce::String (roundHalfToEven (value)) + " %";
            case TextKind::kiloHertzOfHz:       return juce::String (roundHalfToEven (value / 1000.0f)) + " kHz";
            // Multiplying by 0.001f is not interchangeable with the division in the case above. In
            // float, 6500 / 1000 is exactly 6.5 and rounds to 6, while 6500 * 0.001f lands just
            // above 6.5 and rounds to 7.
            case TextKind::kiloHertzRounded:    return juce::String (roundHalfToEven (value * 0.001f)) + " kHz";

            case TextKind::kiloHertzTruncated:  return fineKilohertzText (value);

            case TextKind::bandwidth:
                // The limit lies between the tenths 0.1 and 0.2, so float residue cannot tip a
                // step: 0.1 reads WIDE and 0.2 reads "Q = 0.2".
                if (value < 0.15f)  return "WIDE";
                // 8.5 itself still shows as a number; 8.6 is the first tenth that reads SHARP.
                if (value > 8.5f)   return "SHARP";
                return "Q = " + withDecimals (value, 1);

            case TextKind::oneDecimal:          return withDecimals (value, 1);

            case TextKind::hiBoostBandwidth:
            {
                // Compared in whole tenths, since a scaled step need not be an exact float. 0.04
                // counts as 0 and reads SHARP, 9.97 counts as 100 and reads BROAD.
                const auto tenths = roundHalfToEven (value * 10.0f);
                return tenths == 0 ? "SHARP" : (tenths == 100 ? "BROAD" : withDecimals (value, 1));
            }

            case TextKind::twoDecimals:         return withDecimals (value, 2);
        }

        // Reached only by a kind outside the enum's named values.
        return {};
    }
}

//==============================================================================
Range makeOutputLevelRange (double scale, bool continuous)
{
    // Rows 3 and 4 use this same table with scale 0.1. The scale is the caller's choice here; 1.0
    // gives plain values in raw tenths.
    return makeTableRange (outputLevelStepsTenthDb, outputLevelStepsTenthDbSize, scale, continuous);
}

Range makeHpfFrequencyRange (double scale, bool continuous)
{
    return makeTableRange (hpfFrequencySteps, hpfFrequencyStepsSize, scale, continuous);
}

// The table's length cannot be checked through a pointer, so a shorter array would be read past
// its end. Null is caught by makeTableRange and gives 0..1.
Range makeStepTable31Range (const int* table, double scale, bool continuous)
{
    return makeTableRange (table, 31, scale, continuous);
}

Range makeStepTable256Range (const int* table, double scale, bool continuous)
{
    return makeTableRange (table, 256, scale, continuous);
}

Range makeEqGainRange (double scale, bool continuous)
{
    // The gain rows of all four EQ bands draw on this table too, so a change to its entries
    // reaches both them and this factory.
    return makeTableRange (eqGainStepsTenthDb, eqGainStepsTenthDbSize, scale, continuous);
}

Range makeStepTable101Range (const int* table, double scale, bool continuous)
{
    return makeTableRange (table, 101, scale, continuous);
}

Range makeHiCutAmountRange (double scale, bool continuous)
{
    return makeTableRange (hiCutAmountStepsTenths, hiCutAmountStepsTenthsSize, scale, continuous);
}

Range makeLoFrequencyRange (double scale, bool continuous)
{
    return makeTableRange (loFrequencySteps, loFrequencyStepsSize, scale, continuous);
}

Range makeHiBoostFrequencyRange (double scale, bool continuous)
{
    return makeTableRange (hiBoostFrequencySteps, hiBoostFrequencyStepsSize, scale, continuous);
}

Range makeHiCutFrequencyRange (double scale, bool continuous)
{
    return makeTableRange (hiCutFrequencySteps, hiCutFrequencyStepsSize, scale, continuous);
}

// The continuous flag matters only to rows with a step table; a plain row follows its own interval
// either way.
Range parameterRangeFor (int index, bool continuous)
{
    const auto& spec = rowFor (index).range;

    if (spec.table != nullptr)
        return makeTableRange (spec.table, spec.size, spec.scale, continuous);

    // Row 9, for example, becomes 0..100 in steps of 1, so 33.4 snaps to 33.
    return { 0.0, spec.plainEnd, spec.plainInterval };
}

// The kind of parameter is asked first, because choices and switches need whole steps that their
// rows do not always give.
Range hostParameterRangeFor (int index)
{
    switch (parameterKindFor (index))
    {
        // The end is the number of texts less one, so 32 texts give 0..31. An empty or one-text
        // list would give an end of -1 or 0; jmax keeps it above the start.
        case ParameterKind::Choice:     return { 0.0, (double) juce::jmax (1, choiceTextsFor (index).size() - 1), 1.0 };
        // The interval of 1 leaves only 0 and 1: 0.4 snaps to 0, where the switch's own row with
        // interval 0 would let it through.
        case ParameterKind::Switch:     return { 0.0, 1.0, 1.0 };
        case ParameterKind::Continuous:
        default:                        return parameterRangeFor (index, false);
    }
}

//==============================================================================
juce::String fineKilohertzText (float hz)
{
    // Whole tens of Hz only, so that 2018 Hz reads 2.01 rather than 2.02.
    const auto tens = (double) hz * 0.1;
    // Casting to int64 drops the fraction toward zero. A double beyond the int64 range must not be
    // cast, hence the limits, and the finite test handles NaN, which jlimit would pass on. NaN and
    // infinities read "0.00 kHz".
    const auto truncated = std::isfinite (tens) ? (double) (juce::int64) juce::jlimit (-1.0e15, 1.0e15, tens) : 0.0;
    return juce::String (truncated * 0.01, 2) + " kHz";
}

std::function<juce::String (float)> parameterTextFunctionFor (int index)
{
    // The text specification is copied into the closure, so the function does not refer back to
    // the row.
    return [spec = rowFor (index).text] (float value) { return textOf (spec, value); };
}

std::function<juce::String (float)> parameterTextFunctionFor (KvParamsManager*, int index)
{
    // The store pointer is never read, so it may be null.
    return parameterTextFunctionFor (index);
}

std::function<juce::String (float, bool)> parameterUnitTextFunctionFor (int index)
{
    const auto& row = rowFor (index);

    // Callers must test the result before calling it, since invoking an empty std::function
    // throws.
    if (row.unitText == UnitText::none)
        return {};

    return [spec = row.text, unitText = row.unitText] (float value, bool fine)
    {
        // Without the fine flag the text is the same as that of parameterTextFunctionFor.
        if (! fine)
            return textOf (spec, value);

        if (unitText == UnitText::fineHertz)
            return withDecimals (value, 1) + " Hz";

        // Only fineKiloHertz is left here, none having returned earlier. 12000 reads "12.0 kHz".
        return withDecimals (value * 0.001f, 1) + " kHz";
    };
}

std::function<juce::String (float)> hostParameterTextFunctionFor (KvParamsManager&, int index)
{
    // The range is built once and captured, so a call only converts and formats. The store
    // reference is not used.
    return [range = parameterRangeFor (index, false), spec = rowFor (index).text] (float normalised)
    {
        // The order matters: limit the position, turn it into a plain value, then snap. For index
        // 0 a position of 0.3 becomes 0.6, snaps to 1 and reads "MS MODE". NaN is treated as
        // position 0.
        const auto plain = range.snapToLegalValue (range.convertFrom0to1 (clampNaNSafe (0.0, 1.0, normalised)));
        return textOf (spec, (float) plain);
    };
}

int parameterSectionMaskFor (int index)
{
    // An index outside the table gives SectionMask::none, a bit above those of both channels, so
    // it overlaps no section bit.
    return rowFor (index).sectionMask;
}
