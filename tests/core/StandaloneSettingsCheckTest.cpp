// The Standalone's settings file, looked at before JUCE's holder reads it: files the program
// wrote are read, damaged ones are found and set aside, and whatever passes is safe for the
// framework's own reading (properties file, Base64, the plug-in's state).

#include "core/LumentropePluginInstance.h"
#include "core/StandaloneSettingsCheck.h"
#include "core/StandaloneSettingsFile.h"
#include "core/StateFormat.h"
#include "support/DamagedInputs.h"
#include "support/FileWriteFailures.h"
#include "support/MessageLoop.h"
#include "support/Mutation.h"
#include "support/SettingsValues.h"
#include "support/StateBlocks.h"
#include "support/TemporaryHome.h"
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace lmt::test;

namespace
{
    juce::MemoryBlock soundState()
    {
        LumentropePluginInstance instance;
        instance.getParams().setAutomatableParam (nullptr, EQ1_L_GAIN, 4.0f);
        return stateOf (instance);
    }

    struct SettingsFolder
    {
        SettingsFolder()    { folder.createDirectory(); }
        ~SettingsFolder()   { folder.deleteRecursively(); }

        juce::File write (const juce::String& text) const
        {
            file.replaceWithText (text);
            return file;
        }

        // A name of its own, not the first free one: the cases run as processes side by side,
        // and two that took the same folder deleted each other's file.
        const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                      .getChildFile ("lmt_standalone_settings_" + juce::Uuid().toString());
        const juce::File file = folder.getChildFile ("KV Lumentrope.settings");
    };

    // As JUCE's holder and window leave it when the program quits.
    juce::File writeAsTheFrameworkDoes (const juce::File& file, const juce::MemoryBlock& state)
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "KV Lumentrope";
        options.filenameSuffix = ".settings";
        juce::PropertiesFile properties (file, options);
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        setup.setAttribute ("audioOutputDeviceName", "default");
        properties.setValue ("audioSetup", &setup);
        properties.setValue ("shouldMuteInput", true);
        properties.setValue ("filterState", state.toBase64Encoding());
        properties.setValue ("windowX", 124);
        properties.setValue ("windowY", 132);
        properties.save();
        return file;
    }

    // A file of values set aside, read as the framework (or the user) reads it: the program
    // never reads it, and it holds values the program would not take.
    juce::PropertiesFile setAsideFile (const juce::File& file)
    {
        return juce::PropertiesFile (file, {});
    }

    juce::String withFilterState (const juce::String& value)
    {
        return damaged::standaloneSettings ({}, value);
    }

    // A settings file whose value holds its XML as the VALUE's element, as the framework writes it.
    juce::String valueAsElement (const juce::String& name, const juce::String& xml)
    {
        return "<PROPERTIES><VALUE name=\"" + name + "\">" + xml + "</VALUE></PROPERTIES>";
    }

    struct UnreadableSettings
    {
        const char* what;
        juce::String (*text) (const juce::MemoryBlock& state);
    };

    const UnreadableSettings unreadableSettings[] =
    {
        { "a negative state size",                  [] (auto&) { return withFilterState ("-1.AAAA"); } },
        { "a state size of two billion",            [] (auto&) { return withFilterState ("2000000000.AAAA"); } },
        { "a state size beyond an int",             [] (auto&) { return withFilterState ("99999999999999.AAAA"); } },
        { "fewer characters than the size needs",   [] (auto& s) { return withFilterState (s.toBase64Encoding().dropLastCharacters (1)); } },
        { "more characters than the size needs",    [] (auto& s) { return withFilterState (s.toBase64Encoding() + "AAAA"); } },
        { "a character outside the alphabet",       [] (auto& s) { return withFilterState (s.toBase64Encoding().replaceSection (20, 1, "=")); } },
        { "no size at all",                         [] (auto&) { return withFilterState ("AAAAAAAA"); } },
        { "a state that is no state",               [] (auto&) { juce::MemoryBlock junk ("not a state of this plug-in", 27); return withFilterState (junk.toBase64Encoding()); } },
        { "a state cut short",                      [] (auto& s) { juce::MemoryBlock cut (s.getData(), s.getSize() / 2); return withFilterState (cut.toBase64Encoding()); } },
        { "a state that is XML",                    [] (auto&) { return juce::String ("<PROPERTIES><VALUE name=\"filterState\"><a b=\"1.5\"/></VALUE></PROPERTIES>"); } },
        { "XML nested 20,000 deep",                 [] (auto&) { return "<PROPERTIES>" + juce::String::repeatedString ("<a>", 20000); } },
        { "XML cut off",                            [] (auto& s) { return damaged::standaloneSettings (s).dropLastCharacters (40); } },
        { "an entity that expands itself",          [] (auto&) { return juce::String ("<!DOCTYPE x [<!ENTITY a \"&a;&a;\">]><PROPERTIES><VALUE name=\"&a;\"/></PROPERTIES>"); } },
        { "an element after text, holding one",     [] (auto&) { return valueAsElement ("x", "<a>t<b><c/></b></a>"); } },
        { "an element after text, ending in one",   [] (auto&) { return valueAsElement ("x", "<a>t<b>u<c/></b></a>"); } },
        { "an element after text, long attributes", [] (auto&) { return valueAsElement ("audioSetup", "<a>t<b c=\"" + juce::String::repeatedString ("c", 60) + "\" d=\"1\"/></a>"); } },
        { "another root element",                   [] (auto&) { return juce::String ("<SETTINGS><VALUE name=\"x\" val=\"1\"/></SETTINGS>"); } },
        { "no XML at all",                          [] (auto&) { return juce::String ("filterState=1.AAAA"); } },
        { "nothing at all",                         [] (auto&) { return juce::String(); } },
    };

    void PrintTo (const UnreadableSettings& c, std::ostream* os)     { *os << c.what; }

    class UnreadableStandaloneSettings  : public ::testing::TestWithParam<UnreadableSettings> {};
}

//==============================================================================
TEST (StandaloneSettings, AFileTheProgramWroteIsReadAndNoFileIsNoProblem)
{
    const SettingsFolder settings;
    EXPECT_EQ (StandaloneSettingsCheck::whyUnreadable (settings.file), "");

    const auto state = soundState();
    writeAsTheFrameworkDoes (settings.file, state);
    EXPECT_EQ (StandaloneSettingsCheck::whyUnreadable (settings.file), "");

    settings.write (damaged::standaloneSettings (state));
    EXPECT_EQ (StandaloneSettingsCheck::whyUnreadable (settings.file), "");

    settings.write (withFilterState (juce::MemoryBlock().toBase64Encoding()));    // an empty state
    EXPECT_EQ (StandaloneSettingsCheck::whyUnreadable (settings.file), "");

    settings.write ("<PROPERTIES><VALUE name=\"windowX\" val=\"10\"/></PROPERTIES>");
    EXPECT_EQ (StandaloneSettingsCheck::whyUnreadable (settings.file), "");
}

TEST_P (UnreadableStandaloneSettings, AreFoundBeforeTheFrameworkReadsThem)
{
    const auto& c = GetParam();
    const SettingsFolder settings;
    settings.write (c.text (soundState()));
    EXPECT_NE (StandaloneSettingsCheck::whyUnreadable (settings.file), "") << c.what;
}

