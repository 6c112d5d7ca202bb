#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <cstring>
#include <optional>
#include <vector>

/*
    Component chunks as JUCE's VST3 wrapper writes and reads them: the plug-in's state, then
    8 zero bytes, the wrapper's private tree (the bypass state), the tree's size as a 64-bit
    little-endian integer and "JUCEPrivateData". Sound ones, and the damaged ones a broken
    session holds.
*/
namespace lmt::test::trailers
{
    inline juce::MemoryBlock privateTree (bool bypassed)
    {
        juce::ValueTree tree ("JUCEPrivateData");
        tree.setProperty ("Bypass", bypassed, nullptr);
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    }

    /** The state with a trailer around tree, whose size field says declaredSize (none: the tree's own). */
    inline juce::MemoryBlock withTrailer (const juce::MemoryBlock& state, const juce::MemoryBlock& tree,
                                          std::optional<juce::uint64> declaredSize = {})
    {
        juce::MemoryOutputStream out;
        out << state;
        out.writeInt64 (0);
        out << tree;
        out.writeInt64 ((juce::int64) declaredSize.value_or ((juce::uint64) tree.getSize()));
        out << "JUCEPrivateData";
        return out.getMemoryBlock();
    }

    /** A tree of one-letter nodes, each the only child of the one above. */
    inline juce::MemoryBlock nestedTree (int depth)
    {
        juce::MemoryOutputStream out;

        for (int level = 0; level < depth; ++level)
        {
            out.write ("a\0\0", 3);                       // type, no properties
            const juce::uint8 oneChild[] = { 1, 1 };
            out.write (oneChild, sizeof (oneChild));
        }

        out.write ("a\0\0\0", 4);                         // the innermost: no properties, no children
        return out.getMemoryBlock();
    }

    /** The wrapper's tree whose property and child counts say what is given; one property
        (Bypass on) follows when it claims any, nothing else.
    */
    inline juce::MemoryBlock treeClaiming (juce::uint32 numProperties, juce::uint32 numChildren)
    {
        const auto count = [] (juce::MemoryOutputStream& out, juce::uint32 n)
        {
            out.writeByte (4);
            out.writeInt ((int) n);
        };

        juce::MemoryOutputStream out;
        out << "JUCEPrivateData";
        out.writeByte (0);
        count (out, numProperties);

        if (numProperties > 0)
        {
            out << "Bypass";
            out.writeByte (0);
            juce::var (true).writeToStream (out);
        }

        count (out, numChildren);
        return out.getMemoryBlock();
    }

    struct Chunk
    {
        const char* what;
        juce::MemoryBlock bytes;
    };

    /** Chunks whose trailer the wrapper cannot take apart safely, around a sound state. */
    inline std::vector<Chunk> damaged (const juce::MemoryBlock& state)
    {
        juce::MemoryBlock tiny;
        {
            juce::MemoryOutputStream out (tiny, false);
            out.writeInt64 (5);
            out << "JUCEPrivateData";
        }

        const auto bypass = privateTree (true);
        const auto room = (juce::uint64) (state.getSize() + 8 + bypass.getSize());

        return {
            { "23 bytes: a tree size of 5 and the identifier",           tiny },
            { "a private tree nested 20,000 deep",                        withTrailer (state, nestedTree (20000)) },
            { "a tree size of 0x7fffffff",                                withTrailer (state, bypass, 0x7fffffff) },
            { "a tree size of 2^64 - 1",                                  withTrailer (state, bypass, ~(juce::uint64) 0) },
            { "a tree size one byte beyond the chunk",                    withTrailer (state, bypass, room + 1) },
            { "a private tree claiming 0x7fffffff properties",            withTrailer (state, treeClaiming (0x7fffffff, 0)) },
            { "a private tree claiming a billion children",               withTrailer (state, treeClaiming (0, 1000000000)) },
            { "a private tree of random bytes",                           withTrailer (state, juce::MemoryBlock ("\x7f\x01\x02\x03\xff\xfe\x09", 7)) },
        };
    }

    /** Plug-in parts a broken session may hold in place of the state: cut short, damaged or
        missing. The plug-in reads none of them.
    */
    inline std::vector<Chunk> unreadableStates (const juce::MemoryBlock& state)
    {
        const auto cut = [&] (size_t bytes) { return juce::MemoryBlock (state.getData(), juce::jmin (bytes, state.getSize() - 1)); };

        // The root's type and zero byte, its property count (00), then its child count (01 21):
        // here a four-byte count no block of this size can hold.
        const auto typeBytes = std::strlen (static_cast<const char*> (state.getData())) + 1;
        juce::MemoryBlock hugeCount (state.getData(), typeBytes + 1);
        const juce::uint8 count[] = { 0x04, 0xff, 0xff, 0xff, 0x7f };
        hugeCount.append (count, sizeof (count));
        hugeCount.append (static_cast<const char*> (state.getData()) + typeBytes + 3, state.getSize() - typeBytes - 3);

        auto otherType = state;
        otherType[0] = 'X';

        juce::MemoryBlock noise (state.getSize());
        juce::Random random (40);

        for (size_t i = 0; i < noise.getSize(); ++i)
            noise[i] = (char) random.nextInt (256);

        return {
            { "the state cut after 89,993 bytes",               cut (89993) },
            { "the state cut in half",                          cut (state.getSize() / 2) },
            { "the state without its last byte",                cut (state.getSize() - 1) },
            { "the state cut after its root's type",            cut (typeBytes) },
            { "the root's child count beyond the block",        hugeCount },
            { "the root's type damaged",                        otherType },
            { "random bytes as long as the state",              noise },
            { "no state at all",                                {} },
        };
    }

