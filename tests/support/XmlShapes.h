/*
 * Builds random XML texts as test input in two ways, each driven by a random generator the caller
 * passes in. One class strings together grammar pieces, sound and broken alike, and returns bare
 * text with no claim about what a parser should make of it. The other writes only sound documents
 * and builds, in step with the text, a signature of the elements, attributes and text a reader
 * must find. The test parses that text, passes the resulting tree to the static signature function
 * and compares the two strings. Both sides use the same helpers to drop blanks and join text, so a
 * change to the signature's form must be made on both.
 */
#pragma once

#include <juce_core/juce_core.h>
#include <algorithm>
#include <string>
#include <vector>

namespace lmt::test
{
    /**
        XML texts built from the grammar the framework's parser reads: a prolog of headers,
        processing instructions, comments and document types (with internal subsets and
        entities that expand to markup), elements with attributes, text, character data and
        entities nested a few levels, and every construct also in its odd forms (unterminated,
        misplaced, stray '<' and '&', quotes where none belong, blanks outside ASCII). Some
        texts are then cut, spliced or given a piece anywhere, as damaged files are.

        Deterministic for a given Random.
    */
    class XmlShapes
    {
    public:
        // Keeps a reference, so the generator must outlive this object. Each call moves it on,
        // which is why repeated calls give different texts.
        explicit XmlShapes (juce::Random& r)  : random (r) {}

        // Lays the parts out in the order a document has them, each left out or repeated at
        // random. The damage comes last so that it can fall on any part.
        std::string document()
        {
            std::string text;

            // Whatever is put here stands before the XML header, which then no longer starts the
            // text.
            if (chance (4))     text += pick ({ " ", "\n", "\r\n", "\xef\xbb\xbf", "\xe3\x80\x80" });
            if (chance (2))     text += header();

            // The loop runs as many times as the number drawn: nextInt (3) gives 0, 1 or 2, so at
            // most two parts. The other counted loops here work the same way.
            for (int n = random.nextInt (3); --n >= 0;)
                text += misc();

            if (chance (6))     text += doctype();

            for (int n = random.nextInt (2); --n >= 0;)
                text += misc();

            text += chance (12) ? deepNest() : element (0);

            // Half of what follows the document element is legal there in kind, the other half is
            // any piece at all, even a second element or a document type.
            for (int n = random.nextInt (3); --n >= 0;)
                text += chance (2) ? misc() : piece();

            // One text in three is damaged after it is built; the others keep just the odd forms
            // their pieces already had.
            if (chance (3))
                text = damaged (text);

            return text;
        }

        /** Pieces of markup, whole or broken, strung together in any order: tags the parser
            meets an error in or reads no name in, ends of elements it never opened, and
            instructions before text, at any depth and after the document element.
        */
        std::string markupInAnyOrder()
        {
            std::string text;

            // Between 1 and 16 pieces, so the result is never empty. Nothing tracks which tags are
            // open, so ends without a start and starts without an end come up freely.
            for (int n = 1 + random.nextInt (16); --n >= 0;)
                text += pick ({ "<a>", "<a>", "</a>", "</a>", "<a/>", "<a b>", "<a b=x>", "<a b=\"1\">", "< a>", "<a/ >", "<a / >",
                                "<a b=\"/>\">", "<a b='>'>", "<a b=\"1\"/>", "<a b c=\"/\">", "<a =\"1\">", "<a b=/>", "<>", "</>",
                                "< >", "<?x?>", "<?x?>", "<?x", "t", " ", "&amp;", "&#60;", "<!--c-->", "<!--", "<![CDATA[x]]>",
                                "<![CDATA[", "<", ">", "\"", "'", "=", "/", "</a", "<a", "<!x>", "-->", "]]>", "?>", "\n" });

            return text;
        }

        /** One of the pieces anywhere-shapes are made of, on its own. */
        std::string piece()
        {
            // The element starts at depth 3, which leaves it one level with up to four children
            // before the count drops to at most one. Nothing reached from here calls piece()
            // again, so damaged() can insert one without recursion.
            switch (random.nextInt (9))
            {
                case 0:     return pi();
                case 1:     return comment();
                case 2:     return cdata();
                case 3:     return entity();
                case 4:     return odd();
                case 5:     return blank();
                case 6:     return textRun();
                case 7:     return element (3);
                default:    return doctype();
            }
        }