INSTANTIATE_TEST_SUITE_P (Cases, UnreadableStandaloneSettings, ::testing::ValuesIn (unreadableSettings));

TEST (StandaloneSettings, AFolderOrAnOversizedFileIsUnreadable)
{
    const SettingsFolder settings;
    settings.file.createDirectory();
    EXPECT_EQ (StandaloneSettingsCheck::whyUnreadable (settings.file), "it is a folder");
    settings.file.deleteRecursively();

    {
        juce::FileOutputStream out (settings.file);
        out << "<PROPERTIES>";
        out.setPosition (StandaloneSettingsCheck::maxFileBytes);
        out << "</PROPERTIES>";
    }

    EXPECT_TRUE (StandaloneSettingsCheck::whyUnreadable (settings.file).startsWith ("it is larger than"));
    settings.file.deleteFile();

    // Reading a pipe would wait for a writer before the window ever opens.
    ASSERT_EQ (::mkfifo (settings.file.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (StandaloneSettingsCheck::whyUnreadable (settings.file), "it is not a regular file");
}

namespace
{
    // A settings file whose value name holds elements nested levels deep, escaped as XML
    // text in an attribute (&lt;a&gt;) or plain (<a>).
    juce::String nestedValue (const juce::String& name, int levels, bool escaped)
    {
        const auto open = escaped ? juce::String ("&lt;a&gt;") : juce::String ("<a>");
        const auto close = escaped ? juce::String ("&lt;/a&gt;") : juce::String ("</a>");
        return "<PROPERTIES><VALUE name=\"" + name + "\" val=\"" + juce::String::repeatedString (open, levels)
                 + juce::String::repeatedString (close, levels) + "\"/></PROPERTIES>";
    }
}

// The framework parses the audio setup once more as XML, with its own parser, when the window
// opens: one nested deeper than that can go is a value the start cannot read, however it is
// written, and it is set aside by its key, as it stood. Any other value the program parses only
// through its bounded parser, which keeps what it does not take as text: it is taken as it
// is, unless the file itself costs too much to read (the escaped form's entities), when it too
// is set aside by its key. The plug-in's state is no XML at all: without it the file is
// unreadable.
TEST (StandaloneSettings, AValueHoldingXmlTooDeepIsUnreadableOnlyWhereItIsReadAsXml)
{
    const SettingsFolder settings;

    for (auto* name : { "audioSetup", "filterState", "lastStateFile", "windowX", "windowY", "shouldMuteInput", "somethingElse" })
    {
        for (const auto& [levels, escaped] : { std::pair (30000, true), std::pair (30000, false), std::pair (40, true), std::pair (40, false) })
        {
            SCOPED_TRACE (juce::String (name) + " " + juce::String (levels) + (escaped ? " escaped" : " plain"));
            const auto text = nestedValue (name, levels, escaped);
            settings.write (text);
            const auto reason = StandaloneSettingsCheck::whyUnreadable (settings.file);
            const auto reading = StandaloneSettingsCheck::read (settings.file);

            if (juce::String (name) == "filterState")
            {
                EXPECT_NE (reason, "");
                EXPECT_NE (reading.whyUnreadable, "");
                continue;
            }

            ASSERT_EQ (reading.whyUnreadable, "");
            const auto isReadAsXml = juce::String (name) == "audioSetup";

            if (isReadAsXml || (levels == 30000 && escaped))
            {
                EXPECT_NE (reason, "");
                EXPECT_FALSE (reading.isTakenWhole);
                EXPECT_FALSE (reading.values.containsKey (name));
                ASSERT_EQ (reading.unreadable.size(), (size_t) 1);
                EXPECT_EQ (reading.unreadable[0].key, name);
                const auto element = text.fromFirstOccurrenceOf ("<PROPERTIES>", false, false).upToLastOccurrenceOf ("</PROPERTIES>", false, false);
                EXPECT_TRUE (reading.unreadable[0].element == juce::MemoryBlock (element.toRawUTF8(), element.getNumBytesAsUTF8()));

                if (isReadAsXml && ! (levels == 30000 && escaped))
                {
                    EXPECT_EQ (reason, "its value \"audioSetup\" holds XML nested deeper than the program reads (32 levels in a file)");
                    EXPECT_EQ (reading.unreadable[0].why, "holds XML nested deeper than the program reads (32 levels in a file)");
                }
            }
            else
            {
                EXPECT_EQ (reason, "");
                EXPECT_TRUE (reading.isTakenWhole);
                EXPECT_TRUE (reading.unreadable.empty());
                EXPECT_EQ (reading.values[name], juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels));
            }
        }

        // Nested as deep as a real value goes, it is read (the state is no XML at all).
        settings.write (nestedValue (name, 8, true));

        if (juce::String (name) != "filterState")
        {
            EXPECT_EQ (StandaloneSettingsCheck::whyUnreadable (settings.file), "") << name;
        }
    }

    // Values as the program keeps them: an audio setup as escaped text, a path with an
    // ampersand (no XML in it, whatever follows the ampersand), a "<" that starts nothing.
    settings.write ("<PROPERTIES><VALUE name=\"audioSetup\" val=\"&lt;DEVICESETUP deviceType=&quot;ALSA&quot; "
                    "audioOutputDeviceName=&quot;R&amp;amp;B out&quot;/&gt;\"/>"
                    "<VALUE name=\"lastStateFile\" val=\"/home/me/R&amp;B &amp;c/state.xml\"/>"
                    "<VALUE name=\"somethingElse\" val=\"&lt;3\"/></PROPERTIES>");
    EXPECT_EQ (StandaloneSettingsCheck::whyUnreadable (settings.file), "");
}

// The framework decodes bytes that are no UTF-8 into other characters (0xbc and 0xbe into '<'
// and '>', 0xa6 into '&', also after a leading byte that does not take them): the bounds on the
// bytes would not be those on what it parses, so a file that is no UTF-8 is unreadable. UTF-8
// beyond ASCII is read.
TEST (StandaloneSettings, AFileThatIsNoUtf8IsUnreadable)
{
    const SettingsFolder settings;

    const auto repeated = [] (const char* start, const char* part, size_t partSize, int times, const char* end)
    {
        juce::MemoryOutputStream out;
        out << start;

        for (int i = 0; i < times; ++i)
            out.write (part, partSize);

        out << end;
        return out.getMemoryBlock();
    };

    const std::pair<const char*, juce::MemoryBlock> cases[] =
    {
        { "elements nested 20,000 deep between the values", repeated ("<PROPERTIES>", "\xbc" "a" "\xbe", 3, 20000, "") },
        { "elements nested 20,000 deep in a value", repeated ("<PROPERTIES><VALUE name=\"x\" val=\"", "\xbc" "a" "\xbe", 3, 20000, "\"/></PROPERTIES>") },
        { "2.4 million entities in a value", repeated ("<PROPERTIES><VALUE name=\"x\" val=\"", "\xa6" "amp;", 5, 2400000, "\"/></PROPERTIES>") },
        { "a quote taken by a leading byte", repeated ("<PROPERTIES><VALUE name=\"x\" val=\"\xe4", "\"/><a b=\"", 8, 1, "\"/></PROPERTIES>") },
        { "an overlong '<'", repeated ("<PROPERTIES><VALUE name=\"x\" val=\"", "\xc0\xbc", 2, 1, "\"/></PROPERTIES>") },
        { "a stray byte", repeated ("<PROPERTIES><VALUE name=\"x\" val=\"a", "\x80", 1, 1, "b\"/></PROPERTIES>") },
        { "a character cut short at the end", repeated ("<PROPERTIES><VALUE name=\"x\" val=\"a\"/></PROPERTIES>", "\xe2\x82", 2, 1, "") },
    };

    for (const auto& [what, text] : cases)
    {
        ASSERT_TRUE (settings.file.replaceWithData (text.getData(), text.getSize()));
        EXPECT_EQ (StandaloneSettingsCheck::whyUnreadable (settings.file), "it is not UTF-8 text") << what;
    }

    const juce::String accented (juce::CharPointer_UTF8 ("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9"));
    settings.write ("<PROPERTIES><VALUE name=\"x\" val=\"" + accented + "\"/></PROPERTIES>");
    EXPECT_EQ (StandaloneSettingsCheck::whyUnreadable (settings.file), "");
    EXPECT_EQ (StandaloneSettingsFile (settings.file).getSettings().getValue ("x"), accented);
}

// The framework reads a value's element back as one line, and ends the program where an
// element that follows text would need a line break (the cases above): an element after text
// that it writes on one line is read, and written back so that the next start reads it.
TEST (StandaloneSettings, AnElementAfterTextIsReadWhereTheFrameworkWritesItOnOneLine)
{
    const SettingsFolder settings;

    for (auto* xml : { "<a>t<b/></a>", "<a>t<b c=\"1\" d=\"2\"/>u</a>", "<a>t<b>u<c/>v</b>w</a>", "<a><b><c/></b>t</a>" })
    {
        SCOPED_TRACE (xml);
        settings.write (valueAsElement ("x", xml));
        ASSERT_EQ (StandaloneSettingsCheck::whyUnreadable (settings.file), "");

        juce::PropertiesFile framework (settings.file, {});
        const auto value = framework.getValue ("x");
        ASSERT_NE (juce::parseXML (value), nullptr);
        EXPECT_TRUE (juce::parseXML (value)->isEquivalentTo (juce::parseXML (juce::String (xml)).get(), false)) << value;

        {
            StandaloneSettingsFile file (settings.file);
            file.getSettings().setValue ("windowX", 10);
            ASSERT_TRUE (file.save().wasOk());
        }

        EXPECT_EQ (StandaloneSettingsCheck::whyUnreadable (settings.file), "");
        EXPECT_EQ (juce::PropertiesFile (settings.file, {}).getValue ("x"), value);
    }
}

// Entities cost the framework's parser the square of a value's length: a file of them is
// unreadable at once (it delayed the start by minutes), whichever value holds them; a value
// with as many entities as a real one is read.
TEST (StandaloneSettings, AFileOfEntitiesIsUnreadableAtOnce)
{
    const SettingsFolder settings;
    const auto amps = juce::String::repeatedString ("&amp;", 2400000);

    for (auto* name : { "audioSetup", "lastStateFile", "somethingElse" })
    {
        settings.write ("<PROPERTIES><VALUE name=\"" + juce::String (name) + "\" val=\"" + amps + "\"/></PROPERTIES>");
        EXPECT_EQ (StandaloneSettingsCheck::whyUnreadable (settings.file),
                   "it holds XML whose entities cost more to read than the program allows in a file") << name;
    }

    // The same count of entities spread over many short values would cost nothing, but no
    // file the program writes comes near it either: the budget is for the whole file.
    const auto text = juce::String::repeatedString ("&amp;", 1000);
    EXPECT_TRUE (StateFormat::isXmlSafeToParse (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    const auto value = "<a b=\"" + text + "\"/>";
    EXPECT_TRUE (StateFormat::isXmlSafeToParse (value.toRawUTF8(), value.getNumBytesAsUTF8()));

    juce::uint64 left = 1000 * (juce::uint64) (text.length() + 2) - 1;
    EXPECT_FALSE (StateFormat::isXmlSafeToParse (value.toRawUTF8(), value.getNumBytesAsUTF8(), left));
}

// The program writes a value that is XML as the framework does, as the value's element, and
// leaves out a value it cannot parse safely (the framework would run out of stack on it) nor
// write as text within what the next start reads, naming it.
TEST (StandaloneSettings, TheFileTextLeavesOutAValueTooDeepToParseAndNamesIt)
{
    juce::PropertySet values;
    const auto deep = juce::String::repeatedString ("<a>", 30000) + juce::String::repeatedString ("</a>", 30000);
    values.setValue ("somethingElse", deep);
    values.setValue ("audioSetup", "<DEVICESETUP deviceType=\"ALSA\"/>");
    values.setValue ("lastStateFile", "/home/me/R&B/state.xml");

    juce::StringArray leftOut;
    const auto text = StandaloneSettingsFile::toText (values.getAllProperties(), StandaloneSettingsCheck::maxFileBytes, &leftOut)
                          .value_or ("");
    EXPECT_FALSE (text.contains ("somethingElse")) << text.substring (0, 200);
    EXPECT_EQ (leftOut, juce::StringArray ("somethingElse"));
    EXPECT_TRUE (text.contains ("<DEVICESETUP deviceType=\"ALSA\"/>")) << text.substring (0, 200);
    EXPECT_TRUE (text.contains ("val=\"/home/me/R&amp;B/state.xml\"")) << text.substring (0, 200);
}

// The window position the framework's window reads: kept when it lies on a screen, replaced
// (both numbers) by the framework's "no position" when it lies on none or is no number the
// framework wrote, so that the window is centred as with none. The framework also reads
// through the set's fallback (the Standalone's common settings, the same file on Linux).
TEST (StandaloneSettings, AWindowPositionOffEveryScreenIsDropped)
{
    const juce::Array<juce::Rectangle<int>> screens { juce::Rectangle<int> (0, 0, 1400, 1000), juce::Rectangle<int> (1400, -200, 1920, 1080) };

    struct Case
    {
        const char* x;
        const char* y;
        bool kept;
    };

    const Case cases[] =
    {
        { "124", "132", true },                   // as the window left it
        { "0", "0", true },
        { "1399", "999", true },                  // the last pixel of the first screen
        { "3319", "-200", true },                 // on the second screen, above the first
        { "1400", "1000", false },                // just off both
        { "-1", "0", false },
        { "2147483647", "-2147483648", false },   // overflows the framework's rectangle sums
        { "-2147483648", "10", false },
        { "10", "2147483648", false },            // beyond an int
        { "99999999999", "10", false },
        { "12px", "10", false },
        { "", "10", false },
        { "+12", "10", false },
        { "1e3", "10", false },
        { "10", nullptr, false },                 // half a position
        { nullptr, "-2147483648", false },
    };

    for (auto inFallback : { false, true })
    {
        for (const auto& c : cases)
        {
            const auto what = juce::String (c.x != nullptr ? c.x : "none") + ", " + (c.y != nullptr ? c.y : "none")
                            + (inFallback ? " in the fallback" : "");
            juce::PropertySet fallback, settings;
            settings.setFallbackPropertySet (&fallback);
            auto& holder = inFallback ? fallback : settings;
            settings.setValue ("filterState", "0.");

            if (c.x != nullptr)
                holder.setValue ("windowX", c.x);

            if (c.y != nullptr)
                holder.setValue ("windowY", c.y);

            const auto position = StandaloneSettingsCheck::windowPositionOnScreen (settings, screens);
            EXPECT_EQ (position.has_value(), c.kept) << what;
            EXPECT_EQ (StandaloneSettingsCheck::dropWindowPositionOffScreen (settings, screens), ! c.kept) << what;
            EXPECT_EQ (settings.getValue ("filterState"), "0.") << what;

            if (c.kept)
            {
                EXPECT_EQ (*position, juce::Point<int> (juce::String (c.x).getIntValue(), juce::String (c.y).getIntValue())) << what;
                EXPECT_EQ (settings.getValue ("windowX"), c.x) << what;
                EXPECT_EQ (settings.getValue ("windowY"), c.y) << what;
            }
            else
            {
                EXPECT_EQ (settings.getValue ("windowX"), "-100") << what;
                EXPECT_EQ (settings.getValue ("windowY"), "-100") << what;
            }
        }
    }

    // No position at all: nothing to drop, nothing else touched.
    juce::PropertySet none;
    none.setValue ("shouldMuteInput", true);
    EXPECT_FALSE (StandaloneSettingsCheck::dropWindowPositionOffScreen (none, screens));
    EXPECT_EQ (none.getAllProperties().size(), 1);

    // No screen at all: no position is on one.
    juce::PropertySet anywhere;
    anywhere.setValue ("windowX", 10);
    anywhere.setValue ("windowY", 10);
    EXPECT_TRUE (StandaloneSettingsCheck::dropWindowPositionOffScreen (anywhere, {}));
}

TEST (StandaloneSettings, AnUnreadableFileIsSetAsideUnderANameNotTaken)
{
    const SettingsFolder settings;
    const juce::String damagedText ("<PROPERTIES><VALUE name=\"filterState\" val=\"-1.AAAA\"/></PROPERTIES>");

    settings.write (damagedText);
    const auto first = StandaloneSettingsCheck::setAside (settings.file);
    EXPECT_FALSE (settings.file.exists());
    EXPECT_EQ (first.getParentDirectory(), settings.folder);
    EXPECT_EQ (first.loadFileAsString(), damagedText);

    settings.write (damagedText + " ");
    const auto second = StandaloneSettingsCheck::setAside (settings.file);
    EXPECT_NE (second, first);
    EXPECT_EQ (second.loadFileAsString(), damagedText + " ");
    EXPECT_EQ (first.loadFileAsString(), damagedText);

    EXPECT_EQ (StandaloneSettingsCheck::setAside (settings.file), juce::File());    // nothing left to move
}

// Mutated settings files: what passes the check is safe for everything the framework's
// Standalone does with it at start (properties file, audio setup, Base64, the plug-in's
// state), and so is what the start reads from any file it takes, whole or value by value (the
// framework is handed those values); run under AddressSanitizer for the full count.
TEST (StandaloneSettings, MutatedFilesThatPassAreSafeForTheFrameworksReading)
{
    const SettingsFolder settings;
    const auto state = soundState();
    const auto seedFile = writeAsTheFrameworkDoes (settings.folder.getChildFile ("seed.settings"), state);
    juce::MemoryBlock seed;
    seedFile.loadFileAsData (seed);

    // The same beside values the start cannot read, so that it reads the file value by value.
    const auto besideUnreadable = seedFile.loadFileAsString().replace ("</PROPERTIES>", "<VALUE name=\"foo\"><r>" + juce::String::repeatedString ("<e/>", 1999)
                                                                        + "</r></VALUE><VALUE name=\"bar\"><P><?x?>a</P></VALUE></PROPERTIES>");
    const juce::MemoryBlock seeds[] = { seed, juce::MemoryBlock (besideUnreadable.toRawUTF8(), besideUnreadable.getNumBytesAsUTF8()) };

    const auto inputs = fuzzInputs (3000) / 10;
    juce::Random random (1117);
    LumentropePluginInstance instance;
    int readable = 0, takenByTheStart = 0;

    // As the framework's holder and window use the settings at start.
    const auto useAsTheFrameworkDoes = [&] (juce::PropertySet& properties)
    {
        properties.getXmlValue ("audioSetup");
        juce::MemoryBlock data;

        if (data.fromBase64Encoding (properties.getValue ("filterState")) && data.getSize() > 0)
            instance.setStateInformation (data.getData(), (int) data.getSize());

        // The window's position, as the framework's window places itself on the screen.
        const juce::Rectangle<int> screen (0, 0, 1400, 1000);
        StandaloneSettingsCheck::dropWindowPositionOffScreen (properties, { screen });

        if (StandaloneSettingsCheck::windowPositionOnScreen (properties, { screen }).has_value())
            screen.getIntersection ({ properties.getIntValue ("windowX"), properties.getIntValue ("windowY"), 1200, 800 });
    };

    for (int n = 0; n < inputs; ++n)
    {
        const auto mutated = mutate (seeds[n % 2], random);
        settings.file.replaceWithData (mutated.getData(), mutated.getSize());

        if (auto reading = StandaloneSettingsCheck::read (settings.file); reading.whyUnreadable.isEmpty())
        {
            ++takenByTheStart;
            juce::PropertySet properties;
            properties.getAllProperties() = reading.values;
            useAsTheFrameworkDoes (properties);
        }

        if (StandaloneSettingsCheck::whyUnreadable (settings.file).isNotEmpty())
            continue;

        ++readable;
        juce::PropertiesFile properties (settings.file, {});
        useAsTheFrameworkDoes (properties);
    }

    settle (instance.getParams());
    std::cout << "[ settings fuzz ] " << inputs << " mutated settings files, " << readable << " readable whole, "
              << takenByTheStart << " taken by the start" << std::endl;
    EXPECT_GT (readable, 0);
    EXPECT_GT (takenByTheStart, readable);
}

//==============================================================================
namespace
{
    // How a value at one of the bounds comes out of the program: written as the VALUE's
    // element (as the framework writes XML), kept as text (the whole file has no room for its
    // elements beside the program's own values, or it is no XML), set aside beside the file
    // (no room for it as text either), set aside at the start as it stood (the program cannot
    // read it even alone), or refused at the start with the whole file.
    enum class Outcome { element, text, setAside, setAsideAsItStood, refused };

    struct BoundPoint
    {
        int n;
        Outcome outcome;
    };

    struct BoundSweep
    {
        const char* what;
        juce::String (*file) (int n);
        const char* valueAtTheBound;     // the value whose form is checked
        std::vector<BoundPoint> points;
    };

    juce::String escapedForAttribute (const juce::String& text)
    {
        return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;");
    }

    juce::String valueElement (const juce::String& name, const juce::String& escapedText)
    {
        return "<VALUE name=\"" + name + "\" val=\"" + escapedText + "\"/>";
    }

    juce::String settingsOf (const juce::String& valueElements)
    {
        return "<PROPERTIES>" + valueElements + "</PROPERTIES>";
    }

    // One element holding n - 1 empty ones: n elements.
    juce::String elements (int n)
    {
        return "<r>" + juce::String::repeatedString ("<e/>", n - 1) + "</r>";
    }

    // An element with n distinct attribute names in descending order (the order that costs
    // the framework's sorted string pool most), each prefixed.
    juce::String attributeNames (int n, const juce::String& prefix)
    {
        juce::MemoryOutputStream out;
        out << "<a";

        for (int i = n; --i >= 0;)
            out << " " << prefix << juce::String (i).paddedLeft ('0', 5) << "=\"\"";

        out << "/>";
        return out.toUTF8();
    }

    // The largest n whose cost stays within the budget.
    int largestWithin (juce::uint64 budget, juce::uint64 (*cost) (juce::uint64 n))
    {
        juce::uint64 n = 1;

        while (cost (n + 1) <= budget)
            ++n;

        return (int) n;
    }

    // The text the framework writes for one value of n plain bytes: the bound on n is the
    // file size less that text's frame.
    int largestPlainValue()
    {
        juce::XmlElement doc ("PROPERTIES");
        auto* value = doc.createNewChildElement ("VALUE");
        value->setAttribute ("name", "foo");
        value->setAttribute ("val", "");
        return (int) (StandaloneSettingsCheck::maxFileBytes - (juce::int64) doc.toString().getNumBytesAsUTF8());
    }

    const int entitiesAtTheBound = largestWithin (StateFormat::maxEntityWork, [] (juce::uint64 n) { return n * (5 * n + 2); });
    const int accentsAtTheBound = largestWithin (StateFormat::maxEntityWork, [] (juce::uint64 n) { return n * (6 * n + 2); });
    const int plainBytesAtTheBound = largestPlainValue();

    // The same bounds for a value beside the room the file keeps for the program's own values:
    // the elements less <PROPERTIES> and the value's VALUE, the attribute names less the
    // program's (the VALUE's own among them), the entities and the bytes less theirs.
    using OwnRoom = StandaloneSettingsFile::OwnValuesRoom;
    constexpr int elementsBesideOwn = StateFormat::XmlBudget::maxElements - 2 - OwnRoom::elements;
    constexpr int namesBesideOwn = (int) StateFormat::XmlBudget::maxAttributeNames - OwnRoom::attributeNames;
    constexpr juce::uint64 entityWorkBesideOwn = StateFormat::maxEntityWork - OwnRoom::entityWork;
    const int entitiesBesideOwn = largestWithin (entityWorkBesideOwn, [] (juce::uint64 n) { return n * (5 * n + 2); });
    const int accentsBesideOwn = largestWithin (entityWorkBesideOwn, [] (juce::uint64 n) { return n * (6 * n + 2); });
    const int plainBytesBesideOwn = plainBytesAtTheBound - (int) OwnRoom::bytes;

    const BoundSweep boundSweeps[] =
    {
        { "XML nested n deep, escaped in the value",
          [] (int n) { return settingsOf (valueElement ("foo", escapedForAttribute (juce::String::repeatedString ("<a>", n)
                                                                                   + juce::String::repeatedString ("</a>", n)))); },
          "foo", { { 29, Outcome::element }, { 30, Outcome::element }, { 31, Outcome::text }, { 32, Outcome::text }, { 33, Outcome::text },
                   { 3000, Outcome::setAsideAsItStood } } },

        { "XML nested n deep, as the value's element",
          [] (int n) { return settingsOf ("<VALUE name=\"foo\">" + juce::String::repeatedString ("<a>", n)
                                          + juce::String::repeatedString ("</a>", n) + "</VALUE>"); },
          "foo", { { 29, Outcome::element }, { 30, Outcome::element }, { 31, Outcome::setAsideAsItStood } } },

        { "n elements in one value",
          [] (int n) { return settingsOf (valueElement ("foo", escapedForAttribute (elements (n)))); },
          "foo", { { elementsBesideOwn - 1, Outcome::element }, { elementsBesideOwn, Outcome::element }, { elementsBesideOwn + 1, Outcome::text },
                   { 510, Outcome::text }, { 512, Outcome::text }, { 513, Outcome::text }, { 2000, Outcome::setAsideAsItStood } } },

        { "n elements in each of two values",
          [] (int n) { return settingsOf (valueElement ("foo1", escapedForAttribute (elements (n)))
                                          + valueElement ("foo2", escapedForAttribute (elements (n)))); },
          "foo2", { { (elementsBesideOwn - 1) / 2 - 1, Outcome::element }, { (elementsBesideOwn - 1) / 2, Outcome::element },
                    { (elementsBesideOwn - 1) / 2 + 1, Outcome::text }, { 512, Outcome::text }, { 513, Outcome::text } } },

        { "n distinct attribute names in one value",
          [] (int n) { return settingsOf (valueElement ("foo", escapedForAttribute (attributeNames (n, "n")))); },
          "foo", { { namesBesideOwn - 1, Outcome::element }, { namesBesideOwn, Outcome::element }, { namesBesideOwn + 1, Outcome::text },
                   { 1024, Outcome::text }, { 1025, Outcome::text } } },

        // Unescaped in single quotes: the file itself has no entities, the program's text would.
        { "n distinct attribute names in each of two values",
          [] (int n) { return settingsOf ("<VALUE name=\"foo1\" val='" + attributeNames (n, "p") + "'/>"
                                          + "<VALUE name=\"foo2\" val='" + attributeNames (n, "q") + "'/>"); },
          "foo2", { { namesBesideOwn / 2 - 1, Outcome::element }, { namesBesideOwn / 2, Outcome::element }, { namesBesideOwn / 2 + 1, Outcome::text },
                    { 512, Outcome::text }, { 1024, Outcome::setAside } } },

        { "n values of 1,024 distinct attribute names each",
          [] (int n)
          {
              juce::String values;

              for (int i = 0; i < n; ++i)
                  values << "<VALUE name=\"v" << i << "\" val='" << attributeNames (1024, "v" + juce::String (i) + "_") << "'/>";

              return settingsOf (values);
          },
          "v0", { { 1, Outcome::text }, { 3, Outcome::text } } },

        { "n entities in a value",
          [] (int n) { return settingsOf (valueElement ("foo", juce::String::repeatedString ("&amp;", n))); },
          "foo", { { entitiesBesideOwn - 1, Outcome::text }, { entitiesBesideOwn, Outcome::text }, { entitiesBesideOwn + 1, Outcome::setAside },
                   { entitiesAtTheBound, Outcome::setAside }, { entitiesAtTheBound + 1, Outcome::setAsideAsItStood } } },

        // None in the file, one per character once written (the framework escapes every
        // character beyond ASCII).
        { "n accented letters in a value",
          [] (int n) { return settingsOf (valueElement ("foo", juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), n))); },
          "foo", { { accentsBesideOwn - 1, Outcome::text }, { accentsBesideOwn, Outcome::text }, { accentsBesideOwn + 1, Outcome::setAside },
                   { accentsAtTheBound, Outcome::setAside }, { accentsAtTheBound + 1, Outcome::setAside } } },

        // Written more compactly than the framework writes it (no header, no line breaks).
        { "a value of n plain bytes",
          [] (int n) { return settingsOf (valueElement ("foo", juce::String::repeatedString ("x", n))); },
          "foo", { { plainBytesBesideOwn, Outcome::text }, { plainBytesBesideOwn + 1, Outcome::setAside },
                   { plainBytesAtTheBound + 1, Outcome::setAside }, { (int) StandaloneSettingsCheck::maxFileBytes, Outcome::refused } } },
    };

    struct SettingsHome
    {
        const TemporaryHome home;
        const juce::File file = home.folder.getChildFile (".config/KV Lumentrope.settings");
    };

    // The program started on the file and ended: it reads the settings, sets aside what has no
    // room beside its own values, and writes them back as they are (a change made and undone
    // marks them for writing).
    juce::Result runTheProgramOnce (const juce::File& file)
    {
        StandaloneSettingsFile settings (file);

        if (const auto setAside = settings.setAsideValuesThatDoNotFit(); setAside.failed())
            return setAside;

        settings.getSettings().setValue ("changedAndUndone", 1);
        settings.getSettings().removeValue ("changedAndUndone");
        return settings.save();
    }

    juce::MemoryBlock contentOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }
}

