#pragma once

#include <juce_core/juce_core.h>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

/**
    XML text looked at without parsing it, with one set of rules for every question the
    program asks of XML before the framework's parser (juce::XmlDocument) is given it: what a
    blank is, what a name is, where a comment, a character data section, an instruction, a
    declaration or a tag ends, which '&' begins an entity.

    - check: whether the framework's parser may be given the text (it returns from it, recurses
      within a bound, and costs little), and if not, the first thing in it that stops it;
    - describe: that reason in words, for the user;
    - prologLength: where the parser looks for a document type or the document element;
    - readDocument: the document element's children of one name, found as they stand even
      where the parser would lose them, so that each can be read on its own.

    Each is one pass over the text, without recursion.

    Threads: any (pure functions).
*/
class XmlScanner
{
public:
    /** Blanks as the framework's parser takes them in ASCII (every C library locale's). */
    static bool isBlank (char c) noexcept               { return c == ' ' || (c >= '\t' && c <= '\r'); }

    /** The characters of the framework's names in ASCII. */
    static bool isNameCharacter (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '_' || c == '-' || c == ':' || c == '.';
    }

    /** Whether the bytes are UTF-8 as RFC 3629 has it. */
    static bool isWellFormedUtf8 (const void* bytes, size_t size) noexcept;

    //==============================================================================
    /** How much copying the entities of attribute values may cost the framework's parser
        (each entity it meets copies the value read so far: entities times the value's length,
        summed over the values). Far above any file the program writes.
    */
    static constexpr juce::uint64 maxEntityWork = (juce::uint64) 1 << 26;

    /** What the framework's parser may be given in one document: how deep its elements nest
        (it recurses per level), how many elements and attributes there are, how many distinct
        attribute names (each goes into the framework's process-wide string pool, which grows
        by sorted insertion) and what the entities of attribute values cost (maxEntityWork).
        Texts that end up in one document draw on one budget.
    */
    struct Budget
    {
        static constexpr int maxDepth = 32;
        static constexpr int maxElements = 512;
        static constexpr int maxAttributes = 65536;
        static constexpr size_t maxAttributeNames = 1024;

        int depth = 0;                  // the levels above the text's own elements
        int elements = 0;
        int attributes = 0;
        std::unordered_set<std::string> attributeNames;
        juce::uint64 entityWorkLeft = maxEntityWork;
    };

    /** What stops the framework's parser from being given a text. */
    enum class Fault
    {
        none,
        notUtf8,                // what is measured on the bytes is not what the parser meets
        looseAmpersand,         // an '&' where the parser reads an entity, beginning none
        declaration,            // a document type or another declaration (entities, files)
        endlessInstruction,     // an instruction inside an element followed by text: the parser loops
        tooDeep,
        tooManyElements,
        lessThanInTag,          // a '<' the parser reads as markup inside a tag: nesting without end
        nonAsciiInTag,          // outside quoted values: may be a blank or a name to the parser
        tooManyAttributes,
        tooManyAttributeNames,
        costlyEntities
    };

    /** The first thing, in the order the parser meets it, that makes the text one the
        framework's parser may not be given within what is left of the budget; Fault::none when
        it may be, and what it costs is then taken from the budget (which is left as it was
        otherwise). A byte order mark at the start is stepped over; what follows the document
        element is not read. Linear in the text's length.
    */
    static Fault check (const char* text, size_t length, Budget& budget);

    /** A fault in words, as "holds ..." or "is ...". */
    static juce::String describe (Fault fault);

    /** Where the framework's parser looks for a document type or the document element: after
        a byte order mark and the blanks, comments and processing instructions at the start. A
        construct left open runs to the end.
    */
    static size_t prologLength (const char* text, size_t length);

    //==============================================================================
    /** A child of the document element as it stands in the text. */
    struct Child
    {
        enum class Shape
        {
            whole,          // from its start tag to its end tag, or one empty-element tag
            neverClosed,    // no end tag closes it: it runs to where the element around it ends
            cutOff          // the text ends inside it
        };

        size_t begin = 0, end = 0;      // from its '<'
        Shape shape = Shape::whole;
    };

    /** What the text ends inside, where that is no child of the name looked for. */
    enum class Construct { none, comment, section, instruction, declaration };

    /** The document element and its children of one name, read as the framework's parser reads
        a well-formed document, and beyond what it reads where the document is not one: an end
        tag closes the element it names (one that names no open element closes nothing), an
        element no end tag closes ends with the element around it, and the elements inside it
        count as that element's. So each child can be read on its own whatever stands beside it.
    */
    struct Document
    {
        bool hasElement = false;            // a document element stands where the parser looks for one
        std::string elementName;
        bool hasDocumentType = false;

        std::vector<Child> children;        // in the order they begin

        // Where the document element's content ends: at its end tag, or the end of the text.
        size_t contentEnd = 0;

        /** What keeps the parser from reading the document as this does. */
        enum class Flaw
        {
            none,
            tagNotReadWhole,            // a start tag the parser meets an error in, or stops reading early
            declarationInside,
            strayEndTag,                // an end tag that names no open element
            elementNeverClosed,
            cutOff                      // the text ends inside the document element
        };

        Flaw firstFlaw = Flaw::none;        // the first in the text

        // When the text ends inside a construct that is no part of a child: what and where.
        Construct cutOffConstruct = Construct::none;
        size_t cutOffAt = 0;

        /** Whether the framework's parser reads the document as this did: every start tag is
            read whole, every end tag closes the element it names, and everything is closed. */
        bool isWellFormed() const noexcept          { return hasElement && firstFlaw == Flaw::none; }

        /** The first thing that keeps it from being read so, as "holds ..." or "is ..."; empty
            when nothing does. */
        juce::String whyNotWellFormed() const;
    };

    static Document readDocument (const char* text, size_t length, const std::string& childName);

    /** An attribute of the start tag that begins a text, as the framework's parser finds it. */
    struct Attribute
    {
        enum class Status { found, absent, broken };

        Status status = Status::absent;     // broken: the tag is broken before it, or where it stands
        std::string_view value;             // as it stands between its quotes, its entities not read
    };

    static Attribute findAttribute (const char* tag, size_t length, std::string_view name);
};
