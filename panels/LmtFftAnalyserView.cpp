/*
 * Connects the FFT engine, the path builder and the ruler to the stored settings and paints the
 * outcome. Setting changes arrive in nonAutomatableParamChanged, which passes them on and starts
 * or stops the analyser. Starting needs both the on/off and the ready flag, and a timer waits for
 * the latter. While running, each vertical blank calls refreshFrame, which has the engine deliver
 * its spectrum and asks for a repaint; paint then draws the builder's paths with the ruler's axis
 * labels over them. The cursor read-out is shown by the parent, so its changes repaint the parent.
 */
#include "panels/LmtFftAnalyserView.h"

#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "core/constants/Fonts.h"
#include "dsp/analyser/LMT_FilterSpectralPlot.h"

namespace
{
    // Registered in this order: the immediate calls apply the stored settings so.
    constexpr int listenedIndices[] = { ANALYSER_ON_OFF, ANALYSER_RESOLUTION, ANALYSER_SPEED, ANALYSER_FREEZE,
                                        ANALYSER_SLOPE, ANALYSER_ZOOM, ANALYSER_I_O_ROUTE_ID,
                                        MOUSE_OVER_CHART, CHART_CURSOR_XY_COORD };

    constexpr int retryMs = 1000;
    constexpr float fontHeight = 14.0875f;
}

LmtFftAnalyserView::LmtFftAnalyserView (LumentropePluginInstance& instance, KvParamsManager* m)
    : engine (instance.getFftProcessor()), builder (engine), manager (m)
{
    setName ("LmtFftAnalyserView");
    // The builder and the ruler must share one frequency range, or the axis labels would not match
    // the curves.
    builder.setFrequencyRange (6.0f, 50000.0f);
    ruler.setFrequencyRange (6.0f, 50000.0f);

    manager->addNonAutomatableListener (this, PROCESSOR_READY_TO_PLAY, true);

    for (auto index : listenedIndices)
        manager->addNonAutomatableListener (this, index);
}

LmtFftAnalyserView::~LmtFftAnalyserView()
{
    // Ends the frame callbacks first, so that none arrives while the rest is being taken down.
    refresh = {};
    manager->removeNonAutomatableListener (this, PROCESSOR_READY_TO_PLAY);

    for (auto index : listenedIndices)
        manager->removeNonAutomatableListener (this, index);

    stopTimer();
}

bool LmtFftAnalyserView::isCursorInReadoutArea() const noexcept
{
    // The right and bottom edges are exclusive, so the empty area that resized sets for a very
    // small view contains no cursor.
    return x1 <= cursorX && cursorX < x2 && y1 <= cursorY && cursorY < y2;
}

LmtFftAnalyserView::Readout LmtFftAnalyserView::getShownReadout() const noexcept
{
    // A hidden read-out yields empty boxes, which repaintReadout passes over.
    if (! ruler.isCursorVisible())
        return {};

    // The boxes, and the chips under them, which may be wider.
    return { ruler.getPlacedLevelBox().getUnion (ruler.getLevelChip()),
             ruler.getPlacedFrequencyBox().getUnion (ruler.getFrequencyChip()) };
}

// The caller must fetch shownBefore before it changes the ruler; otherwise the old boxes would
// stay on the screen.
void LmtFftAnalyserView::repaintReadout (const Readout& shownBefore)
{
    // The read-out is painted over the chart by the parent: only where its two boxes were
    // and are now (the level box's backdrop drawn a little to the right) need painting.
    auto* parent = getParentComponent();

    if (parent == nullptr)
        return;

    const auto shownNow = getShownReadout();

    for (const auto& box : { shownBefore.level, shownBefore.frequency, shownNow.level, shownNow.frequency })
        if (! box.isEmpty())
            parent->repaint (box.getSmallestIntegerContainer().expanded (readoutMargin));
}

