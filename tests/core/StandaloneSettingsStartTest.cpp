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
#include <atomic>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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
        bool readInSetAside = true;             // false: the framework reads no value from it (its parser never
                                                // returns from it, or it is never closed)
    };

    struct StartCase
    {
        StartCase (const char* whatItIs, std::vector<Foreign> valuesBeside, juce::String before = {}, juce::String attributes = {},
                   juce::String lastStateFileName = lastStateFile)
            : what (whatItIs), values (std::move (valuesBeside)), beforeDocument (std::move (before)),
              documentAttributes (std::move (attributes)), stateFile (std::move (lastStateFileName)) {}

        const char* what;
        std::vector<Foreign> values;            // beside the session, or in its place (an own key)
        juce::String beforeDocument;            // before <PROPERTIES>
        juce::String documentAttributes;        // on <PROPERTIES>
        juce::String stateFile;

        // Inside <PROPERTIES>: before the values, between the audio setup and the rest of the
        // session, and after the values; and whether the file ends there, cut off.
        juce::String atStart, between, atEnd;
        bool cutOff = false;

        // A part of the file that names no key the program can read, set aside as it stood.
        juce::String partSetAside;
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

        return c.beforeDocument + "<PROPERTIES" + c.documentAttributes + ">" + c.atStart + session (audioSetup + c.between, c.stateFile)
               + others + c.atEnd + (c.cutOff ? "" : "</PROPERTIES>");
    }

    StartCase withStrayTags (const char* what, const char* atStart, const char* between, const char* atEnd)
    {
        StartCase c { what, { { "toolName", "<VALUE name=\"toolName\" val=\"tools\"/>", Foreign::kept, true } }, {}, {}, lastStateFile };
        c.atStart = atStart;
        c.between = between;
        c.atEnd = atEnd;
        return c;
    }

    StartCase beforeTheDocument (const char* what, const juce::String& before, std::vector<Foreign> values)
    {
        return { what, std::move (values), before, {}, lastStateFile };
    }

    StartCase endingIn (const char* what, std::vector<Foreign> values, const juce::String& atEnd, const juce::String& partSetAside)
    {
        StartCase c { what, std::move (values), {}, {}, lastStateFile };
        c.atEnd = atEnd;
        c.cutOff = true;
        c.partSetAside = partSetAside;
        return c;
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

        // Whatever stands beside the session: the framework's parser ends the document element
        // at the first end tag, and reads no value after it.
        withStrayTags ("a stray end tag before the values", "</x>", "", ""),
        withStrayTags ("stray end tags between the values", "", "</VALUE></x>", ""),
        withStrayTags ("a stray end tag after the values", "", "", "</x>"),
        withStrayTags ("stray end tags before, between and after the values", "</x>", "</VALUE >", "</a></b>"),
        withStrayTags ("a start tag never closed before the values", "<x>", "", ""),
        { "a value never closed between the values",
          { { "otherTool", "<VALUE name=\"otherTool\" val=\"1\">", Foreign::setAsideAsItStood, false },
            { "toolName", "<VALUE name=\"toolName\" val=\"tools\"/>", Foreign::kept, true } }, {}, {}, lastStateFile },
        beforeTheDocument ("a document type", "<!DOCTYPE PROPERTIES>\n",
                           { { "toolName", "<VALUE name=\"toolName\" val=\"R&amp;B tools\"/>", Foreign::kept, true } }),
        beforeTheDocument ("a document type declaring an entity a value names",
                           "<?xml version=\"1.0\"?><!DOCTYPE PROPERTIES [<!ENTITY tools \"R&amp;B\">]>",
                           { { "otherTool", "<VALUE name=\"otherTool\" val=\"&tools;\"/>", Foreign::setAsideAsItStood, true },
                             { "toolName", "<VALUE name=\"toolName\" val=\"tools\"/>", Foreign::kept, true } }),

        // Cut short after the session.
        endingIn ("a file cut off after the values", { { "toolName", "<VALUE name=\"toolName\" val=\"tools\"/>", Foreign::kept, true } }, {}, {}),
        endingIn ("a file cut off inside a value", { { "toolName", "<VALUE name=\"toolName\" val=\"tools\"/>", Foreign::kept, true },
                                                     { "otherTool", "<VALUE name=\"otherTool\"><r><e a=\"x", Foreign::setAsideAsItStood, false } }, {}, {}),
        endingIn ("a file ending in a comment never closed", { { "toolName", "<VALUE name=\"toolName\" val=\"tools\"/>", Foreign::kept, true } },
                  "<!-- <VALUE name=\"commented\" val=\"1\"/>", "<!-- <VALUE name=\"commented\" val=\"1\"/>"),
        endingIn ("a value whose name cannot be read, after the values",
                  { { "toolName", "<VALUE name=\"toolName\" val=\"tools\"/>", Foreign::kept, true } },
                  "<VALUE val=1 name=\"broken\"/></PROPERTIES>", "<VALUE val=1 name=\"broken\"/>"),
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
        if (value.readInSetAside)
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

    // A part that names no key is kept as it stood, and named by where it stood.
    const auto anySetAside = ! setAsideKeys.isEmpty() || c.partSetAside.isNotEmpty();
    EXPECT_EQ (told.parts.size(), c.partSetAside.isEmpty() ? 0 : 1);

    if (c.partSetAside.isNotEmpty())
    {
        EXPECT_TRUE (setAsideText.contains (c.partSetAside)) << setAsideText;
        EXPECT_TRUE (told.parts[0].contains ("line 1")) << told.parts[0];
    }

    EXPECT_EQ (timesTold, anySetAside ? 1 : 0);
    setAsideKeys.sort (false);
    told.keys.sort (false);
    EXPECT_EQ (told.keys, setAsideKeys);
    EXPECT_EQ (settings.setAsideFiles().size(), anySetAside ? 1 : 0);

    // A start on the file the first one wrote, and its close: nothing more is set aside.
    {
        StandaloneSettingsFile again (settings.file, std::nullopt);
        again.onValuesSetAside = [&] (const StandaloneSettingsFile::SetAside&) { ++timesTold; };
        EXPECT_TRUE (again.setAsideValuesThatDoNotFit().wasOk());
        again.getSettings().setValue ("windowX", 125);
        EXPECT_TRUE (again.save().wasOk());
    }

    EXPECT_EQ (timesTold, anySetAside ? 1 : 0);
    EXPECT_EQ (settings.setAsideFiles().size(), anySetAside ? 1 : 0);
    EXPECT_EQ (settings.folder.getNumberOfChildFiles (juce::File::findFiles), anySetAside ? 2 : 1);
    EXPECT_EQ (gainTheStartGives (StandaloneSettingsCheck::read (settings.file).values), 4.0f);

    // The user is told which value, and why.
    if (anySetAside)
    {
        const auto message = StandaloneSettingsFile::describe (told, settings.file);

        for (const auto& key : setAsideKeys)
            EXPECT_TRUE (message.contains ("\"" + key + "\"")) << message;

        for (const auto& part : told.parts)
            EXPECT_TRUE (message.contains (part)) << message;

        EXPECT_TRUE (message.contains (told.file.getFullPathName())) << message;
        EXPECT_FALSE (message.contains ("not XML the program can read")) << message;
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, StandaloneSettingsStart, ::testing::ValuesIn (startCases));

// The reasons the user reads for a value the start could not read name what is in it, and
// nothing that is not.
TEST (StandaloneSettingsStartReasons, NameWhatMakesAValueUnreadable)
{
    const std::pair<juce::String, const char*> cases[] =
    {
        { "<VALUE name=\"x\">" + neverReturns + "</VALUE>", "holds an XML processing instruction, which the framework's XML reader may never return from" },
        { elementsWithAttributes ("x", 2000), "holds more XML elements than the program reads (512 in a file)" },
        { "<VALUE name=\"x\">" + juce::String::repeatedString ("<a>", 40) + juce::String::repeatedString ("</a>", 40) + "</VALUE>",
          "holds XML nested deeper than the program reads (32 levels in a file)" },
        { "<VALUE name=\"x\">" + juce::String::repeatedString ("<a>", 10) + "<?pi?><b/>" + juce::String::repeatedString ("<a>", 30)
              + juce::String::repeatedString ("</a>", 40) + "</VALUE>",
          "holds XML nested deeper than the program reads (32 levels in a file)" },
        { entities ("x", entitiesAtTheBound + 1), "holds XML whose entities cost more to read than the program allows in a file" },
        { "<VALUE name=\"x\"><a>t<b><c/></b></a></VALUE>", "holds XML the framework cannot read back" },
        { juce::String::fromUTF8 ("<VALUE name=\"x\"><\xc3\xa9/></VALUE>"), "holds an XML tag with a character outside ASCII outside its quoted values" },
        { "<VALUE name=\"x\" val=\"x & y\"/>", "holds an '&' that begins no XML entity" },
        { "<VALUE name=\"x\">R & B</VALUE>", "holds an '&' that begins no XML entity" },
        { "<VALUE name=\"x\"><!DOCTYPE a><a/></VALUE>", "holds an XML declaration of a kind the program does not read" },
        { "<VALUE name=\"x\"><a b=\"1\" <c/></a></VALUE>", "holds an XML tag with a '<' inside it" },
        { "<VALUE name=\"x\"><b></c><d/></b></VALUE>", "holds an XML end tag that closes no element" },
        { "<VALUE name=\"x\"><b></VALUE>", "holds an XML element that is never closed" },
        { "<VALUE name=\"x\" val=\"1\">", "is an XML element that is never closed" },
        { "<VALUE name=\"x\" val=1/>", "holds an XML tag that is not well formed" },
        { "<VALUE name=\"x\"><a b=\"1\">t</b></VALUE>", "holds an XML end tag that closes no element" },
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
// session to take: the file is set aside whole, and the user told why; so it is where what
// cannot be read names no key and may have held the session, and where nothing else would
// tell the user that the file is not taken as it stands.
TEST (StandaloneSettingsStartReasons, AFileWithoutAReadableStateIsUnreadableWhole)
{
    const std::pair<juce::String, const char*> cases[] =
    {
        { "<PROPERTIES>" + session() + "<VALUE name=\"filterState\" val=\"-1.AAAA\"/>" + elementsWithAttributes ("x", 2000) + "</PROPERTIES>",
          "the plug-in's state in it is damaged" },
        { "<PROPERTIES><VALUE name=\"filterState\">" + neverReturns + "</VALUE>" + elementsWithAttributes ("x", 2000) + "</PROPERTIES>",
          "the plug-in's state in it holds an XML processing instruction, which the framework's XML reader may never return from" },
        { "<PROPERTIES>" + session().replace ("<VALUE name=\"filterState\" val=\"", "<VALUE name=\"filterState\" val=\"1") + "</PROPERTIES>",
          "the plug-in's state in it is damaged" },
        { "<PROPERTIES><VALUE name=\"filterState\" val=\"" + stateWithGain (4.0f) + "\">" + defaultAudioSetup + "</PROPERTIES>",
          "the plug-in's state in it is an XML element that is never closed" },
        { "<SETTINGS>" + session() + "</SETTINGS>", "it holds no settings" },
        { "<!DOCTYPE PROPERTIES [<!ENTITY s \"" + stateWithGain (4.0f) + "\">]><PROPERTIES><VALUE name=\"filterState\" val=\"&s;\"/></PROPERTIES>",
          "the plug-in's state in it holds an entity that the file's document type may declare, which the program does not read" },
        { "<PROPERTIES><!-- " + session(), "it ends inside an XML element, as if cut off" },
        { "<PROPERTIES><VALUE val=1 name=\"filterState\" val=\"" + stateWithGain (4.0f) + "\"/></PROPERTIES>",
          "it holds an XML tag that is not well formed" },
        { "<PROPERTIES></x><VALUE name=\"windowX\" val=\"12\"/></PROPERTIES>", "it holds an XML end tag that closes no element" },
        { "<PROPERTIES>" + juce::String::repeatedString ("<a>", 20000), "it holds XML nested deeper than the program reads (32 levels in a file)" },
    };

    for (const auto& [text, why] : cases)
    {
        SCOPED_TRACE (text.substring (0, 120));
        const auto reading = StandaloneSettingsCheck::read (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
        EXPECT_EQ (reading.whyUnreadable, why);
        EXPECT_EQ (reading.values.size(), 0);
        EXPECT_TRUE (reading.unreadable.empty());
    }

    // A file the program cannot read is never written over.
    const SettingsHome settings;
    ASSERT_TRUE (settings.file.replaceWithText (cases[0].first));
    const auto before = settings.file.loadFileAsString();
    StandaloneSettingsFile file (settings.file, std::nullopt);
    file.getSettings().setValue ("filterState", stateWithGain (2.0f));
    EXPECT_TRUE (file.save().failed());
    EXPECT_EQ (settings.file.loadFileAsString(), before);
}

// A file of more values than the program reads one by one, the session after them: the session
// is taken wherever it stands, the values past the bound are set aside by key as they stood
// (past a second bound as one part), those read and not kept are set aside as read, and no
// value is lost: each one is in the next file or in the file set aside.
TEST (StandaloneSettingsStartReasons, MoreValuesThanTheProgramReadsCostNeitherTheSessionNorAValue)
{
    using Check = StandaloneSettingsCheck;

    struct Case
    {
        const char* what;
        int values;
        bool partPastTheKeys;       // past both bounds, the rest is set aside as one part
    };

    const Case cases[] =
    {
        { "520 small values before the session", 520, false },
        { "6,000 small values before the session", 6000, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const SettingsHome settings;
        juce::String values;

        for (int i = 0; i < c.values; ++i)
            values << "<VALUE name=\"v" << i << "\" val=\"" << i << "\"/>\n";

        ASSERT_TRUE (settings.file.replaceWithText ("<PROPERTIES>\n" + values + session() + "</PROPERTIES>\n", false, false, "\n"));

        auto reading = Check::read (settings.file);
        ASSERT_EQ (reading.whyUnreadable, "");
        EXPECT_EQ (gainTheStartGives (reading.values), 4.0f);
        EXPECT_EQ (reading.values["windowX"], "124");

        // Past the bound, by key, as they stood.
        const auto pastTheBound = juce::jmin (c.values, Check::maxValuesReadOneByOne + Check::maxValuesSetAsideOneByOne) - Check::maxValuesReadOneByOne;
        ASSERT_EQ (reading.unreadable.size(), (size_t) pastTheBound + (c.partPastTheKeys ? 1 : 0));

        for (int i = 0; i < pastTheBound; ++i)
        {
            const auto& value = reading.unreadable[(size_t) i];
            const juce::String key ("v" + juce::String (Check::maxValuesReadOneByOne + i));
            ASSERT_EQ (value.key, key);
            EXPECT_EQ (value.why, "is past the 512 values the program reads in a file");
            EXPECT_EQ (value.element.toString(), "<VALUE name=\"" + key + "\" val=\"" + key.substring (1) + "\"/>");
        }

        if (c.partPastTheKeys)
        {
            const auto& part = reading.unreadable.back();
            EXPECT_EQ (part.key, "");
            EXPECT_EQ (part.part, "the values from line " + juce::String (2 + Check::maxValuesReadOneByOne + Check::maxValuesSetAsideOneByOne) + " on");
            EXPECT_TRUE (part.element.toString().startsWith ("<VALUE name=\"v4608\"")) << part.element.toString().substring (0, 40);
        }

        StandaloneSettingsFile::SetAside told;

        {
            StandaloneSettingsFile start (settings.file, std::move (reading), std::nullopt);
            start.onValuesSetAside = [&] (const StandaloneSettingsFile::SetAside& setAside) { told = setAside; };
            ASSERT_TRUE (start.setAsideValuesThatDoNotFit().wasOk());
        }

        const auto next = Check::read (settings.file);
        ASSERT_EQ (next.whyUnreadable, "");
        EXPECT_TRUE (next.isTakenWhole);
        EXPECT_EQ (gainTheStartGives (next.values), 4.0f);

        const juce::PropertiesFile setAside (told.file, {});
        int kept = 0;

        for (int i = 0; i < c.values; ++i)
        {
            const juce::String key ("v" + juce::String (i));
            const auto isKept = next.values.containsKey (key);
            kept += isKept ? 1 : 0;
            ASSERT_NE (isKept, setAside.containsKey (key)) << key;
            ASSERT_EQ (isKept ? next.values[key] : setAside.getValue (key), juce::String (i)) << key;
        }

        EXPECT_GT (kept, 400);
        EXPECT_EQ (told.parts.size(), c.partPastTheKeys ? 1 : 0);
        EXPECT_TRUE (StandaloneSettingsFile::describe (told, settings.file).contains ("\"v512\" (it is past the 512 values the program reads in a file)"));
    }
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

namespace
{
    // The start and a run as the application makes them: a file it cannot read at all is set
    // aside whole and the settings are written new, no more open than it was; what it cannot
    // read or has no room for is set aside; the framework then sets its audio setup (one of 600
    // MIDI inputs has no room in the file) and the plug-in's state, which are written.
    void startAndRun (const juce::File& file, int midiInputs)
    {
        auto reading = StandaloneSettingsCheck::read (file);
        std::unique_ptr<StandaloneSettingsFile> settings;

        if (reading.whyUnreadable.isEmpty())
        {
            settings = std::make_unique<StandaloneSettingsFile> (file, std::move (reading), std::nullopt);
        }
        else
        {
            const auto setAsideAs = StandaloneSettingsCheck::setAside (file);
            ASSERT_NE (setAsideAs, juce::File());
            settings = std::make_unique<StandaloneSettingsFile> (file, StandaloneSettingsCheck::read (file), std::nullopt);
            settings->keepAsPrivateAs (setAsideAs);
        }

        ASSERT_TRUE (settings->setAsideValuesThatDoNotFit().wasOk());
        settings->getSettings().setValue ("audioSetup", audioSetupWithMidiInputs (midiInputs));
        settings->getSettings().setValue ("filterState", stateWithGain (2.0f));
        const auto saved = settings->save();
        ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();
    }

    // What the process gives a file it makes.
    mode_t newFileMode (const SettingsHome& settings)
    {
        const auto probe = settings.home.folder.getChildFile ("probe");
        probe.create();
        return modeOf (probe);
    }
}

// Beside a private settings file, every file the program writes is private too: what it sets
// aside (a value the start could not read, one with no room, a file of values set aside by an
// earlier version and given back), the whole file the start could not read, and the settings
// file written in its place, with what is set aside while there is none.
TEST (StandaloneSettingsStartReasons, EveryFileBesideTheSettingsIsAsPrivateAsTheSettings)
{
    struct Case
    {
        const char* what;
        juce::String text;
        bool setAsideWhole;
        bool setAsideEarlierOpenToAll;      // the start is run once before, and what it set aside opened up
    };

    const Case cases[] =
    {
        { "a value the start cannot read", "<PROPERTIES>" + session() + elementsWithAttributes ("x", 2000) + "</PROPERTIES>", false, false },
        { "a value there is no room for", "<PROPERTIES>" + session() + elementsWithAttributes ("x", 510) + "</PROPERTIES>", false, false },
        { "a value the start cannot read, set aside as before by an earlier version, open to all",
          "<PROPERTIES>" + session() + elementsWithAttributes ("x", 2000) + "</PROPERTIES>", false, true },
        { "a file the start cannot read", "<PROPERTIES><VALUE name=\"filterState\" val=\"-1.AAAA\"/></PROPERTIES>", true, false },
    };

    for (const auto& c : cases)
    {
        for (const mode_t mode : { 0600u, 0640u })
        {
            SCOPED_TRACE (juce::String (c.what) + ", mode " + juce::String (mode == 0600u ? "0600" : "0640"));
            const SettingsHome settings;
            const auto writeTheFile = [&]
            {
                ASSERT_TRUE (settings.file.replaceWithText (c.text));
                ASSERT_EQ (::chmod (settings.file.getFullPathName().toRawUTF8(), mode), 0);
            };

            writeTheFile();

            // Set aside while there is no settings file, after the whole file was: an audio setup
            // with no room in the file.
            const auto midiInputs = c.setAsideWhole ? 600 : 2;

            if (c.setAsideEarlierOpenToAll)
            {
                startAndRun (settings.file, midiInputs);
                ASSERT_EQ (settings.setAsideFiles().size(), 1);
                ASSERT_EQ (::chmod (settings.setAsideFiles()[0].getFullPathName().toRawUTF8(), 0644), 0);
                writeTheFile();
            }

            startAndRun (settings.file, midiInputs);

            // What is made new gets what the process gives a file, less what the settings lack;
            // a file moved aside keeps its own, and so does the settings file.
            const auto madeNew = mode & newFileMode (settings);
            const auto setAside = settings.setAsideFiles();
            ASSERT_EQ (setAside.size(), 1);
            EXPECT_EQ (modeOf (setAside[0]), madeNew);
            EXPECT_EQ (modeOf (settings.file), c.setAsideWhole ? madeNew : mode);

            const auto unreadable = settings.folder.findChildFiles (juce::File::findFiles, false, "*.unreadable");
            ASSERT_EQ (unreadable.size(), c.setAsideWhole ? 1 : 0);

            if (c.setAsideWhole)
            {
                EXPECT_EQ (modeOf (unreadable[0]), mode);
            }

            // Nothing else is there, and nothing is more open than the settings were.
            EXPECT_EQ (settings.folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles), c.setAsideWhole ? 3 : 2);

            for (const auto& file : settings.folder.findChildFiles (juce::File::findFiles, false))
                EXPECT_EQ (modeOf (file) & ~mode, 0u) << file.getFileName();
        }
    }
}

// While the settings are written, the file that takes their place holds them before it does:
// from the moment it is made it is no more open than the settings (a file opened while it is
// more open can be read through once the settings are in it). Watched as the folder changes,
// until the file being written is seen, or a minute.
TEST (StandaloneSettingsStartReasons, TheFileThatTakesTheSettingsPlaceIsNeverMoreOpen)
{
    const SettingsHome settings;
    constexpr int valueBytes = 8 * 1024 * 1024;
    ASSERT_TRUE (settings.file.replaceWithText ("<PROPERTIES>" + session() + "<VALUE name=\"otherTool\" val=\""
                                                + juce::String::repeatedString ("x", valueBytes) + "\"/></PROPERTIES>"));
    ASSERT_EQ (::chmod (settings.file.getFullPathName().toRawUTF8(), 0600), 0);

    const auto watch = ::inotify_init1 (IN_NONBLOCK);
    ASSERT_GE (watch, 0);
    ASSERT_GE (::inotify_add_watch (watch, settings.folder.getFullPathName().toRawUTF8(), IN_CREATE | IN_MODIFY), 0);

    std::atomic<bool> done { false };
    std::atomic<int> seen { 0 };
    std::vector<mode_t> modes;

    std::thread watcher ([&]
    {
        alignas (struct inotify_event) char buffer[4096];

        while (! done)
        {
            pollfd ready { watch, POLLIN, 0 };

            if (::poll (&ready, 1, 50) <= 0)
                continue;

            for (auto n = ::read (watch, buffer, sizeof (buffer)); n > 0; n = ::read (watch, buffer, sizeof (buffer)))
            {
                for (char* at = buffer; at < buffer + n;)
                {
                    const auto* event = reinterpret_cast<const struct inotify_event*> (at);
                    at += sizeof (struct inotify_event) + event->len;
                    struct stat info {};

                    if (event->len == 0 || settings.folder.getChildFile (event->name) == settings.file
                         || ::stat (settings.folder.getChildFile (event->name).getFullPathName().toRawUTF8(), &info) != 0)
                        continue;

                    modes.push_back (info.st_mode & 07777);
                    ++seen;
                }
            }
        }
    });

    {
        StandaloneSettingsFile file (settings.file, std::nullopt);
        const auto giveUpAt = juce::Time::getMillisecondCounter() + 60000;

        for (int write = 0; seen == 0 && juce::Time::getMillisecondCounter() < giveUpAt; ++write)
        {
            file.getSettings().setValue ("windowX", write);

            if (! file.save().wasOk())
                break;
        }
    }

    done = true;
    watcher.join();
    ::close (watch);

    ASSERT_GT (seen.load(), 0) << "the file being written was never seen";

    for (const auto mode : modes)
        EXPECT_EQ (mode & ~0600u, 0u) << std::oct << mode;

    EXPECT_EQ (modeOf (settings.file), 0600u);
}
