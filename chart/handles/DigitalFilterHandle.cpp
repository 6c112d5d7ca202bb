/*
 * Sizes the round handle from scale and builds its disc and two stroked rings.
 */
#include "chart/handles/DigitalFilterHandle.h"

DigitalFilterHandle::DigitalFilterHandle (ChartPanel& p, int mask, int ch, juce::Colour c, const juce::Point<float>* centre)
    : ChartHandle (p, mask, ch, c, centre)
{
    setHandleSize (10.0f * scale, 10.0f * scale);
}

void DigitalFilterHandle::buildShapes()
{
    const auto area = juce::Rectangle<float> (bounds.getWidth(), bounds.getHeight());
    shapePath.addEllipse (area);

    const auto strokeRing = [&area] (float inset, float thickness, juce::Path& stroked)
    {
        juce::Path outline;
        outline.addEllipse (area.reduced (inset));
        juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (stroked, outline);
    };

    strokeRing (0.6f * scale, 1.2f * scale, outerRingPath);
    // Strokes are centred on their outline, so the rings meet without overlapping: at scale 1.25
    // the outer covers 0 to 1.5 units in from the edge, the inner 1.5 to 2.1.
    strokeRing (1.44f * scale, 0.48f * scale, innerRingPath);
}
