#pragma once

#include <juce_core/juce_core.h>
#include <string>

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
        explicit XmlShapes (juce::Random& r)  : random (r) {}

        std::string document()
        {
            std::string text;

            if (chance (4))     text += pick ({ " ", "\n", "\r\n", "\xef\xbb\xbf", "\xe3\x80\x80" });
            if (chance (2))     text += header();

            for (int n = random.nextInt (3); --n >= 0;)
                text += misc();

            if (chance (6))     text += doctype();

            for (int n = random.nextInt (2); --n >= 0;)
                text += misc();

            text += chance (12) ? deepNest() : element (0);

            for (int n = random.nextInt (3); --n >= 0;)
                text += chance (2) ? misc() : piece();

            if (chance (3))
                text = damaged (text);

            return text;
        }

        /** One of the pieces anywhere-shapes are made of, on its own. */
        std::string piece()
        {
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

        bool chance (int oneIn)     { return random.nextInt (oneIn) == 0; }

        std::string pick (std::initializer_list<const char*> choices)
        {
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
            return pick ({ "", " ", " ", "\n", "\t", "\r\n", "\r", "  ", "\x0b", "\x0c", "\xe3\x80\x80", "\xc2\xa0", "\xe2\x80\xa8" });
        }

        std::string header()
        {
            return pick ({ "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<?xml version=\"1.0\"?>\n", "<?xml?>", "<?xml", "<?xml ?>",
                           "<?xml version='1.0' encoding='latin1'?>", "<?xml >" });
        }

        std::string pi()
        {
            return pick ({ "<?x?>", "<?x a?>", "<?" "?>", "<?>", "<?x > ?>", "<?x", "<?", "<?x?", "<?xml version=\"1.0\"?>",
                           "<? x ?>", "<?x <a> ?>", "<?x ?> ?>", "<?-->?>" });
        }

        std::string comment()
        {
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
            return pick ({ "<", "< ", "</", "<!", "<!x>", "</>", "< a>", "<a", ">", "<a b>", "/>", "<!ELEMENT a ANY>", "<!ENTITY e \"v\">",
                           "< <?x?>a>", "<<", "<a<b>", "</a", "</ a>", "<\xe3\x80\x80" "a>", "<a/", "<a/ >", "<a =\"1\">" });
        }

        std::string quoted (char quote)
        {
            std::string value;

            for (int n = random.nextInt (4); --n >= 0;)
            {
                switch (random.nextInt (6))
                {
                    case 0:     value += entity(); break;
                    case 1:     value += pick ({ "<b>", "<?x?>", "<", "<!--", "-->", "<b/>", ">", "<![CDATA[" }); break;
                    case 2:     value += quote == '"' ? "'" : "\""; break;
                    default:    value += pick ({ "0.9", "0", "x", " ", "\xc3\xa9", "a b" }); break;
                }
            }

            const auto closed = ! chance (12);
            return std::string (1, quote) + value + (closed ? std::string (1, quote) : std::string());
        }

        std::string attribute()
        {
            const auto quote = chance (3) ? '\'' : '"';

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

        std::string element (int depth)
        {
            std::string text = "<";

            if (chance (20))
                text += blank();

            const auto tag = name();
            text += tag;

            for (int n = random.nextInt (4); --n >= 0;)
                text += pick ({ " ", " ", "\n", "", "\t" }) + attribute();

            text += blank();

            if (chance (4))
                return text + pick ({ "/>", "/>", "/ >", "/", "" });

            text += ">";

            for (int n = random.nextInt (depth < 4 ? 5 : 2); --n >= 0;)
                text += content (depth);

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
                case 0: case 1:     return depth < 5 ? element (depth + 1) : textRun();
                case 2:             return textRun();
                case 3:             return blank();
                case 4:             return cdata();
                case 5:             return comment();
                case 6:             return pi();
                case 7:             return entity();
                case 8:             return odd();
                case 9:             return pi() + textRun();
                case 10:            return blank() + pi() + blank() + entity();
                default:            return element (depth + 1);
            }
        }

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
            const auto value = pick ({ "v", "<b/>", "&e;", "&amp;x", "<?x?>a", "&#60;b/>", "a&lt;b", "<b><?x?>a</b>", "&p;",
                                       "&#38;e;", "<b>&e;</b>", "%p;" });
            const auto quote = chance (2) ? std::string ("\"") : std::string ("'");

            switch (random.nextInt (8))
            {
                case 0:     return "<!DOCTYPE r>";
                case 1:     return "<!DOCTYPE r SYSTEM \"r.dtd\">";
                case 2:     return "<!DOCTYPE r [<!ENTITY % p \"<!ENTITY e 'x'>\"> %p;]>";
                case 3:     return "<!DOCTYPE r [<!ENTITY e " + quote + value + quote + "> <!ENTITY p " + quote + "&e;&e;" + quote + ">]>";
                case 4:     return "<!DOCTYPE r [";
                case 5:     return "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">";
                default:    return "<!DOCTYPE r [<!ENTITY e " + quote + value + quote + ">]>";
            }
        }

        std::string damaged (std::string text)
        {
            for (int rounds = 1 + random.nextInt (3); --rounds >= 0 && ! text.empty();)
            {
                const auto at = (size_t) random.nextInt ((int) text.size() + 1);

                switch (random.nextInt (4))
                {
                    case 0:     text.resize (at); break;
                    case 1:     text.erase (at, (size_t) random.nextInt (8)); break;
                    case 2:     text.insert (at, piece()); break;
                    default:
                    {
                        const auto from = (size_t) random.nextInt ((int) text.size());
                        text.insert (at, text.substr (from, (size_t) random.nextInt (16)));
                        break;
                    }
                }
            }

            return text;
        }
    };
}