// What the start takes is written so that the next start takes it, with every value in it: at
// and around each bound on the file (depth, elements, attribute names, entities, size), a value
// is written as its element while the whole file has room for it, as text beyond that, and a
// file whose values the program could not write back readably is refused at the start. The
// second writing gives the same file.
TEST (StandaloneSettings, EveryFileTheStartTakesIsWrittenSoThatTheNextStartTakesIt)
{
    const SettingsHome settings;
    ASSERT_TRUE (settings.file.getParentDirectory().createDirectory().wasOk());

    for (const auto& sweep : boundSweeps)
    {
        for (const auto& point : sweep.points)
        {
            SCOPED_TRACE (juce::String (sweep.what) + ", n = " + juce::String (point.n));
            ASSERT_TRUE (settings.file.replaceWithText (sweep.file (point.n)));
            const auto reason = StandaloneSettingsCheck::whyUnreadable (settings.file);

            if (point.outcome == Outcome::refused)
            {
                EXPECT_NE (reason, "");
                EXPECT_NE (StandaloneSettingsCheck::read (settings.file).whyUnreadable, "");
                continue;
            }

            // Out of the file at the start, kept beside it byte for byte; the next start takes
            // the file whole.
            if (point.outcome == Outcome::setAsideAsItStood)
            {
                EXPECT_NE (reason, "");
                const auto reading = StandaloneSettingsCheck::read (settings.file);
                ASSERT_EQ (reading.whyUnreadable, "");
                ASSERT_EQ (reading.unreadable.size(), (size_t) 1);
                EXPECT_EQ (reading.unreadable[0].key, sweep.valueAtTheBound);

                ASSERT_TRUE (runTheProgramOnce (settings.file).wasOk());
                EXPECT_EQ (StandaloneSettingsCheck::whyUnreadable (settings.file), "");
                EXPECT_FALSE (StandaloneSettingsFile (settings.file).getSettings().containsKey (sweep.valueAtTheBound));

                const auto setAsideAs = settings.file.getSiblingFile (settings.file.getFileName() + ".set-aside");
                const auto stood = sweep.file (point.n).fromFirstOccurrenceOf ("<PROPERTIES>", false, false)
                                                       .upToLastOccurrenceOf ("</PROPERTIES>", false, false);
                EXPECT_TRUE (setAsideAs.loadFileAsString().contains (stood));
                EXPECT_TRUE (reading.unreadable[0].element == juce::MemoryBlock (stood.toRawUTF8(), stood.getNumBytesAsUTF8()));
                setAsideAs.deleteFile();
                continue;
            }

            ASSERT_EQ (reason, "");
            const auto valueRead = StandaloneSettingsFile (settings.file).getSettings().getValue (sweep.valueAtTheBound);
            EXPECT_NE (valueRead, "");

            const auto written = runTheProgramOnce (settings.file);
            ASSERT_TRUE (written.wasOk()) << written.getErrorMessage();
            EXPECT_EQ (StandaloneSettingsCheck::whyUnreadable (settings.file), "");

            // Out of the file, kept beside it as it was read.
            const auto setAsideAs = settings.file.getSiblingFile (settings.file.getFileName() + ".set-aside");
            EXPECT_EQ (StandaloneSettingsFile (settings.file).getSettings().containsKey (sweep.valueAtTheBound),
                       point.outcome != Outcome::setAside);
            EXPECT_EQ (setAsideFile (setAsideAs).getValue (sweep.valueAtTheBound),
                       point.outcome == Outcome::setAside ? valueRead : juce::String());
            setAsideAs.deleteFile();

            if (point.outcome == Outcome::setAside)
                continue;

            // The value, in the form the bound leaves it.
            const auto xml = juce::parseXML (settings.file);
            ASSERT_NE (xml, nullptr);
            const auto* value = xml->getChildByAttribute ("name", sweep.valueAtTheBound);
            ASSERT_NE (value, nullptr);
            EXPECT_EQ (value->getFirstChildElement() != nullptr, point.outcome == Outcome::element);
            EXPECT_EQ (value->hasAttribute ("val"), point.outcome == Outcome::text);

            const auto firstWriting = contentOf (settings.file);
            EXPECT_TRUE (isSameSettingsValue (StandaloneSettingsFile (settings.file).getSettings().getValue (sweep.valueAtTheBound), valueRead));

            ASSERT_TRUE (runTheProgramOnce (settings.file).wasOk());
            EXPECT_EQ (StandaloneSettingsCheck::whyUnreadable (settings.file), "");
            EXPECT_TRUE (contentOf (settings.file) == firstWriting);
        }
    }
}

