// The Standalone's start with settings files it cannot take whole: it takes the session (the
// program's own values) and every value that fits, sets aside by key what it cannot read or
// has no room for, and hands the framework what it read; the files it sets aside are as
// private as the settings, and a value set aside once is not set aside again at every write.

#include "core/LumentropePluginInstance.h"
#include "core/StandaloneSettingsCheck.h"
#include "core/StandaloneSettingsFile.h"
#include "core/StateFormat.h"
#include "support/SettingsValues.h"
#include "support/StateBlocks.h"
#include "support/TemporaryHome.h"
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace lmt::test;

namespace
{
    struct SettingsHome
    {
        SettingsHome()      { folder.createDirectory(); }

        const TemporaryHome home;
        const juce::File folder = home.folder.getChildFile (".config");
        const juce::File file = folder.getChildFile ("KV Lumentrope.settings");

        juce::Array<juce::File> setAsideFiles() const
        {
            return folder.findChildFiles (juce::File::findFiles, false, "*.set-aside");
        }
    };

    juce::String escapedForAttribute (const juce::String& text)
    {
        return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;");
    }

    juce::String stateWithGain (float eq1Gain)
    {
        LumentropePluginInstance instance;
        instance.getParams().setAutomatableParam (nullptr, EQ1_L_GAIN, eq1Gain);
        return stateOf (instance).toBase64Encoding();
    }

    // The first band's gain of the plug-in's state the settings give a new instance.
    float gainTheStartGives (const juce::StringPairArray& values)
    {
        juce::MemoryBlock state;

        if (! state.fromBase64Encoding (values["filterState"]) || state.isEmpty())
            return -100.0f;

        LumentropePluginInstance instance;
        instance.setStateInformation (state.getData(), (int) state.getSize());
        return instance.getParams().getAutomatableParam (EQ1_L_GAIN);
    }

    const juce::String defaultAudioSetup ("<VALUE name=\"audioSetup\"><DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"default\"/></VALUE>");
    const juce::String lastStateFile ("/home/me/sessions/mix.state");

    // The program's own values as its window and holder leave them, the state's gain at 4 dB.
    juce::String session (const juce::String& audioSetup = defaultAudioSetup, const juce::String& stateFile = lastStateFile)
    {
        static const auto state = stateWithGain (4.0f);
        return audioSetup + "<VALUE name=\"shouldMuteInput\" val=\"1\"/><VALUE name=\"filterState\" val=\"" + state + "\"/>"
               + "<VALUE name=\"windowX\" val=\"124\"/><VALUE name=\"windowY\" val=\"132\"/>"
               + "<VALUE name=\"lastStateFile\" val=\"" + escapedForAttribute (stateFile) + "\"/>";
    }

    // A value of n elements of 200-character attributes, as the VALUE's element.
    juce::String elementsWithAttributes (const juce::String& name, int n)
    {
        return "<VALUE name=\"" + name + "\"><r>"
               + juce::String::repeatedString ("<e a=\"" + juce::String::repeatedString ("x", 200) + "\"/>", n - 1)
               + "</r></VALUE>";
    }

    juce::String plainElements (const juce::String& name, int n)
    {
        return "<VALUE name=\"" + name + "\"><r>" + juce::String::repeatedString ("<e/>", n - 1) + "</r></VALUE>";
    }

    juce::String entities (const juce::String& name, int n)
    {
        return "<VALUE name=\"" + name + "\" val=\"" + juce::String::repeatedString ("&amp;", n) + "\"/>";
    }

    // The largest n whose entities cost the parser no more than the budget.
    int entitiesWithin (juce::uint64 budget)
    {
        juce::uint64 n = 1;

        while ((n + 1) * (5 * (n + 1) + 2) <= budget)
            ++n;

        return (int) n;
    }

