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
}
