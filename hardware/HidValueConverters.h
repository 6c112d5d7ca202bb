#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    The function objects that carry each mirrored value between the parameter model and the
    unit's reports: toHardware (plain value to raw step), fromHardware (raw step to plain
    value) and the writer (raw step into its report field). Raw steps are ints in which -1
    means none.

    The bridge asks for the three objects of every mirrored index once, when it is built; the
    objects themselves hold no reference to the parameter model.

    Threads: the factories on the message thread; the objects are pure and may run on any
    thread (the writers on the HID thread).
*/
class HidValueConverters
{
public:
    using AutomatableToHardware      = std::function<int (float)>;
    using AutomatableFromHardware    = std::function<float (int)>;
    using NonAutomatableToHardware   = std::function<int (const juce::var&)>;
    using NonAutomatableFromHardware = std::function<juce::var (int)>;

    /** Writes a raw step into the 64-byte report it is given. */
    using ReportWriter = std::function<void (juce::uint8*, int)>;

    static AutomatableToHardware makeAutomatableToHardware (int index);
    static AutomatableFromHardware makeAutomatableFromHardware (int index);
    static ReportWriter makeAutomatableWriter (int index);

    static NonAutomatableToHardware makeNonAutomatableToHardware (int naIndex);
    static NonAutomatableFromHardware makeNonAutomatableFromHardware (int naIndex);
    static ReportWriter makeNonAutomatableWriter (int naIndex);

    /** The converters' rounding: the single-precision result widened and rounded to the
        nearest integer, an exact half to the even neighbour; not-a-number gives 0. */
    static int roundStep (float value) noexcept;
};