    /** A chunk with a name that says which damage it carries. */
    struct NamedChunk
    {
        juce::String what;
        juce::MemoryBlock bytes;
    };

    /** The state with a sound trailer (bypass on), damaged so that the wrapper no longer
        finds its trailer whole: one bit flipped in the identifier, in the size field or in the
        private tree's names, the size set to 0, the chunk cut short within the trailer. The
        wrapper would then hand the plug-in its state with the trailer's remains after it, or
        read the bypass as off.
    */
    inline std::vector<NamedChunk> damagedTrailers (const juce::MemoryBlock& state)
    {
        const auto sound = withTrailer (state, privateTree (true));
        const auto trailerBytes = sound.getSize() - state.getSize();
        std::vector<NamedChunk> result;

        const auto flipped = [&] (size_t fromEnd, int bit)
        {
            auto chunk = sound;
            chunk[sound.getSize() - fromEnd] = (char) (chunk[sound.getSize() - fromEnd] ^ (1 << bit));
            return chunk;
        };

        for (size_t i = 0; i < 15; ++i)
            result.push_back ({ "bit " + juce::String ((int) i % 8) + " of the identifier's byte " + juce::String ((int) i) + " flipped",
                                flipped (15 - i, (int) i % 8) });

        for (size_t i = 0; i < 8; ++i)
            result.push_back ({ "bit " + juce::String ((int) (i * 3) % 8) + " of the size field's byte " + juce::String ((int) i) + " flipped",
                                flipped (23 - i, (int) (i * 3) % 8) });

        // The private tree starts with its type, "JUCEPrivateData" and a zero byte; its
        // property's name, "Bypass", follows the property count (01 01).
        const auto treeStart = trailerBytes - 8;
        result.push_back ({ "the private tree's type damaged", flipped (treeStart - 8, 0) });
        result.push_back ({ "the private tree's property name damaged", flipped (treeStart - 19, 1) });

        {
            auto chunk = sound;
            std::memset (static_cast<char*> (chunk.getData()) + chunk.getSize() - 23, 0, 8);
            result.push_back ({ "the size field set to 0", chunk });
        }

        for (size_t cut : { (size_t) 1, (size_t) 2, (size_t) 8, (size_t) 15, (size_t) 16, (size_t) 23, (size_t) 24,
                            trailerBytes / 2, trailerBytes - 9, trailerBytes - 8, trailerBytes - 1 })
            result.push_back ({ "the chunk cut " + juce::String ((int) cut) + " bytes short",
                                juce::MemoryBlock (sound.getData(), sound.getSize() - cut) });

        return result;
    }

    /** Blocks of the three formats that carry no value at all (and would only re-select the
        bank that is already live): the state with its root's child count set to 0 (one byte),
        a root with no children, a root whose snapshots hold no values, a 2_0_0 root with an
        empty SETTINGS, a 0.9.0 block whose preset has no Values.
    */
    inline std::vector<NamedChunk> carryingNothing (const juce::MemoryBlock& state)
    {
        const auto blockOfTree = [] (const juce::ValueTree& tree)
        {
            juce::MemoryOutputStream out;
            tree.writeToStream (out);
            return out.getMemoryBlock();
        };

        // The root's type and zero byte, its property count (00), then its child count (01 21).
        const auto typeBytes = std::strlen (static_cast<const char*> (state.getData())) + 1;
        auto noChildCount = state;
        noChildCount[typeBytes + 2] = 0;

        juce::ValueTree emptySnapshots ("L_UMENTROPE_1_3_0");

        for (int n = 0; n < 32; ++n)
            emptySnapshots.appendChild (juce::ValueTree ("SNAPSHOT").setProperty ("SNAP_NO", n, nullptr), nullptr);

        emptySnapshots.appendChild (juce::ValueTree ("SETTINGS"), nullptr);

        juce::ValueTree v200 ("L_UMENTROPE_2_0_0");
        v200.appendChild (juce::ValueTree ("SETTINGS"), nullptr);

        const juce::String xml ("<KorvalinderEqV_0_9_0><Preset presetNo=\"0\"/></KorvalinderEqV_0_9_0>");
        juce::MemoryOutputStream oldest;
        oldest.write ("VC2!", 4);
        oldest.writeInt ((int) xml.getNumBytesAsUTF8());
        oldest << xml;
        oldest.writeByte (0);

        return {
            { "the root's child count set to 0", noChildCount },
            { "a root with no children", blockOfTree (juce::ValueTree ("L_UMENTROPE_1_3_0")) },
            { "a root whose 32 snapshots hold no values", blockOfTree (emptySnapshots) },
            { "a 2_0_0 root with an empty SETTINGS", blockOfTree (v200) },
            { "a 0.9.0 block whose preset has no Values", oldest.getMemoryBlock() },
        };
    }
}
