/*
 * Makes damaged variants of a valid block for fuzz tests. mutate() copies the seed and applies one
 * to four random edits, one kind of which goes through putCompressedInt(). The randomness comes
 * from the caller's Random, so the same generator state gives the same damage, while fuzzInputs()
 * tells a test how many inputs to try.
 */
#pragma once

#include <juce_core/juce_core.h>
#include <cstdlib>

namespace lmt::test
{
    /** The number of fuzz inputs: LMT_FUZZ_INPUTS when set (the long sanitizer runs), else fallback. */
    inline int fuzzInputs (int fallback)
    {
        /* Text that is no number reads as 0 and is raised to 1, so a set variable gives at least
           one input. */
        if (auto* text = std::getenv ("LMT_FUZZ_INPUTS"))
            return juce::jmax (1, juce::String (text).getIntValue());

        return fallback;
    }

    inline void putCompressedInt (juce::MemoryBlock& block, size_t at, juce::Random& random)
    {
        static const juce::uint8 sizes[] = { 0x04, 0x84, 0x03, 0x02, 0x05, 0x7f, 0xff };
        const auto bytes = (size_t) random.nextInt (5);

        /* Keeps the writes inside the block: with 16 bytes and bytes = 4, at = 10 fills 10 to 14,
           while at = 11 changes nothing. */
        if (at + bytes + 1 >= block.getSize())
            return;

        /* Drawn independently of bytes, so the lead byte and what follows it may disagree. */
        block[at] = (char) sizes[random.nextInt (juce::numElementsInArray (sizes))];

        for (size_t i = 1; i <= bytes; ++i)
            block[at + i] = (char) (random.nextBool() ? 0xff : random.nextInt (256));
    }

    /** One mutation of a real block, the kinds a damaged file or a careless host produce. */
    inline juce::MemoryBlock mutate (const juce::MemoryBlock& seed, juce::Random& random)
    {
        juce::MemoryBlock block (seed);
        const auto rounds = 1 + random.nextInt (4);

        /* Case 2 can cut at 0, which leaves no position to draw and ends the rounds early, so the
           result may be empty. */
        for (int r = 0; r < rounds && block.getSize() > 0; ++r)
        {
            const auto size = block.getSize();
            const auto at = (size_t) random.nextInt ((int) size);

            switch (random.nextInt (8))
            {
                case 0:     block[at] = (char) random.nextInt (256); break;
                case 1:     block[at] = (char) (block[at] ^ (1 << random.nextInt (8))); break;
                case 2:     block.setSize (at); break;
                case 3:     block.removeSection (at, (size_t) random.nextInt (64)); break;
                case 4:
                {
                    const auto length = (size_t) random.nextInt (32);
                    /* Needs a seed of at least 32 bytes: length reaches 31, and nextInt() takes a
                       bound above zero. */
                    const auto from = (size_t) random.nextInt ((int) (seed.getSize() - length));
                    block.insert (seed.begin() + from, length, at);
                    break;
                }
                case 5:     putCompressedInt (block, at, random); break;
                case 6:     { char junk[16]; for (auto& c : junk) c = (char) random.nextInt (256); block.insert (junk, sizeof (junk), at); } break;
                default:    block.copyFrom (seed.begin() + random.nextInt ((int) seed.getSize() - 8), (int) at, 8); break;
            }
        }

        return block;
    }
}
