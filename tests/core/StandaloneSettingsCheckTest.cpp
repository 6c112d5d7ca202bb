// The Standalone's settings file, looked at before JUCE's holder reads it: files the program
// wrote are read, damaged ones are found and set aside, and whatever passes is safe for the
// framework's own reading (properties file, Base64, the plug-in's state).

#include "core/LumentropePluginInstance.h"
#include "core/StandaloneSettingsCheck.h"
#include "support/DamagedInputs.h"
#include "support/Mutation.h"
#include "support/StateBlocks.h"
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

        const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                      .getNonexistentChildFile ("lmt_standalone_settings", {}, false);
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

    juce::String withFilterState (const juce::String& value)
    {
        return damaged::standaloneSettings ({}, value);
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
// state); run under AddressSanitizer for the full count.
TEST (StandaloneSettings, MutatedFilesThatPassAreSafeForTheFrameworksReading)
{
    const SettingsFolder settings;
    const auto state = soundState();
    const auto seedFile = writeAsTheFrameworkDoes (settings.folder.getChildFile ("seed.settings"), state);
    juce::MemoryBlock seed;
    seedFile.loadFileAsData (seed);

    const auto inputs = fuzzInputs (3000) / 10;
    juce::Random random (1117);
    LumentropePluginInstance instance;
    int readable = 0;

    for (int n = 0; n < inputs; ++n)
    {
        const auto mutated = mutate (seed, random);
        settings.file.replaceWithData (mutated.getData(), mutated.getSize());

        if (StandaloneSettingsCheck::whyUnreadable (settings.file).isNotEmpty())
            continue;

        ++readable;
        juce::PropertiesFile properties (settings.file, {});
        properties.getXmlValue ("audioSetup");
        juce::MemoryBlock data;

        if (data.fromBase64Encoding (properties.getValue ("filterState")) && data.getSize() > 0)
            instance.setStateInformation (data.getData(), (int) data.getSize());
    }

    settle (instance.getParams());
    std::cout << "[ settings fuzz ] " << inputs << " mutated settings files, " << readable << " readable" << std::endl;
    EXPECT_GT (readable, 0);
}
