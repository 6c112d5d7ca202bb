#include "core/LumentropePluginInstance.h"
#include "core/StateFormat.h"
#include "core/ParameterTables.h"
#include "support/MessageLoop.h"
#include "support/StateBlocks.h"
#include <gtest/gtest.h>
#include <cstdlib>

using namespace lmt::test;

namespace
{
    // Raise with LMT_FUZZ_INPUTS (the sanitizer run uses 20000).
    int fuzzInputs (int fallback)
    {
        if (auto* text = std::getenv ("LMT_FUZZ_INPUTS"))
            return juce::jmax (1, juce::String (text).getIntValue());

        return fallback;
    }

    void putCompressedInt (juce::MemoryBlock& block, size_t at, juce::Random& random)
    {
        static const juce::uint8 sizes[] = { 0x04, 0x84, 0x03, 0x02, 0x05, 0x7f, 0xff };
        const auto bytes = (size_t) random.nextInt (5);

        if (at + bytes + 1 >= block.getSize())
            return;

        block[at] = (char) sizes[random.nextInt (juce::numElementsInArray (sizes))];

        for (size_t i = 1; i <= bytes; ++i)
            block[at + i] = (char) (random.nextBool() ? 0xff : random.nextInt (256));
    }

    // One mutation of a real block, the kinds a damaged file or a careless host produce.
    juce::MemoryBlock mutate (const juce::MemoryBlock& seed, juce::Random& random)
    {
        juce::MemoryBlock block (seed);
        const auto rounds = 1 + random.nextInt (4);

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

    std::vector<juce::MemoryBlock> seedBlocks()
    {
        std::vector<juce::MemoryBlock> seeds;
        LumentropePluginInstance instance;
        seeds.push_back (stateOf (instance));

        juce::ValueTree v200 ("L_UMENTROPE_2_0_0");
        auto bank = StateFormat::createTree (StateFormat::defaultImage()).getChild (0).createCopy();
        v200.appendChild (bank, nullptr);
        juce::ValueTree settings ("SETTINGS");
        juce::ValueTree setting ("NA_PARAM");
        setting.setProperty ("PARAM_ID", 11, nullptr);
        setting.setProperty ("VALUE", 1, nullptr);
        settings.appendChild (setting, nullptr);
        v200.appendChild (settings, nullptr);
        seeds.push_back (blockOf (v200));

        juce::StringPairArray values;
        for (int i = 0; i < 86; ++i)
            values.set ("paramNo_" + juce::String (i), juce::String (0.01 * i));
        seeds.push_back (legacyXmlBlock (legacyXml (values)));
        return seeds;
    }
}

// The reader alone, on many inputs: nothing it is given may crash it, make it read outside
// the block or allocate without bound (run under AddressSanitizer for the full count).
TEST (StateFuzz, MutatedBlocksNeverBreakTheReader)
{
    const auto seeds = seedBlocks();
    const auto inputs = fuzzInputs (3000);
    juce::Random random (20240611);
    int readable = 0;

    for (int n = 0; n < inputs; ++n)
    {
        const auto& seed = seeds[(size_t) (n % (int) seeds.size())];
        const auto block = mutate (seed, random);
        const auto state = StateFormat::decode (block.getData(), block.getSize(), random.nextBool());

        if (state->appliesAnything())
        {
            ++readable;

            for (const auto& bank : state->banks)
                for (auto v : bank)
                    ASSERT_TRUE (std::isfinite (v));

            for (const auto& s : state->settings)
                ASSERT_TRUE (isSavedNonAutomatableParam (s.index));
        }
    }

    std::cout << "[ state fuzz ] " << inputs << " mutated blocks read, " << readable << " still loadable" << std::endl;
}

// The same through a real instance: whatever is loaded, the store ends with values inside
// their ranges, the latch clear, and a state that loads back byte for byte.
TEST (StateFuzz, MutatedBlocksLoadIntoAnInstanceSafely)
{
    const auto seeds = seedBlocks();
    const auto inputs = fuzzInputs (3000) / 20;
    juce::Random random (77);
    LumentropePluginInstance instance;
    auto& store = instance.getParams();

    for (int n = 0; n < inputs; ++n)
    {
        const auto block = mutate (seeds[(size_t) (n % (int) seeds.size())], random);
        instance.setStateInformation (block.getData(), (int) block.getSize());
        ASSERT_TRUE (settle (store));

        for (int i = 0; i < numAutomatableParams; ++i)
        {
            const auto v = store.getAutomatableParam (i);
            auto* param = instance.getParameters()[i];
            ASSERT_TRUE (std::isfinite (v));
            ASSERT_GE (param->getValue(), 0.0f);
            ASSERT_LE (param->getValue(), 1.0f);
        }
    }

    const auto last = stateOf (instance);
    LumentropePluginInstance other;
    other.setStateInformation (last.getData(), (int) last.getSize());
    settle (other.getParams());
    EXPECT_TRUE (stateOf (other) == last);
}
