/*
 * Converts chart pixels to band values and clamps them; isDrawable covers the zero sizes the
 * conversions would divide by.
 */
#include "chart/handles/HandleAxes.h"

#include <cmath>

bool HandleAxes::isDrawable() const noexcept
{
    return ! valueRange.isEmpty() && ! frequencyRange.isEmpty() && width > 0 && height > 0;
}

float HandleAxes::xToFrequency (float x) const noexcept
{
    const auto lowLog = std::log10 (frequencyRange.getStart());
    const auto highLog = std::log10 (frequencyRange.getEnd());
    // Interpolates in decades: halfway across 10 to 5000 Hz gives about 224 Hz, not 2505.
    const auto f = std::pow (10.0f, lowLog + (highLog - lowLog) * x / (float) width);
    return frequencyLimits.clipValue (f);
}

float HandleAxes::yToValue (float y) const noexcept
{
    return valueLimits.clipValue (valueRange.getEnd() - y / (float) height * valueRange.getLength());
}
