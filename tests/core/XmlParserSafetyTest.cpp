// Every text that reaches the framework's XML parser (host states and presets of the oldest
// format, foreign presets, the Standalone's settings file and its values) goes through
// StateFormat::isXmlSafeToParse first. What it lets through must be text the parser returns
// from: found over the parser's own grammar, each text parsed in a watched child process
// with a time bound; and the shapes the parser never returns from, or overflows its stack
// on, are refused. What is well formed and none of those shapes is taken, and read whole.

#include "core/StandaloneSettingsCheck.h"
#include "core/StandaloneSettingsFile.h"
#include "core/StateFormat.h"
#include "support/DamagedInputs.h"
#include "support/Mutation.h"
#include "support/PresetFixtures.h"
#include "support/StateBlocks.h"
#include "support/WatchedRun.h"
#include "support/XmlShapes.h"
#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    // A parse of these texts takes microseconds; a text still parsing after this never ends.
    constexpr auto timeLimit = std::chrono::milliseconds (3000);

    std::string printable (const std::string& text)
    {
        std::string out;

        for (const auto c : text)
        {
            const auto byte = (unsigned char) c;

            if (byte == '\\')                       out += "\\\\";
            else if (byte == '\n')                  out += "\\n";
            else if (byte == '\r')                  out += "\\r";
            else if (byte == '\t')                  out += "\\t";
            else if (byte < 0x20 || byte >= 0x7f)   out += juce::String::formatted ("\\x%02x", byte).toStdString();
            else                                    out += c;
        }

        return out.size() > 2000 ? out.substr (0, 2000) + "..." : out;
    }

    bool isTaken (const std::string& text)
    {
        return StateFormat::isXmlSafeToParse (text.data(), text.size());
    }

    // As the framework's properties file parses a value (the text as it is), and as the
    // program's readers do.
    void parseAsEveryReaderDoes (const std::string& text)
    {
        juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
        StateFormat::parseXml (text.data(), text.size());
    }

    juce::String describe (const WatchedRunResult& run, const std::vector<std::string>& texts)
    {
        using Outcome = WatchedRunResult::Outcome;

        if (run.outcome == Outcome::couldNotStart)
            return "the watched child could not be started";

        const auto what = run.outcome == Outcome::hung ? "never returned from"
                                                       : "crashed (signal " + std::to_string (run.signal) + ") on";
        return juce::String ("the parser ") + what + " a text the check takes: \""
                 + printable (texts[(size_t) run.input]) + "\"";
    }

    std::string legacyText (const std::string& presetContent)
    {
        return "<KorvalinderEqV_0_9_0><Preset presetNo=\"0\">" + presetContent
                 + "<Values paramNo_19=\"0.9\"/></Preset></KorvalinderEqV_0_9_0>";
    }

    // Texts of the kinds the program reads, sound: a piece of the grammar is put into them.
    std::vector<std::string> soundTexts()
    {
        juce::StringPairArray values;
        values.set ("paramNo_19", "0.9");
        values.set ("paramNo_0", "0.6");
        const auto plist = fixtures::auPreset (juce::MemoryBlock ("state", 5));
        const auto settings = damaged::standaloneSettings (juce::MemoryBlock ("state", 5));

        return { legacyXml (values).toStdString(),
                 plist.toString().toStdString(),
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n" + settings.toStdString(),
                 "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"default\"/>" };
    }
}

//==============================================================================
// The watch itself: the framework's parser never returns from an instruction followed by text
// inside an element (it skips the instruction, meets text, rolls back and starts again).
TEST (XmlParserSafety, TheWatchFindsTheParsersLoopAndTheCheckRefusesIt)
{
    const std::vector<std::string> texts { "<P><?x?>a</P>" };
    const auto run = runWatched (1, [&] (int) { juce::parseXML (juce::String (texts[0])); }, std::chrono::milliseconds (1000));

    EXPECT_EQ (run.outcome, WatchedRunResult::Outcome::hung);
    EXPECT_EQ (run.input, 0);
    ASSERT_FALSE (isTaken (texts[0]));
    EXPECT_EQ (StateFormat::parseXml (texts[0].data(), texts[0].size()), nullptr);
}

