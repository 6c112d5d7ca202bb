// Renders the analysis module's displays, fed with generated audio, into PNG files with no
// display: the older analyser view (every style), the waveform and outline displays, the
// oscilloscope with its sparkles and the older analyser's settings.
//
//   lmt_analysis_views <out-folder>

#include "core/LumentropePluginInstance.h"
#include "dsp/analysis/KV_FFT_AnalyserView.h"
#include "dsp/analysis/KV_FFT_SettingsWindow.h"
#include "dsp/analysis/KV_OscVisualisation.h"
#include "dsp/analysis/KvWaveOutlineVisualiser.h"
#include "tools/ToolOutput.h"

#include <iostream>

namespace
{
    // Block lengths below follow from this rate: 800 samples last 1/60 s, 480 samples 10 ms.
    constexpr double rate = 48000.0;

    /** Two sines and some noise: 440 Hz at -6 dB, 5 kHz at -24 dB, noise at -50 dB. */
    juce::AudioBuffer<float> makeMusic (int channels, int samples, juce::int64 start, float gain)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        // Seeded with the block's start, so two calls for the same position give the same noise
        // and differ by their gain alone.
        juce::Random random (start);
        for (int i = 0; i < samples; ++i)
        {
            // Time counts from the start of the whole signal, not of the block, so the sines run
            // on without a phase jump when each block starts where the last one ended.
            const auto t = (double) (start + i) / rate;
            const auto v = 0.5 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * t)
                         + 0.063 * std::sin (juce::MathConstants<double>::twoPi * 5000.0 * t)
                         + 0.003 * (random.nextFloat() - 0.5f);
            for (int c = 0; c < channels; ++c)
                buffer.setSample (c, i, gain * (float) v * (c == 0 ? 1.0f : 0.8f));
        }
        return buffer;
    }

    // A folder (or anything but a file) standing where a picture goes is left alone.
    bool write (const juce::Image& image, const juce::File& file)
    {
        const auto written = ToolOutput::writePng (file, image);

        if (written.wasOk())
            std::cout << "wrote " << file.getFullPathName() << std::endl;
        else
            std::cout << "could not write " << written.getErrorMessage() << std::endl;

        return written.wasOk();
    }

    // Paints synchronously in the calling thread, so it also serves where only the painting
    // matters and the image is dropped. The background goes in first because an RGB image has no
    // alpha to show where a component painted nothing.
    juce::Image snapshot (juce::Component& c, juce::Colour background)
    {
        juce::Image image (juce::Image::RGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (background);
        c.paintEntireComponent (g, false);
        return image;
    }

    bool renderAnalyser (const juce::File& folder)
    {
        KV_FFT_Processor engine;
        engine.setSampleRate (rate);
        engine.setFftSizeIndex (9);
        engine.setEnabled (true);
        // Turning the message loop while waiting, instead of sleeping, lets work posted to the
        // message thread run before the first block is pushed.
        while (! engine.isThreadRunning())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        bool ok = true;
        // Runs on across all six styles: they share one engine, so each new view continues the
        // same signal instead of jumping back to its start.
        juce::int64 position = 0;

        for (int style = 1; style <= 6; ++style)
        {
            KV_FFT_AnalyserView view (engine, style);
            view.setSize (800, 300);
            view.getAnalyser().setSlope (style == 5 ? 3.0f : 0.0f);
            view.getAnalyser().setDrawingMode (style == 4 ? 1 : 0);

            for (int frame = 0; frame < 40; ++frame)
            {
                // Both routes carry the same audio, the second at a quarter of the level, about 12
                // dB lower. Forty such blocks make 32000 samples, or 0.67 s per style.
                std::array<juce::AudioBuffer<float>, 2> routes { makeMusic (2, 800, position, 1.0f),
                                                                 makeMusic (2, 800, position, 0.25f) };
                engine.pushBlock (routes.data(), 800);
                position += 800;
                juce::Thread::sleep (5);
                // The loop sleeps and never turns the message loop, so no JUCE timer fires here;
                // the analyser has to be pulled by hand, once per block.
                view.getAnalyser().pull();
            }

            // &= on the result does not short-circuit: after a failed write the remaining pictures
            // are still rendered, and the failure is kept.
            ok &= write (view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f),
                         folder.getChildFile ("older_analyser_style" + juce::String (style) + ".png"));
        }

        return ok;
    }

    bool renderWaveforms (const juce::File& folder)
    {
        bool ok = true;
        // The views receive this variable's address, so it is declared before them and outlives
        // them, as the two processors do.
        double pointsPerSecond = 200.0;
        KvWaveformProcessor linear (240);
        KvWaveOutlineProcessor outline (240);
        linear.setActive (true);
        outline.setActive (true);

        KvWaveformVisualiser linearView (linear, &pointsPerSecond);
        KvWaveOutlineVisualiser outlineView (outline, &pointsPerSecond);

        // The cast gives both list entries one pointer type, which a braced list needs for its
        // element type to be deduced.
        for (auto* view : { &linearView, static_cast<KvWaveformVisualiser*> (&outlineView) })
        {
            view->setSize (600, 240);
            view->setVisible (true);
        }

        // Two seconds of a swelling tone, pushed at the pace of audio.
        for (int b = 0; b < 200; ++b)
        {
            // The gain swells between 0.2 and 1.0: block 0 has 0.2, block 31 nearly 1.0, since sin
            // (1.55) is almost 1. Channel 2 is then halved, leaving it at 0.8 x 0.5 = 0.4 of
            // channel 0.
            auto block = makeMusic (3, 480, b * 480, 0.2f + 0.8f * (float) std::abs (std::sin (b * 0.05)));
            block.applyGain (2, 0, 480, 0.5f);
            linear.pushBlock (block);
            outline.pushBlock (block);
            juce::Thread::sleep (10);

            // Display frames: each paint hands the older path sets back to the worker.
            if (b % 2 == 0)
            {
                snapshot (linearView, juce::Colours::black);
                snapshot (outlineView, juce::Colours::black);
            }
        }

        ok &= write (snapshot (linearView, juce::Colour (0xff14161a)), folder.getChildFile ("waveform.png"));
        ok &= write (snapshot (outlineView, juce::Colour (0xff14161a)), folder.getChildFile ("wave_outline.png"));
        return ok;
    }

    bool renderOscilloscope (const juce::File& folder)
    {
        KvOscSampleSource source (1000);
        juce::Component parent;
        parent.setSize (420, 240);
        parent.setOpaque (true);
        KV_OscVisualisation osc (source);
        KvSparkleParticles sparkles;
        parent.addAndMakeVisible (osc);
        parent.addAndMakeVisible (sparkles);
        osc.setSparkles (&sparkles);
        osc.setClipThreshold (0.6f);
        osc.setBounds (40, 40, 340, 160);

        for (int frame = 0; frame < 12; ++frame)
        {
            // At gain 1.6 the sines can add up to 1.6 x 0.563 = 0.90 in the first channel and 0.72
            // in the second, both above the clip threshold of 0.6.
            source.push (makeMusic (2, 1000, frame * 1000, 1.6f));
            osc.frame();
            juce::Thread::sleep (16);
        }

        return write (snapshot (parent, juce::Colour (0xff30333a)), folder.getChildFile ("oscilloscope.png"));
    }

    bool renderSettings (const juce::File& folder)
    {
        LumentropePluginInstance instance;
        KV_FFT_SettingsComponent settings (instance.getParams());
        // The sizes are doubles cut to whole pixels: the height, 153.33, becomes 153.
        settings.setSize (420 * 1.15 / 1.5, 200 * 1.15 / 1.5);
        return write (settings.createComponentSnapshot (settings.getLocalBounds(), true, 1.0f),
                      folder.getChildFile ("older_analyser_settings.png"));
    }
}