// The program's own values come beside the ones it read (its state, the last state file):
// where a foreign value would take the file past a bound beside them, that value is set aside
// beside the file, the user told its name, and the program's value is written; the next start
// takes the file.
TEST (StandaloneSettings, AForeignValueWithNoRoomBesideTheProgramsOwnIsSetAside)
{
    const SettingsHome settings;
    ASSERT_TRUE (settings.file.getParentDirectory().createDirectory().wasOk());
    const auto state = soundState().toBase64Encoding();
    const auto accented = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 200);

    struct Case
    {
        const char* what;
        juce::String file;
        const char* name;
        juce::String value;
    };

    const Case cases[] =
    {
        { "a plain value at the size bound, and the state",
          settingsOf (valueElement ("foo", juce::String::repeatedString ("x", plainBytesAtTheBound))),
          "filterState", state },
        { "accented letters at the entity bound, and a state file's path with some more",
          settingsOf (valueElement ("foo", juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), accentsAtTheBound))),
          "lastStateFile", "/home/" + accented + "/state.kvrp" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (settings.file.replaceWithText (c.file));
        ASSERT_EQ (StandaloneSettingsCheck::whyUnreadable (settings.file), "");
        const auto foreign = StandaloneSettingsFile (settings.file).getSettings().getValue ("foo");

        {
            StandaloneSettingsFile file (settings.file);
            StandaloneSettingsFile::SetAside told;
            file.onValuesSetAside = [&] (const StandaloneSettingsFile::SetAside& setAside) { told = setAside; };
            file.getSettings().setValue (c.name, c.value);
            const auto saved = file.save();
            ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();
            EXPECT_FALSE (file.needsToBeSaved());
            EXPECT_FALSE (file.getSettings().containsKey ("foo"));

            EXPECT_EQ (told.keys, juce::StringArray ("foo"));
            EXPECT_EQ (told.file, settings.file.getSiblingFile ("KV Lumentrope.settings.set-aside"));
            EXPECT_TRUE (setAsideFile (told.file).getValue ("foo") == foreign);

            const auto message = StandaloneSettingsFile::describe (told, settings.file);
            EXPECT_TRUE (message.contains ("\"foo\"")) << message;
            EXPECT_TRUE (message.contains (told.file.getFullPathName())) << message;
            EXPECT_TRUE (told.file.deleteFile());
        }

        EXPECT_EQ (StandaloneSettingsCheck::whyUnreadable (settings.file), "");
        EXPECT_EQ (StandaloneSettingsFile (settings.file).getSettings().getValue (c.name), c.value);
        EXPECT_FALSE (StandaloneSettingsFile (settings.file).getSettings().containsKey ("foo"));
    }
}

