#include "core/LumentropePluginInstance.h"
#include "core/StateFormat.h"
#include "core/ParameterTables.h"
#include "support/MessageLoop.h"
#include "support/StateBlocks.h"
#include "support/Mutation.h"
#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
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
