/*
 * Runs the built preset tool as a child process and compares printed parameter lists. For three
 * kinds of preset file the test first loads a plain copy, whose printed lines become the baseline,
 * then loads copies with extra XML put in and expects the same lines again. runPresetTool starts
 * the tool and splits its output, and TemporaryFolder holds the files and the HOME the tool sees.
 * The baseline run has to come first and succeed, because the later comparisons lean on it.
 */
#include <juce_core/juce_core.h>
#include "support/PresetFixtures.h"
#include "support/ProgramRun.h"
#include "support/StateBlocks.h"
#include <gtest/gtest.h>

// The preset tool loads presets as the preset menu does: well-formed XML presets of other
// programs load whole through it, with what those programs put into well-formed XML.

namespace
{
    struct Printed
    {
        lmt::test::ProgramRun run;
        juce::StringArray lines;        // stdout and stderr together
    };

    Printed runPresetTool (const juce::StringArray& args, const juce::File& home)
    {
        // env sets HOME for the child alone, so the tool works in the test's folder and the test
        // process keeps its own environment.
        juce::StringArray command { "/usr/bin/env", "HOME=" + home.getFullPathName(),
                                    juce::File (LMT_TOOLS_DIR).getChildFile ("lmt_preset").getFullPathName() };
        command.addArray (args);

        Printed printed { lmt::test::runProgram (command), {} };
        printed.lines = juce::StringArray::fromLines (printed.run.output);
        // Output ending in a newline gives fromLines one more, empty entry, which would spoil the
        // count of 86 below.
        printed.lines.removeEmptyStrings();
        return printed;
    }

    struct TemporaryFolder
    {
        TemporaryFolder()   { folder.createDirectory(); }
        ~TemporaryFolder()  { folder.deleteRecursively(); }

        juce::File folder { juce::File::createTempFile ("lmt-preset-tool") };
    };
}

TEST (PresetTool, LoadsWellFormedXmlPresetsWithWhatOtherProgramsPutIntoThemWhole)
{
    using namespace lmt::test;
    TemporaryFolder temp;
    const auto home = temp.folder.getChildFile ("home");
    home.createDirectory();

    // A state of the tool's own, wrapped as a host's property list; the oldest format's XML
    // with every value, in a settings file and in a preset of this plug-in.
    const auto saved = temp.folder.getChildFile ("saved.kvrp");
    ASSERT_TRUE (runPresetTool ({ "--save", saved.getFullPathName(), "0=2", "19=6.5", "7=100" }, home).run.endedWith (0));
    juce::MemoryBlock state;
    ASSERT_TRUE (saved.loadFileAsData (state));

    juce::StringPairArray legacyValues;

    // The values are distinct and stay inside 0..1: index 0 gets 0.005, index 19 gets 0.214 and
    // index 85 gets 0.94.
    for (int i = 0; i < 86; ++i)
        legacyValues.set ("paramNo_" + juce::String (i), juce::String (0.005 + 0.011 * i));

    const auto plist = fixtures::auPreset (state);
    const auto legacy = legacyXml (legacyValues);

    struct Format
    {
        const char* ending;
        juce::String text;
        const char* inner;
        // Turns the text into the bytes of a preset file. Additions go into the text before this
        // call, so the wrapping is built around the changed XML.
        std::function<juce::MemoryBlock (const juce::String&)> file;
        juce::StringArray mustPrint;
    };

    const Format formats[] =
    {
        { "aupreset", juce::String::fromUTF8 (static_cast<const char*> (plist.getData()), (int) plist.getSize()), "<dict>",
          [] (const auto& t) { return fixtures::textBlock (t); },
          { "0 EQ MODE 2 DUAL MONO", "7 HPF L frequency 100 100 Hz", "19 EQ1 L gain 6.5 +6.5 dB" } },
        { "tfx", legacy, "<Preset presetNo=\"0\">", [] (const auto& t) { return fixtures::tfx (fixtures::textBlock (t)); },
          { "19 EQ1 L gain -7.1 -7.1 dB" } },
        { "kvrp", legacy, "<Preset presetNo=\"0\">", [] (const auto& t) { return legacyXmlBlock (t); },
          { "19 EQ1 L gain -7.1 -7.1 dB" } },
    };

    for (const auto& format : formats)
    {
        const auto plain = fixtures::write (temp.folder.getChildFile (juce::String ("plain.") + format.ending), format.file (format.text));
        const auto expected = runPresetTool ({ plain.getFullPathName() }, home);
        ASSERT_TRUE (expected.run.endedWith (0)) << format.ending;
        // One line for each index 0..85. A short baseline stops the test here, since comparing
        // against it would prove nothing.
        ASSERT_EQ (expected.lines.size(), 86) << format.ending;

        for (const auto& line : format.mustPrint)
            EXPECT_TRUE (expected.lines.contains (line)) << format.ending << ": " << line;

        for (const auto& additions : fixtures::wellFormedAdditionCases())
        {
            SCOPED_TRACE (juce::String (format.ending) + " with " + fixtures::describe (additions));
            const auto file = fixtures::write (temp.folder.getChildFile (juce::String ("added.") + format.ending),
                                               format.file (fixtures::withAdditions (format.text, additions, format.inner)));
            const auto printed = runPresetTool ({ file.getFullPathName() }, home);

            EXPECT_TRUE (printed.run.endedWith (0));
            // The lines hold stderr too, so a warning printed for the added XML fails this as
            // surely as a changed value.
            EXPECT_EQ (printed.lines, expected.lines);
        }
    }
}
