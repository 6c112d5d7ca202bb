/*
 * Builds a LumentropePluginInstance in each test and drives its parameter store, then its audio
 * callbacks and the answers it gives a host. Writes go in through the setters, the host-facing
 * parameters or commands, and come out as listener callbacks, bank contents and current values.
 * Some results are read only after pumpMessages has run the message loop, such as the values of a
 * newly selected snapshot. Listeners are registered by pointer and taken off again before they go
 * out of scope.
 */
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "support/MessageLoop.h"
#include "core/constants/CommandIds.h"
#include <gtest/gtest.h>

using lmt::test::pumpMessages;

namespace
{
    // Records what the store reports, values and gestures in separate lists, so a test can check
    // counts and contents but not how the two kinds interleave.
    struct StoreListener  : public KvParamsManager::AutomatableParamListener
    {
        void automatableParamChanged (int index, float v) override { values.push_back ({ index, v }); }
        void automatableParamGestureChanged (int index, bool s) override { gestures.push_back ({ index, s }); }
        std::vector<std::pair<int, float>> values;
        std::vector<std::pair<int, bool>> gestures;
    };

    constexpr int eq1GainL = (int) AutomatableParamId::EQ1_L_GAIN;
    constexpr int snapshot = (int) AutomatableParamId::SNAPSHOT;
    constexpr int eqMode = (int) AutomatableParamId::EQ_MODE;
    constexpr int selectedChannel = (int) NonAutomatableParamId::SELECTED_CHANNEL;
}

TEST (ProductStore, StartsFromTheDefaultsInEveryBank)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();

    for (int i = 0; i < numAutomatableParams; ++i)
        for (int bank = 0; bank < SnapshotBank::numBanks; ++bank)
            ASSERT_EQ (store.getSnapshotBank().getBankValue (i, bank), defaultValueFor (i)) << i << " " << bank;

    for (int i = 0; i < numNonAutomatableParams; ++i)
        EXPECT_EQ (store.getNonAutomatableParam (i), nonAutomatableDefaultFor (i)) << i;

    EXPECT_EQ (store.getSelectedChannel(), 0);

    // The undo history of a fresh store is not empty: its one entry holds the defaults.
    ASSERT_EQ (store.getUndoManager().getNumEntries(), 1);
    for (int i = 0; i < numAutomatableParams; ++i)
        EXPECT_EQ (store.getUndoManager().getEntryValue (i), defaultValueFor (i)) << i;
}

TEST (ProductStore, WritesAreSnappedAndEqualWritesDropped)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    StoreListener listener;
    store.addAutomatableListener (&listener, eq1GainL, true);

    // 0.26 arrives as 0.3, so the listener and bank 0 both get the snapped value and not the one
    // passed in. The comparison has a tolerance because 0.3 has no exact binary form.
    store.setAutomatableParam (nullptr, eq1GainL, 0.26f);
    ASSERT_EQ (listener.values.size(), 1u);
    EXPECT_NEAR (listener.values[0].second, 0.3f, 1e-6f);
    EXPECT_NEAR (store.getSnapshotBank().getBankValue (eq1GainL, 0), 0.3f, 1e-6f);

    store.setAutomatableParam (nullptr, eq1GainL, 0.3f);
    EXPECT_EQ (listener.values.size(), 1u);

    // Past the top of the range the value is clamped: 40 is stored as 15.
    store.setAutomatableParam (nullptr, eq1GainL, 40.0f);
    EXPECT_EQ (store.getAutomatableParam (eq1GainL), 15.0f);

    store.removeAutomatableListener (&listener, eq1GainL);
}

TEST (ProductStore, WhileALoadIsPendingHostWritesAreDroppedAndOthersAppliedEvenWhenEqual)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    StoreListener listener;
    store.addAutomatableListener (&listener, eq1GainL, true);

    store.setLoadPending (true);
    // 0.0 is already the stored value, and with no load pending the write would be dropped. Here
    // it still reaches the listener.
    store.setAutomatableParam (nullptr, eq1GainL, 0.0f);
    EXPECT_EQ (listener.values.size(), 1u);

    // The host's scale runs from 0 to 1, so this asks for the top of the range. The loop is run
    // before the check so that a write merely delayed would show too.
    instance.getParameters()[eq1GainL]->setValue (1.0f);
    pumpMessages (30);
    EXPECT_EQ (store.getAutomatableParam (eq1GainL), 0.0f);

    store.setLoadPending (false);
    store.removeAutomatableListener (&listener, eq1GainL);
}

