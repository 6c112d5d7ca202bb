/*
 * Turns points from the processor into scrolling envelopes on a worker thread and paints the
 * newest finished set. Each display refresh notifies the worker and asks for a repaint; the worker
 * converts the elapsed time into points, scrolls them into its local rings, builds one PathSet and
 * publishes it through pathFifo. paint keeps the newest set and maps it to pixels. Resizing only
 * stores a new point count and marks the transform dirty: the worker takes over the count, paint
 * the transform.
 */
#include "dsp/analysis/KvWaveformVisualiser.h"
#include "dsp/analysis/AnalysisThreads.h"

KvWaveformVisualiser::KvWaveformVisualiser (KvWaveformProcessor& s, const double* pointsPerSecond)
    : juce::Thread ("KV waveform thread"), source (s), rate (pointsPerSecond)
{
    setOpaque (false);
}

KvWaveformVisualiser::~KvWaveformVisualiser()
{
    stopWorker();
}

void KvWaveformVisualiser::stopWorker()
{
    // The refresh callback goes first, as it notifies the worker. The empty pointer also lets
    // startWorkerIfShown attach it again later.
    vblank.reset();
    stopThreadAndJoin (*this);
}

void KvWaveformVisualiser::setColours (juce::Colour first, juce::Colour second, juce::Colour third)
{
    colours = { first, second, third };
    // The gradients depend on the colours and are rebuilt only in resized.
    resized();
}

void KvWaveformVisualiser::setShares (float w, float h)
{
    widthShare = juce::jlimit (0.1f, 1.0f, w);
    halfHeightShare = juce::jlimit (0.1f, 1.0f, h);
    resized();
}

void KvWaveformVisualiser::setPixelsPerPoint (float pixels)
{
    pixelsPerPoint = juce::jmax (0.25f, pixels);
    resized();
}

void KvWaveformVisualiser::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // A width of 400 with a share of 0.9 and 2 pixels per point gives 180 points. Below two points
    // buildPaths would draw nothing.
    requestedPoints.store (juce::jmax (2, juce::roundToInt (getWidth() * widthShare / pixelsPerPoint)));
    transformDirty = true;

    const auto left = (float) getWidth() * (1.0f - widthShare);
    const auto right = (float) getWidth();

    for (size_t i = 0; i < colours.size(); ++i)
    {
        const auto c = i == 0 ? colours[i].withAlpha ((juce::uint8) 0x85) : colours[i];
        // Both ends are transparent and the full colour starts a thousandth of the way in, so
        // whatever lies beyond the ends stays invisible.
        juce::ColourGradient gradient (c.withAlpha (0.0f), left, 0.0f, c.withAlpha (0.0f), right, 0.0f, false);
        gradient.addColour (0.001, c);
        gradient.addColour (0.999, c);
        gradients[i] = gradient;
    }

    repaint();
}

// Height 200 with a share of 0.9 gives a half span of 45: the first channel is centred at 50, with
// +1 at y = 5 and -1 at y = 95, and the second is centred at 150. The negative scale turns y
// upwards.
void KvWaveformVisualiser::updateTransform()
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto left = width * (1.0f - widthShare);
    const auto points = (float) juce::jmax (1, requestedPoints.load());

    for (int c = 0; c < 2; ++c)
    {
        const auto centre = height * (c == 0 ? 0.25f : 0.75f);
        const auto halfSpan = height * 0.25f * halfHeightShare;
        transforms[(size_t) c] = juce::AffineTransform::scale ((width - left) / points, -halfSpan)
                                     .translated (left, centre);
    }

    labelImage = {};

    if (labelsOn && width > 0 && height > 0)
    {
        labelImage = juce::Image (juce::Image::ARGB, juce::jmax (1, (int) left), (int) height, true);
        juce::Graphics g (labelImage);
        g.setColour (colours[2].withAlpha (0.7f));
        g.setFont (10.0f);

        for (int c = 0; c < 2; ++c)
        {
            for (auto v : { 1.0f, 0.5f, 0.0f, -0.5f, -1.0f })
            {
                const auto y = juce::Point<float> (0.0f, v).transformedBy (transforms[(size_t) c]).y;
                g.drawText (juce::String (v, 1), juce::Rectangle<float> (0.0f, y - 7.0f, 25.0f, 14.0f),
                            juce::Justification::centredRight, false);
            }
        }
    }

    transformDirty = false;
}

void KvWaveformVisualiser::drawLatestPaths (juce::Graphics& g, const PathSet& set)
{
    for (int c = 0; c < 2; ++c)
    {
        g.setGradientFill (gradients[(size_t) c]);
        g.fillPath (set.envelopes[(size_t) c], transforms[(size_t) c]);
        g.setGradientFill (gradients[2]);
        g.strokePath (set.outlines[(size_t) c], juce::PathStrokeType (1.0f), transforms[(size_t) c]);
    }
}

void KvWaveformVisualiser::paint (juce::Graphics& g)
{
    if (transformDirty)
        updateTransform();

    // The newest set is shown and stays unread, so the worker cannot overwrite it; older
    // ones are handed back.
    const auto ready = pathFifo.getNumReady();
    if (ready > 1)
    {
        int s1, n1, s2, n2;
        pathFifo.prepareToRead (ready - 1, s1, n1, s2, n2);
        pathFifo.finishedRead (n1 + n2);
    }

    if (pathFifo.getNumReady() > 0)
    {
        int s1, n1, s2, n2;
        pathFifo.prepareToRead (1, s1, n1, s2, n2);
        {
            juce::Graphics::ScopedSaveState state (g);
            // Keeps the path's two extra points at the left out of the label margin.
            g.reduceClipRegion (juce::Rectangle<int> ((int) (getWidth() * (1.0f - widthShare)), 0, getWidth(), getHeight()));
            drawLatestPaths (g, sets[(size_t) s1]);
        }
    }

    if (labelsOn && labelImage.isValid())
        g.drawImageAt (labelImage, 0, 0);
}

