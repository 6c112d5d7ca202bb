// Renders the plug-in editor of a fresh instance into a PNG file, with no display, after
// setting the values given on the command line and letting the message loop settle.
//
//   lmt_snapshot OUT.png [scale=S] [strip=0|1] [hints=0|1] [a.INDEX=VALUE ...] [n.INDEX=VALUE ...]

#include "chart/GraphRootComponent.h"
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include <iostream>

namespace
{
    const char* usage =
        "usage: lmt_snapshot OUT.png [scale=S] [strip=0|1] [hints=0|1] [a.INDEX=VALUE ...] [n.INDEX=VALUE ...]\n"
        "\n"
        "Renders a fresh instance's editor headless into OUT.png and prints the image size.\n"
        "  scale=S         SCALE FACTOR (non-automatable 4), 0.5 .. 2.0; default 1.15\n"
        "  strip=0|1       SNAPSHOT VISIBLE (non-automatable 5)\n"
        "  hints=0|1       HINTS VISIBLE (non-automatable 52)\n"
        "  a.INDEX=VALUE   automatable value INDEX (0..85) in plain units, e.g. a.27=-3.5\n"
        "  n.INDEX=VALUE   non-automatable value INDEX (0..56): true/false, an integer, a number\n"
        "                  or text, e.g. n.1=1 (SELECTED CHANNEL)\n"
        "Values are applied in the order given, after the editor is open.\n";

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
        if (auto* root = dynamic_cast<GraphRootComponent*> (&component))
            root->finishAnimation();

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

    std::vector<Setting> settings;

    for (int i = 2; i < argc; ++i)
    {
        Setting s;
        juce::String error;

        if (! parseSetting (argv[i], s, error))
        {
            std::cerr << "lmt_snapshot: " << error << "\n\n" << usage;
            return 2;
        }

        settings.push_back (s);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    int result = 1;

    {
        LumentropePluginInstance instance;
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditor());

        for (auto& s : settings)
            apply (instance.getParams(), s);

        // Queued updates (stereo linking, host parameter hand-backs, animations) settle.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        finishChartFades (*editor);

        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

        if (writePng (image, out))
        {
            std::cout << "wrote " << out.getFullPathName() << " (" << image.getWidth() << "x" << image.getHeight() << ")" << std::endl;
            result = 0;
        }
        else
        {
            std::cerr << "lmt_snapshot: cannot write " << out.getFullPathName() << std::endl;
        }

        editor.reset();
    }

    juce::DeletedAtShutdown::deleteAll();
    return result;
}