// Texts of the parser's whole grammar, sound, odd and damaged (fixed seed): whatever the check
// takes, the parser returns from, by the program's reading and by the framework's own.
TEST (XmlParserSafety, EveryTextTheCheckTakesIsOneTheParserReturnsFrom)
{
    juce::Random random (20261217);
    XmlShapes shapes (random);
    const auto count = fuzzInputs (60000);
    const auto sound = soundTexts();
    std::vector<std::string> taken;
    int generated = 0;

    for (int n = 0; n < count; ++n)
    {
        std::string text;

        if (n % 4 == 3)
        {
            // A real text with a piece of the grammar put in anywhere.
            text = sound[(size_t) random.nextInt ((int) sound.size())];
            text.insert ((size_t) random.nextInt ((int) text.size() + 1), shapes.piece());
        }
        else
        {
            text = shapes.document();
        }

        ++generated;

        if (isTaken (text))
            taken.push_back (text);
    }

    const auto run = runWatched ((int) taken.size(), [&] (int i) { parseAsEveryReaderDoes (taken[(size_t) i]); }, timeLimit);
    ASSERT_TRUE (run.finished()) << describe (run, taken);

    // Safe to parse here now. The texts must reach deep into the parser, not stop at its door.
    int elements = 0, withInstructions = 0, withEntities = 0, withSections = 0;

    for (const auto& text : taken)
    {
        if (juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size())) != nullptr)
            ++elements;

        withInstructions += text.find ("<?") != std::string::npos ? 1 : 0;
        withEntities += text.find ('&') != std::string::npos ? 1 : 0;
        withSections += text.find ("<![CDATA[") != std::string::npos ? 1 : 0;
    }

    std::cout << "[ xml shapes ] " << generated << " texts, " << taken.size() << " taken by the check, "
              << elements << " of them parsed to an element" << std::endl;

    EXPECT_GT (taken.size(), (size_t) generated / 10);
    EXPECT_GT (elements, (int) taken.size() / 4);
    EXPECT_GT (withInstructions, 100);
    EXPECT_GT (withEntities, 100);
    EXPECT_GT (withSections, 50);
}

// Markup whole and broken in any order, where the parser's elements and the check's part
// ways: whatever the check takes, the parser returns from.
TEST (XmlParserSafety, MarkupInAnyOrderTheCheckTakesIsMarkupTheParserReturnsFrom)
{
    juce::Random random (20261219);
    XmlShapes shapes (random);
    const auto count = fuzzInputs (60000);
    std::vector<std::string> taken;
    int withInstructions = 0;

    for (int n = 0; n < count; ++n)
    {
        auto text = shapes.markupInAnyOrder();

        if (isTaken (text))
        {
            withInstructions += text.find ("<?x?>") != std::string::npos ? 1 : 0;
            taken.push_back (std::move (text));
        }
    }

    const auto run = runWatched ((int) taken.size(), [&] (int i) { parseAsEveryReaderDoes (taken[(size_t) i]); }, timeLimit);
    ASSERT_TRUE (run.finished()) << describe (run, taken);

    std::cout << "[ markup in any order ] " << count << " texts, " << taken.size() << " taken by the check, "
              << withInstructions << " of them with an instruction" << std::endl;

    EXPECT_GT (taken.size(), (size_t) count / 10);
    EXPECT_GT (withInstructions, count / 50);
}

// Well-formed documents with comments, sections, instructions, a byte order mark and
// references wherever a document may hold them (an instruction inside an element followed by
// markup): the check takes every one, the parser returns from each, and what the program
// reads is all the document holds.
TEST (XmlParserSafety, EveryWellFormedTextIsTakenAndReadWhole)
{
    juce::Random random (20261218);
    WellFormedXml shapes (random);
    const auto count = fuzzInputs (20000);
    std::vector<WellFormedXml::Document> documents;
    int refused = 0;

    for (int n = 0; n < count; ++n)
    {
        auto document = shapes.document();

        if (! isTaken (document.text))
        {
            if (++refused <= 5)
                ADD_FAILURE() << "refused: \"" << printable (document.text) << "\"";

            continue;
        }

        documents.push_back (std::move (document));
    }

    ASSERT_EQ (refused, 0) << "of " << count << " well-formed texts";

    std::vector<std::string> texts;

    for (const auto& document : documents)
        texts.push_back (document.text);

    const auto run = runWatched ((int) texts.size(), [&] (int i) { parseAsEveryReaderDoes (texts[(size_t) i]); }, timeLimit);
    ASSERT_TRUE (run.finished()) << describe (run, texts);

    int misread = 0;

    for (const auto& document : documents)
    {
        const auto xml = StateFormat::parseXml (document.text.data(), document.text.size());
        const auto read = xml != nullptr ? WellFormedXml::signatureOf (*xml) : std::string ("nothing");

        if (read != document.expected && ++misread <= 5)
            ADD_FAILURE() << "\"" << printable (document.text) << "\"\n read as " << printable (read)
                          << "\n holds    " << printable (document.expected);
    }

    EXPECT_EQ (misread, 0);

    const auto& placed = shapes.counts;
    std::cout << "[ well-formed xml ] " << count << " texts, " << placed.byteOrderMarks << " with a byte order mark, instructions: "
              << placed.instructionsInElements << " in elements, " << placed.instructionsInComments << " in comments, "
              << placed.instructionsInSections << " in sections, " << placed.instructionsAfterTheElement << " after the element" << std::endl;

    const auto some = count / 20;
    EXPECT_GT (placed.byteOrderMarks, some);
    EXPECT_GT (placed.instructionsInElements, some);
    EXPECT_GT (placed.instructionsInComments, some);
    EXPECT_GT (placed.instructionsInSections, some);
    EXPECT_GT (placed.instructionsAfterTheElement, some);
    EXPECT_GT (placed.ampersandsInComments, some);
    EXPECT_GT (placed.ampersandsInSections, some);
    EXPECT_GT (placed.references, some);
}

