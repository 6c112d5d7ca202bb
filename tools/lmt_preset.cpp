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
// given parameters (plain units, snapped to the unit's steps as any write is; a value
// outside its parameter's range is clamped and said so on stderr). The preset folders are
// those under the documents folder of the current HOME.

#include "core/KvFileReplace.h"
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "core/PresetDialogs.h"
#include "core/ValueRanges.h"
#include "core/KvDawParameter.h"
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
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
               "(INDEX 0..85, VALUE in plain units, snapped to the unit's steps; a value outside the\n"
               "parameter's range is clamped to it, with a note on stderr). The order of the\n"
               "assignments does not matter: EQ MODE (index 0) is set first; in STEREO a left\n"
               "value is copied to the right channel, as the editor does, unless the right one is\n"
               "given too, and every value given ends as given.\n";
    }

    // No window here: what a box would say is kept, and goes to stderr only when no
    // reason of its own comes with a failure.
    struct ConsoleDialogs  : public PresetDialogs
    {
        void showMessageBox (const juce::MessageBoxOptions& options) override
        {
            shown.add (options.getTitle() + " " + options.getMessage());
        }

        juce::StringArray shown;

        void launchChooser (PresetFileChooser&, int, std::function<void (const juce::File&)> onClosed) override
        {
            onClosed ({});
        }

        // Nobody to ask: the answer that writes nothing.
        void askQuestion (const juce::MessageBoxOptions&, std::function<void (bool)> onAnswered) override
        {
            onAnswered (false);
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

    struct Assignment
    {
        int index;
        float value;
    };

    bool parseAssignment (const juce::String& text, Assignment& assignment)
    {
        const auto key = text.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto number = text.fromFirstOccurrenceOf ("=", false, false).trim();

        if (! text.contains ("=") || ! key.containsOnly ("0123456789") || key.isEmpty()
             || ! number.containsOnly ("0123456789+-.eE") || number.isEmpty())
            return false;

        assignment = { key.getIntValue(), number.getFloatValue() };
        return juce::isPositiveAndBelow (assignment.index, numAutomatableParams) && std::isfinite (assignment.value);
    }

    // A value outside the parameter's range is clamped to it, and the user is told.
    float clampedToRange (const Assignment& a)
    {
        const auto range = hostParameterRangeFor (a.index);
        const auto clamped = juce::jlimit ((float) range.start, (float) range.end, a.value);

        if (clamped != a.value)
            std::cerr << "lmt_preset: " << a.index << "=" << plainText (a.value) << " is outside "
                      << automatableParamName (a.index) << "'s range " << plainText ((float) range.start) << ".."
                      << plainText ((float) range.end) << "; clamped to " << plainText (clamped) << std::endl;

        return clamped;
    }

    int save (const juce::File& out, const juce::StringArray& texts)
    {
        std::vector<Assignment> assignments;

        for (const auto& text : texts)
        {
            Assignment a {};

            if (! parseAssignment (text, a))
            {
                std::cerr << "lmt_preset: not INDEX=VALUE with INDEX 0.." << numAutomatableParams - 1
                          << " and VALUE a number: " << text << std::endl;
                return 2;
            }

            a.value = clampedToRange (a);
            assignments.push_back (a);
        }

        // The channel mode first, so that the links it sets up act on every other value
        // whatever the order given.
        std::stable_sort (assignments.begin(), assignments.end(),
                          [] (const Assignment& x, const Assignment& y) { return x.index == EQ_MODE && y.index != EQ_MODE; });

        LumentropePluginInstance instance;
        auto& store = instance.getParams();

        // As the editor writes them: in STEREO a channel's value is copied to the other one.
        for (const auto& a : assignments)
        {
            store.setAutomatableParam (nullptr, a.index, a.value);
            settle (store);
        }

        // Then each given value once more, as the host writes (no copy to the other channel):
        // a value given for both channels ends as given for each, in any order.
        for (const auto& a : assignments)
        {
            auto* host = dynamic_cast<KvDawParameter*> (store.getHostParameter (a.index));
            store.setAutomatableParam (static_cast<KvParamsManager::AutomatableParamListener*> (host), a.index, a.value);
        }

        settle (store);

        juce::MemoryBlock state;
        instance.getStateInformation (state);
        const auto result = KvFileReplace::replaceContent (out, state);

        if (result.failed())
        {
            std::cerr << "lmt_preset: " << result.getErrorMessage() << std::endl;
            return 2;
        }

        std::cout << "wrote " << out.getFullPathName() << " (" << (int) state.getSize() << " bytes)" << std::endl;
        return 0;
    }

    // A path given here names what the kernel opens: a ".." after a linked folder leads out of
    // the folder the link points to. juce::File takes ".." away as text, together with the
    // linked folder's name before it, and the preset would be read or written somewhere else.
    juce::Result fileFromArgument (const juce::String& text, juce::File& file)
    {
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        file = cwd.getChildFile (text);

        if (! juce::StringArray::fromTokens (text, "/", "").contains (".."))
            return juce::Result::ok();

        const auto absolute = text.startsWithChar ('/') ? text : cwd.getFullPathName() + "/" + text;
        const auto slash = absolute.lastIndexOfChar ('/');
        auto name = absolute.substring (slash + 1);
        auto folder = absolute.substring (0, juce::jmax (1, slash));

        // A path that ends in a folder's name ("..", ".") is that folder.
        if (name.isEmpty() || name == "." || name == "..")
        {
            folder = absolute;
            name = {};
        }

        char* real = ::realpath (folder.toRawUTF8(), nullptr);

        if (real == nullptr)
            return juce::Result::fail ("cannot reach the folder of " + text + " (" + juce::String (std::strerror (errno)) + ")");

        const juce::File realFolder (juce::String::fromUTF8 (real));
        std::free (real);
        file = name.isEmpty() ? realFolder : realFolder.getChildFile (name);
        return juce::Result::ok();
    }

    int load (const juce::File& file, ConsoleDialogs& dialogs)
    {
        LumentropePluginInstance instance;
        auto& store = instance.getParams();
        const auto result = store.openPresetFile (file);

        if (result.failed())
        {
            // The reason alone: the box's general words would only come before it.
            std::cerr << "lmt_preset: " << (result.getErrorMessage().isNotEmpty() ? result.getErrorMessage()
                                                                                  : dialogs.shown.joinIntoString ("\n")) << std::endl;
            return 2;
        }

        for (const auto& message : dialogs.shown)
            std::cerr << message << std::endl;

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

    int status = 2;
    const auto saving = args.size() >= 2 && args[0] == "--save";
    const auto loading = args.size() == 1 && ! args[0].startsWith ("-");
    juce::File file;

    if (! saving && ! loading)
    {
        std::cerr << "lmt_preset: expected FILE, or --save OUT.kvrp [INDEX=VALUE ...]\n\n";
        printUsage (std::cerr);
    }
    else if (const auto reached = fileFromArgument (args[saving ? 1 : 0], file); reached.failed())
        std::cerr << "lmt_preset: " << reached.getErrorMessage() << std::endl;
    else if (saving)
        status = save (file, juce::StringArray (args.begin() + 2, args.size() - 2));
    else
        status = load (file, dialogs);

    juce::DeletedAtShutdown::deleteAll();
    return status;
}