namespace
{
    // A value of n elements of 200-character attributes (about 210 bytes each), as the VALUE's
    // element, as the framework writes a value that is XML.
    juce::String elementsWithAttributes (const juce::String& name, int n)
    {
        return "<VALUE name=\"" + name + "\"><r>"
               + juce::String::repeatedString ("<e a=\"" + juce::String::repeatedString ("x", 200) + "\"/>", n - 1)
               + "</r></VALUE>";
    }

    // What the program writes for the session, as the framework's holder and window do: the
    // plug-in's state with the first band's gain at that value, the audio setup, the window.
    // The framework writes the audio setup only when the device changes and at its close.
    juce::String setTheSession (juce::PropertySet& settings, float eq1Gain, bool audioSetupToo = true)
    {
        LumentropePluginInstance instance;
        instance.getParams().setAutomatableParam (nullptr, EQ1_L_GAIN, eq1Gain);
        const auto state = stateOf (instance).toBase64Encoding();
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        setup.setAttribute ("audioOutputDeviceName", "default");

        if (audioSetupToo)
            settings.setValue ("audioSetup", &setup);

        settings.setValue ("shouldMuteInput", true);
        settings.setValue ("filterState", state);
        settings.setValue ("windowX", 124);
        settings.setValue ("windowY", 132);
        return state;
    }

