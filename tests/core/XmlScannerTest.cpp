// One scanner of XML answers for the check before the framework's parser, the prolog, the
// children of the document element and the reasons: each text is refused for what really
// stands in it, the readings agree on what a blank is, and where the document is well formed
// the children the scanner finds are the ones the framework's parser reads.

#include "core/SettingsValueScan.h"
#include "core/StateFormat.h"
#include "core/XmlScanner.h"
#include "support/DamagedInputs.h"
#include "support/Mutation.h"
#include "support/XmlShapes.h"
#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    using Fault = XmlScanner::Fault;

    std::string repeated (const std::string& part, int times)
    {
        std::string text;

        for (int i = 0; i < times; ++i)
            text += part;

        return text;
    }

    std::string attributeNames (int n)
    {
        std::string text = "<a";

        for (int i = 0; i < n; ++i)
            text += " n" + std::to_string (i) + "=\"\"";

        return text + "/>";
    }

    struct FaultCase
    {
        const char* what;
        std::string text;
        Fault fault;
    };

    const FaultCase faultCases[] =
    {
        { "a tag name outside ASCII, in a value of 35 bytes",    "<VALUE name=\"foreign\"><\xc3\xa9/></VALUE>",          Fault::nonAsciiInTag },
        { "a bare '&' in a quoted value",                       "<VALUE name=\"foreign\" val=\"x & y\"/>",                Fault::looseAmpersand },
        { "a bare '&' in text",                                 "<a>R & B</a>",                                          Fault::looseAmpersand },
        { "too deep, holding an instruction the parser takes",
          "<a>" + repeated ("<b>", 10) + "<?x?><c/>" + repeated ("<b>", 30) + repeated ("</b>", 40) + "</a>",            Fault::tooDeep },
        { "an instruction followed by text",                    "<P><?x?>a</P>",                                         Fault::endlessInstruction },
        { "an instruction followed by text, too deep after it", "<P><?x?>a" + repeated ("<b>", 40) + "</P>",             Fault::endlessInstruction },
        { "a document type",                                    "<!DOCTYPE PROPERTIES><PROPERTIES/>",                    Fault::declaration },
        { "513 elements",                                       "<r>" + repeated ("<e/>", 512) + "</r>",                 Fault::tooManyElements },
        { "a '<' between attributes",                           "<a b=\"1\" <c/>",                                       Fault::lessThanInTag },
        { "a '<' in a value after an error in the tag",         "<a b c=\"x<y\"/>",                                      Fault::lessThanInTag },
        { "a blank outside ASCII in a tag",                     "<a\xe3\x80\x80" "b=\"1\"/>",                            Fault::nonAsciiInTag },
        { "entities that cost more than the bound",             "<a b=\"" + repeated ("&amp;", 4000) + "\"/>",           Fault::costlyEntities },
        { "more attribute names than the bound",                attributeNames (1025),                                   Fault::tooManyAttributeNames },
        { "more attributes than the bound",                     "<r>" + repeated ("<a " + repeated ("b=\"\" ", 200) + "/>", 330) + "</r>", Fault::tooManyAttributes },
        { "a byte that is no UTF-8",                            "<a b=\"\xe9\"/>",                                       Fault::notUtf8 },

        // Blanks the parser takes, wherever a blank stands in a tag.
        { "a vertical tab and a form feed before a value",      "<a\vb=\f'<c/>'/>",                                      Fault::none },
        { "an instruction followed by blanks and markup",       "<P><?x?>\v\f<b/></P>",                                  Fault::none },
        { "a comment, a section and an instruction anywhere",   "<?x?><!-- & <a --><r><![CDATA[<?y?> &]]><?z?><e/></r>", Fault::none },
    };
}

TEST (XmlScanner, NamesTheFirstThingThatStopsTheParserFromBeingGivenAText)
{
    for (const auto& c : faultCases)
    {
        SCOPED_TRACE (c.what);
        XmlScanner::Budget budget;
        const auto fault = XmlScanner::check (c.text.data(), c.text.size(), budget);
        EXPECT_EQ ((int) fault, (int) c.fault) << XmlScanner::describe (fault);
        EXPECT_EQ (StateFormat::isXmlSafeToParse (c.text.data(), c.text.size()), c.fault == Fault::none);
        EXPECT_EQ (XmlScanner::describe (fault).isEmpty(), c.fault == Fault::none);

        // Refused with the budget as it was; taken with what it cost taken from it.
        EXPECT_EQ (budget.elements > 0, c.fault == Fault::none);
    }
}

TEST (XmlScanner, EveryFaultHasAReasonOfItsOwn)
{
    juce::StringArray reasons;

    for (auto fault = (int) Fault::notUtf8; fault <= (int) Fault::costlyEntities; ++fault)
    {
        const auto reason = XmlScanner::describe ((Fault) fault);
        EXPECT_TRUE (reason.startsWith ("holds ") || reason.startsWith ("is ")) << reason;
        EXPECT_FALSE (reasons.contains (reason)) << reason;
        reasons.add (reason);
    }
}

