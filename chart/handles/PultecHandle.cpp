/*
 * Builds a diamond handle's shape and its two rings from the current bounds, each ring a stroke
 * along a diamond drawn further in.
 */
#include "chart/handles/PultecHandle.h"

void PultecHandle::buildShapes()
{
    const auto w = bounds.getWidth(), h = bounds.getHeight();

    // The diamond with every vertex moved inward by `inset`.
    const auto diamond = [w, h] (float inset)
    {
        juce::Path p;
        p.startNewSubPath (0.1f * w + inset, h / 2.0f);
        p.lineTo (w / 2.0f, inset);
        p.lineTo (0.9f * w - inset, h / 2.0f);
        p.lineTo (w / 2.0f, h - inset);
        p.closeSubPath();
        return p;
    };

    shapePath = diamond (0.0f);

    const auto stroke = juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    // The insets follow from the widths: 0.6 is half of the outer 1.2, and 1.44 is 1.2 plus half
    // of the inner 0.48.
    juce::PathStrokeType (1.2f * scale, stroke.getJointStyle(), stroke.getEndStyle()).createStrokedPath (outerRingPath, diamond (0.6f * scale));
    juce::PathStrokeType (0.48f * scale, stroke.getJointStyle(), stroke.getEndStyle()).createStrokedPath (innerRingPath, diamond (1.44f * scale));
}
