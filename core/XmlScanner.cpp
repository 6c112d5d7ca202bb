#include "core/XmlScanner.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace
{
    constexpr char byteOrderMark[] = "\xef\xbb\xbf";
    constexpr size_t byteOrderMarkLength = sizeof (byteOrderMark) - 1;

    size_t afterByteOrderMark (const char* text, size_t length) noexcept
    {
        return length >= byteOrderMarkLength && std::memcmp (text, byteOrderMark, byteOrderMarkLength) == 0 ? byteOrderMarkLength : 0;
    }

    // Names are read in ASCII: a name beyond it (a letter to the parser, or a blank, or
    // neither) is not one the check lets the parser meet, and the tag is not read whole.
    bool isNameByte (char c) noexcept
    {
        return XmlScanner::isNameCharacter (c);
    }

    // A place in the text and the steps every reading takes.
    struct Cursor
    {
        const char* text;
        size_t length;
        size_t pos = 0;

        bool at (const char* s) const noexcept
        {
            const auto n = std::strlen (s);
            return length - pos >= n && std::memcmp (text + pos, s, n) == 0;
        }

        void skipBlanks() noexcept
        {
            while (pos < length && XmlScanner::isBlank (text[pos]))
                ++pos;
        }

        // Past the next terminator; to the end of the text, and false, when there is none.
        bool skipPast (const char* terminator) noexcept
        {
            const auto found = std::string_view (text, length).find (terminator, pos);

            if (found == std::string_view::npos)
            {
                pos = length;
                return false;
            }

            pos = found + std::strlen (terminator);
            return true;
        }

        // From an opener past its terminator, looked for after the opener as the framework's
        // parser does (so "<!-->" closes nothing).
        bool skipConstruct (const char* opener, const char* terminator) noexcept
        {
            pos = std::min (length, pos + std::strlen (opener));
            return skipPast (terminator);
        }

        // A declaration from its "<!", as the framework's parser reads a document type: to the
        // '>' that balances its '<', in quotes or not.
        bool skipDeclaration() noexcept
        {
            for (int open = 0; pos < length; ++pos)
            {
                if (text[pos] == '<')
                {
                    ++open;
                }
                else if (text[pos] == '>' && --open == 0)
                {
                    ++pos;
                    return true;
                }
            }

            return false;
        }

        // Blanks, comments and instructions, as the parser steps over them before an element.
        void skipProlog() noexcept
        {
            while (pos < length)
            {
                if (XmlScanner::isBlank (text[pos]))   ++pos;
                else if (at ("<!--"))                  skipConstruct ("<!--", "-->");
                else if (at ("<?"))                    skipConstruct ("<?", "?>");
                else                                   break;
            }
        }
    };

    /** Whether the '&' at i begins an entity the parser reads within it: a name or number
        of at most 12 letters, digits and '#', and its ';'. The parser steps past the end of
        an unfinished one, and past the character after a broken number. */
    bool isCompleteEntityAt (const char* text, size_t length, size_t i) noexcept
    {
        size_t n = 1;

        while (i + n < length && n <= 12 && (juce::CharacterFunctions::isLetterOrDigit (text[i + n]) || text[i + n] == '#'))
            ++n;

        return n > 1 && i + n < length && text[i + n] == ';';
    }

    bool hasOnlyCompleteEntities (const char* text, size_t from, size_t to, size_t length) noexcept
    {
        for (auto* amp = static_cast<const char*> (std::memchr (text + from, '&', to - from)); amp != nullptr;
             amp = static_cast<const char*> (std::memchr (amp + 1, '&', (size_t) (text + to - amp - 1))))
        {
            if (! isCompleteEntityAt (text, length, (size_t) (amp - text)))
                return false;
        }

        return true;
    }

    /** Follows a start tag as the framework's parser reads it, until the parser would meet an
        error there (after which it reads the rest of the tag as content). */
    struct StartTagReading
    {
        enum class Step { name, attributeOrEnd, attributeName, beforeEquals, beforeValue, broken };
        Step step = Step::name;
        bool named = false;

        /** A character outside values; next is the one after it (the tag ends at a '>'). */
        void take (char c, char next) noexcept
        {
            const auto isNameCharacter = XmlScanner::isNameCharacter;
            const auto isBlank = XmlScanner::isBlank;

            if (step == Step::name)
            {
                if (isNameCharacter (c))
                {
                    named = true;
                    return;
                }

                step = named ? Step::attributeOrEnd : Step::broken;
            }

            if (step == Step::attributeName)
            {
                if (isNameCharacter (c))
                    return;

                step = Step::beforeEquals;
            }

            switch (step)
            {
                case Step::attributeOrEnd:
                    if (isNameCharacter (c))                                step = Step::attributeName;
                    else if (! isBlank (c) && ! (c == '/' && next == '>'))  step = Step::broken;
                    return;

                case Step::beforeEquals:
                    if (! isBlank (c))                                      step = c == '=' ? Step::beforeValue : Step::broken;
                    return;

                case Step::beforeValue:
                    if (! isBlank (c))                                      step = Step::broken;
                    return;

                case Step::name:
                case Step::attributeName:
                case Step::broken:
                default:
                    return;
            }
        }

        /** A quote that may open a value: whether the parser reads what follows as a value. */
        bool opensValue() noexcept
        {
            const auto value = step == Step::beforeValue;
            step = value ? Step::attributeOrEnd : Step::broken;
            return value;
        }
    };

    // A start tag's extent as the framework's parser reads it: its name after any blanks, then
    // up to the first '>' outside a quoted value (a quote opens one where a value may begin,
    // after '='). A '<' outside quoted values before that makes it no tag: its '<' is text.
    struct StartTag
    {
        enum class Kind { tag, notATag, cutOff };

        Kind kind = Kind::notATag;
        size_t end = 0;                 // past its '>'
        std::string_view name;
        bool isEmpty = false;           // an empty-element tag ("/>")

        // Whether the parser reads it whole: its name right after the '<', and attributes
        // with quoted values. Otherwise it meets an error there, or stops reading the tag
        // without one where a value has no quotes, and reads the rest as content.
        bool isReadWhole = false;
    };

    StartTag readStartTag (const char* text, size_t length, size_t from) noexcept
    {
        StartTag tag;
        auto pos = from + 1;

        while (pos < length && XmlScanner::isBlank (text[pos]))
            ++pos;

        const auto nameStart = pos;

        while (pos < length && isNameByte (text[pos]))
            ++pos;

        tag.name = std::string_view (text + nameStart, pos - nameStart);
        char lastNonBlank = 0;
        StartTagReading reading;

        for (pos = from + 1; pos < length; ++pos)
        {
            const auto c = text[pos];

            if (c == '>')
            {
                using Step = StartTagReading::Step;
                tag.kind = StartTag::Kind::tag;
                tag.end = pos + 1;
                tag.isEmpty = text[pos - 1] == '/';
                tag.isReadWhole = reading.step == Step::attributeOrEnd || (reading.step == Step::name && reading.named);
                return tag;
            }

            if (c == '<')
            {
                tag.kind = StartTag::Kind::notATag;
                return tag;
            }

            if ((c == '"' || c == '\'') && lastNonBlank == '=')
            {
                const auto* close = static_cast<const char*> (std::memchr (text + pos + 1, c, length - pos - 1));

                if (close == nullptr)
                    break;

                reading.opensValue();
                pos = (size_t) (close - text);
            }
            else
            {
                reading.take (c, pos + 1 < length ? text[pos + 1] : 0);
            }

            if (! XmlScanner::isBlank (c))
                lastNonBlank = c;
        }

        tag.kind = StartTag::Kind::cutOff;
        return tag;
    }
}

