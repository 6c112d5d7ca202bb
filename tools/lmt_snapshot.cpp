// Renders the plug-in editor of a fresh instance into a PNG file after setting the values
// given on the command line and letting the message loop settle: headless, or in a window
// on the display with audio running through the instance as a host would run it.
//
//   lmt_snapshot OUT.png [options] [a.INDEX=VALUE ...] [n.INDEX=VALUE ...] [then ...]

#include "chart/panel/ChartPanel.h"
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "tests/support/RealTimeAudioFeed.h"
#include "tests/support/TolerateXErrors.h"
#include <iostream>

namespace
{
    const char* usage =
        "usage: lmt_snapshot OUT.png [options] [a.INDEX=VALUE ...] [n.INDEX=VALUE ...] [then VALUES ...]\n"
        "\n"
        "Renders a fresh instance's editor into OUT.png and prints the image size.\n"
        "  scale=S         SCALE FACTOR (non-automatable 4), 0.5 .. 2.0; default 1.15\n"
        "  strip=0|1       SNAPSHOT VISIBLE (non-automatable 5)\n"
        "  hints=0|1       HINTS VISIBLE (non-automatable 52)\n"
        "  a.INDEX=VALUE   automatable value INDEX (0..85) in plain units, e.g. a.27=-3.5\n"
        "  n.INDEX=VALUE   non-automatable value INDEX (0..56): true/false, an integer, a number\n"
        "                  or text, e.g. n.1=1 (SELECTED CHANNEL)\n"
        "  window=1        show the editor in a window (needs a display, e.g. xvfb-run -a): the\n"
        "                  display's frames then run the fades and the analyser\n"
        "  signal=KIND     prepare the instance (48 kHz, 512 samples) and run audio through it\n"
        "                  in real time: noise (white), sine (1 kHz), or noise+sine\n"
        "  wait=MS         how long the message loop runs before the first image (default 300,\n"
        "                  2500 with a signal: the analyser starts within a second of the\n"
        "                  processor becoming ready)\n"
        "  shots=N         N images, OUT-1.png .. OUT-N.png, interval ms apart (default 1)\n"
        "  interval=MS     time between images (default 100)\n"
        "  then            the values after it are applied once the wait is over, just\n"
        "                  before the first image (to catch a fade on its way)\n"
        "Values are applied in the order given, after the editor is open. Without a window\n"
        "the chart's fades are taken to their ends before each image.\n";

    struct Options
    {
        bool window = false;
        juce::String signal;
        int waitMs = -1;
        int shots = 1;
        int intervalMs = 100;
    };

    bool parseOption (const juce::String& arg, Options& options, juce::String& error)
    {
        const auto key = arg.upToFirstOccurrenceOf ("=", false, false);
        const auto text = arg.fromFirstOccurrenceOf ("=", false, false);

        if (key == "window")
        {
            if (text != "0" && text != "1")
                error = "window must be 0 or 1";

            options.window = text == "1";
        }
        else if (key == "signal")
        {
            if (text != "noise" && text != "sine" && text != "noise+sine")
                error = "signal must be noise, sine or noise+sine";

            options.signal = text;
        }
        else if (key == "wait" || key == "shots" || key == "interval")
        {
            const auto value = text.getIntValue();

            if (! text.containsOnly ("0123456789") || text.isEmpty() || value > 600000 || (key == "shots" && (value < 1 || value > 100)))
                error = "bad value for " + key + ": " + text;

            (key == "wait" ? options.waitMs : key == "shots" ? options.shots : options.intervalMs) = value;
        }
        else
        {
            return false;
        }

        return true;
    }

    struct Setting
    {
        bool automatable;
        int index;
        juce::var value;
    };

    juce::var parseValue (const juce::String& text)
    {
        if (text == "true")   return true;
        if (text == "false")  return false;

        if (text.containsOnly ("-0123456789") && text.isNotEmpty())
            return text.getIntValue();

        if (text.containsOnly ("-+.0123456789eE") && text.isNotEmpty())
            return text.getDoubleValue();

        return text;
    }

