/*
 * Tests the older analyser from engine to pixels. A running engine is fed a sine, its worker turns
 * the samples into spectra, and the analyser's pull takes these over and rebuilds the paths that
 * the view draws. Tests of the level mapping and decay formula need no audio, while those on
 * curves, freezing and drawing feed and pull in turn. The rest cover the edge painter, the
 * settings component's link to the parameter store, and the settings window's closing.
 */
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "dsp/analyser/KvFilterSpectralPlot.h"
#include "dsp/analysis/EdgeFadePainter.h"
#include "dsp/analysis/KV_FFT_AnalyserView.h"
#include "dsp/analysis/KV_FFT_SettingsWindow.h"
#include "support/MessageLoop.h"
#include "tests/dsp/analysis/AnalysisSignals.h"
#include "tests/dsp/analysis/ImageChecks.h"

#include <gtest/gtest.h>

namespace
{
    constexpr double rate = 48000.0;

    /** A running older engine fed with a full-scale sine on route 0 and silence on route 1. */
    struct RunningEngine
    {
        // Enabling does not start the worker at once, so messages are pumped until it runs, for a
        // minute at most.
        RunningEngine()
        {
            engine.setSampleRate (rate);
            engine.setEnabled (true);
            lmt::test::pumpUntil ([this] { return engine.isThreadRunning(); }, 60000);
        }

        void feed (int samples, double hz = 1500.0)
        {
            std::array<juce::AudioBuffer<float>, 2> routes;
            // The running position keeps the sine's phase continuous over feeds; a jump between
            // blocks would spread energy into other bins.
            routes[0] = lmt::test::makeSine (2, samples, hz, rate, 1.0f, position);
            routes[1].setSize (2, samples);
            routes[1].clear();
            engine.pushBlock (routes.data(), samples);
            position += samples;
        }

        KV_FFT_Processor engine;
        int position = 0;
    };

    /** Pulls frames until the analyser has taken a fresh spectrum of the fed signal. */
    void pullFresh (RunningEngine& e, KV_FFT_Analyser& analyser, int frames = 30)
    {
        // Thirty rounds push 30720 samples, fifteen times the 2048-point FFT, and the short sleep
        // gives the worker time to produce a spectrum before the pull. The analyser also needs
        // repeated pulls for its rows to move to their new levels.
        for (int i = 0; i < frames; ++i)
        {
            e.feed (1024);
            juce::Thread::sleep (3);
            analyser.pull();
        }
    }

    bool isClosed (const juce::Path& path)
    {
        juce::Path::Iterator it (path);
        // Only the last element counts. An empty path keeps this starting value and so reads as
        // not closed.
        auto last = juce::Path::Iterator::startNewSubPath;
        while (it.next())
            last = it.elementType;
        return last == juce::Path::Iterator::closePath;
    }

    // A plot with a flat response of 6 dB at every bin, so the expected offset does not depend on
    // frequency. The grid call sizes the arrays and the response call only fills them, so the grid
    // has to come first.
    struct PlusSixDb  : public KvFilterSpectralPlot
    {
        int buildFrequencyGrid (double, int fftSize, ChannelArrays& m, ChannelArrays& f) override
        {
            for (auto& a : m) a.assign ((size_t) fftSize / 2, 0.0f);
            for (auto& a : f) a.assign ((size_t) fftSize / 2, 0.0f);
            return fftSize / 2;
        }

        void computeResponse (ChannelArrays& m, ChannelArrays&) override
        {
            for (auto& a : m) std::fill (a.begin(), a.end(), 6.0f);
        }
    };
}