//==============================================================================
namespace
{
    struct Shape
    {
        const char* what;
        std::string text;
        bool parserNeverEnds;       // the framework's parser hangs or crashes on it as it is
    };

    std::string valueNestingAfterAnError()
    {
        std::string text = "<r><a c d=\"";

        for (int i = 0; i < 200000; ++i)
            text += "<b>";

        return text + "\"/></r>";
    }

    const Shape refusedShapes[] =
    {
        { "an instruction followed by text",            "<P><?x?>a</P>",                                              true },
        { "an instruction followed by an entity",       "<P><?x?>&amp;</P>",                                          true },
        { "blanks, a comment, an instruction, text",    "<P> <!--c--> <?x?>\n a</P>",                                 true },
        { "instructions in a row before text",          "<P><?x?><?y?>a</P>",                                         true },
        { "the oldest format with an instruction",      legacyText ("<?x?>a"),                                        true },
        { "an instruction in a value read after an error", "<r><a b=\"1\" c d=\"<?x?>q\"></r>",                     true },
        { "a value read as deep nesting after an error", valueNestingAfterAnError(),                                  true },
        { "markup in an entity's name",                 "<r>&<b><?x?>a</b>;</r>",                                     true },
        { "an entity declared as markup",               "<!DOCTYPE r [<!ENTITY e \"<b><?x?>a</b>\">]><r>&e;</r>",     true },
        { "text, an instruction, text",                 "<P>a<?x?>b</P>",                                             true },
        { "an instruction, a comment, an instruction, text", "<P><?x?><!-- <b> --><?y?>\na</P>",                     true },
        { "an instruction after a tag read with an error", "<r><a b c=\"1\"><?x?>t</a></r>",                          true },
        { "a byte order mark, then an instruction and text", "\xef\xbb\xbf<P><?x?>a</P>",                             false },
        { "an instruction followed by a blank outside ASCII", "<P><?x?>\xe3\x80\x80<b/></P>",                         false },
        { "an unfinished entity in text",               "<r>a &amp b</r>",                                            false },
        { "an unfinished entity in a value",            "<r a=\"&#x\"/>",                                             false },
        { "a comment between attributes",               "<a <!-- --> b=\"1\"/>",                                      false },
        { "'<' in a value after an error in the tag",   "<a b c=\"x<y\"/>",                                           false },
        { "a blank outside ASCII in a tag",             "<a\xe3\x80\x80" "b=\"1\"/>",                                 false },
    };

    const Shape takenShapes[] =
    {
        { "a header, comments and instructions before the element",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c --><?pi data?>\n<r a=\"1\">t<!--c-->u<![CDATA[<x>]]></r>", false },
        { "an instruction after blanks at the start",   " \r\n<?x?><r/>",                                             false },
        { "an opened comment that the parser reads on", "<!-->--><r/>",                                               false },
        { "text, entities and elements",                "<r>a &amp; b &#60; <c d='&quot;'/>e</r>",                    false },
        { "'>' in a value",                             "<r a=\"x>y\"/>",                                             false },
        { "'<' in a value of a tag read without an error", "<r a = 'x<y' b=\"<z/>&amp;\"/>",                       false },
        { "text outside ASCII in values and text",      "<r a=\"\xc3\xa9t\xc3\xa9\">\xe2\x82\xac</r>",                false },
        { "the oldest format",                          legacyText (""),                                              false },
        { "an instruction followed by markup",          "<P><?x?><b/><?y?> <!--c--> <![CDATA[t]]><?z?>\n</P>",       false },
        { "an instruction in a comment",                "<r><!-- <?x?> -->a</r>",                                     false },
        { "an instruction after the document element", "<r/><?x?>a",                                                  false },
        { "an instruction in character data",           "<r><![CDATA[<?x?>]]>a</r>",                                  false },
        { "a byte order mark before the header",        "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r a=\"1\"/>", false },
        { "a bare '&' in a comment",                    "<r><!-- Bass & Drums -->t</r>",                              false },
        { "a bare '&' in character data",               "<r><![CDATA[a & b <?x?>]]></r>",                             false },
        { "a bare '&' in an instruction in the prolog", "<?x a & b?><r/>",                                            false },
        { "anything after the document element",        "<r/><!DOCTYPE x [<!ENTITY e \"<b><?x?>a</b>\">]><?x?>a & <b",   false },
    };
}