    bool parseSetting (const juce::String& arg, Setting& setting, juce::String& error)
    {
        const auto key = arg.upToFirstOccurrenceOf ("=", false, false);
        const auto text = arg.fromFirstOccurrenceOf ("=", false, false);

        if (! arg.contains ("=") || text.isEmpty())
        {
            error = "expected KEY=VALUE: " + arg;
            return false;
        }

        if (key == "scale" || key == "strip" || key == "hints")
        {
            const auto isScale = key == "scale";

            if (isScale ? ! text.containsOnly ("0123456789.") : (text != "0" && text != "1"))
            {
                error = "bad value for " + key + ": " + text;
                return false;
            }

            setting = { false, isScale ? SCALE_FACTOR : (key == "strip" ? SNAPSHOT_VISIBLE : HINTS_VISIBLE),
                        isScale ? juce::var (text.getDoubleValue()) : juce::var (text == "1") };
            return true;
        }

        if (key.startsWith ("a.") || key.startsWith ("n."))
        {
            const bool automatable = key.startsWith ("a.");
            const auto indexText = key.substring (2);
            const int count = automatable ? numAutomatableParams : numNonAutomatableParams;

            if (! indexText.containsOnly ("0123456789") || indexText.isEmpty()
                 || ! juce::isPositiveAndBelow (indexText.getIntValue(), count))
            {
                error = "index out of range 0.." + juce::String (count - 1) + ": " + key;
                return false;
            }

            if (automatable && ! text.containsOnly ("-+.0123456789eE"))
            {
                error = "not a number: " + arg;
                return false;
            }

            setting = { automatable, indexText.getIntValue(), automatable ? juce::var (text.getDoubleValue()) : parseValue (text) };
            return true;
        }

        error = "unknown argument: " + arg;
        return false;
    }

    void apply (KvParamsManager& params, const Setting& s)
    {
        if (s.automatable)
            params.setAutomatableParam (nullptr, s.index, (float) (double) s.value);
        else
            params.setNonAutomatableParam (nullptr, s.index, s.value);
    }

    // Without a display no frame comes to run the chart's fades: they are taken to their ends.
    void finishChartFades (juce::Component& component)
    {
        if (auto* chart = dynamic_cast<ChartPanel*> (&component))
            chart->finishFades();

        for (auto* child : component.getChildren())
            finishChartFades (*child);
    }

    bool writePng (const juce::Image& image, const juce::File& out)
    {
        out.deleteFile();
        juce::FileOutputStream stream (out);
        juce::PNGImageFormat png;
        return stream.openedOk() && png.writeImageToStream (image, stream);
    }
}

int main (int argc, char** argv)
{
    if (argc >= 2 && (juce::String (argv[1]) == "--help" || juce::String (argv[1]) == "-h"))
    {
        std::cout << usage;
        return 0;
    }

    if (argc < 2 || juce::String (argv[1]).contains ("="))
    {
        std::cerr << usage;
        return 2;
    }

    std::vector<Setting> settings, laterSettings;
    Options options;
    bool later = false;

    for (int i = 2; i < argc; ++i)
    {
        Setting s;
        juce::String error;

        if (juce::String (argv[i]) == "then")
        {
            later = true;
            continue;
        }

        if (parseOption (argv[i], options, error) && error.isEmpty())
            continue;

        if (error.isNotEmpty() || ! parseSetting (argv[i], s, error))
        {
            std::cerr << "lmt_snapshot: " << error << "\n\n" << usage;
            return 2;
        }

        (later ? laterSettings : settings).push_back (s);
    }

    if (options.window && ! lmt::test::haveDisplay())
    {
        std::cerr << "lmt_snapshot: window=1 needs a display (DISPLAY is not set)\n";
        return 2;
    }

    if (options.waitMs < 0)
        options.waitMs = options.signal.isNotEmpty() ? 2500 : 300;

    juce::ScopedJuceInitialiser_GUI juce;
    int result = 1;

    {
        LumentropePluginInstance instance;
        using Feed = lmt::test::RealTimeAudioFeed;
        std::unique_ptr<Feed> feed;

        if (options.signal.isNotEmpty())
        {
            instance.prepareToPlay (Feed::sampleRate, Feed::blockSize);
            feed = std::make_unique<Feed> (instance, options.signal == "noise" ? Feed::Signal::noise
                                                   : options.signal == "sine" ? Feed::Signal::sine
                                                                              : Feed::Signal::noiseAndSine);
        }

        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditor());

        if (options.window)
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
        }

        for (auto& s : settings)
            apply (instance.getParams(), s);

        // Queued updates (stereo linking, host parameter hand-backs, animations) settle.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (options.waitMs);

        for (auto& s : laterSettings)
            apply (instance.getParams(), s);

        const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
        result = 0;

        for (int shot = 1; shot <= options.shots; ++shot)
        {
            if (laterSettings.size() > 0 || shot > 1)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (options.intervalMs);

            if (! options.window)
                finishChartFades (*editor);

            const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
            const auto out = options.shots == 1 ? target
                                                : target.getSiblingFile (target.getFileNameWithoutExtension() + "-" + juce::String (shot) + target.getFileExtension());

            if (writePng (image, out))
            {
                std::cout << "wrote " << out.getFullPathName() << " (" << image.getWidth() << "x" << image.getHeight() << ")" << std::endl;
            }
            else
            {
                std::cerr << "lmt_snapshot: cannot write " << out.getFullPathName() << std::endl;
                result = 1;
            }
        }

        feed.reset();
        editor.reset();

        if (options.signal.isNotEmpty())
            instance.releaseResources();
    }

    juce::DeletedAtShutdown::deleteAll();
    return result;
}