TEST (OlderAnalyser, LevelsMapToRowsOverTheRangeAndStopAtTheFloor)
{
    // The engine is never enabled here: the mapping depends on height, range and slope alone.
    KV_FFT_Processor engine;
    KV_FFT_Analyser analyser (engine);
    analyser.setSize (800, 300);
    analyser.setLevelRange (0.0f, -90.0f);

    EXPECT_FLOAT_EQ (analyser.rowForLevel (0.0f), 0.0f);
    // 90 dB over 300 pixels is 3.33 pixels per dB, so -45 dB lands on row 150. Levels under the
    // floor are held there, which is why -250 dB gives the same row as -90 dB.
    EXPECT_FLOAT_EQ (analyser.rowForLevel (-45.0f), 150.0f);
    EXPECT_FLOAT_EQ (analyser.rowForLevel (-90.0f), 300.0f);
    EXPECT_FLOAT_EQ (analyser.rowForLevel (-250.0f), 300.0f);
    EXPECT_EQ (analyser.getBottom(), 302);

    // A slope lowers the floor so tilted curves can still reach the bottom.
    analyser.setSlope (3.0f);
    EXPECT_FLOAT_EQ (analyser.getFloorDb(), -110.0f);
    // With the floor 20 dB under the range, -250 dB is held at -110 dB and maps to row 366.7,
    // below the visible plot.
    EXPECT_FLOAT_EQ (analyser.rowForLevel (-250.0f), 300.0f + 20.0f * 300.0f / 90.0f);
}

TEST (OlderAnalyser, DecayFramesFollowTheSpeedForKnownResolutions)
{
    EXPECT_FLOAT_EQ (KV_FFT_Analyser::decayFramesFor (0.0f, 8), 153.0f);
    EXPECT_FLOAT_EQ (KV_FFT_Analyser::decayFramesFor (1.0f, 8), 13.0f);
    // The speed is spread over 1 to 100 as 1 + 99 x speed, here 75.25. Half its base-10 logarithm
    // runs from 0 to 1, which takes the result from 153 frames down to 13; this case gives about
    // 21.6.
    EXPECT_NEAR (KV_FFT_Analyser::decayFramesFor (0.75f, 10), (1.0 - 0.5 * std::log10 (75.25)) * 140.0 + 13.0, 1.0e-3);
    // For 14 and -1 the formula is not used, as it would give about 33.8 frames at this speed; a
    // fixed 100 comes back instead.
    EXPECT_FLOAT_EQ (KV_FFT_Analyser::decayFramesFor (0.5f, 14), 100.0f);
    EXPECT_FLOAT_EQ (KV_FFT_Analyser::decayFramesFor (0.5f, -1), 100.0f);
}

TEST (OlderAnalyser, AFullScaleSineDrawsAClosedCurveThatPeaksAtTheTopOfTheRange)
{
    RunningEngine e;
    KV_FFT_Analyser analyser (e.engine);
    analyser.setSize (1000, 300);
    analyser.setLevelRange (0.0f, -90.0f);
    analyser.setSpeed (1.0f);

    // 1500 Hz at 48 kHz with N = 2048 is bin 64 exactly.
    pullFresh (e, analyser);
    ASSERT_EQ (analyser.getFftSize(), 2048);
    EXPECT_FLOAT_EQ (analyser.getBinWidth(), 23.4375f);
    // A tone centred on its bin shows its full level; one between two bins would read lower. Route
    // 1 was fed silence, so the same bin there must stay far down.
    EXPECT_NEAR (analyser.levelOfBin (0, 64), 0.0f, 0.05f);
    EXPECT_LT (analyser.levelOfBin (1, 64), -200.0f);

    for (int mode = 0; mode < 2; ++mode)
    {
        analyser.setDrawingMode (mode);
        // A few more pulls rebuild the path in the new drawing mode before it is examined.
        pullFresh (e, analyser, 3);
        const auto& path = analyser.getPath (0);
        ASSERT_FALSE (path.isEmpty()) << "mode " << mode;
        EXPECT_TRUE (isClosed (path)) << "mode " << mode;

        const auto bounds = path.getBounds();
        EXPECT_NEAR (bounds.getY(), 0.0f, 3.0f) << "mode " << mode;
        // Closed down to the bottom row, two pixels below the plot.
        EXPECT_TRUE (path.contains (analyser.frequencyToX (6000.0f), 301.0f)) << "mode " << mode;
        EXPECT_FALSE (path.contains (analyser.frequencyToX (6000.0f), 303.0f)) << "mode " << mode;
        // The peak lies where 1500 Hz is on the axis.
        EXPECT_TRUE (path.contains (analyser.frequencyToX (1500.0f), 20.0f)) << "mode " << mode;
        // Row 20 stands for -6 dB. The sine reaches it at 1500 Hz, while at 6 kHz there is only
        // the low part of the curve.
        EXPECT_FALSE (path.contains (analyser.frequencyToX (6000.0f), 20.0f)) << "mode " << mode;
    }
}