void LmtFftAnalyserView::repaintCoveredLabels()
{
    // The labels are few and change only as the read-out crosses one: the view and the top
    // label's corner of the parent are drawn again then.
    if (! ruler.updateCoveredLevelLabels())
        return;

    repaint();

    if (auto* parent = getParentComponent())
        parent->repaint (ruler.getTopLabelPath().getBounds().getSmallestIntegerContainer()
                           .getUnion (getBounds().withHeight (juce::roundToInt (2.0f * fontHeight))).expanded (readoutMargin));
}

bool LmtFftAnalyserView::storedFlag (int index) const
{
    return (bool) manager->getNonAutomatableParam (index);
}

void LmtFftAnalyserView::nonAutomatableParamChanged (int index, juce::var value)
{
    switch (index)
    {
        case ANALYSER_RESOLUTION:
        {
            const auto r = (int) value;
            engine.setFftOrder (analyserFftOrderForResolution (r));

            // The overlap is compared after the order has been set, and passed on only if it
            // differs from the engine's.
            if (const auto overlap = analyserOverlapOrderForResolution (r); overlap != engine.getOverlapOrder())
                engine.setOverlapOrder (overlap);

            break;
        }

        case ANALYSER_SPEED:    builder.setSpeed ((float) value); break;
        case ANALYSER_SLOPE:    builder.setSlope ((float) value); break;

        case ANALYSER_ZOOM:
        {
            const auto z = (float) value;
            // The ruler and the builder take the same limits, so that labels and curves stay on
            // one scale.
            ruler.setDbRange (z, 0.0f);
            builder.setDbRange (z, 0.0f);
            repaintCoveredLabels();
            break;
        }

        case ANALYSER_FREEZE:   builder.setFreeze ((bool) value); break;

        case ANALYSER_ON_OFF:
        {
            const auto on = (bool) value;
            engine.setEnabled (on);
            setVisible (on);
            ruler.setAnalyserOn (on);
            repaintCoveredLabels();

            // Switching on before the processor is ready only starts the timer; timerCallback then
            // makes the start once the ready flag is set.
            if (! on)
                setRunning (false);
            else if (storedFlag (PROCESSOR_READY_TO_PLAY))
                setRunning (true);
            else
                startTimer (retryMs);

            break;
        }

        case ANALYSER_I_O_ROUTE_ID:
        {
            const auto route = (int) value;
            // Route 0 is the input and route 1 the output, the order of the looks table in paint.
            builder.setRouteVisible (0, isAnalyserRouteShown (route, true));
            builder.setRouteVisible (1, isAnalyserRouteShown (route, false));
            break;
        }

        case MOUSE_OVER_CHART:
        {
            const auto shownBefore = getShownReadout();
            mouseOverChart = (bool) value;
            // Being over the chart is not enough: the last known position must also lie in the
            // read-out area. The two settings arrive separately, so both cases test both
            // conditions.
            ruler.setCursorVisible (mouseOverChart && isCursorInReadoutArea());
            repaintReadout (shownBefore);
            repaintCoveredLabels();
            break;
        }

        case CHART_CURSOR_XY_COORD:
        {
            const auto* xy = value.getArray();

            // A value that is not a pair of coordinates is ignored, and the last position stays.
            if (xy == nullptr || xy->size() != 2)
                break;

            const auto shownBefore = getShownReadout();
            cursorX = (float) (double) (*xy)[0];
            cursorY = (float) (double) (*xy)[1];

            if (mouseOverChart && isCursorInReadoutArea())
            {
                ruler.setCursorVisible (true);
                ruler.setCursorPosition (cursorX, cursorY);
            }
            else
            {
                ruler.setCursorVisible (false);
            }

            repaintReadout (shownBefore);
            repaintCoveredLabels();
            break;
        }

        case PROCESSOR_READY_TO_PLAY:
            if ((bool) value && storedFlag (ANALYSER_ON_OFF))
            {
                // The start is left to the timer even though the flag is already set, so it comes
                // about a second later through timerCallback.
                startTimer (retryMs);
            }
            else
            {
                // Reached when the processor is no longer ready, and also when it is ready but the
                // analyser is switched off.
                setRunning (false);
                builder.reset (false);
            }
            break;

        default:
            break;
    }
}