    private:
        juce::Random& random;

        // True once in oneIn calls on average: chance (4) is one in four. oneIn must be above
        // zero.
        bool chance (int oneIn)     { return random.nextInt (oneIn) == 0; }

        std::string pick (std::initializer_list<const char*> choices)
        {
            // The list must not be empty, as nextInt needs a positive limit. An entry listed twice
            // comes up twice as often, which is how the lists here weight their choices.
            auto it = choices.begin();
            std::advance (it, random.nextInt ((int) choices.size()));
            return *it;
        }

        std::string name()
        {
            return pick ({ "a", "b", "r", "P", "x", "Values", "Preset", "KorvalinderEqV_0_9_0", "x:y", "a.b", "_", "a-1",
                           "\xc3\xa9", "1", "paramNo_19", "presetNo" });
        }

        // What may stand between the prolog's and the trailer's parts.
        std::string misc()
        {
            switch (random.nextInt (4))
            {
                case 0:     return pi();
                case 1:     return comment();
                default:    return blank();
            }
        }

        std::string blank()
        {
            // The empty string is one of the choices, so a caller that adds a blank may add
            // nothing.
            return pick ({ "", " ", " ", "\n", "\t", "\r\n", "\r", "  ", "\x0b", "\x0c", "\xe3\x80\x80", "\xc2\xa0", "\xe2\x80\xa8" });
        }

        std::string header()
        {
            return pick ({ "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<?xml version=\"1.0\"?>\n", "<?xml?>", "<?xml", "<?xml ?>",
                           "<?xml version='1.0' encoding='latin1'?>", "<?xml >" });
        }

        std::string pi()
        {
            // The literal split in two keeps two question marks and a closing angle bracket from
            // standing together in the source, where they would form a trigraph.
            return pick ({ "<?x?>", "<?x a?>", "<?" "?>", "<?>", "<?x > ?>", "<?x", "<?", "<?x?", "<?xml version=\"1.0\"?>",
                           "<? x ?>", "<?x <a> ?>", "<?x ?> ?>", "<?-->?>" });
        }

        std::string comment()
        {
            // Includes forms with too few hyphens to both open and close, and ones with hyphens in
            // the middle, where a parser has to decide which of them end the comment.
            return pick ({ "<!--c-->", "<!---->", "<!-->", "<!--->", "<!-- a -- b -->", "<!-- <?x?> -->", "<!-- <a> -->", "<!--",
                           "<!-- a", "<!-- -- >", "<!-- --->" });
        }

        std::string cdata()
        {
            return pick ({ "<![CDATA[x]]>", "<![CDATA[]]>", "<![CDATA[<?x?>a]]>", "<![CDATA[<a>]]>", "<![CDATA[x", "<![CDATA[]]",
                           "<![CDATA[ ]] ]]>", "<![CDATA", "<![cdata[x]]>" });
        }

        std::string entity()
        {
            // The entities e and p are the ones doctype() declares, so they resolve only in a text
            // that happens to have such a document type. The number forms include none at all, a
            // zero, values too big for 32 bits, and hexadecimal 110000, one past the last Unicode
            // code point.
            return pick ({ "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&AMP;", "&#60;", "&#x3c;", "&#x3C;", "&#62;", "&#0;", "&#x;", "&#;",
                           "&e;", "&p;", "&unknown;", "&", "&#", "&#x", "&#xZ;", "&#12345678901234;", "&#x123456789;", "&lt",
                           "&#x110000;", "&#65", "& ;", "&a b;", "&<a/>;", "&#x3c;a/&#x3e;" });
        }

        std::string textRun()
        {
            return pick ({ "a", "b c", "1", "0.9", ">", "]]>", "?>", "-->", "\"", "'", "=", "/", "text", "\xc3\xa9t\xc3\xa9",
                           "\xe2\x82\xac", "a\r\nb", "x y z", "/>", "%p;" });
        }

