// A settings file's VALUE elements are found as the framework's parser finds elements, without
// parsing them (what stands in comments, CDATA, instructions and quoted values does not count),
// and where its parser would lose them: after an end tag that closes nothing, inside an element
// never closed, in a file cut short.

#include "core/SettingsValueScan.h"
#include <gtest/gtest.h>

namespace
{
    using Shape = XmlScanner::Child::Shape;

    // One VALUE element the scan must report, given as the exact stretch of source text. Blanks,
    // quotes and entities stay as written.
    struct Found
    {
        const char* text;
        // Whole when its own end was found, neverClosed when the document element ends first,
        // cutOff when the text itself runs out.
        Shape shape;
    };

    // One text and what the scan makes of it. The defaults describe an intact settings file, so a
    // row spells out only what differs.
    struct FindCase
    {
        const char* what;
        const char* text;
        std::vector<Found> values;          // the VALUE elements found, in order
        // When false, the test checks nothing else of the row.
        bool isSettings = true;
        bool isWellFormed = true;           // read as the framework's parser reads it
        // Stays none when the text ends inside a value, even in an open CDATA section: the value's
        // own cutOff shape tells that. It is set when a comment after the last value never ends.
        XmlScanner::Construct cutOffIn = XmlScanner::Construct::none;
        const char* cutOffFrom = nullptr;   // what the text ends inside, from where
    };

