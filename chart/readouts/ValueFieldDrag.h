#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The vertical drag of a value field: upward raises the value, 250 pixels span the
    parameter's whole normalised range (2500 with the fine modifier), and the value is held
    in the field's limits. A change of the fine modifier mid-drag re-bases the drag at the
    pointer, so the value never jumps.

    Plain value type: any thread (the fields use it on the message thread).
*/
class ValueFieldDrag
{
public:
    ValueFieldDrag (juce::NormalisableRange<double> range, float minimum, float maximum);

    void setLimits (float newMinimum, float newMaximum) noexcept    { minimum = newMinimum; maximum = juce::jmax (newMinimum, newMaximum); }

    /** A press at `position` on a field showing `value`. */
    void begin (float value, juce::Point<float> position) noexcept;

    /** The value for the pointer at `position`. */
    float dragTo (juce::Point<float> position, bool fine) noexcept;

    /** Continues from the current value at `position`. */
    void rebase (juce::Point<float> position) noexcept;

    float getValue() const noexcept                     { return current; }
    juce::Point<float> getLastPosition() const noexcept { return lastPosition; }
    float getMinimum() const noexcept                   { return minimum; }
    float getMaximum() const noexcept                   { return maximum; }

    static constexpr float pixelsPerRange = 250.0f;
    static constexpr float fineFactor = 0.1f;

private:
    float normalised (float value) const noexcept;

    juce::NormalisableRange<double> range;
    float minimum, maximum;
    float startNormalised = 0.0f;
    juce::Point<float> startPosition, lastPosition;
    float current = 0.0f;
};