        std::string odd()
        {
            // The literal with the wide blank is split before its letter a, because a is a
            // hexadecimal digit and would otherwise be read as part of the escape in front of it.
            return pick ({ "<", "< ", "</", "<!", "<!x>", "</>", "< a>", "<a", ">", "<a b>", "/>", "<!ELEMENT a ANY>", "<!ENTITY e \"v\">",
                           "< <?x?>a>", "<<", "<a<b>", "</a", "</ a>", "<\xe3\x80\x80" "a>", "<a/", "<a/ >", "<a =\"1\">" });
        }

        // Strings together up to three parts inside the given quote. None of them contains that
        // quote, so the value ends only where the closing one is written.
        std::string quoted (char quote)
        {
            std::string value;

            for (int n = random.nextInt (4); --n >= 0;)
            {
                switch (random.nextInt (6))
                {
                    case 0:     value += entity(); break;
                    case 1:     value += pick ({ "<b>", "<?x?>", "<", "<!--", "-->", "<b/>", ">", "<![CDATA[" }); break;
                    // The other kind of quote, which must not end the value.
                    case 2:     value += quote == '"' ? "'" : "\""; break;
                    default:    value += pick ({ "0.9", "0", "x", " ", "\xc3\xa9", "a b" }); break;
                }
            }

            // One value in twelve is left open and swallows whatever markup comes next, up to the
            // next quote of its kind.
            const auto closed = ! chance (12);
            return std::string (1, quote) + value + (closed ? std::string (1, quote) : std::string());
        }

        std::string attribute()
        {
            const auto quote = chance (3) ? '\'' : '"';

            // Ten of the fourteen outcomes are odd or unusually spaced; the remaining four give a
            // plain name and quoted value.
            switch (random.nextInt (14))
            {
                case 0:     return name();                                              // no '='
                case 1:     return name() + "=";                                        // no value
                case 2:     return name() + "=x";                                       // no quotes
                case 3:     return name() + blank() + "=" + blank() + quoted (quote);
                case 4:     return name() + "=" + pi() + quoted (quote);
                case 5:     return name() + "=" + comment() + quoted (quote);
                case 6:     return pi();
                case 7:     return comment();
                case 8:     return "=" + quoted (quote);
                case 9:     return name() + "\xe3\x80\x80=\xe3\x80\x80" + quoted (quote);
                default:    return name() + "=" + quoted (quote);
            }
        }

        // Writes one element with its content, going down through content(). depth is 0 for the
        // document element and steers how many children are drawn.
        std::string element (int depth)
        {
            std::string text = "<";

            if (chance (20))
                text += blank();

            const auto tag = name();
            text += tag;

            // One separator in five is empty, which glues the attribute to the tag name or to the
            // attribute before it.
            for (int n = random.nextInt (4); --n >= 0;)
                text += pick ({ " ", " ", "\n", "", "\t" }) + attribute();

            text += blank();

            // One element in four ends here without content. Two of the five endings leave out the
            // closing bracket, so the text after it is still inside the tag.
            if (chance (4))
                return text + pick ({ "/>", "/>", "/ >", "/", "" });

            text += ">";

            // Up to four children above depth 4, and at most one from there on. This, rather than
            // a fixed limit, is what makes the recursion die out.
            for (int n = random.nextInt (depth < 4 ? 5 : 2); --n >= 0;)
                text += content (depth);

            // Half of the elements get their proper end tag. The rest get an empty name, no
            // closing bracket, no end tag, a name drawn afresh (which can match by chance) or a
            // blank before the bracket.
            switch (random.nextInt (10))
            {
                case 0:     return text + "</>";
                case 1:     return text + "</" + tag;
                case 2:     return text;
                case 3:     return text + "</" + name() + ">";
                case 4:     return text + "</" + tag + " >";
                default:    return text + "</" + tag + ">";
            }
        }

        std::string content (int depth)
        {
            switch (random.nextInt (12))
            {
                // From depth 5 these two cases give text instead of an element; the last case
                // below still goes deeper, so depth 5 is not a hard limit. There an element has at
                // most one child, and that child is an element in just one of the twelve cases.
                case 0: case 1:     return depth < 5 ? element (depth + 1) : textRun();
                case 2:             return textRun();
                case 3:             return blank();
                case 4:             return cdata();
                case 5:             return comment();
                case 6:             return pi();
                case 7:             return entity();
                case 8:             return odd();
                // An instruction with text right behind it, and in the next case one with an
                // entity behind it: the shape WellFormedXml takes care never to write. A test that
                // hands these texts to the framework's parser has to reckon with it not returning.
                case 9:             return pi() + textRun();
                case 10:            return blank() + pi() + blank() + entity();
                default:            return element (depth + 1);
            }
        }

