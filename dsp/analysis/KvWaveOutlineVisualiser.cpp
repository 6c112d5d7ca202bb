/*
 * Draws the popped points on one decibel axis: two filled shapes and a line over them. The base
 * class's worker calls buildPaths, which turns the local rings into paths with x in points and y
 * in decibels. On the message thread, paint calls updateTransform when the transform is dirty and
 * then drawLatestPaths, which maps those paths to pixels. A change of range therefore needs no new
 * paths.
 */
#include "dsp/analysis/KvWaveOutlineVisualiser.h"

#include <cmath>

KvWaveOutlineVisualiser::KvWaveOutlineVisualiser (KvWaveOutlineProcessor& s, const double* pointsPerSecond)
    : KvWaveformVisualiser (s, pointsPerSecond)
{
}

KvWaveOutlineVisualiser::~KvWaveOutlineVisualiser()
{
    // The worker calls this class's overrides: it goes before they do.
    stopWorker();
}

// 0.5 gives about -6 dB; 0.00001 would give -100 and is held at -90. Zero and negative values skip
// the logarithm.
float KvWaveOutlineVisualiser::toDecibels (float value) noexcept
{
    return value > 0.0f ? juce::jmax (-90.0f, 20.0f * std::log10 (value)) : -90.0f;
}

void KvWaveOutlineVisualiser::setDecibelRange (float newMin, float newMax)
{
    // The range stays at least 1 dB wide, since updateTransform divides by it: (-20, -30) becomes
    // -20 .. -19.
    minDb = newMin;
    maxDb = juce::jmax (newMin + 1.0f, newMax);
    transformDirty = true;
    repaint();
}

// With height 200, a share of 0.9 and -60 .. 0 dB, span is 180 and top is 10, so 0 dB lands at y =
// 10 and -60 dB at y = 190. Both channels get the same transform because they share the axis.
void KvWaveOutlineVisualiser::updateTransform()
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto left = width * (1.0f - widthShare);
    const auto points = (float) juce::jmax (1, requestedPoints.load());
    const auto span = height * halfHeightShare;
    const auto top = (height - span) * 0.5f;

    // y: maxDb at the top of the share, minDb at its bottom.
    const auto t = juce::AffineTransform::translation (0.0f, -maxDb)
                       .scaled ((width - left) / points, -span / (maxDb - minDb))
                       .translated (left, top);
    transforms = { t, t };

    labelImage = {};
    if (labelsOn && width > 0 && height > 0)
    {
        labelImage = juce::Image (juce::Image::ARGB, juce::jmax (1, (int) left), (int) height, true);
        juce::Graphics g (labelImage);
        g.setColour (colours[2].withAlpha (0.7f));
        g.setFont (10.0f);

        for (auto db = maxDb; db >= minDb; db -= 12.0f)
        {
            const auto y = juce::Point<float> (0.0f, db).transformedBy (t).y;
            g.drawText (juce::String (juce::roundToInt (db)), juce::Rectangle<float> (0.0f, y - 7.0f, 25.0f, 14.0f),
                        juce::Justification::centredRight, false);
        }
    }

    transformDirty = false;
}

void KvWaveOutlineVisualiser::drawLatestPaths (juce::Graphics& g, const PathSet& set)
{
    for (int c = 0; c < 2; ++c)
    {
        g.setGradientFill (gradients[(size_t) c]);
        g.fillPath (set.envelopes[(size_t) c], transforms[0]);
    }

    g.setGradientFill (gradients[2]);
    g.strokePath (set.third, juce::PathStrokeType (1.5f), transforms[0]);
}

void KvWaveOutlineVisualiser::buildPaths (PathSet& slot, float offset)
{
    const auto n = numPoints;
    const auto shift = juce::AffineTransform::translation (offset, 0.0f);

    for (int c = 0; c < 2; ++c)
    {
        const auto& values = localRings[(size_t) c];
        auto& path = slot.envelopes[(size_t) c];
        path.clear();

        if (n < 2)
            continue;

        // The base edge lies at -100, below the -90 that toDecibels can return, so the shape never
        // folds over itself. The two extra points at either side keep the ends covered when the
        // shift moves the path by a fraction of a point.
        path.startNewSubPath (-2.0f, -100.0f);
        path.lineTo (-2.0f, toDecibels (values[0]));
        for (int i = 0; i < n; ++i)
            path.lineTo ((float) i, toDecibels (values[(size_t) i]));
        path.lineTo ((float) (n + 2), toDecibels (values[(size_t) n - 1]));
        path.lineTo ((float) (n + 2), -100.0f);
        path.closeSubPath();
        path.applyTransform (shift);
        slot.outlines[(size_t) c] = path;
    }

    // Left open and without a base edge, because it is stroked and not filled.
    auto& line = slot.third;
    line.clear();

    if (n >= 2)
    {
        const auto& values = localRings[2];
        line.startNewSubPath (0.0f, toDecibels (values[0]));
        for (int i = 1; i < n; ++i)
            line.lineTo ((float) i, toDecibels (values[(size_t) i]));
        line.applyTransform (shift);
    }
}