    // What the framework reads for a value, from a file of that value alone.
    juce::String frameworkReading (const juce::String& element, const juce::String& key)
    {
        const auto xml = juce::parseXML ("<PROPERTIES>" + element + "</PROPERTIES>");
        return xml != nullptr ? StandaloneSettingsFile::valuesIn (*xml)[key] : juce::String ("(nothing)");
    }

    struct Foreign
    {
        juce::String key;
        juce::String element;                   // its VALUE element as it stands in the file
        enum { kept, setAsideAsRead, setAsideAsItStood } outcome;
        bool frameworkReturns = true;           // false: the framework's parser never returns from it
    };

    struct StartCase
    {
        const char* what;
        std::vector<Foreign> values;            // beside the session, or in its place (an own key)
        juce::String beforeDocument;            // before <PROPERTIES>
        juce::String documentAttributes;        // on <PROPERTIES>
        juce::String stateFile = lastStateFile;
    };

    juce::String fileOf (const StartCase& c)
    {
        juce::String audioSetup = defaultAudioSetup, others;

        for (const auto& value : c.values)
        {
            if (value.key == "audioSetup")
                audioSetup = value.element;
            else
                others << value.element;
        }

        return c.beforeDocument + "<PROPERTIES" + c.documentAttributes + ">" + session (audioSetup, c.stateFile) + others + "</PROPERTIES>";
    }

    const int entitiesAtTheBound = entitiesWithin (StateFormat::maxEntityWork);
    const int entitiesForTwoThirds = entitiesWithin (StateFormat::maxEntityWork / 3 * 2);
    const juce::String neverReturns ("<P><?x?>a</P>");

