#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*
    What one wheel step does to the value a handle's wheel sets: a parametric band's Q, the
    HPF's resonance, the passive hi boost's bandwidth. Every step moves the value by at least
    a minimal amount, so a slow trackpad still gets somewhere.

    Pure: any thread (the handles call them on the message thread).
*/
namespace HandleWheelSteps
{
    /** The step of one wheel event: the larger axis, negated for a reversed wheel; 0 for none. */
    float delta (const juce::MouseWheelDetails& wheel) noexcept;

    /** Q (0.1..10) after a step d: about a factor 10^(0.3 d), at least 0.01, held in 0.1..10. */
    float nextQ (float q, float d) noexcept;

    /** HPF resonance after a step d: 0.15 d of the normalised range, at least 0.1 of its unit,
        snapped to the parameter's values. */
    float nextResonance (float resonance, float d, const juce::NormalisableRange<double>& range);

    /** Hi boost bandwidth after a step d: 0.15 d of the normalised range, at least 0.01, held
        in the parameter's range (0 SHARP .. 10 BROAD). */
    float nextBandwidth (float bandwidth, float d, const juce::NormalisableRange<double>& range);
}
