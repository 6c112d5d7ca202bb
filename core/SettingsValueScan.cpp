#include "core/SettingsValueScan.h"
#include "core/StateFormat.h"

#include <cstring>
#include <string>
#include <string_view>

namespace
{
    // The framework's properties file: <PROPERTIES> with one <VALUE name="..." val="..."/>
    // per setting.
    const char* const fileTag = "PROPERTIES";
    const char* const valueTag = "VALUE";

    bool isBlank (char c) noexcept      { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    bool startsWith (const char* text, size_t length, size_t pos, const char* s)
    {
        const auto n = std::strlen (s);
        return length - pos >= n && std::memcmp (text + pos, s, n) == 0;
    }

    // Steps from an opener to the end of its terminator, looked for after the opener as the
    // framework's parser does ("<!-->" closes nothing); false when there is none.
    bool skipConstruct (const char* text, size_t length, size_t& pos, const char* opener, const char* terminator)
    {
        const std::string_view rest (text, length);
        const auto end = rest.find (terminator, pos + std::strlen (opener));

        if (end == std::string_view::npos)
            return false;

        pos = end + std::strlen (terminator);
        return true;
    }

    // The document element's children, one after the other; a VALUE element is kept.
    class ValueElementFinder
    {
    public:
        ValueElementFinder (const char* textToScan, size_t textLength, int maxValuesToTell)
            : text (textToScan), length (textLength), maxValues (maxValuesToTell) {}

        SettingsValueScan::Elements find()
        {
            SettingsValueScan::Elements found;

            // A byte order mark, and what the framework steps over before the document element.
            if (startsWith (text, length, 0, "\xef\xbb\xbf"))
                pos = 3;

            for (;;)
            {
                while (pos < length && isBlank (text[pos]))
                    ++pos;

                if (at ("<?"))
                {
                    if (! skipConstruct (text, length, pos, "<?", "?>"))
                        return notTold (found);
                }
                else if (at ("<!--"))
                {
                    if (! skipConstruct (text, length, pos, "<!--", "-->"))
                        return notTold (found);
                }
                else
                {
                    break;
                }
            }

            const std::string root = "<" + std::string (fileTag);

            if (! at (root.c_str()) || pos + root.size() >= length || isNameChar (text[pos + root.size()]))
            {
                found.isTold = false;
                found.whyNot = "it holds no settings";
                return found;
            }

            bool selfClosing = false;

            if (! skipStartTag (selfClosing))
                return notTold (found);

            if (selfClosing)
                return found;

            for (;;)
            {
                const auto next = std::string_view (text, length).find ('<', pos);

                if (next == std::string_view::npos)
                    return notTold (found);

                pos = next;

                if (at ("</"))
                    return found;

                if (! isStartTag())
                {
                    if (! skipOther())
                        return notTold (found);

                    continue;
                }

                const auto begin = pos;
                const auto tagIsValue = startsWith (text, length, pos + 1, valueTag)
                                         && pos + 1 + std::strlen (valueTag) < length
                                         && ! isNameChar (text[pos + 1 + std::strlen (valueTag)]);

                if (! skipElement())
                    return notTold (found);

                if (tagIsValue)
                {
                    if ((int) found.ranges.size() == maxValues)
                    {
                        found.isTold = false;
                        found.whyNot = "it holds more than " + juce::String (maxValues) + " values, more than the program reads";
                        return found;
                    }

                    found.ranges.emplace_back (begin, pos);
                }
            }
        }

    private:
        static bool isNameChar (char c) noexcept
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                    || c == '_' || c == '-' || c == ':' || c == '.' || (juce::uint8) c >= 0x80;
        }

        bool at (const char* s) const               { return startsWith (text, length, pos, s); }

        static SettingsValueScan::Elements notTold (SettingsValueScan::Elements& found)
        {
            found.isTold = false;
            return found;
        }

        // A '<' that opens an element: one a name follows (a '<' before anything else is
        // taken as text here, and left to the parser of the element it stands in).
        bool isStartTag() const
        {
            if (pos + 1 >= length)
                return false;

            const auto c = text[pos + 1];
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || (juce::uint8) c >= 0x80;
        }

        // From its '<' past the '>' that ends it, outside quoted values.
        bool skipStartTag (bool& selfClosing)
        {
            char quote = 0;

            for (++pos; pos < length; ++pos)
            {
                const auto c = text[pos];

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    selfClosing = text[pos - 1] == '/';
                    ++pos;
                    return true;
                }
            }

            return false;
        }

        // A comment, CDATA, an instruction or a '<' that opens nothing, from its '<'.
        bool skipOther()
        {
            if (at ("<!--"))            return skipConstruct (text, length, pos, "<!--", "-->");
            if (at ("<![CDATA["))       return skipConstruct (text, length, pos, "<![CDATA[", "]]>");
            if (at ("<?"))              return skipConstruct (text, length, pos, "<?", "?>");
            if (at ("<!"))              return false;

            ++pos;
            return true;
        }