void LmtFftAnalyserView::timerCallback()
{
    // Returning without stopping the timer makes it try again after another interval.
    if (! storedFlag (PROCESSOR_READY_TO_PLAY))
        return;

    stopTimer();
    // The on/off setting is read afresh, as it may have changed during the wait.
    setRunning (storedFlag (ANALYSER_ON_OFF));
}

void LmtFftAnalyserView::setRunning (bool on)
{
    if (on)
    {
        // Every call with true gives the engine a new filter plot, even when already running,
        // while the builder's reset and the frame callback happen only on the change from stopped.
        engine.setFilterPlot (std::make_unique<LMT_FilterSpectralPlot> (*manager), 0);

        if (refresh.isEmpty())
        {
            builder.reset (true);
            refresh = juce::VBlankAttachment (this, [this] { refreshFrame(); });
        }
    }
    else
    {
        // The frame callback goes before the filter plot, so no frame is asked for after the plot
        // has been removed.
        if (! refresh.isEmpty())
            refresh = {};

        engine.setFilterPlot (nullptr, 0);
    }

    // Holds because paint covers the whole bounds, through the raster or through fillAll.
    setOpaque (true);
}

void LmtFftAnalyserView::refreshFrame()
{
    // Delivered before the repaint is requested, so that the coming paint can show the new
    // spectrum.
    engine.deliverSpectrum();
    repaint();
}

void LmtFftAnalyserView::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    builder.setSize (getWidth(), getHeight());

    // The area in which the cursor shows a read-out: a view of 800 by 300 gives x from 23.75 to
    // 798.75 and y from 0 to 293.75. The lower bounds in jmax keep the ends from crossing.
    x1 = 23.75f;
    x2 = juce::jmax (w - 1.25f, 23.75f);
    y1 = 0.0f;
    y2 = juce::jmax (h - 6.25f, 0.0f);

    auto regular = Fonts::latoRegular();
    regular.setHeight (fontHeight);
    auto bold = Fonts::latoBold();
    bold.setHeight (fontHeight);

    // The ruler gets the view's position in the parent as well as its size, as the read-out boxes
    // are in the parent's coordinates.
    ruler.setArea (getX(), getY(), getWidth(), getHeight());
    ruler.setAxisFont (regular);
    ruler.setLabelFont (bold, backgroundColour);
    ruler.setLevelBoxOrigin ((float) getX() + 0.75f * fontHeight, (float) getY());
    ruler.setFrequencyBoxOrigin ((float) getX(), (float) getY() + 1.3f * fontHeight);
    ruler.updateCoveredLevelLabels();
}

void LmtFftAnalyserView::paint (juce::Graphics& g)
{
    const struct { juce::uint32 fill, line; float width; } looks[] { { inputFill, inputLine, 0.6f },
                                                                      { outputFill, outputLine, 1.0f } };
    KvSpectrumRaster::Route routes[2];
    auto numRoutes = 0;

    for (int route = 0; route < 2; ++route)
        if (builder.isRouteVisible (route))
            routes[numRoutes++] = { &builder.getPath (route), juce::Colour (looks[route].fill),
                                    juce::Colour (looks[route].line), looks[route].width };

    // Painted straight into the display's pixels where the renderer allows it: filling and
    // stroking the outlines as paths costs the software renderer up to twice as much.
    if (! raster.paint (g, getLocalBounds().toFloat(), juce::Colour (backgroundColour), routes, numRoutes))
    {
        // A refusing raster has painted nothing, not even the background, so that is filled here
        // first.
        g.fillAll (juce::Colour (backgroundColour));
        KvSpectrumRaster::paintAsPaths (g, routes, numRoutes);
    }

    // Comes last so that the labels lie over the spectra, whichever way those were painted.
    ruler.paintAxisLabels (g);
}
