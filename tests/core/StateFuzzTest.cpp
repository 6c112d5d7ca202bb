/*
 * Feeds damaged saved states to the decoder and to whole plugin instances, and checks that
 * whatever still loads is finite and in range. The first two tests mutate three seed blocks of
 * different formats; the third builds intact trees whose values have random types and sizes. The
 * generators start from constants, so the order of random draws decides which inputs a test sees.
 * The instance tests keep a single instance for the whole loop, so a load starts from whatever the
 * previous one left in the store.
 */
#include "core/LumentropePluginInstance.h"
#include "core/StateFormat.h"
#include "core/ParameterTables.h"
#include "support/DamagedInputs.h"
#include "support/MessageLoop.h"
#include "support/StateBlocks.h"
#include "support/Mutation.h"
#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    // Returns three blocks in a fixed order: the present format from a new instance, a 2_0_0 tree,
    // and the 0_9_0 XML. The tests pick among them by index modulo the size.
    std::vector<juce::MemoryBlock> seedBlocks()
    {
        std::vector<juce::MemoryBlock> seeds;
        LumentropePluginInstance instance;
        seeds.push_back (stateOf (instance));

        juce::ValueTree v200 ("L_UMENTROPE_2_0_0");
        // The copy detaches the bank from the temporary default tree, because a ValueTree node can
        // have only one parent.
        auto bank = StateFormat::createTree (StateFormat::defaultImage()).getChild (0).createCopy();
        v200.appendChild (bank, nullptr);
        juce::ValueTree settings ("SETTINGS");
        juce::ValueTree setting ("NA_PARAM");
        // 11 is a number from the old settings list; the loader has to turn it into 14.
        setting.setProperty ("PARAM_ID", 11, nullptr);
        setting.setProperty ("VALUE", 1, nullptr);
        settings.appendChild (setting, nullptr);
        v200.appendChild (settings, nullptr);
        seeds.push_back (blockOf (v200));

        juce::StringPairArray values;
        // Fills paramNo_0 to paramNo_85 with 0.00 to 0.85, so neighbouring parameters hold
        // different values.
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
        // Takes the seeds in turn: n = 0, 1, 2 uses each once and n = 3 starts again at the first.
        const auto& seed = seeds[(size_t) (n % (int) seeds.size())];
        const auto block = mutate (seed, random);
        // The flag is drawn from the same generator after the mutation, so both of its values
        // occur and swapping the draws would change the later inputs.
        const auto state = StateFormat::decode (block.getData(), block.getSize(), random.nextBool());

        // The result is used without a null test, so decode must return an object even for a block
        // it cannot read.
        if (state->appliesAnything())
        {
            ++readable;

            // Bank values need only be finite at this stage; their ranges are checked through the
            // instance in the next test.
            for (const auto& bank : state->banks)
                for (auto v : bank)
                    ASSERT_TRUE (std::isfinite (v));

            for (const auto& s : state->settings)
                ASSERT_TRUE (damaged::isInDomain (s.index, s.value)) << nonAutomatableParamName (s.index) << " = " << s.value.toString();
        }
    }

    std::cout << "[ state fuzz ] " << inputs << " mutated blocks read, " << readable << " still loadable" << std::endl;
}

// The same through a real instance: whatever is loaded, the store ends with values inside
// their ranges, the latch clear, and a state that loads back byte for byte.
TEST (StateFuzz, MutatedBlocksLoadIntoAnInstanceSafely)
{
    const auto seeds = seedBlocks();
    // Integer division: a count of 3000 gives 150 loads, 50 for each seed.
    const auto inputs = fuzzInputs (3000) / 20;
    juce::Random random (77);
    LumentropePluginInstance instance;
    auto& store = instance.getParams();

    for (int n = 0; n < inputs; ++n)
    {
        const auto block = mutate (seeds[(size_t) (n % (int) seeds.size())], random);
        instance.setStateInformation (block.getData(), (int) block.getSize());
        // The store is read only after settle has succeeded; a failure ends the test at this
        // input.
        ASSERT_TRUE (settle (store));

        for (int i = 0; i < numAutomatableParams; ++i)
        {
            const auto v = store.getAutomatableParam (i);
            auto* param = instance.getParameters()[i];
            ASSERT_TRUE (std::isfinite (v));
            // getValue is the normalised host form, so the bounds 0 and 1 fit any parameter
            // whatever its own units.
            ASSERT_GE (param->getValue(), 0.0f);
            ASSERT_LE (param->getValue(), 1.0f);
        }

        ASSERT_EQ (damaged::settingsOutsideTheirDomain (store), "");
    }

    // Saves the state left by the last input, loads it into a new instance and saves again. A
    // value that the block fails to carry would show up as a byte difference.
    const auto last = stateOf (instance);
    LumentropePluginInstance other;
    other.setStateInformation (last.getData(), (int) last.getSize());
    settle (other.getParams());
    EXPECT_TRUE (stateOf (other) == last);
}