    // The first band's gain of the plug-in's state the settings give a new instance.
    float gainTheStartGives (const juce::PropertySet& settings)
    {
        juce::MemoryBlock state;

        if (! state.fromBase64Encoding (settings.getValue ("filterState")) || state.isEmpty())
            return -100.0f;

        LumentropePluginInstance instance;
        instance.setStateInformation (state.getData(), (int) state.getSize());
        return instance.getParams().getAutomatableParam (EQ1_L_GAIN);
    }
}

// Whatever the start takes, the session is written at each timed write and at the close and
// taken at the next start, with the foreign values that fit, unchanged; a value that does not
// fit is set aside beside the file, its key named, never the session.
TEST (StandaloneSettings, TheSessionIsWrittenWhateverTheStartTookAndWhatDoesNotFitIsSetAside)
{
    const SettingsHome settings;
    ASSERT_TRUE (settings.file.getParentDirectory().createDirectory().wasOk());
    constexpr int mebibyte = 1024 * 1024;

    struct Case
    {
        const char* what;
        juce::String file;
        juce::StringArray setAside;     // the rest of its values fit
    };

    const Case cases[] =
    {
        { "one value of 510 elements (106 KB), as the VALUE's element",
          settingsOf (elementsWithAttributes ("otherTool", 510)), { "otherTool" } },
        { "one value that brings the file near 16 MiB",
          settingsOf (valueElement ("otherTool", juce::String::repeatedString ("x", (int) StandaloneSettingsCheck::maxFileBytes - 1000))),
          { "otherTool" } },
        { "one value whose escaping crosses the entity bound",
          settingsOf (valueElement ("otherTool", juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), accentsAtTheBound))),
          { "otherTool" } },
        { "one value of entities near the entity bound",
          settingsOf (valueElement ("otherTool", juce::String::repeatedString ("&amp;", entitiesAtTheBound))), { "otherTool" } },
        { "several values, of which only some fit",
          settingsOf (valueElement ("toolLayout", escapedForAttribute ("<layout w=\"3\"><pane/><pane/></layout>"))
                      + elementsWithAttributes ("toolHistory", 500)
                      + valueElement ("toolName", "R&amp;B tools, 2 &gt; 1")
                      + valueElement ("firstHalf", juce::String::repeatedString ("y", 7 * mebibyte))
                      + valueElement ("toolNames", escapedForAttribute (attributeNames (namesBesideOwn - 10, "n")))
                      + valueElement ("secondHalf", juce::String::repeatedString ("z", 7 * mebibyte))),
          { "toolHistory", "secondHalf" } },
        // It fits as the file's only value, but not beside the other values of the session.
        { "an audio setup of 509 elements, as the VALUE's element",
          settingsOf (elementsWithAttributes ("audioSetup", 509)), { "audioSetup" } },
        { "the session's own values beside values that fit",
          writeAsTheFrameworkDoes (settings.home.folder.getChildFile ("framework.settings"), soundState()).loadFileAsString()
              .replace ("</PROPERTIES>", valueElement ("toolName", "tools") + "</PROPERTIES>"),
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (settings.file.replaceWithText (c.file));

        // The start takes the file, as it took it before.
        ASSERT_EQ (StandaloneSettingsCheck::whyUnreadable (settings.file), "");
        const auto read = StandaloneSettingsFile (settings.file).getSettings().getAllProperties();

        {
            StandaloneSettingsFile file (settings.file, WriteSchedule::Timing { 20, 50, 0 });
            juce::StringArray told;
            file.onValuesSetAside = [&] (const StandaloneSettingsFile::SetAside& setAside) { told.addArray (setAside.keys); };
            const auto started = file.setAsideValuesThatDoNotFit();
            ASSERT_TRUE (started.wasOk()) << started.getErrorMessage();

            // A timed write while the program runs, then the close.
            const auto running = setTheSession (file.getSettings(), 4.0f, false);
            EXPECT_TRUE (pumpUntil ([&] { return ! file.needsToBeSaved(); }, 60000));
            EXPECT_EQ (StandaloneSettingsCheck::whyUnreadable (settings.file), "");
            EXPECT_EQ (StandaloneSettingsFile (settings.file).getSettings().getValue ("filterState"), running);
            EXPECT_EQ (told, c.setAside);

            setTheSession (file.getSettings(), 6.0f);
        }

        // The next start takes the session the close wrote, with every value that fit.
        ASSERT_EQ (StandaloneSettingsCheck::whyUnreadable (settings.file), "");
        StandaloneSettingsFile next (settings.file, std::nullopt);
        auto& values = next.getSettings();
        EXPECT_EQ (gainTheStartGives (values), 6.0f);
        EXPECT_EQ (values.getIntValue ("windowX"), 124);
        ASSERT_NE (values.getXmlValue ("audioSetup"), nullptr);

        const auto setAsideAs = settings.file.getSiblingFile ("KV Lumentrope.settings.set-aside");
        auto setAside = setAsideFile (setAsideAs);

        for (const auto& key : read.getAllKeys())
        {
            SCOPED_TRACE (key);

            if (c.setAside.contains (key))
            {
                EXPECT_TRUE (values.getValue (key) != read[key]);
                EXPECT_TRUE (setAside.getValue (key) == read[key]);
            }
            else if (! StandaloneSettingsFile::ownKeys().contains (key))
            {
                EXPECT_TRUE (isSameSettingsValue (values.getValue (key), read[key]));
                EXPECT_FALSE (setAside.containsKey (key));
            }
        }

        // Nothing more to set aside, and nothing else beside the file.
        bool toldAgain = false;
        next.onValuesSetAside = [&] (const StandaloneSettingsFile::SetAside&) { toldAgain = true; };
        EXPECT_TRUE (next.setAsideValuesThatDoNotFit().wasOk());
        EXPECT_FALSE (toldAgain);
        EXPECT_EQ (setAsideAs.existsAsFile(), ! c.setAside.isEmpty());
        EXPECT_EQ (settings.file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), c.setAside.isEmpty() ? 1 : 2);
        setAsideAs.deleteFile();
    }
}