        // A whole element from its '<', however deep, without recursion.
        bool skipElement()
        {
            int depth = 0;

            for (;;)
            {
                bool selfClosing = false;

                if (! skipStartTag (selfClosing))
                    return false;

                if (! selfClosing)
                    ++depth;

                for (;;)
                {
                    if (depth == 0)
                        return true;

                    const auto next = std::string_view (text, length).find ('<', pos);

                    if (next == std::string_view::npos)
                        return false;

                    pos = next;

                    if (at ("</"))
                    {
                        const auto close = std::string_view (text, length).find ('>', pos);

                        if (close == std::string_view::npos)
                            return false;

                        pos = close + 1;
                        --depth;
                        continue;
                    }

                    if (isStartTag())
                        break;

                    if (! skipOther())
                        return false;
                }
            }
        }

        const char* const text;
        const size_t length;
        const int maxValues;
        size_t pos = 0;
    };
}

SettingsValueScan::Elements SettingsValueScan::findValueElements (const char* text, size_t length, int maxValues)
{
    return ValueElementFinder (text, length, maxValues).find();
}

std::optional<juce::String> SettingsValueScan::keyOf (const char* element, size_t length)
{
    size_t pos = 1;

    const auto skipBlanks = [&]
    {
        while (pos < length && isBlank (element[pos]))
            ++pos;
    };

    while (pos < length && element[pos] != '>' && element[pos] != '/' && ! isBlank (element[pos]))
        ++pos;

    for (;;)
    {
        skipBlanks();

        if (pos >= length)
            return {};

        if (element[pos] == '>' || element[pos] == '/')
            return juce::String();      // no name: the framework reads no value from it

        const auto nameStart = pos;

        while (pos < length && element[pos] != '=' && element[pos] != '>' && element[pos] != '/' && ! isBlank (element[pos]))
            ++pos;

        const std::string_view name (element + nameStart, pos - nameStart);
        skipBlanks();

        if (pos >= length || element[pos] != '=')
            return {};

        ++pos;
        skipBlanks();

        if (pos >= length || (element[pos] != '"' && element[pos] != '\''))
            return {};

        const auto quote = element[pos];
        const auto close = std::string_view (element, length).find (quote, pos + 1);

        if (close == std::string_view::npos)
            return {};

        // The name attribute is parsed on its own, so that the rest of the element need not be.
        if (name == "name")
        {
            const auto alone = "<" + juce::String (valueTag) + " name=" + juce::String::charToString (quote)
                             + juce::String::fromUTF8 (element + pos + 1, (int) (close - pos - 1))
                             + juce::String::charToString (quote) + "/>";
            const auto xml = StateFormat::parseXml (alone.toRawUTF8(), alone.getNumBytesAsUTF8());

            if (xml == nullptr)
                return {};

            return xml->getStringAttribute ("name");
        }

        pos = close + 1;
    }
}

// The shape, counted roughly, as a user can look for it.
juce::String SettingsValueScan::describeUnsafeXml (const char* text, size_t length)
{
    if (! StateFormat::isWellFormedUtf8 (text, length))
        return "is not UTF-8 text";

    int depth = 0, deepest = 0, elements = 0;
    bool instruction = false, declaration = false, looseAmpersand = false;

    for (size_t pos = 0; pos < length;)
    {
        const auto c = text[pos];

        if (c == '&')
        {
            size_t n = 1;

            while (pos + n < length && n <= 12 && (juce::CharacterFunctions::isLetterOrDigit (text[pos + n]) || text[pos + n] == '#'))
                ++n;

            looseAmpersand = looseAmpersand || n == 1 || pos + n >= length || text[pos + n] != ';';
            ++pos;
        }
        else if (c != '<')
        {
            ++pos;
        }
        else if (startsWith (text, length, pos, "<!--"))
        {
            if (! skipConstruct (text, length, pos, "<!--", "-->"))
                break;
        }
        else if (startsWith (text, length, pos, "<![CDATA["))
        {
            if (! skipConstruct (text, length, pos, "<![CDATA[", "]]>"))
                break;
        }
        else if (startsWith (text, length, pos, "<?"))
        {
            instruction = instruction || pos > 0;
            pos += 2;
        }
        else if (startsWith (text, length, pos, "<!"))
        {
            declaration = true;
            pos += 2;
        }
        else if (startsWith (text, length, pos, "</"))
        {
            depth = juce::jmax (0, depth - 1);
            pos += 2;
        }
        else
        {
            ++elements;
            deepest = juce::jmax (deepest, ++depth);
            const auto close = std::string_view (text, length).find ('>', pos);

            if (close == std::string_view::npos)
                break;

            if (text[close - 1] == '/')
                --depth;

            pos = close + 1;
        }
    }

    using Budget = StateFormat::XmlBudget;

    if (instruction)
        return "holds an XML processing instruction, which the framework's XML reader may never return from";

    if (looseAmpersand)
        return "holds an '&' that begins no XML entity";

    if (deepest > Budget::maxDepth)
        return "holds XML nested deeper than the program reads (" + juce::String (Budget::maxDepth) + " levels in a file)";

    if (elements > Budget::maxElements)
        return "holds more XML elements than the program reads (" + juce::String (Budget::maxElements) + " in a file)";

    if (declaration)
        return "holds an XML declaration of a kind the program does not read";

    return "holds XML whose attributes, attribute names or entities cost more to read than the program allows in a file";
}
