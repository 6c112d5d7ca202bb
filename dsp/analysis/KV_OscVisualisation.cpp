/*
 * Draws blocks from a sample source as a tapered, clipped line inside a rounded frame. While
 * animating, a vblank callback runs frame, which reads a block, reduces it to one value per point
 * in computeTrace, turns the values into a path and emitter positions in buildTrace, feeds the
 * optional sparkles and repaints. The active flag is the caller's wish; the callback itself exists
 * only while the component also has a size and is visible. Resizing rebuilds the path from the
 * stored values, without new samples.
 */
#include "dsp/analysis/KV_OscVisualisation.h"
#include "widgets/KvPluginEditor.h"

KV_OscVisualisation::KV_OscVisualisation (KvOscSampleSource& s)
    : source (s), block ((size_t) s.getBlockSize(), 0.0f)
{
    constexpr int taper = 10;
    for (int i = 0; i < numPoints; ++i)
    {
        // Distance to the nearer end: points 0 and 99 get gain 0, points 5 and 94 get 0.5 - 0.5 *
        // cos(pi / 2) = 0.5, and points 10 to 89 get 1.
        const auto edge = juce::jmin (i, numPoints - 1 - i);
        windowGains[(size_t) i] = edge >= taper ? 1.0f
            : 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (float) edge / (float) taper);
    }
}

KV_OscVisualisation::~KV_OscVisualisation()
{
    // Writes to the source's enabled flag, so the source must outlive this component.
    stopAnimation();
}

void KV_OscVisualisation::setColours (juce::Colour backgroundColour, juce::Colour newTraceColour)
{
    background = backgroundColour;
    traceColour = newTraceColour;
    repaint();
}

void KV_OscVisualisation::setSparkles (KvSparkleParticles* newSparkles)
{
    sparkles = newSparkles;

    if (sparkles != nullptr)
    {
        sparkles->setBounds (getBounds());
        sparkles->setVisible (isAnimating());
    }
}

void KV_OscVisualisation::setActive (bool shouldBeActive)
{
    active = shouldBeActive;

    if (active)
        startAnimation();
    else
        stopAnimation();
}

juce::Path KV_OscVisualisation::getOutlineShape() const
{
    juce::Path p;
    p.addRoundedRectangle (getLocalBounds().toFloat().reduced (lineWidth), 8.0f * scale);
    return p;
}

void KV_OscVisualisation::computeTrace (const float* samples)
{
    // Rounded, so a block may not divide evenly: 1024 samples give a share of 10, the points cover
    // 1000 samples and the last 24 are not looked at.
    const auto share = juce::jmax (1, juce::roundToInt ((float) source.getBlockSize() / (float) numPoints));

    for (int i = 0; i < numPoints; ++i)
    {
        // Short blocks run out of samples before points: with 64 samples the share is 1, and
        // points 64 to 99 all repeat sample 63.
        const auto start = juce::jmin (i * share, source.getBlockSize() - 1);
        const auto count = juce::jmax (1, juce::jmin (share, source.getBlockSize() - start));
        const auto range = juce::FloatVectorOperations::findMinAndMax (samples + start, count);
        // Keeps the sign of the larger swing: a range of -0.6 to 0.4 gives -0.6. On a tie the
        // maximum wins.
        values[(size_t) i] = std::abs (range.getStart()) > std::abs (range.getEnd()) ? range.getStart() : range.getEnd();
    }

    buildTrace();
}

