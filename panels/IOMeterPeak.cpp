#include "panels/IOMeterPeak.h"

IOMeterPeak::IOMeterPeak (int ch)
    : channel (ch)
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
}

int IOMeterPeak::getUnlitSegments() const noexcept
{
    return juce::jlimit (0, segmentCount, -juce::roundToInt (level * segmentsPerDb));
}

void IOMeterPeak::setRange (float newRange)
{
    range = newRange;
    segmentsPerDb = (float) segmentCount / range;
    repaint();
}

void IOMeterPeak::setLevel (float relativeDb)
{
    // The unit's readings arrive many times a second, mostly unchanged; only a change of
    // what is drawn costs a repaint.
    const auto before = getUnlitSegments();
    level = relativeDb;

    if (getUnlitSegments() != before)
        repaint();
}

void IOMeterPeak::resized()
{
    pitch = 6.0f;
    segmentCount = (int) ((float) getHeight() / pitch);
    segmentsPerDb = (float) segmentCount / range;
    createSegmentPath();
    repaint();
}

void IOMeterPeak::createSegmentPath()
{
    const auto w = (float) getWidth();
    juce::Path line;

    // Only the two inner corners of the open line round off: the bar's outer end.
    if (channel == 0)
    {
        line.startNewSubPath (w, 0.0f);
        line.lineTo (0.0f, 0.0f);
        line.lineTo (0.0f, segmentHeight);
        line.lineTo (w, segmentHeight);
    }
    else
    {
        line.startNewSubPath (0.0f, 0.0f);
        line.lineTo (w, 0.0f);
        line.lineTo (w, segmentHeight);
        line.lineTo (0.0f, segmentHeight);
    }

    segmentPath = line.createPathWithRoundedCorners (segmentHeight / 2.0f);
    segmentPath.closeSubPath();
}

void IOMeterPeak::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    g.fillPath (segmentPath, juce::AffineTransform::translation (0.0f, (float) (int) ((float) getUnlitSegments() * pitch)));
}