        // Nests 20 to 79 plain elements, all properly closed, around one piece of content. This
        // reaches depths that element() practically never does.
        std::string deepNest()
        {
            const auto levels = 20 + random.nextInt (60);
            std::string open, close;

            for (int i = 0; i < levels; ++i)
            {
                open += "<a>";
                close += "</a>";
            }

            return open + content (5) + close;
        }

        std::string doctype()
        {
            // None of these values contains a quote, so either kind can enclose them. Some refer
            // to e itself or to p, and so make a declaration that leads back to itself.
            const auto value = pick ({ "v", "<b/>", "&e;", "&amp;x", "<?x?>a", "&#60;b/>", "a&lt;b", "<b><?x?>a</b>", "&p;",
                                       "&#38;e;", "<b>&e;</b>", "%p;" });
            const auto quote = chance (2) ? std::string ("\"") : std::string ("'");

            switch (random.nextInt (8))
            {
                case 0:     return "<!DOCTYPE r>";
                case 1:     return "<!DOCTYPE r SYSTEM \"r.dtd\">";
                case 2:     return "<!DOCTYPE r [<!ENTITY % p \"<!ENTITY e 'x'>\"> %p;]>";
                // Declares both entities, with p using e twice. When the value drawn for e is a
                // reference to p, the two refer to each other in a circle.
                case 3:     return "<!DOCTYPE r [<!ENTITY e " + quote + value + quote + "> <!ENTITY p " + quote + "&e;&e;" + quote + ">]>";
                // The internal subset is opened and never closed, so the rest of the document
                // falls inside it.
                case 4:     return "<!DOCTYPE r [";
                case 5:     return "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">";
                default:    return "<!DOCTYPE r [<!ENTITY e " + quote + value + quote + ">]>";
            }
        }

        // Makes one to three random changes, each on the result of the one before. Positions count
        // bytes, so a cut can fall inside a character of several bytes.
        std::string damaged (std::string text)
        {
            // The text must be checked before each round: a cut at position 0 empties it, and the
            // draw of a source position below needs a size above zero.
            for (int rounds = 1 + random.nextInt (3); --rounds >= 0 && ! text.empty();)
            {
                // The end of the text is a possible position too. Cutting or erasing there changes
                // nothing, and inserting there appends.
                const auto at = (size_t) random.nextInt ((int) text.size() + 1);

                switch (random.nextInt (4))
                {
                    case 0:     text.resize (at); break;
                    case 1:     text.erase (at, (size_t) random.nextInt (8)); break;
                    case 2:     text.insert (at, piece()); break;
                    default:
                    {
                        // Copies up to 15 bytes from one place to another, which can repeat a tag
                        // or leave half of one in the middle of a name. substr stops at the end of
                        // the text by itself.
                        const auto from = (size_t) random.nextInt ((int) text.size());
                        text.insert (at, text.substr (from, (size_t) random.nextInt (16)));
                        break;
                    }
                }
            }

            return text;
        }
    };
    /**
        Well-formed XML documents with every construct placed wherever a document may hold
        it: a byte order mark and a declaration at the start; comments, instructions and
        blanks before and after the document element and inside elements; character data,
        entity and character references in text and values; and inside comments, sections
        and instructions the text that looks like markup there ("<?", "&" alone, "<a>",
        "]]>" or "-->" where the construct allows it). Names are ASCII (the framework's parser
        takes what the C library's locale calls a blank inside a tag for one).

        An instruction inside an element is always followed by markup, after any blanks,
        comments and further instructions: followed by text it is the shape the framework's
        parser never returns from, refused however well formed.

        With each document comes what a reader must find in it: its elements in order, with
        their attributes and text (see signatureOf).

        Deterministic for a given Random.
    */
    class WellFormedXml
    {
    public:
        // The generator is held by reference and must outlive this object.
        explicit WellFormedXml (juce::Random& r)  : random (r) {}

        struct Document
        {
            std::string text;
            std::string expected;       // the signature of what it holds
        };