// A file set aside earlier keeps its content: the next values set aside go to a name not taken.
TEST (StandaloneSettings, ValuesSetAsideNeverReplaceOnesSetAsideBefore)
{
    const SettingsHome settings;
    ASSERT_TRUE (settings.file.getParentDirectory().createDirectory().wasOk());
    juce::Array<juce::File> files;

    for (const auto* name : { "first", "second" })
    {
        ASSERT_TRUE (settings.file.replaceWithText (settingsOf (elementsWithAttributes (name, 510))));
        StandaloneSettingsFile file (settings.file);
        file.onValuesSetAside = [&] (const StandaloneSettingsFile::SetAside& setAside) { files.add (setAside.file); };
        ASSERT_TRUE (file.setAsideValuesThatDoNotFit().wasOk());
    }

    ASSERT_EQ (files.size(), 2);
    EXPECT_EQ (files[0].getFileName(), "KV Lumentrope.settings.set-aside");
    EXPECT_EQ (files[1].getFileName(), "KV Lumentrope.settings(2).set-aside");
    EXPECT_TRUE (setAsideFile (files[0]).containsKey ("first"));
    EXPECT_FALSE (setAsideFile (files[0]).containsKey ("second"));
    EXPECT_TRUE (setAsideFile (files[1]).containsKey ("second"));
}