TEST (ProductStore, SelectingASnapshotAppliesItsBankAfterTheMessageLoopRuns)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    StoreListener listener;
    store.addAutomatableListener (&listener, snapshot, true);

    // The bank changes inside the call, but the gesture stays open: its start is recorded at once
    // and the second event only once the message loop has run.
    store.setAutomatableParam (nullptr, snapshot, 5.0f);
    EXPECT_EQ (store.getSnapshotBank().getCurrentBank(), 5);
    EXPECT_EQ (listener.gestures, (std::vector<std::pair<int, bool>> { { snapshot, true } }));

    pumpMessages (30);
    EXPECT_EQ (listener.gestures.size(), 2u);

    // 6 goes into bank 5 alone. Bank 0 still has the default 0, which comes back with it, and a
    // return to bank 5 brings the 6 back.
    store.setAutomatableParam (nullptr, eq1GainL, 6.0f);
    store.setAutomatableParam (nullptr, snapshot, 0.0f);
    pumpMessages (30);
    EXPECT_EQ (store.getAutomatableParam (eq1GainL), 0.0f);

    store.setAutomatableParam (nullptr, snapshot, 5.0f);
    pumpMessages (30);
    EXPECT_EQ (store.getAutomatableParam (eq1GainL), 6.0f);

    // Every bank's slot 85 holds the last selection.
    for (int bank = 0; bank < SnapshotBank::numBanks; ++bank)
        EXPECT_EQ (store.getSnapshotBank().getBankValue (snapshot, bank), 5.0f);

    store.removeAutomatableListener (&listener, snapshot);
}

TEST (ProductStore, ReturningToStereoCopiesTheSelectedChannelFirst)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    const int eq1GainR = (int) AutomatableParamId::EQ1_R_GAIN;

    // Channel 1 is selected and only the right gain is written, so the left gain can become -4
    // only by a copy from the right.
    store.setNonAutomatableParam (nullptr, selectedChannel, 1);
    store.setAutomatableParam (nullptr, eqMode, 2.0f);
    store.setAutomatableParam (nullptr, eq1GainR, -4.0f);

    // Reads the left gain from inside the mode callback, which shows that the copy is done before
    // listeners hear of the new mode. A read after the call could not tell the order.
    struct ModeWatcher  : public KvParamsManager::AutomatableParamListener
    {
        explicit ModeWatcher (KvParamsManager& s) : store (s) {}
        void automatableParamChanged (int, float) override { leftGainSeenByMode = store.getAutomatableParam ((int) AutomatableParamId::EQ1_L_GAIN); }
        KvParamsManager& store;
        // Outside the gain's range, so a callback that never came cannot pass for a copied value.
        float leftGainSeenByMode = 99.0f;
    } watcher (store);

    store.addAutomatableListener (&watcher, eqMode, true);
    store.setAutomatableParam (nullptr, eqMode, 0.0f);
    EXPECT_EQ (watcher.leftGainSeenByMode, -4.0f);
    EXPECT_EQ (store.getAutomatableParam (eq1GainL), -4.0f);
    store.removeAutomatableListener (&watcher, eqMode);
}

TEST (ProductStore, LinkedEngageCopiesTheSelectedChannelsEngageOutsideStereo)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    const int engageL = (int) AutomatableParamId::ENGAGE_L, engageR = (int) AutomatableParamId::ENGAGE_R;
    const int linked = (int) NonAutomatableParamId::LINKED_ENGAGE;

    store.setAutomatableParam (nullptr, engageR, 0.0f);
    store.setNonAutomatableParam (nullptr, linked, true);   // stereo: nothing is copied
    EXPECT_EQ (store.getAutomatableParam (engageL), 1.0f);

    // The link is taken off while mode and channel change, so the copy can only come from
    // switching it on below, with the listener in place.
    store.setNonAutomatableParam (nullptr, linked, false);
    store.setAutomatableParam (nullptr, eqMode, 2.0f);
    store.setNonAutomatableParam (nullptr, selectedChannel, 1);

    StoreListener listener;
    store.addAutomatableListener (&listener, engageL, true);
    store.setNonAutomatableParam (nullptr, linked, true);
    EXPECT_EQ (store.getAutomatableParam (engageL), 0.0f);
    EXPECT_EQ (listener.gestures, (std::vector<std::pair<int, bool>> { { engageL, true }, { engageL, false } }));
    store.removeAutomatableListener (&listener, engageL);
}