TEST (OlderAnalyser, FreezeKeepsThePathsAndSilenceAfterTenFramesLetsThemFall)
{
    RunningEngine e;
    KV_FFT_Analyser analyser (e.engine);
    analyser.setSize (1000, 300);
    analyser.setSpeed (1.0f);
    pullFresh (e, analyser);
    const auto peakRow = analyser.getPath (0).getBounds().getY();

    analyser.setFreeze (true);
    for (int i = 0; i < 20; ++i)
        analyser.pull();
    // Pulls went on during the freeze, so an unchanged top row shows that they left the path
    // alone.
    EXPECT_FLOAT_EQ (analyser.getPath (0).getBounds().getY(), peakRow);

    // No new spectra once the worker has used up what was fed: after more than ten frames
    // the spectra clear and the rows decay (13 frames for the whole height at speed 1).
    ASSERT_TRUE (lmt::test::pumpUntil ([&] { return e.engine.getNumReady() < 1024; }, 60000));
    // Time for the worker to finish what it had already taken from the FIFO; a late spectrum would
    // lift the curve again.
    juce::Thread::sleep (50);
    analyser.setFreeze (false);
    // Forty pulls cover the ten frames of waiting and the 13 of falling, with 17 to spare.
    for (int i = 0; i < 40; ++i)
        analyser.pull();
    EXPECT_GT (analyser.getPath (0).getBounds().getY(), 290.0f);
}

TEST (OlderAnalyser, ARouteAddsOrSubtractsThePlotsValue)
{
    RunningEngine e;
    KV_FFT_Analyser analyser (e.engine);
    PlusSixDb plot;
    analyser.setSize (1000, 300);
    analyser.setPlot (&plot);
    pullFresh (e, analyser);
    // No feed or pull comes between the three readings, so they share one spectrum and the
    // tolerance can be tiny.
    const auto plain = analyser.levelOfBin (0, 64);

    analyser.setPlotMode (0, 1);
    EXPECT_NEAR (analyser.levelOfBin (0, 64), plain + 6.0f, 1.0e-4f);
    analyser.setPlotMode (0, 2);
    EXPECT_NEAR (analyser.levelOfBin (0, 64), plain - 6.0f, 1.0e-4f);
}

TEST (OlderAnalyser, TheViewDrawsSpectrumGridAndFadedEdgesInEveryStyle)
{
    RunningEngine e;
    for (int style = 1; style <= 6; ++style)
    {
        SCOPED_TRACE (style);
        KV_FFT_AnalyserView view (e.engine, style);
        view.setSize (600, 240);
        pullFresh (e, view.getAnalyser(), 20);

        // At a scale of 1.0 image pixels match component coordinates, so the plot area can be used
        // on the image directly.
        const auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
        const auto plot = view.getPlotArea();
        // Styles 3 and 5 give up 40 pixels of width and styles 4 and 5 give up 16 of height, so
        // style 5 loses both.
        EXPECT_EQ (plot.getWidth(), style == 3 || style == 5 ? 560 : 600);
        EXPECT_EQ (plot.getHeight(), style == 4 || style == 5 ? 224 : 240);

        // The spectrum fills part of the plot; the faded left edge is background again.
        const juce::Colour background (0xff1d1f24);
        EXPECT_GT (lmt::test::pixelsUnlike (image, background, plot.reduced (20, 0)), 2000);
        // A strip one pixel wide just inside the left edge, where the fade must have hidden the
        // curve to within the colour tolerance of the pixel count.
        EXPECT_EQ (lmt::test::pixelsUnlike (image, background, { plot.getX() + 1, plot.getY() + 35, 1, 10 }), 0);
    }
}

