#pragma once

#include <juce_core/juce_core.h>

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
