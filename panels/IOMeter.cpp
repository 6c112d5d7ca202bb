/*
 * Paints a level bar from ready-made segment paths, split by the number of unlit segments the base
 * class derives from the level. A layout rebuilds the segments and gradient; painting regroups
 * them only when that number has changed.
 */
#include "panels/IOMeter.h"

IOMeter::IOMeter (int ch)
    : IOMeterPeak (ch)
{
    setOpaque (true);
}

void IOMeter::resized()
{
    // Must run first: it sets the segment count, pitch and path used below. A height of 338 gives
    // 56 segments.
    IOMeterPeak::resized();

    segments.resize ((size_t) segmentCount);

    for (int i = 0; i < segmentCount; ++i)
    {
        segments[(size_t) i] = segmentPath;
        segments[(size_t) i].applyTransform (juce::AffineTransform::translation (0.0f, pitch * (float) i));
    }

    // No real count is negative, so the next paint joins the new segments even at an unchanged
    // level.
    joinedUnlit = -1;

    gradient = juce::ColourGradient (juce::Colour (0xffcc0000), 0.0f, 0.0f,
                                     juce::Colour (0xff007000), 0.0f, (float) getHeight(), false);
    gradient.addColour (0.15, juce::Colour (0xffffcc00));
    gradient.addColour (0.6, juce::Colour (0xff007000));
    repaint();
}

void IOMeter::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff181419));

    const auto count = (int) segments.size();
    const auto unlit = juce::jmin (getUnlitSegments(), count);

    if (unlit != joinedUnlit)
        joinSegments (unlit);

    g.setColour (juce::Colour (0xff212121));
    g.fillPath (unlitSegments);
    g.setGradientFill (gradient);
    g.fillPath (litSegments);
}

void IOMeter::joinSegments (int unlit)
{
    // The segments never overlap, so one path per colour covers the same pixels.
    unlitSegments.clear();
    litSegments.clear();

    // Index 0 is the top segment, so the unlit ones come first.
    for (int i = 0; i < (int) segments.size(); ++i)
        (i < unlit ? unlitSegments : litSegments).addPath (segments[(size_t) i]);

    joinedUnlit = unlit;
}