//==============================================================================
// The saved settings and bank values of sound trees given values of every kind: numbers of
// every size and sign, texts, bools, arrays, binary data, nothing. Whatever loads lies in its
// setting's domain and every value in range, through host states and 2_0_0 presets alike.
namespace
{
    juce::var randomValue (juce::Random& random)
    {
        switch (random.nextInt (14))
        {
            case 0:     return random.nextInt (5) - 2;
            case 1:     return random.nextInt();
            case 2:     return (juce::int64) random.nextInt64();
            case 3:     return random.nextDouble() * 4.0 - 2.0;
            // The factor lies between -0.5 and 0.5 and the exponent between -10 and 29, so sizes
            // run from almost nothing to about 5e28.
            case 4:     return (random.nextDouble() - 0.5) * std::pow (10.0, random.nextInt (40) - 10);
            case 5:     return std::numeric_limits<double>::quiet_NaN();
            case 6:     return random.nextBool() ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
            case 7:     return random.nextBool();
            case 8:     return juce::String (random.nextDouble() * 100.0 - 50.0);
            // The exponent is a whole 64-bit number, so the text looks numeric but mostly lies far
            // outside what a double can hold.
            case 9:     return juce::String ("1e") + juce::String (random.nextInt64());
            case 10:    return juce::String ("loud");
            case 11:    return juce::Array<juce::var> { random.nextInt (3), "x" };
            case 12:    return juce::MemoryBlock ((size_t) random.nextInt (9), true);
            default:    return {};
        }
    }
}

TEST (StateFuzz, SettingsAndValuesOfEveryKindLoadIntoTheirDomain)
{
    const auto inputs = fuzzInputs (3000) / 20;
    juce::Random random (4711);
    LumentropePluginInstance source, instance;
    // Built once and copied for each input, since ValueTree handles share their data and edits
    // would otherwise pile up.
    const auto sound = source.getParams().createStateTree();
    auto& store = instance.getParams();

    for (int n = 0; n < inputs; ++n)
    {
        // True for n = 2, 5, 8 and so on, a third of the inputs.
        const auto legacy = n % 3 == 2;
        auto tree = sound.createCopy();

        for (int k = 0; k < numNonAutomatableParams; ++k)
            if (isSavedNonAutomatableParam (k) && random.nextInt (3) == 0)
                tree = damaged::withSetting (tree, k, randomValue (random));

        for (int i = 0; i < 20; ++i)
            tree = damaged::withBankValue (tree, random.nextInt (StateFormat::numBanks), random.nextInt (numAutomatableParams), randomValue (random));

        if (legacy)
        {
            // The same settings under the older numbering, as an old preset holds them.
            juce::ValueTree old (StateFormat::legacyV200RootType);
            // Only the first bank moves into the old tree, so random values put in other banks
            // play no part in these inputs.
            old.appendChild (tree.getChild (0).createCopy(), nullptr);
            auto settings = tree.getChildWithName (StateFormat::settingsType).createCopy();

            for (auto setting : settings)
            {
                const int k = setting[StateFormat::paramIdProperty];
                // The loop variable is a handle, so this edits the node inside settings. Numbers
                // above MOUSE_OVER_FILTER drop by three, as 14 becomes 11, which the loader must
                // undo.
                setting.setProperty (StateFormat::paramIdProperty, k <= MOUSE_OVER_FILTER ? k : k - 3, nullptr);
            }

            old.appendChild (settings, nullptr);
            tree = old;
        }

        const auto block = blockOf (tree);
        // Cleared before the load so that a value from an earlier input cannot carry over into
        // this one.
        store.setNonAutomatableParam (nullptr, CONNECTED_DEV_SN, 0);
        instance.setStateInformation (block.getData(), (int) block.getSize());
        ASSERT_TRUE (settle (store));

        ASSERT_EQ (damaged::settingsOutsideTheirDomain (store), "") << (legacy ? "2_0_0" : "current");

        for (int i = 0; i < numAutomatableParams; ++i)
        {
            ASSERT_TRUE (std::isfinite (store.getAutomatableParam (i)));
            ASSERT_GE (instance.getParameters()[i]->getValue(), 0.0f);
            ASSERT_LE (instance.getParameters()[i]->getValue(), 1.0f);
        }
    }
}