//==============================================================================
bool XmlScanner::isWellFormedUtf8 (const void* data, size_t size) noexcept
{
    const auto* bytes = static_cast<const juce::uint8*> (data);

    for (size_t i = 0; i < size;)
    {
        const auto lead = bytes[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        juce::uint8 low = 0x80, high = 0xbf;      // the range of the byte after the lead

        if (lead >= 0xc2 && lead <= 0xdf)         extra = 1;
        else if (lead == 0xe0)                    { extra = 2; low = 0xa0; }
        else if (lead == 0xed)                    { extra = 2; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef)    extra = 2;
        else if (lead == 0xf0)                    { extra = 3; low = 0x90; }
        else if (lead == 0xf4)                    { extra = 3; high = 0x8f; }
        else if (lead >= 0xf1 && lead <= 0xf3)    extra = 3;
        else                                      return false;

        if (size - i <= extra || bytes[i + 1] < low || bytes[i + 1] > high)
            return false;

        for (size_t k = 2; k <= extra; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

        i += extra + 1;
    }

    return true;
}

size_t XmlScanner::prologLength (const char* text, size_t length)
{
    Cursor s { text, length, afterByteOrderMark (text, length) };
    s.skipProlog();
    return s.pos;
}

XmlScanner::Fault XmlScanner::check (const char* text, size_t length, Budget& budget)
{
    // The framework's parser recurses once per element level and expands entities that a
    // document type declares; the old format uses neither deep nesting nor declarations.
    // Every attribute name it meets goes into the framework's process-wide string pool,
    // which grows by sorted insertion: a few thousand distinct names cost nothing, a million
    // cost minutes (and stay). The old format has fewer than a hundred. An entity in an
    // attribute value makes the parser copy the value read so far, so a long value made of
    // entities costs the square of its length: their cost is counted against a budget.

    // Every bound below is measured on the bytes, which is what the parser meets only when
    // they are UTF-8 (a host state or a preset of the oldest format is text of any bytes).
    if (! isWellFormedUtf8 (text, length))
        return Fault::notUtf8;

    // The scan reads the text as the parser does, from where the parser starts: after a byte
    // order mark, which its file reader steps over (and the program's readers too).
    //
    // Entities are read in text and in start tags (values and, after an error there, the
    // rest of the tag), never in comments, character data or processing instructions.
    //
    // The parser skips a processing instruction wherever it skips blanks; inside an element
    // it then looks at what follows the instruction and the blanks, comments and further
    // instructions after it: when that is text (or an entity), it rolls back to the
    // instruction, reads no text there and starts again: it never returns from
    // "<a><?x?>b</a>". Followed by markup or by the end of the text it goes on.
    //
    // The parser reads nothing after the document element, and its element ends where this
    // scan's does or before (a tag it meets an error in, or one without a name, opens no
    // element for it, while the scan counts it): the scan ends with the element.
    Cursor s { text, length, afterByteOrderMark (text, length) };
    auto depth = budget.depth;
    auto elements = budget.elements;
    auto attributes = budget.attributes;
    auto entityWorkLeft = budget.entityWorkLeft;
    std::unordered_set<std::string_view> newNames;

    while (s.pos < length)
    {
        if (text[s.pos] == '&' && ! isCompleteEntityAt (text, length, s.pos))
            return Fault::looseAmpersand;

        if (text[s.pos] != '<')
        {
            ++s.pos;
            continue;
        }

        if (s.at ("<!--"))              { s.skipConstruct ("<!--", "-->"); continue; }
        if (s.at ("<![CDATA["))         { s.skipConstruct ("<![CDATA[", "]]>"); continue; }
        if (s.at ("<!"))                return Fault::declaration;

        if (s.at ("<?"))
        {
            s.skipConstruct ("<?", "?>");

            if (depth == budget.depth)          // in the prolog: the parser goes on to the element
                continue;

            for (;;)
            {
                s.skipBlanks();

                if (s.at ("<!--"))      s.skipConstruct ("<!--", "-->");
                else if (s.at ("<?"))   s.skipConstruct ("<?", "?>");
                else                    break;
            }

            // A blank outside ASCII may be one to the parser or text: refused as text.
            if (s.pos < length && text[s.pos] != '<')
                return Fault::endlessInstruction;

            continue;
        }

        if (s.at ("</"))
        {
            const auto wasOpen = depth > budget.depth;
            depth = juce::jmax (budget.depth, depth - 1);
            s.skipPast (">");

            if (wasOpen && depth == budget.depth)
                break;

            continue;
        }

        if (++elements > Budget::maxElements)
            return Fault::tooManyElements;

        if (++depth > Budget::maxDepth)
            return Fault::tooDeep;

        // The start tag runs to the first '>' outside a quoted attribute value; quotes
        // count only where a value may begin, right after '='. An attribute's name is the
        // run of name characters before its '='.
        //
        // Outside its values a start tag holds no '<' and nothing but ASCII: the parser skips
        // comments and instructions between attributes and takes what the C library's locale
        // calls a blank for one. A value holds a '<' only where the parser reads the tag
        // without an error up to it: after an error it reads the rest of the tag as content,
        // and a value such as "<b><b>..." then nests as deep as it is long (a stack overflow).
        // So the elements this scan counts are all the parser can meet.
        ++s.pos;
        StartTagReading reading;
        char lastNonSpace = 0;
        size_t runStart = 0, runEnd = 0, lastNameStart = length;
        bool inRun = false;

        while (s.pos < length && text[s.pos] != '>')
        {
            const auto c = text[s.pos];

            if (c == '<')
                return Fault::lessThanInTag;

            if ((juce::uint8) c >= 0x80)
                return Fault::nonAsciiInTag;

            if (c == '&' && ! isCompleteEntityAt (text, length, s.pos))
                return Fault::looseAmpersand;

            if ((c == '"' || c == '\'') && lastNonSpace == '=')
            {
                const auto* close = static_cast<const char*> (std::memchr (text + s.pos + 1, c, length - s.pos - 1));
                const auto end = close != nullptr ? (size_t) (close - text) + 1 : length;

                if (! reading.opensValue() && std::memchr (text + s.pos + 1, '<', end - s.pos - 1) != nullptr)
                    return Fault::lessThanInTag;

                if (! hasOnlyCompleteEntities (text, s.pos + 1, end, length))
                    return Fault::looseAmpersand;

                // The parser appends each entity of a value to what it read of it so far.
                const auto entities = (juce::uint64) std::count (text + s.pos + 1, text + end, '&');

                if (entities > 0)
                {
                    const auto work = entities * (juce::uint64) (end - s.pos);

                    if (work / entities != (juce::uint64) (end - s.pos) || work > entityWorkLeft)
                        return Fault::costlyEntities;

                    entityWorkLeft -= work;
                }

                s.pos = end;
                lastNonSpace = c;
                continue;
            }

            reading.take (c, s.pos + 1 < length ? text[s.pos + 1] : 0);
            const auto isSpace = isBlank (c);
            const auto isNameChar = ! isSpace && c != '=' && c != '"' && c != '\'' && c != '/';

            if (isNameChar && ! inRun)
            {
                inRun = true;
                runStart = s.pos;
            }
            else if (! isNameChar && inRun)
            {
                inRun = false;
                runEnd = s.pos;
            }

            if (c == '=')
            {
                // A name is looked at once, however many '=' follow it: each look reads it whole.
                if (runStart != lastNameStart)
                {
                    const std::string_view name (text + runStart, runEnd - runStart);
                    lastNameStart = runStart;

                    if (budget.attributeNames.empty() || budget.attributeNames.count (std::string (name)) == 0)
                        newNames.insert (name);
                }

                if (++attributes > Budget::maxAttributes)
                    return Fault::tooManyAttributes;

                if (budget.attributeNames.size() + newNames.size() > Budget::maxAttributeNames)
                    return Fault::tooManyAttributeNames;
            }

            if (! isSpace)
                lastNonSpace = c;

            ++s.pos;
        }

        ++s.pos;

        if (lastNonSpace == '/' && --depth == budget.depth)
            break;
    }

    budget.elements = elements;
    budget.attributes = attributes;
    budget.entityWorkLeft = entityWorkLeft;

    for (const auto& name : newNames)
        budget.attributeNames.emplace (name);

    return Fault::none;
}

juce::String XmlScanner::describe (Fault fault)
{
    switch (fault)
    {
        case Fault::notUtf8:                return "is not UTF-8 text";
        case Fault::looseAmpersand:         return "holds an '&' that begins no XML entity";
        case Fault::declaration:            return "holds an XML declaration of a kind the program does not read";
        case Fault::endlessInstruction:     return "holds an XML processing instruction, which the framework's XML reader may never return from";
        case Fault::tooDeep:                return "holds XML nested deeper than the program reads (" + juce::String (Budget::maxDepth) + " levels in a file)";
        case Fault::tooManyElements:        return "holds more XML elements than the program reads (" + juce::String (Budget::maxElements) + " in a file)";
        case Fault::lessThanInTag:          return "holds an XML tag with a '<' inside it";
        case Fault::nonAsciiInTag:          return "holds an XML tag with a character outside ASCII outside its quoted values";
        case Fault::tooManyAttributes:      return "holds more XML attributes than the program reads (" + juce::String (Budget::maxAttributes) + " in a file)";
        case Fault::tooManyAttributeNames:  return "holds more distinct XML attribute names than the program reads ("
                                                   + juce::String ((int) Budget::maxAttributeNames) + " in a file)";
        case Fault::costlyEntities:         return "holds XML whose entities cost more to read than the program allows in a file";
        case Fault::none:
        default:                            return {};
    }
}

//==============================================================================
juce::String XmlScanner::Document::whyNotWellFormed() const
{
    if (! hasElement)
        return "holds no XML element";

    switch (firstFlaw)
    {
        case Flaw::tagNotReadWhole:         return "holds an XML tag that is not well formed";
        case Flaw::declarationInside:       return describe (Fault::declaration);
        case Flaw::strayEndTag:             return "holds an XML end tag that closes no element";
        case Flaw::elementNeverClosed:      return "holds an XML element that is never closed";
        case Flaw::cutOff:                  return "ends inside an XML element, as if cut off";
        case Flaw::none:
        default:                            return {};
    }
}

XmlScanner::Document XmlScanner::readDocument (const char* text, size_t length, const std::string& childName)
{
    Document doc;
    Cursor s { text, length, prologLength (text, length) };

    // The parser reads a document type once, after the first blanks, comments and instructions.
    if (s.at ("<!DOCTYPE"))
    {
        doc.hasDocumentType = true;

        if (! s.skipDeclaration())
            return doc;

        s.skipProlog();
    }

    if (! s.at ("<") || s.at ("</") || s.at ("<!") || s.at ("<?"))
        return doc;

    const auto root = readStartTag (text, length, s.pos);

    if (root.kind != StartTag::Kind::tag || root.name.empty())
        return doc;

    doc.hasElement = true;

    const auto flaw = [&doc] (Document::Flaw found)
    {
        if (doc.firstFlaw == Document::Flaw::none)
            doc.firstFlaw = found;
    };

    if (! root.isReadWhole)
        flaw (Document::Flaw::tagNotReadWhole);

    doc.elementName = std::string (root.name);
    doc.contentEnd = root.end;

    if (root.isEmpty)
        return doc;

    // The elements open inside the document element, innermost last, and how many of each
    // name. Past maxTrackedLevels (far beyond anything the parser is given) levels are only
    // counted, and any end tag closes the innermost, as the parser has it.
    struct Open
    {
        size_t begin;
        std::string_view name;
        size_t firstChild;      // the children found inside it begin there
    };

    constexpr size_t maxTrackedLevels = 65536;
    std::vector<Open> open;
    std::unordered_map<std::string_view, int> openNamed;
    int untracked = 0;

    const auto isChild = [&] (std::string_view name) { return name == childName; };

    // An element ends: a name no open element has is forgotten, so that what is kept stays
    // within the open elements however many names the text holds.
    const auto pop = [&]
    {
        const auto element = open.back();
        open.pop_back();

        if (const auto named = openNamed.find (element.name); --named->second == 0)
            openNamed.erase (named);

        return element;
    };

    // The elements above a level end without an end tag of their own, at a place; what was
    // found inside them counts as their parents'.
    const auto endOpenAbove = [&] (size_t level, size_t at, Child::Shape shape)
    {
        while (open.size() > level)
        {
            const auto element = pop();

            if (isChild (element.name))
                doc.children.push_back ({ element.begin, at, shape });
        }
    };

    // The text ends inside the document element, where a construct began (or nowhere).
    const auto cutOff = [&] (size_t at, Construct construct, bool isChildTag)
    {
        flaw (Document::Flaw::cutOff);
        doc.contentEnd = length;

        if (openNamed.count (childName) == 0)
        {
            if (isChildTag)
            {
                doc.children.push_back ({ at, length, Child::Shape::cutOff });
            }
            else if (construct != Construct::none)
            {
                doc.cutOffConstruct = construct;
                doc.cutOffAt = at;
            }
        }

        endOpenAbove (0, length, Child::Shape::cutOff);
    };

    s.pos = root.end;

    for (;;)
    {
        const auto next = std::string_view (text, length).find ('<', s.pos);

        if (next == std::string_view::npos)
        {
            cutOff (length, Construct::none, false);
            break;
        }

        const auto begin = s.pos = next;
        auto construct = Construct::none;
        bool closed = true;

        if (s.at ("<!--"))
        {
            construct = Construct::comment;
            closed = s.skipConstruct ("<!--", "-->");
        }
        else if (s.at ("<![CDATA["))
        {
            construct = Construct::section;
            closed = s.skipConstruct ("<![CDATA[", "]]>");
        }
        else if (s.at ("<?"))
        {
            construct = Construct::instruction;
            closed = s.skipConstruct ("<?", "?>");
        }
        else if (s.at ("<!"))
        {
            flaw (Document::Flaw::declarationInside);
            construct = Construct::declaration;
            closed = s.skipDeclaration();
        }

        if (construct != Construct::none)
        {
            if (! closed)
            {
                cutOff (begin, construct, false);
                break;
            }

            continue;
        }

        if (s.at ("</"))
        {
            auto nameEnd = begin + 2;

            while (nameEnd < length && isNameByte (text[nameEnd]))
                ++nameEnd;

            const std::string_view name (text + begin + 2, nameEnd - begin - 2);

            if (! s.skipPast (">"))
            {
                cutOff (begin, Construct::none, false);
                break;
            }

            if (untracked > 0)
            {
                --untracked;
                continue;
            }

            // The innermost open element of that name ends; those inside it never did.
            if (openNamed.count (name) > 0)
            {
                auto level = open.size();

                while (open[level - 1].name != name)
                    --level;

                if (level < open.size())
                {
                    flaw (Document::Flaw::elementNeverClosed);
                    endOpenAbove (level, begin, Child::Shape::neverClosed);
                }

                const auto element = pop();

                // What was found inside it is its own.
                doc.children.resize (element.firstChild);

                if (isChild (element.name))
                    doc.children.push_back ({ element.begin, s.pos, Child::Shape::whole });

                continue;
            }

            if (name == doc.elementName)
            {
                if (! open.empty())
                {
                    flaw (Document::Flaw::elementNeverClosed);
                    endOpenAbove (0, begin, Child::Shape::neverClosed);
                }

                doc.contentEnd = begin;
                break;
            }

            flaw (Document::Flaw::strayEndTag);
            continue;
        }

        const auto tag = readStartTag (text, length, begin);

        if (tag.kind == StartTag::Kind::notATag)
        {
            s.pos = begin + 1;
            continue;
        }

        if (tag.kind == StartTag::Kind::cutOff)
        {
            cutOff (begin, Construct::none, untracked == 0 && isChild (tag.name));
            break;
        }

        s.pos = tag.end;
        if (! tag.isReadWhole)
            flaw (Document::Flaw::tagNotReadWhole);

        if (tag.isEmpty)
        {
            if (untracked == 0 && isChild (tag.name))
                doc.children.push_back ({ begin, tag.end, Child::Shape::whole });

            continue;
        }

        if (untracked > 0 || open.size() >= maxTrackedLevels)
        {
            ++untracked;
            continue;
        }

        open.push_back ({ begin, tag.name, doc.children.size() });
        ++openNamed[tag.name];
    }

    std::sort (doc.children.begin(), doc.children.end(), [] (const Child& a, const Child& b) { return a.begin < b.begin; });
    return doc;
}

XmlScanner::Attribute XmlScanner::findAttribute (const char* tag, size_t length, std::string_view name)
{
    Attribute attribute;
    Cursor s { tag, length, 1 };

    const auto broken = [&attribute]
    {
        attribute.status = Attribute::Status::broken;
        return attribute;
    };

    s.skipBlanks();

    while (s.pos < length && isNameByte (tag[s.pos]))
        ++s.pos;

    for (;;)
    {
        s.skipBlanks();

        if (s.pos >= length)
            return broken();

        if (tag[s.pos] == '>' || tag[s.pos] == '/')
            return attribute;       // absent

        const auto nameStart = s.pos;

        while (s.pos < length && isNameByte (tag[s.pos]))
            ++s.pos;

        const std::string_view attributeName (tag + nameStart, s.pos - nameStart);
        s.skipBlanks();

        if (attributeName.empty() || s.pos >= length || tag[s.pos] != '=')
            return broken();

        ++s.pos;
        s.skipBlanks();

        if (s.pos >= length || (tag[s.pos] != '"' && tag[s.pos] != '\''))
            return broken();

        const auto* close = static_cast<const char*> (std::memchr (tag + s.pos + 1, tag[s.pos], length - s.pos - 1));

        if (close == nullptr)
            return broken();

        if (attributeName == name)
        {
            attribute.status = Attribute::Status::found;
            attribute.value = std::string_view (tag + s.pos + 1, (size_t) (close - tag) - s.pos - 1);
            return attribute;
        }

        s.pos = (size_t) (close - tag) + 1;
    }
}
