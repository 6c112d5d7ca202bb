// Loads a preset file into a fresh instance exactly as the preset menu does, lets the
// message loop apply it, and prints the 86 parameters, one line each:
//
//   index name value text          (value in plain units, text as the host shows it)
//
// A file that loads nothing (unreadable, too large, not a preset of this plug-in) prints
// the reason on stderr and exits with 2.
//
//   lmt_preset FILE
//   lmt_preset --save OUT.kvrp [INDEX=VALUE ...]
//
// --save writes the state a ".kvrp" preset holds, from a fresh instance after setting the
// given parameters (plain units, snapped to the unit's steps as any write is). The preset
// folders are those under the documents folder of the current HOME.

#include "core/KvFileReplace.h"
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "core/PresetDialogs.h"
#include <cmath>
#include <iostream>

namespace
{
    void printUsage (std::ostream& out)
    {
        out << "usage: lmt_preset FILE\n"
               "       lmt_preset --save OUT.kvrp [INDEX=VALUE ...]\n\n"
               "Loads FILE (.kvrp, .aupreset, .vstpreset, .fxp, .tfx) as the preset menu does and prints\n"
               "'index name value text' for the 86 parameters; exits 2 when the file loads nothing.\n"
               "--save writes a preset from a fresh instance with the given parameters set\n"
               "(INDEX 0..85, VALUE in plain units).\n";
    }

    // No window here: what a box would say goes to stderr.
    struct ConsoleDialogs  : public PresetDialogs
    {
        void showMessageBox (const juce::MessageBoxOptions& options) override
        {
            std::cerr << options.getTitle() << " " << options.getMessage() << std::endl;
        }

        void launchChooser (PresetFileChooser&, int, std::function<void (const juce::File&)> onClosed) override
        {
            onClosed ({});
        }
    };

    // A loaded state is applied on the message thread; this runs it until it is.
    bool settle (LumentropeParamsManager& store)
    {
        const auto end = juce::Time::getMillisecondCounter() + 5000;

        while (store.isLoadPending() || store.hasPendingStateLoads() || store.isUpdatePending())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        return true;
    }

    // The shortest text that reads back as the same float.
    juce::String plainText (float value)
    {
        for (int digits = 1; digits < 10; ++digits)
        {
            auto text = juce::String (value, digits, false);

            if (text.containsChar ('.'))
                text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

            if (text.getFloatValue() == value)
                return text == "-0" ? juce::String ("0") : text;
        }

        return juce::String (value);
    }

    void printParameters (LumentropePluginInstance& instance)
    {
        auto& store = instance.getParams();
        const auto& parameters = instance.getParameters();

        for (int i = 0; i < numAutomatableParams; ++i)
            std::cout << i << " " << automatableParamName (i) << " " << plainText (store.getAutomatableParam (i))
                      << " " << parameters[i]->getCurrentValueAsText() << "\n";

        std::cout << std::flush;
    }

    bool parseAssignment (const juce::String& text, int& index, float& value)
    {
        const auto key = text.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto number = text.fromFirstOccurrenceOf ("=", false, false).trim();

        if (! text.contains ("=") || ! key.containsOnly ("0123456789") || key.isEmpty()
             || ! number.containsOnly ("0123456789+-.eE") || number.isEmpty())
            return false;

        index = key.getIntValue();
        value = number.getFloatValue();
        return juce::isPositiveAndBelow (index, numAutomatableParams) && std::isfinite (value);
    }

    int save (const juce::File& out, const juce::StringArray& assignments)
    {
        LumentropePluginInstance instance;
        auto& store = instance.getParams();

        for (const auto& assignment : assignments)
        {
            int index = 0;
            float value = 0.0f;

            if (! parseAssignment (assignment, index, value))
            {
                std::cerr << "not INDEX=VALUE with INDEX 0.." << numAutomatableParams - 1 << ": " << assignment << std::endl;
                return 2;
            }

            store.setAutomatableParam (nullptr, index, value);
            settle (store);
        }

        juce::MemoryBlock state;
        instance.getStateInformation (state);
        const auto result = KvFileReplace::replaceContent (out, state);

        if (result.failed())
        {
            std::cerr << result.getErrorMessage() << std::endl;
            return 2;
        }

        std::cout << "wrote " << out.getFullPathName() << " (" << (int) state.getSize() << " bytes)" << std::endl;
        return 0;
    }

    int load (const juce::File& file)
    {
        LumentropePluginInstance instance;
        auto& store = instance.getParams();
        const auto result = store.openPresetFile (file);

        if (result.failed())
        {
            std::cerr << result.getErrorMessage() << std::endl;
            return 2;
        }

        if (! settle (store))
        {
            std::cerr << "the loaded preset was not applied in time" << std::endl;
            return 1;
        }

        printParameters (instance);
        return 0;
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ConsoleDialogs dialogs;
    const PresetDialogs::ScopedStandIn standIn (dialogs);

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.contains ("--help") || args.contains ("-h"))
    {
        printUsage (std::cout);
        return 0;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    int status = 2;

    if (args.size() >= 2 && args[0] == "--save")
        status = save (cwd.getChildFile (args[1]), juce::StringArray (args.begin() + 2, args.size() - 2));
    else if (args.size() == 1 && ! args[0].startsWith ("-"))
        status = load (cwd.getChildFile (args[0]));
    else
        printUsage (std::cerr);

    juce::DeletedAtShutdown::deleteAll();
    return status;
}