// Values that cannot be set aside (a full disk) stay in the settings and in the old file: the
// write is refused with the reason, nothing is lost.
TEST (StandaloneSettings, ValuesThatCannotBeSetAsideAreNotDropped)
{
    const SettingsHome settings;
    ASSERT_TRUE (settings.file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (settings.file.replaceWithText (settingsOf (elementsWithAttributes ("otherTool", 510))));
    const auto before = contentOf (settings.file);

    StandaloneSettingsFile file (settings.file);
    setTheSession (file.getSettings(), 4.0f);
    bool told = false;
    file.onValuesSetAside = [&] (const StandaloneSettingsFile::SetAside&) { told = true; };
    const auto refused = [&]
    {
        const ScopedFullDisk full;
        return file.save();
    }();
    EXPECT_TRUE (refused.failed());
    EXPECT_TRUE (refused.getErrorMessage().contains ("\"otherTool\"")) << refused.getErrorMessage();
    EXPECT_TRUE (refused.getErrorMessage().endsWith ("the old file is unchanged")) << refused.getErrorMessage();
    EXPECT_FALSE (told);
    EXPECT_TRUE (file.getSettings().containsKey ("otherTool"));
    EXPECT_TRUE (contentOf (settings.file) == before);
    EXPECT_EQ (settings.file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);

    // Once the disk takes them, they are set aside and the session written.
    EXPECT_TRUE (file.save().wasOk());
    EXPECT_TRUE (told);
    EXPECT_EQ (gainTheStartGives (StandaloneSettingsFile (settings.file).getSettings()), 4.0f);
}

// Mutated settings files, of the framework's writing, with values at the bounds and with values
// the start cannot read: every one the start takes, whole or value by value, is written so that
// the next start takes it whole, and written the same then.
TEST (StandaloneSettings, MutatedFilesTheStartTakesAreWrittenSoThatTheNextStartTakesThem)
{
    const SettingsHome settings;
    ASSERT_TRUE (settings.file.getParentDirectory().createDirectory().wasOk());
    const auto framework = writeAsTheFrameworkDoes (settings.home.folder.getChildFile ("seed.settings"), soundState());

    const juce::String seeds[] =
    {
        framework.loadFileAsString(),
        settingsOf (valueElement ("foo", escapedForAttribute (juce::String::repeatedString ("<a b=\"&amp;\">", 30)
                                                              + juce::String::repeatedString ("</a>", 30)))
                    + valueElement ("bar", escapedForAttribute (elements (250)))
                    + valueElement ("baz", escapedForAttribute (attributeNames (1000, "n")))),
        // Read value by value: values the start cannot read beside the session.
        framework.loadFileAsString().replace ("</PROPERTIES>", "<VALUE name=\"foo\">" + elements (2000) + "</VALUE>"
                                                               "<VALUE name=\"bar\"><P><?x?>a</P></VALUE>"
                                                               + valueElement ("baz", "R&amp;B") + "</PROPERTIES>"),
    };

    const auto inputs = fuzzInputs (3000) / 10;
    juce::Random random (53);
    int taken = 0, valueByValue = 0;

    for (int n = 0; n < inputs; ++n)
    {
        const auto& seed = seeds[n % 3];
        const auto mutated = mutate (juce::MemoryBlock (seed.toRawUTF8(), seed.getNumBytesAsUTF8()), random);
        ASSERT_TRUE (settings.file.replaceWithData (mutated.getData(), mutated.getSize()));

        for (const auto& setAside : settings.file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.set-aside"))
            setAside.deleteFile();

        const auto reading = StandaloneSettingsCheck::read (settings.file);

        if (reading.whyUnreadable.isNotEmpty())
            continue;

        ++taken;
        valueByValue += reading.isTakenWhole ? 0 : 1;
        const auto written = runTheProgramOnce (settings.file);
        ASSERT_TRUE (written.wasOk()) << written.getErrorMessage();
        ASSERT_EQ (StandaloneSettingsCheck::whyUnreadable (settings.file), "") << n;

        const auto firstWriting = contentOf (settings.file);
        ASSERT_TRUE (runTheProgramOnce (settings.file).wasOk());
        EXPECT_TRUE (contentOf (settings.file) == firstWriting) << n;
    }

    std::cout << "[ settings fuzz ] " << inputs << " mutated settings files, " << taken << " taken, "
              << valueByValue << " of them value by value" << std::endl;
    EXPECT_GT (taken, inputs / 20);
    EXPECT_GT (valueByValue, inputs / 20);
}