TEST (OlderAnalyser, EdgeFadePainterPaintsSolidBandsThenFadesInwards)
{
    juce::Image image (juce::Image::ARGB, 100, 50, true);
    {
        juce::Graphics g (image);
        EdgeFadePainter edges;
        edges.setArea (100, 50);
        // Ten solid pixels are followed by a fade of twenty, from x = 10 to 30, so x = 20 is half
        // way at an alpha of about 128.
        edges.setSide (EdgeFadePainter::leftSide, true, 20, 10);
        edges.setSide (EdgeFadePainter::bottomSide, true, 10, 0);
        edges.paint (g, juce::Colours::red);
    }

    EXPECT_EQ (image.getPixelAt (5, 20).getAlpha(), 255);         // solid band
    EXPECT_NEAR (image.getPixelAt (20, 20).getAlpha(), 128, 16);  // half way through the fade
    EXPECT_EQ (image.getPixelAt (60, 20).getAlpha(), 0);          // untouched middle
    // With no solid band the bottom fade takes rows 40 to 49, strongest at the edge, and leaves
    // row 38 clear.
    EXPECT_GT (image.getPixelAt (60, 49).getAlpha(), 200);        // bottom fade starts opaque
    EXPECT_EQ (image.getPixelAt (60, 38).getAlpha(), 0);
}

TEST (OlderAnalyser, SettingsWriteTheirValuesOnceAndThePowerToggleFollowsTheStore)
{
    // Declared first so that the store outlives the settings component that refers to it.
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    KV_FFT_SettingsComponent settings (store);

    settings.getKnob (0).setValue (7.0);
    settings.getKnob (3).setValue (-60.0);
    // Slider changes and triggered clicks are delivered through the message queue, so the store is
    // read only after pumping.
    lmt::test::pumpMessages (20);
    EXPECT_EQ ((int) store.getNonAutomatableParam (NonAutomatableParamId::ANALYSER_RESOLUTION), 7);
    EXPECT_DOUBLE_EQ ((double) store.getNonAutomatableParam (NonAutomatableParamId::ANALYSER_ZOOM), -60.0);

    settings.getFreezeButton().triggerClick();
    lmt::test::pumpMessages (20);
    EXPECT_TRUE ((bool) store.getNonAutomatableParam (NonAutomatableParamId::ANALYSER_FREEZE));

    settings.getRouteButton (1).triggerClick();
    lmt::test::pumpMessages (20);
    EXPECT_EQ ((int) store.getNonAutomatableParam (NonAutomatableParamId::ANALYSER_I_O_ROUTE_ID), 1);

    store.setNonAutomatableParam (nullptr, NonAutomatableParamId::ANALYSER_ON_OFF, false);
    // This direction needs no pumping: the toggle has followed by the time the store's setter
    // returns.
    EXPECT_FALSE (settings.getPowerButton().getToggleState());
    store.setNonAutomatableParam (nullptr, NonAutomatableParamId::ANALYSER_ON_OFF, true);
    EXPECT_TRUE (settings.getPowerButton().getToggleState());

    store.setNonAutomatableParam (nullptr, NonAutomatableParamId::SCALE_FACTOR, 1.5);
    settings.resized();
    // The layout scale stays at 1 although the store's scale factor is now 1.5.
    EXPECT_FLOAT_EQ (settings.getLayoutScale(), 1.0f);
}

TEST (OlderAnalyser, EscapeWithoutModifiersClosesAndDeletesTheSettingsWindow)
{
    LumentropePluginInstance instance;
    // The window deletes itself on closing, so nothing here owns it. The safe pointer turns null
    // at that moment, which lets the test observe the deletion without touching freed memory.
    juce::Component::SafePointer<KV_FFT_SettingsWindow> window (new KV_FFT_SettingsWindow (instance.getParams()));
    bool closed = false;
    window->onClose = [&] { closed = true; };

    // With Shift held the key is reported as unhandled and the window stays open.
    EXPECT_FALSE (window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_NE (window.getComponent(), nullptr);

    EXPECT_TRUE (window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (closed);
    EXPECT_EQ (window.getComponent(), nullptr);
}
