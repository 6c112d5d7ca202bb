// A settings file's VALUE elements are found as the framework's parser finds elements, without
// parsing them: what stands in comments, CDATA, instructions and quoted values does not count,
// and a file whose elements cannot be told apart is said to be so.

#include "core/SettingsValueScan.h"
#include <gtest/gtest.h>

namespace
{
    struct FindCase
    {
        const char* what;
        const char* text;
        std::vector<const char*> values;    // the VALUE elements found, in order
        bool isTold;
    };

    const FindCase findCases[] =
    {
        { "values as the framework writes them",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"a\" val=\"1\"/>\n  <VALUE name=\"b\">\n    <X y=\"2\"/>\n  </VALUE>\n</PROPERTIES>\n",
          { "<VALUE name=\"a\" val=\"1\"/>", "<VALUE name=\"b\">\n    <X y=\"2\"/>\n  </VALUE>" }, true },
        { "a byte order mark, a comment and an instruction before the document element",
          "\xef\xbb\xbf<!-- <VALUE name=\"no\"/> --><?x <VALUE?><PROPERTIES><VALUE name=\"a\"/></PROPERTIES>",
          { "<VALUE name=\"a\"/>" }, true },
        { "a comment, CDATA and an instruction between values",
          "<PROPERTIES><!-- <VALUE name=\"no\"/> --><![CDATA[<VALUE name=\"no\"/>]]><?x <VALUE?><VALUE name=\"a\"/></PROPERTIES>",
          { "<VALUE name=\"a\"/>" }, true },
        { "a '>' and a '<' in quoted values, and quotes of the other kind",
          "<PROPERTIES><VALUE name='a\"' val=\"x > y <z/>\"/><VALUE name=\"b\" val='<c>'/></PROPERTIES>",
          { "<VALUE name='a\"' val=\"x > y <z/>\"/>", "<VALUE name=\"b\" val='<c>'/>" }, true },
        { "elements inside a value, VALUE elements among them, and other elements between values",
          "<PROPERTIES><VALUE name=\"a\"><VALUE name=\"inner\"><e/></VALUE><!-- </VALUE> --></VALUE><OTHER><VALUE name=\"no\"/></OTHER><VALUEX name=\"no\"/></PROPERTIES>",
          { "<VALUE name=\"a\"><VALUE name=\"inner\"><e/></VALUE><!-- </VALUE> --></VALUE>" }, true },
        { "a '<' that opens nothing inside a value",
          "<PROPERTIES><VALUE name=\"a\">1 < 2</VALUE><VALUE name=\"b\"/></PROPERTIES>",
          { "<VALUE name=\"a\">1 < 2</VALUE>", "<VALUE name=\"b\"/>" }, true },
        { "an instruction inside a value", "<PROPERTIES><VALUE name=\"a\"><P><?x?>a</P></VALUE></PROPERTIES>",
          { "<VALUE name=\"a\"><P><?x?>a</P></VALUE>" }, true },
        { "no values", "<PROPERTIES/>", {}, true },
        { "a value cut off", "<PROPERTIES><VALUE name=\"a\"><e>", {}, false },
        { "a document element cut off", "<PROPERTIES><VALUE name=\"a\"/>", {}, false },
        { "a quote never closed", "<PROPERTIES><VALUE name=\"a/></PROPERTIES>", {}, false },
        { "a document type declaration", "<!DOCTYPE x [<!ENTITY a \"b\">]><PROPERTIES><VALUE name=\"a\"/></PROPERTIES>", {}, false },
        { "another document element", "<SETTINGS><VALUE name=\"a\"/></SETTINGS>", {}, false },
        { "a longer document element name", "<PROPERTIESX><VALUE name=\"a\"/></PROPERTIESX>", {}, false },
    };
}

TEST (SettingsValueScan, FindsTheValueElementsAsTheParserFindsElements)
{
    for (const auto& c : findCases)
    {
        SCOPED_TRACE (c.what);
        const std::string text (c.text);
        const auto found = SettingsValueScan::findValueElements (text.data(), text.size(), 512);
        EXPECT_EQ (found.isTold, c.isTold);

        if (! c.isTold)
            continue;

        ASSERT_EQ (found.ranges.size(), c.values.size());

        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ (text.substr (found.ranges[i].first, found.ranges[i].second - found.ranges[i].first), c.values[i]);
    }

    std::string values = "<PROPERTIES>";

    for (int i = 0; i < 3; ++i)
        values += "<VALUE name=\"v\"/>";

    values += "</PROPERTIES>";
    EXPECT_TRUE (SettingsValueScan::findValueElements (values.data(), values.size(), 3).isTold);
    const auto tooMany = SettingsValueScan::findValueElements (values.data(), values.size(), 2);
    EXPECT_FALSE (tooMany.isTold);
    EXPECT_EQ (tooMany.whyNot, "it holds more than 2 values, more than the program reads");
}

TEST (SettingsValueScan, ReadsTheKeyOfAValueOnItsOwn)
{
    const std::pair<const char*, std::optional<juce::String>> cases[] =
    {
        { "<VALUE name=\"audioSetup\" val=\"1\"/>", juce::String ("audioSetup") },
        { "<VALUE val=\"&amp;&amp;\" name = 'R&amp;B &lt;1&gt;'>", juce::String ("R&B <1>") },
        { "<VALUE\n\tname=\"a\"\n/>", juce::String ("a") },
        { "<VALUE val=\"1\"/>", juce::String() },                                       // no name: no value
        { "<VALUE>", juce::String() },
        { "<VALUE val=1 name=\"a\"/>", std::nullopt },                                  // broken before the name
        { "<VALUE name=\"a&\"/>", std::nullopt },                                       // a name the parser does not take
        { "<VALUE name=\"a", std::nullopt },
    };

    for (const auto& [element, key] : cases)
    {
        SCOPED_TRACE (element);
        const std::string text (element);
        EXPECT_EQ (SettingsValueScan::keyOf (text.data(), text.size()), key);
    }
}