TEST (ProductStore, CopyAndPasteToAllBanksKeepEachBanksSnapshotSlot)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();

    store.setAutomatableParam (nullptr, snapshot, 3.0f);
    // Bank 3's values are applied by the message loop, so it runs before the gain is written on
    // top of them.
    pumpMessages (30);
    store.setAutomatableParam (nullptr, eq1GainL, 2.0f);
    store.commandReceived (KvCommand (CommandIds::copy));
    store.commandReceived (KvCommand (CommandIds::pasteToAll));

    for (int bank = 0; bank < SnapshotBank::numBanks; ++bank)
    {
        EXPECT_EQ (store.getSnapshotBank().getBankValue (eq1GainL, bank), 2.0f);
        EXPECT_EQ (store.getSnapshotBank().getBankValue (snapshot, bank), 3.0f);
    }

    EXPECT_EQ (store.getSnapshotBank().getCurrentBank(), 3);
}

TEST (PluginInstance, BlocksWiderOrLongerThanPreparedPassThroughWithoutOverrun)
{
    LumentropePluginInstance instance;
    instance.prepareToPlay (48000.0, 64);
    pumpMessages (30);
    EXPECT_TRUE ((bool) instance.getParams().getNonAutomatableParam ((int) NonAutomatableParamId::PROCESSOR_READY_TO_PLAY));

    // After preparing for 64 samples: a block that fits, one too long, one too wide, one that is
    // both, a single sample on one channel, and a block with no channels. The first element names
    // std::pair because the type cannot be deduced from bare braces.
    for (auto [channels, samples] : { std::pair { 2, 64 }, { 2, 1000 }, { 6, 64 }, { 8, 4096 }, { 1, 1 }, { 0, 16 } })
    {
        juce::AudioBuffer<float> buffer (channels, samples), reference;
        // The seed depends on the size (2 x 64 gives 2064), so the noise differs between cases and
        // is the same on every run.
        juce::Random random (channels * 1000 + samples);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);
        reference.makeCopyOf (buffer);

        juce::MidiBuffer midi;
        instance.processBlock (buffer, midi);

        for (int c = 0; c < channels; ++c)
            EXPECT_EQ (std::memcmp (buffer.getReadPointer (c), reference.getReadPointer (c), sizeof (float) * (size_t) samples), 0)
                << channels << "x" << samples;
    }

    instance.releaseResources();
    pumpMessages (30);
    EXPECT_FALSE ((bool) instance.getParams().getNonAutomatableParam ((int) NonAutomatableParamId::PROCESSOR_READY_TO_PLAY));

    // Preparing again after a release resizes the analyser buffers to the new block length.
    instance.prepareToPlay (96000.0, 2048);
    EXPECT_EQ (instance.getAnalyserBuffers()[0].getNumSamples(), 2048);
    EXPECT_EQ (instance.getAnalyserBuffers()[1].getNumChannels(), 2);
}

TEST (PluginInstance, AnswersTheHostsQuestions)
{
    LumentropePluginInstance instance;
    EXPECT_EQ (instance.getName(), "KV Lumentrope");
    EXPECT_EQ (instance.getAlternateDisplayNames(), juce::StringArray ({ "KV Praxilune", "KV Praxiloom", "KV LMT" }));
    EXPECT_TRUE (instance.producesMidi());
    EXPECT_FALSE (instance.acceptsMidi());
    EXPECT_FALSE (instance.isMidiEffect());
    EXPECT_EQ (instance.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (instance.getNumPrograms(), 1);
    EXPECT_EQ (instance.getCurrentProgram(), 0);
    EXPECT_TRUE (instance.getProgramName (0).isEmpty());
    EXPECT_EQ (instance.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (instance.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance.getMainBusNumInputChannels(), 2);
    EXPECT_TRUE (instance.hasEditor());
}
