#include "core/WriteSchedule.h"

void WriteSchedule::changed (juce::int64 now) noexcept
{
    if (! firstUnwritten.has_value())
        firstUnwritten = now;

    lastChange = now;
}

void WriteSchedule::wrote (juce::int64 now) noexcept
{
    firstUnwritten.reset();
    lastChange.reset();
    lastWrite = now;
}

std::optional<juce::int64> WriteSchedule::due() const noexcept
{
    if (! firstUnwritten.has_value())
        return {};

    // The quiet moment restarts at each change, the delay from the first change does not.
    const auto settled = juce::jmin (*lastChange + timing.quietMilliseconds,
                                     *firstUnwritten + timing.maxDelayMilliseconds);

    if (! lastWrite.has_value())
        return settled;

    return juce::jmax (settled, *lastWrite + timing.minIntervalMilliseconds);
}