// Every reading takes the blanks the framework's parser takes, and no other character.
TEST (XmlScanner, EveryReadingTakesTheParsersBlanksAndNoOthers)
{
    const std::pair<std::string, bool> characters[] =
    {
        { " ", true }, { "\t", true }, { "\n", true }, { "\v", true }, { "\f", true }, { "\r", true },
        { "\xc2\xa0", false }, { "\xe3\x80\x80", false }, { "\x1f", false },
    };

    for (const auto& [c, isBlank] : characters)
    {
        SCOPED_TRACE (juce::String::toHexString (c.data(), (int) c.size()));

        // Before the document element.
        const auto prolog = c + "<r/>";
        EXPECT_EQ (XmlScanner::prologLength (prolog.data(), prolog.size()), isBlank ? c.size() : 0);

        // In a start tag, before a value holding markup.
        const auto tag = "<r a=" + c + "'<b/>'/>";
        XmlScanner::Budget budget;
        EXPECT_EQ (XmlScanner::check (tag.data(), tag.size(), budget) == Fault::none, isBlank);

        // Between an attribute and the name of a value.
        const auto value = "<VALUE val=\"1\"" + c + "name=\"k\"/>";
        EXPECT_EQ (SettingsValueScan::keyOf (value.data(), value.size()), isBlank ? std::optional<juce::String> ("k") : std::nullopt);

        // After the name of an element, in a document: the element is found either way, and
        // is read whole only after a blank.
        const auto document = "<PROPERTIES><VALUE" + c + "name=\"k\"/></PROPERTIES>";
        const auto found = SettingsValueScan::findValueElements (document.data(), document.size());
        EXPECT_EQ (found.children.size(), (size_t) 1);
        EXPECT_EQ (found.isWellFormed(), isBlank);

        // And the framework's parser agrees wherever it reads the text.
        if (isBlank)
        {
            const auto xml = juce::parseXML (juce::String::fromUTF8 (tag.data(), (int) tag.size()));
            ASSERT_NE (xml, nullptr);
            EXPECT_EQ (xml->getStringAttribute ("a"), "<b/>");
        }
    }
}

// Texts of the parser's grammar, sound and damaged: wherever the check takes a text and the
// scanner reads its document as well formed, the children it finds of each name are the ones
// the framework's parser reads, in order.
TEST (XmlScanner, WhereTheDocumentIsWellFormedItsChildrenAreTheOnesTheParserReads)
{
    juce::Random random (662025);
    XmlShapes shapes (random);
    WellFormedXml wellFormed (random);
    const auto settings = damaged::standaloneSettings (juce::MemoryBlock ("state", 5));
    const juce::MemoryBlock settingsBytes (settings.toRawUTF8(), settings.getNumBytesAsUTF8());
    const auto count = fuzzInputs (30000);
    int compared = 0, withChildren = 0, notWellFormed = 0;

    for (int n = 0; n < count; ++n)
    {
        std::string text;

        switch (n % 3)
        {
            case 0:     text = shapes.document(); break;
            case 1:     text = wellFormed.document().text; break;
            default:
            {
                const auto mutated = mutate (settingsBytes, random);
                text.assign (static_cast<const char*> (mutated.getData()), mutated.getSize());
                break;
            }
        }

        if (! StateFormat::isXmlSafeToParse (text.data(), text.size()))
            continue;

        const auto xml = StateFormat::parseXml (text.data(), text.size());

        if (xml == nullptr || xml->isTextElement())
            continue;

        // The name of the document element's first child element, or VALUE.
        std::string childName = "VALUE";

        if (auto* first = xml->getFirstChildElement(); first != nullptr && ! first->isTextElement())
            childName = first->getTagName().toStdString();

        const auto document = XmlScanner::readDocument (text.data(), text.size(), childName);

        if (! document.isWellFormed())
        {
            ++notWellFormed;
            continue;
        }

        ASSERT_EQ (document.elementName, xml->getTagName().toStdString()) << text;

        std::vector<std::string> read, found;

        for (auto* child : xml->getChildWithTagNameIterator (juce::String (childName)))
            read.push_back (WellFormedXml::signatureOf (*child));

        for (const auto& child : document.children)
        {
            const auto alone = StateFormat::parseXml (text.data() + child.begin, child.end - child.begin);
            found.push_back (alone != nullptr ? WellFormedXml::signatureOf (*alone) : std::string ("(unreadable alone)"));
        }

        ASSERT_EQ (found, read) << text;
        ++compared;
        withChildren += read.empty() ? 0 : 1;
    }

    std::cout << "[ xml scanner ] " << count << " texts, " << compared << " well formed and compared, " << withChildren
              << " of them with children; " << notWellFormed << " parsed but read otherwise by the scanner" << std::endl;
    EXPECT_GT (compared, count / 10);
    EXPECT_GT (withChildren, count / 20);
}
