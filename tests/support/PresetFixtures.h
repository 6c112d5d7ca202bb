#pragma once

#include <juce_core/juce_core.h>
#include <vector>

/*
    Preset files of other hosts and formats, written here from a state block: the layouts
    are the formats' own, the content is always this plug-in's state.
*/
namespace lmt::test::fixtures
{
    inline juce::MemoryBlock textBlock (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    /** An ".aupreset" property list with the state as Base64 in lines of lineLength
        characters, each indented by a tab.
    */
    inline juce::MemoryBlock auPreset (const juce::MemoryBlock& state, int lineLength = 68)
    {
        const auto base64 = juce::Base64::toBase64 (state.getData(), state.getSize());
        juce::String lines;

        for (int i = 0; i < base64.length(); i += lineLength)
            lines << "\t" << base64.substring (i, i + lineLength) << "\r\n";

        return textBlock ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                          "<plist version=\"1.0\">\n<dict>\n"
                          "\t<key>data</key>\n\t<data>\n\t</data>\n"
                          "\t<key>jucePluginState</key>\n\t<data>\n" + lines + "\t</data>\n"
                          "\t<key>manufacturer</key>\n\t<integer>1263944772</integer>\n"
                          "\t<key>name</key>\n\t<string>Fixture</string>\n"
                          "\t<key>version</key>\n\t<integer>0</integer>\n"
                          "</dict>\n</plist>\n");
    }

    /** A ".vstpreset": header, the component state, an empty controller state and the chunk list. */
    inline juce::MemoryBlock vstPreset (const juce::MemoryBlock& state)
    {
        constexpr juce::int64 headerSize = 48;
        juce::MemoryOutputStream out;
        out.write ("VST3", 4);
        out.writeInt (1);
        out.write ("0123456789ABCDEF0123456789ABCDEF", 32);
        out.writeInt64 (headerSize + (juce::int64) state.getSize());
        out << state;

        out.write ("List", 4);
        out.writeInt (2);
        out.write ("Comp", 4);
        out.writeInt64 (headerSize);
        out.writeInt64 ((juce::int64) state.getSize());
        out.write ("Cont", 4);
        out.writeInt64 (headerSize + (juce::int64) state.getSize());
        out.writeInt64 (0);
        return out.getMemoryBlock();
    }

    /** An ".fxp" program chunk; extraHeader goes between the chunk size and the state, as a
        container header of another size would.
    */
    inline juce::MemoryBlock fxp (const juce::MemoryBlock& state, const juce::MemoryBlock& extraHeader = {})
    {
        const auto chunkSize = (int) (state.getSize() + extraHeader.getSize());
        juce::MemoryOutputStream out;
        out.write ("CcnK", 4);
        out.writeIntBigEndian (52 + chunkSize);
        out.write ("FPCh", 4);
        out.writeIntBigEndian (1);
        out.write ("Klmt", 4);
        out.writeIntBigEndian (10303);
        out.writeIntBigEndian (1);
        char name[28] = "Fixture";
        out.write (name, sizeof (name));
        out.writeIntBigEndian (chunkSize);
        out << extraHeader << state;
        return out.getMemoryBlock();
    }

    /** A ".tfx" settings file: the chunk's offset at byte 0; at the chunk its length, eight
        bytes, a name and its zero byte, two bytes before the content.
    */
    inline juce::MemoryBlock tfx (const juce::MemoryBlock& content)
    {
        constexpr int chunkOffset = 20;
        const char name[] = "KV Lumentrope";
        const auto length = 12 + (int) sizeof (name) + 2 + (int) content.getSize();

        juce::MemoryOutputStream out;
        out.writeIntBigEndian (chunkOffset);
        out.writeRepeatedByte (0, chunkOffset - 4);
        out.writeIntBigEndian (length);
        out.writeRepeatedByte (0x11, 8);
        out.write (name, sizeof (name));
        out.writeByte (1);
        out.writeByte (2);
        out << content;
        return out.getMemoryBlock();
    }

    /** Where another program may put more into a well-formed preset text: before it all,
        inside the document element, inside the element given as inner, after the document.
    */
    enum class Place { start, inTheElement, inner, end };

    struct Addition
    {
        const char* what;
        Place place;
        const char* text;
    };

    /** Well-formed additions as other programs write them; an instruction inside an element
        is followed by markup.
    */
    inline const std::vector<Addition>& wellFormedAdditions()
    {
        static const std::vector<Addition> additions
        {
            { "a byte order mark",                          Place::start,           "\xef\xbb\xbf" },
            { "an instruction in a comment",                Place::inTheElement,    "\n<!-- saved by <?kv-host 1.2?> -->" },
            { "an instruction in character data",           Place::inTheElement,    "<![CDATA[<?kv-host 1.2?> a]]>" },
            { "an instruction after the document element",  Place::end,             "\n<?kv-checksum 3f2a?>\n" },
            { "a bare '&' in a comment",                    Place::inner,           "\n\t<!-- Bass & Drums -->" },
            { "a bare '&' in character data",               Place::inner,           "<![CDATA[Bass & Drums]]>" },
            { "an instruction before an element",           Place::inner,           "\n\t<?kv-note last used?>" },
        };

        return additions;
    }

    /** The cases a well-formed preset is tried with: every addition at once, then each alone. */
    inline std::vector<std::vector<Addition>> wellFormedAdditionCases()
    {
        auto cases = std::vector<std::vector<Addition>> { wellFormedAdditions() };

        for (const auto& addition : wellFormedAdditions())
            cases.push_back ({ addition });

        return cases;
    }

    /** What a case adds, for a test's trace. */
    inline juce::String describe (const std::vector<Addition>& additions)
    {
        juce::StringArray what;

        for (const auto& addition : additions)
            what.add (addition.what);

        return what.joinIntoString (", ");
    }

    /** The text with additions put in their places; inner is the start tag of an element
        inside the document element, the first start tag is the document element's.
    */
    inline juce::String withAdditions (juce::String text, const std::vector<Addition>& additions, const juce::String& inner)
    {
        for (const auto& addition : additions)
        {
            const auto piece = juce::String::fromUTF8 (addition.text);

            switch (addition.place)
            {
                case Place::start:
                    text = piece + text;
                    break;

                case Place::end:
                    text += piece;
                    break;

                case Place::inTheElement:
                case Place::inner:
                default:
                {
                    auto at = addition.place == Place::inner ? text.indexOf (inner) : text.indexOf ("<");

                    // The document element's start tag: the first one not of a header,
                    // instruction, comment or document type.
                    while (addition.place == Place::inTheElement && at >= 0 && text.substring (at, at + 2).containsAnyOf ("?!"))
                        at = text.indexOf (at + 1, "<");

                    jassert (at >= 0);
                    const auto end = text.indexOfChar (at, '>') + 1;
                    text = text.substring (0, end) + piece + text.substring (end);
                    break;
                }
            }
        }

        return text;
    }

    inline juce::File write (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        file.getParentDirectory().createDirectory();

        if (bytes.isEmpty())
            file.replaceWithText ({});      // an empty file, where writing no data would delete it
        else
            file.replaceWithData (bytes.getData(), bytes.getSize());

        return file;
    }
}