    const StartCase startCases[] =
    {
        { "a foreign value of 510 elements beside the session (the file crosses the element bound)",
          { { "otherTool", elementsWithAttributes ("otherTool", 510), Foreign::setAsideAsRead, true } }, {}, {}, lastStateFile },
        { "a foreign value of 2,000 elements beside the session",
          { { "otherTool", elementsWithAttributes ("otherTool", 2000), Foreign::setAsideAsItStood, true } }, {}, {}, lastStateFile },
        { "four foreign values that together cross the element bound",
          { { "tool1", plainElements ("tool1", 150), Foreign::kept, true }, { "tool2", plainElements ("tool2", 150), Foreign::kept, true },
            { "tool3", plainElements ("tool3", 150), Foreign::kept, true }, { "tool4", plainElements ("tool4", 150), Foreign::kept, true } }, {}, {}, lastStateFile },
        { "a foreign value whose entities cost more than the file's bound",
          { { "otherTool", entities ("otherTool", entitiesAtTheBound + 1), Foreign::setAsideAsItStood, true } }, {}, {}, lastStateFile },
        { "two foreign values whose entities together cost more than the file's bound",
          { { "toolA", entities ("toolA", entitiesForTwoThirds), Foreign::kept, true },
            { "toolB", entities ("toolB", entitiesForTwoThirds), Foreign::setAsideAsRead, true } }, {}, {}, lastStateFile },
        { "a foreign value the framework's parser never returns from (13 bytes)",
          { { "otherTool", "<VALUE name=\"otherTool\">" + neverReturns + "</VALUE>", Foreign::setAsideAsItStood, false },
            { "toolName", "<VALUE name=\"toolName\" val=\"R&amp;B tools\"/>", Foreign::kept, true } }, {}, {}, lastStateFile },
        { "an audio setup the framework's parser never returns from, as text",
          { { "audioSetup", "<VALUE name=\"audioSetup\" val=\"" + escapedForAttribute (neverReturns) + "\"/>", Foreign::setAsideAsItStood, true } }, {}, {}, lastStateFile },
        { "an audio setup of 2,000 elements",
          { { "audioSetup", elementsWithAttributes ("audioSetup", 2000), Foreign::setAsideAsItStood, true } }, {}, {}, lastStateFile },
        { "a comment of 9 KB before the document element (the framework's first look reads 8,192 bytes)",
          { { "toolName", "<VALUE name=\"toolName\" val=\"tools\"/>", Foreign::kept, true } },
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- " + juce::String::repeatedString ("n", 9000) + " -->\n", {}, lastStateFile },
        { "an attribute of 9 KB on the document element",
          { { "toolName", "<VALUE name=\"toolName\" val=\"tools\"/>", Foreign::kept, true } },
          {}, " note=\"" + juce::String::repeatedString ("n", 9000) + "\"", lastStateFile },
        { "a last state file whose name holds XML's own characters",
          { { "toolName", "<VALUE name=\"toolName\" val=\"tools\"/>", Foreign::kept, true } },
          {}, {}, "/home/me/sessions/Mix <v2> & master.state" },
    };

    void PrintTo (const StartCase& c, std::ostream* os)     { *os << c.what; }

    class StandaloneSettingsStart  : public ::testing::TestWithParam<StartCase> {};
}

// What the start takes and what it sets aside, what the next start reads, and how many files
// are set aside.
TEST_P (StandaloneSettingsStart, TakesTheSessionAndEveryValueThatFitsAndSetsAsideTheRestByKey)
{
    const auto& c = GetParam();
    const SettingsHome settings;
    const auto text = fileOf (c);
    ASSERT_TRUE (settings.file.replaceWithText (text, false, false, "\n"));

    // The start, as the application makes it.
    auto reading = StandaloneSettingsCheck::read (settings.file);
    ASSERT_EQ (reading.whyUnreadable, "");
    StandaloneSettingsFile::SetAside told;
    int timesTold = 0;

    {
        StandaloneSettingsFile start (settings.file, std::move (reading), std::nullopt);

        // The framework is handed the session as the file holds it.
        EXPECT_EQ (gainTheStartGives (start.getSettings().getAllProperties()), 4.0f);
        EXPECT_EQ (start.getSettings().getValue ("lastStateFile"), c.stateFile);

        start.onValuesSetAside = [&] (const StandaloneSettingsFile::SetAside& setAside) { told = setAside; ++timesTold; };
        const auto started = start.setAsideValuesThatDoNotFit();
        ASSERT_TRUE (started.wasOk()) << started.getErrorMessage();
        EXPECT_FALSE (start.needsToBeSaved());
    }

    // The next start takes the file whole, with the session and every value kept.
    const auto next = StandaloneSettingsCheck::read (settings.file);
    ASSERT_EQ (next.whyUnreadable, "");
    EXPECT_TRUE (next.isTakenWhole);
    EXPECT_TRUE (next.unreadable.empty());
    EXPECT_EQ (gainTheStartGives (next.values), 4.0f);
    EXPECT_EQ (next.values["windowX"], "124");
    EXPECT_EQ (next.values["lastStateFile"], c.stateFile);

    juce::StringArray setAsideKeys;
    const auto setAsideText = told.file.loadFileAsString();

    for (const auto& value : c.values)
    {
        SCOPED_TRACE (value.key);

        if (value.outcome == Foreign::kept)
        {
            EXPECT_TRUE (isSameSettingsValue (next.values[value.key], frameworkReading (value.element, value.key)));
            continue;
        }

        setAsideKeys.add (value.key);
        EXPECT_FALSE (next.values.containsKey (value.key)) << next.values[value.key];
        EXPECT_EQ (told.whyUnreadable.containsKey (value.key), value.outcome == Foreign::setAsideAsItStood);

        // What the framework reads there is what it read in the settings file; a value the
        // start could not read is there byte for byte.
        if (value.frameworkReturns)
        {
            EXPECT_TRUE (juce::PropertiesFile (told.file, {}).getValue (value.key) == frameworkReading (value.element, value.key));
        }

        if (value.outcome == Foreign::setAsideAsItStood)
        {
            EXPECT_TRUE (setAsideText.contains (value.element));
        }
    }

    if (! setAsideKeys.contains ("audioSetup"))
    {
        EXPECT_EQ (next.values["audioSetup"], "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"default\"/>");
    }

    EXPECT_EQ (timesTold, setAsideKeys.isEmpty() ? 0 : 1);
    setAsideKeys.sort (false);
    told.keys.sort (false);
    EXPECT_EQ (told.keys, setAsideKeys);
    EXPECT_EQ (settings.setAsideFiles().size(), setAsideKeys.isEmpty() ? 0 : 1);

    // A start on the file the first one wrote, and its close: nothing more is set aside.
    {
        StandaloneSettingsFile again (settings.file, std::nullopt);
        again.onValuesSetAside = [&] (const StandaloneSettingsFile::SetAside&) { ++timesTold; };
        EXPECT_TRUE (again.setAsideValuesThatDoNotFit().wasOk());
        again.getSettings().setValue ("windowX", 125);
        EXPECT_TRUE (again.save().wasOk());
    }

    EXPECT_EQ (timesTold, setAsideKeys.isEmpty() ? 0 : 1);
    EXPECT_EQ (settings.setAsideFiles().size(), setAsideKeys.isEmpty() ? 0 : 1);
    EXPECT_EQ (settings.folder.getNumberOfChildFiles (juce::File::findFiles), setAsideKeys.isEmpty() ? 1 : 2);
    EXPECT_EQ (gainTheStartGives (StandaloneSettingsCheck::read (settings.file).values), 4.0f);

    // The user is told which value, and why.
    if (! setAsideKeys.isEmpty())
    {
        const auto message = StandaloneSettingsFile::describe (told, settings.file);

        for (const auto& key : setAsideKeys)
            EXPECT_TRUE (message.contains ("\"" + key + "\"")) << message;

        EXPECT_TRUE (message.contains (told.file.getFullPathName())) << message;
        EXPECT_FALSE (message.contains ("not XML the program can read")) << message;
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, StandaloneSettingsStart, ::testing::ValuesIn (startCases));

// The reasons the user reads for a value the start could not read name what is in it.
TEST (StandaloneSettingsStartReasons, NameWhatMakesAValueUnreadable)
{
    const std::pair<juce::String, const char*> cases[] =
    {
        { "<VALUE name=\"x\">" + neverReturns + "</VALUE>", "holds an XML processing instruction, which the framework's XML reader may never return from" },
        { elementsWithAttributes ("x", 2000), "holds more XML elements than the program reads (512 in a file)" },
        { "<VALUE name=\"x\">" + juce::String::repeatedString ("<a>", 40) + juce::String::repeatedString ("</a>", 40) + "</VALUE>",
          "holds XML nested deeper than the program reads (32 levels in a file)" },
        { entities ("x", entitiesAtTheBound + 1), "holds XML whose attributes, attribute names or entities cost more to read than the program allows in a file" },
        { "<VALUE name=\"x\"><a>t<b><c/></b></a></VALUE>", "holds XML the framework cannot read back" },
    };

    for (const auto& [element, why] : cases)
    {
        SCOPED_TRACE (why);
        const auto text = "<PROPERTIES>" + session() + element + "</PROPERTIES>";
        const auto reading = StandaloneSettingsCheck::read (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
        ASSERT_EQ (reading.whyUnreadable, "");
        ASSERT_EQ (reading.unreadable.size(), (size_t) 1);
        EXPECT_EQ (reading.unreadable[0].key, "x");
        EXPECT_EQ (reading.unreadable[0].why, why);
        EXPECT_EQ (gainTheStartGives (reading.values), 4.0f);
    }
}

// Without a plug-in state it can read, or with no settings it can tell apart, there is no
// session to take: the file is set aside whole, as before.
TEST (StandaloneSettingsStartReasons, AFileWithoutAReadableStateIsUnreadableWhole)
{
    const juce::String cases[] =
    {
        "<PROPERTIES>" + session() + "<VALUE name=\"filterState\" val=\"-1.AAAA\"/>" + elementsWithAttributes ("x", 2000) + "</PROPERTIES>",
        "<PROPERTIES><VALUE name=\"filterState\">" + neverReturns + "</VALUE>" + elementsWithAttributes ("x", 2000) + "</PROPERTIES>",
        "<PROPERTIES>" + session() + elementsWithAttributes ("x", 2000),                                           // cut off
        "<SETTINGS>" + session() + "</SETTINGS>",
        "<PROPERTIES>" + juce::String::repeatedString ("<VALUE name=\"x\" val=\"1\"/>", 513) + "</PROPERTIES>",
    };

    for (const auto& text : cases)
    {
        SCOPED_TRACE (text.substring (0, 120));
        const auto reading = StandaloneSettingsCheck::read (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
        EXPECT_NE (reading.whyUnreadable, "");
        EXPECT_EQ (reading.values.size(), 0);
        EXPECT_TRUE (reading.unreadable.empty());
    }

    // A file the program cannot read is never written over.
    const SettingsHome settings;
    ASSERT_TRUE (settings.file.replaceWithText (cases[0]));
    const auto before = settings.file.loadFileAsString();
    StandaloneSettingsFile file (settings.file, std::nullopt);
    file.getSettings().setValue ("filterState", stateWithGain (2.0f));
    EXPECT_TRUE (file.save().failed());
    EXPECT_EQ (settings.file.loadFileAsString(), before);
}

namespace
{
    juce::String audioSetupWithMidiInputs (int inputs)
    {
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        setup.setAttribute ("audioOutputDeviceName", "default");

        for (int i = 0; i < inputs; ++i)
        {
            auto* input = setup.createNewChildElement ("MIDIINPUT");
            input->setAttribute ("name", "USB MIDI Interface " + juce::String (i) + " MIDI 1");
            input->setAttribute ("identifier", "hw:" + juce::String (i) + ",0,0");
        }

        return setup.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }
}

// The framework writes its audio setup again at every close (and device change), the window
// its place, the state dialogs the last state file: one of the program's own values larger
// than its room is written where the foreign values make room for it, is set aside once
// where nothing can make room for it, and a path with XML's own characters is written as it
// is, at every save.
TEST (StandaloneSettingsStartReasons, TheProgramsOwnValuesAreNotSetAsideAtEveryWrite)
{
    struct Case
    {
        const char* what;
        int midiInputs;
        juce::String stateFile;
        juce::StringArray setAsideOnce;
    };

    const Case cases[] =
    {
        { "an audio setup of 400 MIDI inputs, beside a foreign value of 300 elements", 400, lastStateFile, { "otherTool" } },
        { "an audio setup of 600 MIDI inputs, more than the file holds", 600, lastStateFile, { "audioSetup" } },
        { "a state file saved as \"Mix <v2> & master.state\"", 2, "/home/someone/sessions/Mix <v2> & master.state", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const SettingsHome settings;
        ASSERT_TRUE (settings.file.replaceWithText ("<PROPERTIES>" + session() + elementsWithAttributes ("otherTool", 300) + "</PROPERTIES>"));
        juce::StringArray told;
        int timesTold = 0;
        const auto setup = audioSetupWithMidiInputs (c.midiInputs);

        {
            StandaloneSettingsFile file (settings.file, std::nullopt);
            file.onValuesSetAside = [&] (const StandaloneSettingsFile::SetAside& setAside) { told.addArray (setAside.keys); ++timesTold; };
            ASSERT_TRUE (file.setAsideValuesThatDoNotFit().wasOk());

            for (int write = 0; write < 3; ++write)
            {
                file.getSettings().setValue ("audioSetup", setup);
                file.getSettings().setValue ("lastStateFile", c.stateFile);
                file.getSettings().setValue ("windowX", 200 + write);
                const auto saved = file.save();
                ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();
            }
        }

        EXPECT_EQ (told, c.setAsideOnce);
        EXPECT_EQ (timesTold, c.setAsideOnce.isEmpty() ? 0 : 1);
        EXPECT_EQ (settings.setAsideFiles().size(), c.setAsideOnce.isEmpty() ? 0 : 1);

        const auto next = StandaloneSettingsCheck::read (settings.file);
        ASSERT_EQ (next.whyUnreadable, "");
        EXPECT_TRUE (next.isTakenWhole);
        EXPECT_EQ (gainTheStartGives (next.values), 4.0f);
        EXPECT_EQ (next.values["lastStateFile"], c.stateFile);
        EXPECT_EQ (next.values["windowX"], "202");
        EXPECT_EQ (next.values.containsKey ("audioSetup"), ! c.setAsideOnce.contains ("audioSetup"));

        if (! c.setAsideOnce.contains ("audioSetup"))
        {
            EXPECT_TRUE (isSameSettingsValue (next.values["audioSetup"], setup));
        }

        // The next run sets the same value again: it is already kept, no new file is made.
        if (c.setAsideOnce.contains ("audioSetup"))
        {
            StandaloneSettingsFile file (settings.file, std::nullopt);
            file.getSettings().setValue ("audioSetup", setup);
            ASSERT_TRUE (file.save().wasOk());
            EXPECT_EQ (settings.setAsideFiles().size(), 1);
        }
    }
}

namespace
{
    mode_t modeOf (const juce::File& file)
    {
        struct stat info {};
        ::stat (file.getFullPathName().toRawUTF8(), &info);
        return info.st_mode & 07777;
    }
}

// Beside a private settings file, what is set aside is private too: a value the start could not
// read, one with no room, and the whole file the start could not read.
TEST (StandaloneSettingsStartReasons, WhatIsSetAsideIsAsPrivateAsTheSettings)
{
    struct Case
    {
        const char* what;
        juce::String text;
        const char* pattern;
    };

    const Case cases[] =
    {
        { "a value the start cannot read", "<PROPERTIES>" + session() + elementsWithAttributes ("x", 2000) + "</PROPERTIES>", "*.set-aside" },
        { "a value there is no room for", "<PROPERTIES>" + session() + elementsWithAttributes ("x", 510) + "</PROPERTIES>", "*.set-aside" },
        { "a file the start cannot read", "<PROPERTIES><VALUE name=\"filterState\" val=\"-1.AAAA\"/></PROPERTIES>", "*.unreadable" },
    };

    for (const auto& c : cases)
    {
        for (const mode_t mode : { 0600u, 0640u })
        {
            SCOPED_TRACE (juce::String (c.what) + ", mode " + juce::String (mode == 0600u ? "0600" : "0640"));
            const SettingsHome settings;
            ASSERT_TRUE (settings.file.replaceWithText (c.text));
            ASSERT_EQ (::chmod (settings.file.getFullPathName().toRawUTF8(), mode), 0);

            auto reading = StandaloneSettingsCheck::read (settings.file);

            if (reading.whyUnreadable.isNotEmpty())
            {
                ASSERT_NE (StandaloneSettingsCheck::setAside (settings.file), juce::File());
            }
            else
            {
                StandaloneSettingsFile file (settings.file, std::move (reading), std::nullopt);
                ASSERT_TRUE (file.setAsideValuesThatDoNotFit().wasOk());
                EXPECT_EQ (modeOf (settings.file), mode);
            }

            // A file made new gets what the process gives one, less what the settings lack; a
            // file moved aside keeps its own.
            const auto probe = settings.home.folder.getChildFile ("probe");
            ASSERT_TRUE (probe.create().wasOk());
            const auto newFileMode = modeOf (probe);

            const auto setAside = settings.folder.findChildFiles (juce::File::findFiles, false, c.pattern);
            ASSERT_EQ (setAside.size(), 1);
            EXPECT_EQ (modeOf (setAside[0]), juce::String (c.pattern) == "*.unreadable" ? mode : (mode & newFileMode));
        }
    }
}
