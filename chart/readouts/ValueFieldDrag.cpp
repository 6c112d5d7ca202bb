/*
 * Turns pointer height into a value: begin stores an anchor, dragTo measures each position from
 * that anchor, and rebase moves it.
 */
#include "chart/readouts/ValueFieldDrag.h"

ValueFieldDrag::ValueFieldDrag (juce::NormalisableRange<double> r, float low, float high)
    : range (std::move (r)), minimum (low), maximum (juce::jmax (low, high))
{
}

float ValueFieldDrag::normalised (float value) const noexcept
{
    return (float) range.convertTo0to1 ((double) juce::jlimit (minimum, maximum, value));
}

void ValueFieldDrag::begin (float value, juce::Point<float> position) noexcept
{
    current = value;
    startNormalised = normalised (value);
    startPosition = lastPosition = position;
}

float ValueFieldDrag::dragTo (juce::Point<float> position, bool fine) noexcept
{
    lastPosition = position;
    const auto k = fine ? fineFactor : 1.0f;
    // Screen y grows downward, so moving up counts positive: 50 pixels add 0.2 of the range, or
    // 0.02 when fine.
    const auto n = juce::jlimit (0.0f, 1.0f, (startPosition.y - position.y) * k / pixelsPerRange + startNormalised);
    current = juce::jlimit (minimum, maximum, (float) range.convertFrom0to1 ((double) n));
    return current;
}

void ValueFieldDrag::rebase (juce::Point<float> position) noexcept
{
    startPosition = lastPosition = position;
    // Without a new anchor, a changed factor would rescale the distance already dragged.
    startNormalised = normalised (current);
}