        /** How often each construct was placed, over all documents made so far. */
        struct Counts
        {
            // The counts for comments and sections go up once per comment or section that contains
            // such text, however often it occurs there. A test can use them to make sure that the
            // shapes it is about really came up.
            int byteOrderMarks = 0, instructionsInComments = 0, instructionsInSections = 0, instructionsInElements = 0,
                instructionsAfterTheElement = 0, ampersandsInComments = 0, ampersandsInSections = 0, references = 0;
        };

        Counts counts;

        // Starts each document afresh, while counts carries on over all of them. The byte order
        // mark and the declaration come first, since nothing else may stand in front of them.
        Document document()
        {
            text.clear();
            expected.clear();
            pendingText.clear();
            elements = 0;

            if (chance (4))
            {
                text += "\xef\xbb\xbf";
                ++counts.byteOrderMarks;
            }

            if (chance (2))     text += pick ({ "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<?xml version=\"1.0\"?>",
                                                "<?xml version='1.0' encoding='utf-8' standalone='yes'?>" });

            for (int n = random.nextInt (4); --n >= 0;)
                misc();

            element (0);
            // Tells instruction() that what it writes now follows the document element, for its
            // count alone.
            afterTheElement = true;

            for (int n = random.nextInt (4); --n >= 0;)
                misc();

            afterTheElement = false;

            return { text, expected };
        }

        /** The elements of a parsed tree in order, with their attributes and text, in the form
            document() gives as expected: text is compared without its blanks, since the parser
            drops text of blanks alone and writes line ends its own way.
        */
        static std::string signatureOf (const juce::XmlElement& element)
        {
            std::string out, pending;
            // For example, an element a with b="1", holding the text "t u" and then an empty
            // element c, gives a's tag with b=[1], then "tu" in quotes, then c with its end mark,
            // then a's own end mark.
            sign (element, out, pending);
            return out;
        }

    private:
        juce::Random& random;
        // text and expected grow side by side. pendingText collects the text met since the last
        // tag and goes into expected at the next one, so text broken up by comments, sections or
        // references still counts as one run.
        std::string text, expected, pendingText;
        // Elements written in this document so far, which child() checks against its limit.
        int elements = 0;
        bool afterTheElement = false;

        bool chance (int oneIn)     { return random.nextInt (oneIn) == 0; }

        // Returns a pointer into a string literal, which stays valid after the list itself is
        // gone. So the entries must be literals, and the list must not be empty.
        const char* pick (std::initializer_list<const char*> choices)
        {
            auto it = choices.begin();
            std::advance (it, random.nextInt ((int) choices.size()));
            return *it;
        }

        static void addText (std::string& pending, const std::string& t)
        {
            // Drops the four ASCII blanks alone. Bytes of longer UTF-8 characters never equal
            // them, so such characters come through whole.
            for (const auto c : t)
                if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                    pending += c;
        }

        // Text that was blanks alone leaves nothing pending and so no mark in the signature, just
        // as if the parser had dropped it.
        static void flush (std::string& out, std::string& pending)
        {
            if (! pending.empty())
                out += "\"" + pending + "\"";

            pending.clear();
        }

        static void sign (const juce::XmlElement& element, std::string& out, std::string& pending)
        {
            out += "<" + element.getTagName().toStdString();

            for (int i = 0; i < element.getNumAttributes(); ++i)
                out += " " + element.getAttributeName (i).toStdString() + "=[" + element.getAttributeValue (i).toStdString() + "]";

            out += ">";

            for (auto* child : element.getChildIterator())
            {
                if (child->isTextElement())
                {
                    addText (pending, child->getText().toStdString());
                }
                else
                {
                    // The text before a child has to be written out before the child's tag, or it
                    // would end up inside the child.
                    flush (out, pending);
                    sign (*child, out, pending);
                }
            }

            flush (out, pending);
            out += "</>";
        }

        void blank()
        {
            text += pick ({ " ", "\n", "\r\n", "\t", "  \n  ", "\n\t\t" });
        }

        void misc()
        {
            switch (random.nextInt (3))
            {
                case 0:     comment(); break;
                case 1:     instruction(); break;
                default:    blank(); break;
            }
        }