    // An end tag is matched by name with an element still open, and skipped when there is none. So
    // the end tag of VALUE reaches past a b left open inside it, and the value is whole. A VALUE
    // inside a closed element is left out, but inside one never closed it counts: with value a
    // left open before value b, a runs up to the end tag of PROPERTIES, and b is reported on its
    // own as well, so the two stretches overlap.
    const FindCase findCases[] =
    {
        { "values as the framework writes them",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"a\" val=\"1\"/>\n  <VALUE name=\"b\">\n    <X y=\"2\"/>\n  </VALUE>\n</PROPERTIES>\n",
          { { "<VALUE name=\"a\" val=\"1\"/>", Shape::whole }, { "<VALUE name=\"b\">\n    <X y=\"2\"/>\n  </VALUE>", Shape::whole } } },
        { "a byte order mark, a comment and an instruction before the document element",
          "\xef\xbb\xbf<!-- <VALUE name=\"no\"/> --><?x <VALUE?><PROPERTIES><VALUE name=\"a\"/></PROPERTIES>",
          { { "<VALUE name=\"a\"/>", Shape::whole } } },
        { "every blank the parser takes before the document element",
          " \t\n\v\f\r<PROPERTIES><VALUE name=\"a\"/></PROPERTIES>", { { "<VALUE name=\"a\"/>", Shape::whole } } },
        { "a comment, CDATA and an instruction between values",
          "<PROPERTIES><!-- <VALUE name=\"no\"/> --><![CDATA[<VALUE name=\"no\"/>]]><?x <VALUE?><VALUE name=\"a\"/></PROPERTIES>",
          { { "<VALUE name=\"a\"/>", Shape::whole } } },
        { "a '>' and a '<' in quoted values, and quotes of the other kind",
          "<PROPERTIES><VALUE name='a\"' val=\"x > y <z/>\"/><VALUE name=\"b\" val='<c>'/></PROPERTIES>",
          { { "<VALUE name='a\"' val=\"x > y <z/>\"/>", Shape::whole }, { "<VALUE name=\"b\" val='<c>'/>", Shape::whole } } },
        { "elements inside a value, VALUE elements among them, and other elements between values",
          "<PROPERTIES><VALUE name=\"a\"><VALUE name=\"inner\"><e/></VALUE><!-- </VALUE> --></VALUE><OTHER><VALUE name=\"no\"/></OTHER><VALUEX name=\"no\"/></PROPERTIES>",
          { { "<VALUE name=\"a\"><VALUE name=\"inner\"><e/></VALUE><!-- </VALUE> --></VALUE>", Shape::whole } } },
        { "a '<' that opens nothing inside a value",
          "<PROPERTIES><VALUE name=\"a\">1 < 2</VALUE><VALUE name=\"b\"/></PROPERTIES>",
          { { "<VALUE name=\"a\">1 < 2</VALUE>", Shape::whole }, { "<VALUE name=\"b\"/>", Shape::whole } } },
        { "an instruction inside a value", "<PROPERTIES><VALUE name=\"a\"><P><?x?>a</P></VALUE></PROPERTIES>",
          { { "<VALUE name=\"a\"><P><?x?>a</P></VALUE>", Shape::whole } } },
        { "no values", "<PROPERTIES/>", {} },
        { "a document type before the document element",
          "<!DOCTYPE x [<!ENTITY a \"b\">]><PROPERTIES><VALUE name=\"a\"/></PROPERTIES>", { { "<VALUE name=\"a\"/>", Shape::whole } } },
        { "the document element's own name inside a value",
          "<PROPERTIES><VALUE name=\"a\"><PROPERTIES></PROPERTIES></VALUE><VALUE name=\"b\"/></PROPERTIES>",
          { { "<VALUE name=\"a\"><PROPERTIES></PROPERTIES></VALUE>", Shape::whole }, { "<VALUE name=\"b\"/>", Shape::whole } } },

        // Where the framework's parser ends an element at the first end tag, whatever it names.
        { "a stray end tag before the values",
          "<PROPERTIES></x><VALUE name=\"a\"/><VALUE name=\"b\">t</VALUE></PROPERTIES>",
          { { "<VALUE name=\"a\"/>", Shape::whole }, { "<VALUE name=\"b\">t</VALUE>", Shape::whole } }, true, false },
        { "stray end tags between the values",
          "<PROPERTIES><VALUE name=\"a\"/></VALUE></x  ><VALUE name=\"b\"/></PROPERTIES>",
          { { "<VALUE name=\"a\"/>", Shape::whole }, { "<VALUE name=\"b\"/>", Shape::whole } }, true, false },
        { "a stray end tag after the values",
          "<PROPERTIES><VALUE name=\"a\"/></x></PROPERTIES>", { { "<VALUE name=\"a\"/>", Shape::whole } }, true, false },
        { "a stray end tag inside a value",
          "<PROPERTIES><VALUE name=\"a\"><b></c><d/></b></VALUE><VALUE name=\"b\"/></PROPERTIES>",
          { { "<VALUE name=\"a\"><b></c><d/></b></VALUE>", Shape::whole }, { "<VALUE name=\"b\"/>", Shape::whole } }, true, false },
        { "a start tag never closed before the values",
          "<PROPERTIES><x><VALUE name=\"a\"/></PROPERTIES>", { { "<VALUE name=\"a\"/>", Shape::whole } }, true, false },
        { "a value never closed before the others",
          "<PROPERTIES><VALUE name=\"a\" val=\"1\"><VALUE name=\"b\"/></PROPERTIES>",
          { { "<VALUE name=\"a\" val=\"1\"><VALUE name=\"b\"/>", Shape::neverClosed }, { "<VALUE name=\"b\"/>", Shape::whole } }, true, false },
        { "an element never closed inside a value",
          "<PROPERTIES><VALUE name=\"a\"><b></VALUE><VALUE name=\"b\"/></PROPERTIES>",
          { { "<VALUE name=\"a\"><b></VALUE>", Shape::whole }, { "<VALUE name=\"b\"/>", Shape::whole } }, true, false },
        { "end tags of names closed before, elements of one name inside each other, and names opened again",
          "<PROPERTIES><VALUE name=\"a\"><b></b></b></VALUE></VALUE><b><b></b><VALUE name=\"no\"/></b></b>"
          "<b><VALUE name=\"no\"/></b><VALUE name=\"c\"><b/></VALUE></PROPERTIES>",
          { { "<VALUE name=\"a\"><b></b></b></VALUE>", Shape::whole }, { "<VALUE name=\"c\"><b/></VALUE>", Shape::whole } }, true, false },

        // Cut short.
        { "a document element cut off", "<PROPERTIES><VALUE name=\"a\"/>", { { "<VALUE name=\"a\"/>", Shape::whole } }, true, false },
        { "a value cut off", "<PROPERTIES><VALUE name=\"a\"/><VALUE name=\"b\"><e>",
          { { "<VALUE name=\"a\"/>", Shape::whole }, { "<VALUE name=\"b\"><e>", Shape::cutOff } }, true, false },
        { "a quote never closed", "<PROPERTIES><VALUE name=\"a/></PROPERTIES>",
          { { "<VALUE name=\"a/></PROPERTIES>", Shape::cutOff } }, true, false },
        { "a comment never closed after a value", "<PROPERTIES><VALUE name=\"a\"/><!-- <VALUE name=\"b\"/>",
          { { "<VALUE name=\"a\"/>", Shape::whole } }, true, false, XmlScanner::Construct::comment, "<!-- <VALUE name=\"b\"/>" },
        { "a section never closed inside a value", "<PROPERTIES><VALUE name=\"a\"><![CDATA[ <VALUE name=\"b\"/>",
          { { "<VALUE name=\"a\"><![CDATA[ <VALUE name=\"b\"/>", Shape::cutOff } }, true, false },

        // No settings.
        { "another document element", "<SETTINGS><VALUE name=\"a\"/></SETTINGS>", {}, false, true },
        { "a longer document element name", "<PROPERTIESX><VALUE name=\"a\"/></PROPERTIESX>", {}, false, true },
        { "text before the document element", "x<PROPERTIES><VALUE name=\"a\"/></PROPERTIES>", {}, false, false },
        { "a document type never closed", "<!DOCTYPE x [<!ENTITY a \"b\"]<PROPERTIES><VALUE name=\"a\"/></PROPERTIES>", {}, false, false },
    };
}