void KV_OscVisualisation::buildTrace()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    trace.clear();
    // Reset before the size test, so an empty component ends up with neither trace nor emitters.
    numEmitters = 0;

    if (w <= 0.0f || h <= 0.0f)
        return;

    trace.startNewSubPath (0.0f, values[0] * windowGains[0] * h / 2.0f + h / 2.0f);

    for (int i = 1; i < numPoints; ++i)
    {
        auto v = values[(size_t) i] * windowGains[(size_t) i];
        bool clipped = false;

        // Tested after the taper, so a loud point near an end may stay below the threshold. While
        // inactive the values pass unlimited.
        if (active && std::abs (v) > clipThreshold)
        {
            v = values[(size_t) i] < 0.0f ? -clipThreshold : clipThreshold;
            clipped = true;
        }

        // Positive values go downwards: at height 100, v = 0.8 lands at 0.8 * 50 + 50 = 90.
        // Dividing by numPoints - 1 puts the last point on the right edge.
        const juce::Point<float> point { (float) i * w / (float) (numPoints - 1), v * h / 2.0f + h / 2.0f };
        trace.lineTo (point);

        // Once the emitter array is full, further clipped points are still drawn but give no
        // emitter.
        if (clipped && i % 3 == 0 && numEmitters < (int) emitters.size())
            emitters[(size_t) numEmitters++] = point;
    }
}

bool KV_OscVisualisation::frame()
{
    const auto read = source.readBlock (block.data());

    if (read)
        computeTrace (block.data());

    // Runs even when no block was read, so the particles keep moving over the previous trace.
    if (sparkles != nullptr)
    {
        for (int i = 0; i < numEmitters; ++i)
            sparkles->emitters[(size_t) i] = emitters[(size_t) i];

        sparkles->setEmitterCount (numEmitters);
        sparkles->update (sparkleColours);
        sparkles->repaint();
    }

    repaint();
    return read;
}

void KV_OscVisualisation::startAnimation()
{
    // active stays set on this early return, so resized or visibilityChanged can start the
    // animation later.
    if (getWidth() <= 0 || getHeight() <= 0 || ! isVisible())
        return;

    if (sparkles != nullptr)
        sparkles->setVisible (true);

    // Repeated starts keep the one attachment, and with it a single frame call per display
    // refresh.
    if (vblank == nullptr)
        vblank = std::make_unique<juce::VBlankAttachment> (this, [this] { frame(); });

    source.enabled.store (true);
}

void KV_OscVisualisation::stopAnimation()
{
    // Dropped first, so no further frame callback comes; isAnimating also reads this pointer.
    vblank.reset();
    source.enabled.store (false);

    if (sparkles != nullptr)
        sparkles->setVisible (false);

    repaint();
}

void KV_OscVisualisation::visibilityChanged()
{
    if (isVisible() && active)
        startAnimation();
    else
        stopAnimation();
}

void KV_OscVisualisation::parentHierarchyChanged()
{
    placeCompanionsInParent();
    darkShadow.setInterceptsMouseClicks (false, false);
}

void KV_OscVisualisation::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    auto* editor = findParentComponentOfClass<KvPluginEditor>();
    scale = editor != nullptr ? editor->getScaleFactor() : 1.0f;
    // scale and lineWidth must be set before getOutlineShape is called below, as the outline's
    // inset and corners come from them.
    lineWidth = 2.0f * scale;
    lightShadow.setRadius (juce::roundToInt (10.0f * scale));

    updateCompanions (getOutlineShape());
    buildTrace();

    if (active)
        startAnimation();
    else
        stopAnimation();

    if (sparkles != nullptr)
        sparkles->setBounds (getBounds());
}

void KV_OscVisualisation::paint (juce::Graphics& g)
{
    const auto outline = getOutlineShape();
    g.setColour (background);
    g.fillPath (outline);

    {
        // Keeps the trace out of the rounded corners. The clip ends with this scope, so the frame
        // below is stroked unclipped.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (outline);

        if (active)
        {
            g.setColour (traceColour);
            g.strokePath (trace, juce::PathStrokeType (lineWidth * 0.5f));
        }
    }

    g.setColour (traceColour);
    // The outline is inset by lineWidth and half the stroke is lineWidth, so the frame reaches
    // exactly to the bounds; being last, it covers the ends of the trace.
    g.strokePath (outline, juce::PathStrokeType (lineWidth * 2.0f));
}