void KvWaveformVisualiser::visibilityChanged()
{
    startWorkerIfShown();
}

// Repeated calls are harmless: a running thread and an existing attachment are kept.
void KvWaveformVisualiser::startWorkerIfShown()
{
    if (isVisible())
    {
        if (! isThreadRunning())
            startThread (juce::Thread::Priority::normal);

        if (vblank == nullptr)
            vblank = std::make_unique<juce::VBlankAttachment> (this, [this] { notify(); repaint(); });
    }
    else
    {
        stopWorker();
    }
}

// Runs on the worker. The rings restart at the processor's empty values, so a changed point count
// clears the visible history.
void KvWaveformVisualiser::resetPointRings (int n)
{
    numPoints = n;
    localRings[0].assign ((size_t) n, 0.0f);
    localRings[1].assign ((size_t) n, 0.0f);
    localRings[2].assign ((size_t) n, 1.0f);

    for (auto& set : sets)
        for (auto* p : { &set.envelopes[0], &set.envelopes[1], &set.outlines[0], &set.outlines[1], &set.third })
            p->preallocateSpace (4 * n + 8);
}

void KvWaveformVisualiser::scrollIn (const std::vector<float>& point)
{
    // A source with two series leaves the third ring at 1.0.
    for (size_t r = 0; r < localRings.size() && r < point.size(); ++r)
    {
        auto& ring = localRings[r];
        if (ring.empty())
            continue;

        std::move (ring.begin() + 1, ring.end(), ring.begin());
        ring.back() = point[r];
    }
}

// Only whole points can be popped; the rest is carried over and drawn as a shift. With 0.3 left
// and 2.4 new points the sum is 2.7: three points scroll in, -0.3 remains, and the path moves
// right by 0.3 because it is that much ahead.
void KvWaveformVisualiser::advance (double points, PathSet& slot)
{
    accumulator += points;
    const auto n = juce::roundToInt (accumulator);
    accumulator -= n;

    // After a stall only the newest screenful matters; the rest is drained.
    const auto backlog = juce::jmax (0, n - numPoints);
    for (int i = 0; i < backlog; ++i)
        source.consumePoint();

    // When fewer points are waiting than time asks for, popOldestPoint repeats the last one, so
    // the display keeps scrolling.
    for (int i = 0; i < n - backlog; ++i)
        scrollIn (source.popOldestPoint());

    buildPaths (slot, (float) -accumulator);
}

// Goes along the positive values to the right and back along the negated ones, which gives one
// closed, mirrored shape.
void KvWaveformVisualiser::buildPaths (PathSet& slot, float offset)
{
    const auto n = numPoints;

    for (int c = 0; c < 2; ++c)
    {
        const auto& values = localRings[(size_t) c];
        auto& path = slot.envelopes[(size_t) c];
        path.clear();

        if (n < 2)
            continue;

        // The shape reaches two points past either side, more than the half point that the
        // rounding in advance can shift it, so no gap opens at the edges.
        path.startNewSubPath (-2.0f, 0.0f);
        path.lineTo (-2.0f, values[0]);
        path.lineTo (0.0f, values[0]);
        for (int i = 1; i < n; ++i)
            path.lineTo ((float) i, values[(size_t) i]);
        path.lineTo ((float) (n + 2), values[(size_t) n - 1]);
        path.lineTo ((float) (n + 2), 0.0f);
        for (int i = n - 1; i >= 0; --i)
            path.lineTo ((float) i, -values[(size_t) i]);
        path.lineTo (-2.0f, -values[0]);
        path.closeSubPath();

        path.applyTransform (juce::AffineTransform::translation (offset, 0.0f));
        slot.outlines[(size_t) c] = path;
    }
}

void KvWaveformVisualiser::run()
{
    // Taken at each start of the thread, so time spent hidden is not scrolled through later.
    previousStepMs = juce::Time::getMillisecondCounterHiRes();

    while (! threadShouldExit())
    {
        // A notify from the display refresh ends the wait early; without one a step still comes
        // about every 100 ms.
        wait (100);

        if (threadShouldExit())
            break;

        // Three of the four slots can hold unread sets. Skipping leaves previousStepMs alone, so
        // the next step covers the missed time as well.
        if (pathFifo.getFreeSpace() == 0)
            continue;

        const auto wanted = requestedPoints.load();
        // Before the first resize both counts are 0; the rings then stay empty and the paths too.
        if (wanted != numPoints)
            resetPointRings (wanted);

        const auto now = juce::Time::getMillisecondCounterHiRes();
        // 16 ms at 187.5 points per second makes 3 points. A null rate makes none, and the picture
        // stands still.
        const auto points = (now - previousStepMs) * 0.001 * (rate != nullptr ? *rate : 0.0);
        previousStepMs = now;

        int s1, n1, s2, n2;
        pathFifo.prepareToWrite (1, s1, n1, s2, n2);
        advance (points, sets[(size_t) s1]);
        // Published only after the paths are complete, so paint never sees a set under
        // construction.
        pathFifo.finishedWrite (1);
    }
}