        // No "--" inside and no '-' at its end; anything else, markup and '&' included.
        void comment()
        {
            std::string body;

            // No piece starts or ends with a hyphen or has two in a row, so no joining of pieces
            // can form a double hyphen. A new piece has to keep to that.
            for (int n = random.nextInt (4); --n >= 0;)
                body += pick ({ " ", "c", " saved by <?host 1.2?> ", "<?x?>", " Bass & Drums ", "&", "&amp", "<a>", "</a>",
                                "<![CDATA[", "]]>", "?>", "a-b", " <!DOCTYPE x> ", "\xc3\xa9t\xc3\xa9", "\xe2\x82\xac", "<", ">", "'\"" });

            text += "<!--" + body + "-->";
            counts.instructionsInComments += body.find ("<?") != std::string::npos ? 1 : 0;
            // Looks for an ampersand with a blank or "amp" after it. One that happens to be
            // followed by something else is not counted.
            counts.ampersandsInComments += body.find ("& ") != std::string::npos || body.find ("&amp") != std::string::npos ? 1 : 0;
        }

        // A target that is not "xml", and data without "?>".
        void instruction()
        {
            counts.instructionsAfterTheElement += afterTheElement ? 1 : 0;
            text += "<?";
            text += pick ({ "x", "kv-host", "host.note", "_p", "a:b", "xml-stylesheet", "pi1" });

            // The cast to void lets a function without a result append and return in one
            // statement.
            if (chance (3))
                return void (text += "?>");

            text += pick ({ " ", "\n", "\t" });

            // No piece ends in a question mark, so a following closing bracket cannot end the
            // instruction early. Nothing goes into expected, because a reader drops instructions.
            for (int n = random.nextInt (4); --n >= 0;)
                text += pick ({ "version=\"1.2\"", " ", "&", "& more", "<b>", "</b>", "<!--", "-->", "]]>", "<![CDATA[", ">",
                                "a?b", "\xc3\xa9", "'", "<?b" });

            text += "?>";
        }

        void section()
        {
            std::string body;

            // No piece starts with a closing angle bracket, so the one with two square brackets
            // cannot be completed into the section's end by the piece after it.
            for (int n = random.nextInt (4); --n >= 0;)
                body += pick ({ "x", " ", "<?x?>", "<?host?>a", "&", "& bare", "<a>", "</a>", "]]", "-->", "<!--", "\xc3\xa9",
                                "\n", "?>", "a]b" });

            text += "<![CDATA[" + body + "]]>";
            counts.instructionsInSections += body.find ("<?") != std::string::npos ? 1 : 0;
            counts.ampersandsInSections += body.find ('&') != std::string::npos ? 1 : 0;
            // Everything in a section is plain text, so the body counts as written, with its
            // markup and ampersands left undecoded.
            addText (pendingText, body);
        }

        struct Reference
        {
            const char* written;
            const char* means;
        };

        Reference reference()
        {
            // Just the five entities XML predefines and character numbers, because these documents
            // declare no entities of their own. The draw below takes its limit from the size of
            // the table, so a new row needs no other change.
            static const Reference references[] =
            {
                { "&amp;", "&" }, { "&lt;", "<" }, { "&gt;", ">" }, { "&quot;", "\"" }, { "&apos;", "'" },
                { "&#60;", "<" }, { "&#x3C;", "<" }, { "&#x3c;", "<" }, { "&#38;", "&" }, { "&#233;", "\xc3\xa9" },
                { "&#x20AC;", "\xe2\x82\xac" }, { "&#65;", "A" }, { "&#x2F;", "/" }, { "&#62;", ">" },
            };

            ++counts.references;
            return references[random.nextInt ((int) (sizeof (references) / sizeof (references[0])))];
        }

        // Text without '<', '&' or "]]>".
        void characters()
        {
            const std::string t = pick ({ "a", "text", "0.9", " ", "\n", "b c", ">", "\"", "'", "=", "/", "?", "-->", "?>",
                                          "\xc3\xa9t\xc3\xa9", "\xe2\x82\xac", "a\r\nb", "x ] y", "--" });
            // The text is written with its blanks, while addText() leaves them out of what is
            // expected.
            text += t;
            addText (pendingText, t);
        }