TEST (XmlParserSafety, ShapesTheParserNeverReturnsFromAreRefused)
{
    for (const auto& shape : refusedShapes)
    {
        if (isTaken (shape.text))
        {
            ADD_FAILURE() << "taken: " << shape.what;
            continue;       // its parse might never return
        }

        EXPECT_EQ (StateFormat::parseXml (shape.text.data(), shape.text.size()), nullptr) << shape.what;
    }
}

TEST (XmlParserSafety, SoundShapesAreStillTakenAndRead)
{
    for (const auto& shape : takenShapes)
    {
        EXPECT_TRUE (isTaken (shape.text)) << shape.what;
        const auto xml = StateFormat::parseXml (shape.text.data(), shape.text.size());
        ASSERT_NE (xml, nullptr) << shape.what;
        EXPECT_FALSE (xml->isTextElement()) << shape.what;
    }
}

// The refused shapes are the parser's own faults, not caution: each one, as it is, hangs it or
// overflows its stack.
TEST (XmlParserSafety, TheRefusedShapesReallyHangOrCrashTheParser)
{
    for (const auto& shape : refusedShapes)
    {
        if (! shape.parserNeverEnds)
            continue;

        const auto run = runWatched (1, [&] (int) { juce::parseXML (juce::String::fromUTF8 (shape.text.data(), (int) shape.text.size())); },
                                     std::chrono::milliseconds (500));
        EXPECT_TRUE (run.outcome == WatchedRunResult::Outcome::hung || run.outcome == WatchedRunResult::Outcome::crashed) << shape.what;
    }
}

//==============================================================================
// The Standalone reads its settings file, and writes it, through the same check: a value that
// would hang the parser makes the file one the start sets aside, and is never written back.
TEST (XmlParserSafety, ASettingsValueWithAnInstructionNeitherHangsTheStartNorTheWrite)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lmt_xml_safety_" + juce::Uuid().toString());
    folder.createDirectory();
    const auto file = folder.getChildFile ("KV Lumentrope.settings");
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                          "  <VALUE name=\"windowX\" val=\"124\"/>\n"
                          "  <VALUE name=\"audioSetup\" val=\"&lt;a&gt;&lt;?x?&gt;b&lt;/a&gt;\"/>\n"
                          "</PROPERTIES>\n", false, false, "\n");

    juce::StringPairArray values;
    values.set ("windowX", "124");
    values.set ("audioSetup", "<a><?x?>b</a>");

    const std::vector<std::string> steps { "the start's check", "the writing of the values" };
    const auto run = runWatched (2, [&] (int i)
    {
        if (i == 0)     StandaloneSettingsCheck::whyUnreadable (file);
        else            StandaloneSettingsFile::toText (values, StandaloneSettingsCheck::maxFileBytes);
    }, timeLimit);

    ASSERT_TRUE (run.finished()) << (run.input >= 0 ? steps[(size_t) run.input] : std::string()) << " did not return";

    EXPECT_NE (StandaloneSettingsCheck::whyUnreadable (file), "");

    // Even as text the framework would parse it again at the next start: it is left out of the
    // file and named, so that it can be set aside, and the other values are written.
    juce::StringArray leftOut;
    const auto text = StandaloneSettingsFile::toText (values, StandaloneSettingsCheck::maxFileBytes, &leftOut);
    ASSERT_TRUE (text.has_value());
    EXPECT_EQ (leftOut, juce::StringArray ("audioSetup"));
    EXPECT_FALSE (text->contains ("?x?")) << *text;
    EXPECT_TRUE (text->contains ("<VALUE name=\"windowX\" val=\"124\"/>")) << *text;
    folder.deleteRecursively();
}
