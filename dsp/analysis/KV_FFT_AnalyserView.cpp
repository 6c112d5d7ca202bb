/*
 * Lays out, draws and drives the older analyser's display. Layout splits the bounds into a plot
 * and optional label margins, and painting uses those areas for the spectrum, its faded edges and
 * the grid. Showing the component attaches a display-frame callback, which pulls and repaints or
 * hands over to a replacement callback; hiding it detaches the callback.
 */
#include "dsp/analysis/KV_FFT_AnalyserView.h"

KV_FFT_AnalyserView::KV_FFT_AnalyserView (KV_FFT_Processor& engine, int newStyle)
    : analyser (engine)
{
    setOpaque (true);
    setStyle (newStyle);
    scale.frequencyToX = [this] (float hz) { return analyser.frequencyToX (hz); };
}

KV_FFT_AnalyserView::~KV_FFT_AnalyserView()
{
    // The callback captures this, so it goes before the members declared after it are destroyed.
    vblank.reset();
}

void KV_FFT_AnalyserView::setStyle (int newStyle)
{
    style = juce::jlimit (1, 6, newStyle);
    // Called directly because a new style moves the margins even when the bounds stay the same.
    resized();
    repaint();
}

void KV_FFT_AnalyserView::resized()
{
    auto area = getLocalBounds();
    levelLabelArea = {};
    frequencyLabelArea = {};

    if (style == 4 || style == 5)
        frequencyLabelArea = area.removeFromBottom (16);

    if (style == 3 || style == 5)
        levelLabelArea = area.removeFromLeft (40);

    plotArea = area;
    // The bottom strip was cut before the left one, so it is narrowed to the plot: style 5 at 400
    // x 200 gives x 40, width 360. An unused margin keeps zero thickness and still counts as
    // empty.
    frequencyLabelArea = frequencyLabelArea.withX (plotArea.getX()).withWidth (plotArea.getWidth());
    levelLabelArea = levelLabelArea.withY (plotArea.getY()).withHeight (plotArea.getHeight());

    analyser.setSize (plotArea.getWidth(), plotArea.getHeight());
    scale.showLevelLabels = style != 6;
    scale.showFrequencyLabels = style != 6;

    edges.setArea (plotArea.getWidth(), plotArea.getHeight());
    edges.setSide (EdgeFadePainter::leftSide, true, 12, 0);
    edges.setSide (EdgeFadePainter::rightSide, true, 12, 0);
}

void KV_FFT_AnalyserView::syncScale()
{
    scale.maxDb = analyser.getMaxDb();
    scale.minDb = analyser.getMinDb();
}

void KV_FFT_AnalyserView::paint (juce::Graphics& g)
{
    g.fillAll (background);
    syncScale();

    const auto drawScale = [&]
    {
        if (style != 6)
            scale.paint (g, plotArea, levelLabelArea, frequencyLabelArea);
    };

    if (style == 2)
        drawScale();

    {
        // Clip and origin apply to this block alone; the grid expects component coordinates.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (plotArea);
        g.setOrigin (plotArea.getPosition());
        analyser.paint (g);
        edges.paint (g, background);
    }

    if (style != 2)
        drawScale();
}

void KV_FFT_AnalyserView::frame()
{
    ++framesPulled;

    if (frameCallback)
    {
        frameCallback();
        return;
    }

    analyser.pull (juce::Time::getMillisecondCounterHiRes() * 0.001);
    repaint();
}

void KV_FFT_AnalyserView::visibilityChanged()
{
    if (isVisible())
    {
        analyser.reset();
        vblank = std::make_unique<juce::VBlankAttachment> (this, [this] { frame(); });
    }
    else
    {
        vblank.reset();
    }
}
