#include "panels/IOMeter.h"

IOMeter::IOMeter (int ch)
    : IOMeterPeak (ch)
{
    setOpaque (true);
}

void IOMeter::resized()
{
    IOMeterPeak::resized();

    segments.resize ((size_t) segmentCount);

    for (int i = 0; i < segmentCount; ++i)
    {
        segments[(size_t) i] = segmentPath;
        segments[(size_t) i].applyTransform (juce::AffineTransform::translation (0.0f, pitch * (float) i));
    }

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

    g.setColour (juce::Colour (0xff212121));

    for (int i = 0; i < unlit; ++i)
        g.fillPath (segments[(size_t) i]);

    g.setGradientFill (gradient);

    for (int i = unlit; i < count; ++i)
        g.fillPath (segments[(size_t) i]);
}