int main (int argc, char** argv)
{
    const juce::String first = argc > 1 ? argv[1] : "";
    const char* usage = "usage: lmt_analysis_views <out-folder>\n"
                        "Renders the analysis module's displays fed with generated audio into PNG files\n"
                        "(older analyser in styles 1-6, waveform, wave outline, oscilloscope, settings);\n"
                        "the folder is made when it does not exist. Bad input prints the reason and exits with 2.\n";

    if (first == "--help" || first == "-h")
    {
        std::cout << usage;
        return 0;
    }

    // A leading dash is refused so that a mistyped option does not become a folder; such a name
    // can still be given as ./-name.
    if (argc != 2 || first.isEmpty() || first.startsWith ("-"))
    {
        std::cerr << "lmt_analysis_views: expected one output folder\n\n" << usage;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    // A relative path is taken from the working directory; getChildFile returns an absolute one as
    // it is.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (first);

    // createDirectory also succeeds when the folder already exists, so a second run writes into
    // the same place.
    if (folder.existsAsFile() || ! folder.createDirectory() || ! folder.isDirectory())
    {
        std::cerr << "lmt_analysis_views: cannot make the folder " << folder.getFullPathName() << "\n";
        return 2;
    }

    // Each display is rendered even if an earlier one failed; one picture not written is enough
    // for exit code 1, while 2 is kept for bad input.
    bool ok = renderAnalyser (folder);
    ok &= renderWaveforms (folder);
    ok &= renderOscilloscope (folder);
    ok &= renderSettings (folder);

    // Runs while the JUCE initialiser above is still in scope, so these objects go before JUCE
    // itself shuts down.
    juce::DeletedAtShutdown::deleteAll();
    return ok ? 0 : 1;
}
