// Renders the plug-in editor of a fresh instance into a PNG file after setting the values
// given on the command line and letting the message loop settle: headless, or in a window
// on the display with audio running through the instance as a host would run it.
//
//   lmt_snapshot OUT.png [options] [a.INDEX=VALUE ...] [n.INDEX=VALUE ...] [then ...]

#include "chart/handles/ChartHandle.h"
#include "chart/panel/ChartPanel.h"
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "tests/support/FindComponent.h"
#include "tests/support/MouseEvents.h"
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
        "  hover=MASK      the pointer rests on the handle of the band MASK (a section mask of the\n"
        "                  channel shown, e.g. 8 for EQ2) after a click on it, so its value box shows\n"
        "  press=MASK      the mouse is held on the band's handle\n"
        "  drag=MASK:DX,DY the band's handle is held and dragged DX, DY chart units (up is negative)\n"
        "                  The pointer acts once the wait is over and the later values are set;\n"
        "                  where it ends up is printed in the image's pixels.\n"
        "Values are applied in the order given, after the editor is open. Without a window\n"
        "the chart's fades are taken to their ends before each image.\n";

    struct Pointer
    {
        enum class Kind { none, hover, press, drag };
        Kind kind = Kind::none;
        int mask = 0;
        juce::Point<float> travel;
    };

    struct Options
    {
        bool window = false;
        juce::String signal;
        int waitMs = -1;
        int shots = 1;
        int intervalMs = 100;
        Pointer pointer;
    };

    bool parsePointer (const juce::String& key, const juce::String& text, Pointer& pointer, juce::String& error)
    {
        const auto maskText = key == "drag" ? text.upToFirstOccurrenceOf (":", false, false) : text;
        const auto travel = text.fromFirstOccurrenceOf (":", false, false);

        if (! maskText.containsOnly ("0123456789") || maskText.isEmpty() || maskText.getIntValue() <= 0)
        {
            error = "bad band mask for " + key + ": " + text;
            return false;
        }

        pointer.mask = maskText.getIntValue();
        pointer.kind = key == "hover" ? Pointer::Kind::hover : key == "press" ? Pointer::Kind::press : Pointer::Kind::drag;

        if (pointer.kind == Pointer::Kind::drag)
        {
            const auto x = travel.upToFirstOccurrenceOf (",", false, false), y = travel.fromFirstOccurrenceOf (",", false, false);

            if (! travel.contains (",") || x.isEmpty() || y.isEmpty() || ! x.containsOnly ("-.0123456789") || ! y.containsOnly ("-.0123456789"))
            {
                error = "drag needs MASK:DX,DY: " + text;
                return false;
            }

            pointer.travel = { x.getFloatValue(), y.getFloatValue() };
        }

        return true;
    }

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
        else if (key == "hover" || key == "press" || key == "drag")
        {
            parsePointer (key, text, options.pointer, error);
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

    /** The pointer's part, as the mouse would deliver it to the chart; returns the chart and
        the press position when the mouse is left held (released after the images). */
    bool actWithPointer (KvParamsManager& params, juce::Component& editor, const Pointer& pointer,
                         ChartPanel*& chart, juce::Point<float>& heldAt, juce::String& error)
    {
        using namespace lmt::test;

        if (pointer.kind == Pointer::Kind::none)
            return true;

        chart = lmt::test::findComponent<ChartPanel> (editor);
        auto* handle = chart != nullptr ? chart->getRoot().getHandleFor (pointer.mask) : nullptr;

        if (handle == nullptr)
        {
            error = "no band " + juce::String (pointer.mask) + " on the channel shown";
            return false;
        }

        params.setNonAutomatableParam (nullptr, MOUSE_OVER_EDITOR, true);
        params.setNonAutomatableParam (nullptr, MOUSE_OVER_CHART, true);
        const auto at = handle->getBounds().getCentre() - handle->getPointerOffset();
        const auto inImage = editor.getLocalPoint (chart, at + (pointer.kind == Pointer::Kind::drag ? pointer.travel : juce::Point<float>()));
        std::cout << "pointer at " << juce::roundToInt (inImage.x) << "," << juce::roundToInt (inImage.y) << " (image pixels)" << std::endl;
        chart->mouseMove (mouseEvent (*chart, at));
        chart->mouseDown (mouseEvent (*chart, at, leftButtonWith (0), at));

        if (pointer.kind == Pointer::Kind::hover)
        {
            chart->mouseUp (mouseEvent (*chart, at, {}, at));
            chart->mouseMove (mouseEvent (*chart, at));
            chart = nullptr;
            return true;
        }

        if (pointer.kind == Pointer::Kind::drag)
        {
            for (int step = 1; step <= 8; ++step)
                chart->mouseDrag (mouseEvent (*chart, at + pointer.travel * ((float) step / 8.0f), leftButtonWith (0), at));
        }

        heldAt = at + (pointer.kind == Pointer::Kind::drag ? pointer.travel : juce::Point<float>());
        return true;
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

        ChartPanel* heldChart = nullptr;
        juce::Point<float> heldAt;
        juce::String pointerError;

        if (! actWithPointer (instance.getParams(), *editor, options.pointer, heldChart, heldAt, pointerError))
        {
            std::cerr << "lmt_snapshot: " << pointerError << std::endl;
            editor.reset();
            juce::DeletedAtShutdown::deleteAll();
            return 2;
        }

        if (options.pointer.kind != Pointer::Kind::none)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (options.window ? 400 : 30);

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

        if (heldChart != nullptr)
            heldChart->mouseUp (lmt::test::mouseEvent (*heldChart, heldAt, {}, heldAt));

        feed.reset();
        editor.reset();

        if (options.signal.isNotEmpty())
            instance.releaseResources();
    }

    juce::DeletedAtShutdown::deleteAll();
    return result;
}