// Runs the table through findValueElements and compares offsets, shapes and the verdict on the
// whole document.
TEST (SettingsValueScan, FindsTheValueElementsWhereverTheyStand)
{
    for (const auto& c : findCases)
    {
        SCOPED_TRACE (c.what);
        const std::string text (c.text);
        const auto found = SettingsValueScan::findValueElements (text.data(), text.size());
        EXPECT_EQ (SettingsValueScan::isSettingsDocument (found), c.isSettings);

        // Without a settings document the values found mean nothing, so the rest of the row is not
        // compared.
        if (! c.isSettings)
            continue;

        EXPECT_EQ (found.isWellFormed(), c.isWellFormed) << found.whyNotWellFormed();
        // A reason is given exactly when the document is not well formed.
        EXPECT_EQ (found.whyNotWellFormed().isEmpty(), c.isWellFormed);
        // The loop indexes both lists with i, so a different count ends the test here, the
        // remaining rows included.
        ASSERT_EQ (found.children.size(), c.values.size());

        for (size_t i = 0; i < c.values.size(); ++i)
        {
            const auto& child = found.children[i];
            // begin and end are offsets into the text, end being one past the last character. For
            // a value with only the name a, right after the PROPERTIES start tag, begin is 12 and
            // end is 29, which gives its 17 characters.
            EXPECT_EQ (text.substr (child.begin, child.end - child.begin), c.values[i].text);
            // Cast to int so that a mismatch prints as plain numbers.
            EXPECT_EQ ((int) child.shape, (int) c.values[i].shape) << c.values[i].text;
        }

        EXPECT_EQ ((int) found.cutOffConstruct, (int) c.cutOffIn);

        if (c.cutOffFrom != nullptr)
        {
            // The text from cutOffAt to its end must be the whole unfinished construct, its
            // opening mark included.
            EXPECT_EQ (text.substr (found.cutOffAt), c.cutOffFrom);
        }
    }
}

// keyOf has three answers: the decoded name, an empty string when the tag can be read but has no
// name, and nullopt when the name cannot be read.
TEST (SettingsValueScan, ReadsTheKeyOfAValueOnItsOwn)
{
    // What counts is whether the damage comes before or after the name. An unquoted val ahead of
    // the name gives nullopt, while a val cut off behind it still gives the key a. Entities in the
    // name are decoded, so the escaped ampersand in the second row comes out as a plain one, and a
    // name with a bare ampersand is refused.
    const std::pair<const char*, std::optional<juce::String>> cases[] =
    {
        { "<VALUE name=\"audioSetup\" val=\"1\"/>", juce::String ("audioSetup") },
        { "<VALUE val=\"&amp;&amp;\" name = 'R&amp;B &lt;1&gt;'>", juce::String ("R&B <1>") },
        { "<VALUE\n\tname=\"a\"\n/>", juce::String ("a") },
        { "<VALUE\vname=\f\"a\"/>", juce::String ("a") },                              // blanks to the parser as well
        { "<VALUE name=\"caf\xc3\xa9 <1>\" val=\"1\"/>", juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9 <1>")) },
        { "<VALUE name=\"a\" val=\"1\">", juce::String ("a") },                         // a start tag alone (never closed)
        { "<VALUE name=\"a\" val=\"", juce::String ("a") },                             // cut off after the name
        { "<VALUE val=\"1\"/>", juce::String() },                                       // no name: no value
        { "<VALUE>", juce::String() },
        { "<VALUE val=1 name=\"a\"/>", std::nullopt },                                  // broken before the name
        { "<VALUE \"x\" name=\"a\"/>", std::nullopt },
        { "<VALUE name=\"a&\"/>", std::nullopt },                                       // a name the parser does not take
        { "<VALUE name=\"\xe9t\xe9\"/>", std::nullopt },                                // no UTF-8
        { "<VALUE name=\"a", std::nullopt },
    };

    for (const auto& [element, key] : cases)
    {
        SCOPED_TRACE (element);
        const std::string text (element);
        // Compared as optionals: an empty key and nullopt are different results, and only nullopt
        // matches nullopt.
        EXPECT_EQ (SettingsValueScan::keyOf (text.data(), text.size()), key);
    }
}

// A line number is one more than the newlines before the offset, and a carriage return adds none.
TEST (SettingsValueScan, CountsLines)
{
    const std::string text ("a\nb\r\nc\n\nd");
    EXPECT_EQ (SettingsValueScan::lineAt (text.data(), 0), 1);
    // Offset 2 is the b, just past the first newline.
    EXPECT_EQ (SettingsValueScan::lineAt (text.data(), 2), 2);
    EXPECT_EQ (SettingsValueScan::lineAt (text.data(), text.find ('d')), 5);
}