        std::string name()
        {
            return pick ({ "a", "b", "r", "P", "x", "Values", "Preset", "KorvalinderEqV_0_9_0", "x:y", "a.b", "_", "a-1",
                           "plist", "dict", "key", "data", "n9" });
        }

        // Writes up to three attributes, and adds each to expected in the same order, with its
        // references resolved. A value written as an lt reference and then x is expected as a
        // less-than sign and x.
        void attributes()
        {
            std::vector<std::string> names;

            for (int n = random.nextInt (4); --n >= 0;)
            {
                const std::string attribute = pick ({ "a", "b", "presetNo", "paramNo_19", "x:y", "v", "name", "_" });

                // A sound element may not have the same attribute twice. A repeated name is
                // skipped and not drawn again, so the element simply gets fewer attributes.
                if (std::find (names.begin(), names.end(), attribute) != names.end())
                    continue;

                names.push_back (attribute);
                const auto quote = chance (3) ? '\'' : '"';
                std::string written, means;

                for (int k = random.nextInt (5); --k >= 0;)
                {
                    if (chance (3))
                    {
                        const auto r = reference();
                        written += r.written;
                        means += r.means;
                        continue;
                    }

                    // Values are compared with their blanks, so there is no tab or line end here,
                    // which a parser may turn into a space. A bare less-than sign or ampersand
                    // would not be well formed; those come in through reference().
                    std::string piece = pick ({ "0.9", "x", " ", "a b", "\xc3\xa9", ">", "?>", "]]>", "-->", "/", "=" });

                    if (chance (4))
                        piece = quote == '"' ? "'" : "\"";

                    written += piece;
                    means += piece;
                }

                text += pick ({ " ", "\n\t", "  " });
                text += attribute + pick ({ "=", " = ", "\n=\t" }) + std::string (1, quote) + written + std::string (1, quote);
                expected += " " + attribute + "=[" + means + "]";
            }
        }

        void child (int depth)
        {
            // Elements stop at depth 5, six levels with the document element, and at 200 in a
            // document. Past that a section is written rather than nothing, because the caller may
            // need markup to follow an instruction.
            if (depth < 6 && elements < 200)
                element (depth);
            else
                section();
        }

        void element (int depth)
        {
            ++elements;
            const auto tag = name();
            text += "<" + tag;
            // Closes the parent's run of text before this element's tag goes into expected, the
            // same order as in sign().
            flush (expected, pendingText);
            expected += "<" + tag;
            attributes();
            expected += ">";

            if (chance (4))
            {
                text += pick ({ "/>", " />", "\n/>" });
                // An element closed in its own tag and one with an empty body get the same
                // signature, as a parsed tree does not tell them apart.
                expected += "</>";
                return;
            }

            text += pick ({ ">", " >", "\n>" });

            // After an instruction come blanks, comments or instructions and then markup: an
            // element, a section or the end tag.
            auto markupNext = false;

            // If the loop runs out while markup is still due, the end tag that follows supplies
            // it.
            for (int n = random.nextInt (depth < 3 ? 7 : 3); --n >= 0;)
            {
                if (markupNext)
                {
                    switch (random.nextInt (5))
                    {
                        case 0:     blank(); break;
                        case 1:     comment(); break;
                        case 2:     instruction(); break;
                        // A section or a child settles what the instruction needed, so text may
                        // come again. Blanks, comments and further instructions leave the flag
                        // set.
                        case 3:     section(); markupNext = false; break;
                        default:    child (depth + 1); markupNext = false; break;
                    }

                    continue;
                }

                switch (random.nextInt (9))
                {
                    case 0: case 1:     child (depth + 1); break;
                    case 2:             section(); break;
                    // The count goes up just for the instruction that starts such a run; those
                    // drawn while markup is still due are not added.
                    case 3:             instruction(); markupNext = true; ++counts.instructionsInElements; break;
                    case 4:             comment(); break;
                    case 5:             blank(); break;
                    // The braces are needed because r is initialised inside a case, and the jump
                    // to default may not pass over that.
                    case 6:             { const auto r = reference(); text += r.written; addText (pendingText, r.means); break; }
                    default:            characters(); break;
                }
            }

            text += "</" + tag + pick ({ ">", " >", "\n>" });
            flush (expected, pendingText);
            expected += "</>";
        }
    };
}
