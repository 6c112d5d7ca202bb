/*
 * Checks the listener, gesture and bounds behaviour of KvParamsManager through a small store built
 * afresh in each test. A write or gesture goes in through the store, comes back out through
 * listener callbacks, and is logged in arrival order by recording listeners whose vectors the
 * tests then inspect. The third argument of the add calls matters throughout: when it is true the
 * listener gets no call on being added, so anything logged comes from later writes.
 */
#include "core/KvParamsManager.h"
#include <gtest/gtest.h>

namespace
{
    struct RecordingListener  : public KvParamsManager::AutomatableParamListener,
                                public KvParamsManager::NonAutomatableParamListener
    {
        void automatableParamChanged (int index, float value) override      { changes.push_back ({ index, value }); }
        void automatableParamGestureChanged (int index, bool starting) override { gestures.push_back ({ index, starting }); }
        void nonAutomatableParamChanged (int index, juce::var value) override { nonAuto.push_back ({ index, value }); }

        std::vector<std::pair<int, float>> changes;
        std::vector<std::pair<int, bool>> gestures;
        std::vector<std::pair<int, juce::var>> nonAuto;
    };

    // A store of three plain automatable values and two non-automatable ones.
    struct Store  : public KvParamsManager
    {
        Store() : KvParamsManager (nullptr)
        {
            // The constructor body runs after hostParams is built, so these addresses point to
            // live objects. They take indices 0 to 2, which makes 3 the first index out of range.
            for (int i = 0; i < 3; ++i)
                addAutomatableParameter (&hostParams[i]);

            // Index 0 holds false and index 1 holds "a"; the tests rely on this order.
            addNonAutomatableParameter (false);
            addNonAutomatableParameter (juce::String ("a"));
        }

        // setValue drops its argument and getValue is constantly 0, so a value such as 0.5 read
        // back from the store cannot have come from here.
        struct PlainParameter  : public juce::AudioProcessorParameter
        {
            float getValue() const override                         { return 0.0f; }
            void setValue (float) override                          {}
            float getDefaultValue() const override                  { return 0.0f; }
            juce::String getName (int) const override               { return "p"; }
            juce::String getLabel() const override                  { return {}; }
            float getValueForText (const juce::String&) const override { return 0.0f; }
        };

        PlainParameter hostParams[3];
    };
}

TEST (ParameterStore, WritesNotifyEveryListenerButTheSource)
{
    Store store;
    RecordingListener a, b;
    store.addAutomatableListener (&a, 1, true);
    store.addAutomatableListener (&b, 1, true);

    store.setAutomatableParam (&a, 1, 0.5f);
    EXPECT_TRUE (a.changes.empty());
    ASSERT_EQ (b.changes.size(), 1u);
    EXPECT_EQ (b.changes[0].second, 0.5f);

    // A null source matches no listener, so both are told: a goes from 0 to 1 and b from 1 to 2.
    store.setAutomatableParam (nullptr, 1, 0.5f);   // the base store does not filter equal values
    EXPECT_EQ (a.changes.size(), 1u);
    EXPECT_EQ (b.changes.size(), 2u);
    EXPECT_EQ (store.getAutomatableParam (1), 0.5f);
}

TEST (ParameterStore, AddingAListenerTwiceKeepsOneEntryButCallsInitiallyTwice)
{
    Store store;
    RecordingListener a;
    store.addAutomatableListener (&a, 0);
    store.addAutomatableListener (&a, 0);
    EXPECT_EQ (a.changes.size(), 2u);

    // One write raises the count from 2 to 3, not 4, which shows the second add made no second
    // entry. A single remove is then enough to silence the listener.
    store.setAutomatableParam (nullptr, 0, 1.0f);
    EXPECT_EQ (a.changes.size(), 3u);

    store.removeAutomatableListener (&a, 0);
    store.setAutomatableParam (nullptr, 0, 2.0f);
    EXPECT_EQ (a.changes.size(), 3u);
}

TEST (ParameterStore, NestedGesturesShowAsOne)
{
    Store store;
    RecordingListener a;
    store.addAutomatableListener (&a, 2, true);

    // Only the outermost pair is reported: four calls give one true and one false.
    store.beginAutomatableGesture (nullptr, 2);
    store.beginAutomatableGesture (nullptr, 2);
    store.endAutomatableGesture (nullptr, 2);
    store.endAutomatableGesture (nullptr, 2);

    ASSERT_EQ (a.gestures.size(), 2u);
    EXPECT_TRUE (a.gestures[0].second);
    EXPECT_FALSE (a.gestures[1].second);
}

TEST (ParameterStore, AStrayGestureEndDoesNotSwallowTheNextBegin)
{
    Store store;
    RecordingListener a;
    store.addAutomatableListener (&a, 2, true);

    // If a stray end took a nesting count to -1, the next begin would only bring it back to 0 and
    // go unreported.
    store.endAutomatableGesture (nullptr, 2);
    EXPECT_TRUE (a.gestures.empty());

    store.beginAutomatableGesture (nullptr, 2);
    store.endAutomatableGesture (nullptr, 2);
    ASSERT_EQ (a.gestures.size(), 2u);
    EXPECT_TRUE (a.gestures[0].second);
    EXPECT_FALSE (a.gestures[1].second);
}

TEST (ParameterStore, OutOfRangeIndicesAreIgnored)
{
    Store store;
    RecordingListener a;

    for (auto index : { -1, 3, 1000 })
    {
        // Added without the third argument, so an index wrongly accepted would show up in changes
        // at once.
        store.addAutomatableListener (&a, index);
        store.setAutomatableParam (nullptr, index, 1.0f);
        store.beginAutomatableGesture (nullptr, index);
        EXPECT_EQ (store.getAutomatableParam (index), 0.0f);
    }

    for (auto index : { -1, 2, 57 })
    {
        store.addNonAutomatableListener (&a, index);
        store.setNonAutomatableParam (nullptr, index, 5);
        // The fallback here is -1, distinct from the 5 just written.
        EXPECT_EQ (store.getNonAutomatableParam (index), juce::var (-1));
    }

    EXPECT_TRUE (a.changes.empty());
    EXPECT_TRUE (a.gestures.empty());
    EXPECT_TRUE (a.nonAuto.empty());
}

TEST (ParameterStore, NonAutomatableWritesSkipTheSourceAndNeverCompare)
{
    Store store;
    RecordingListener a, b;
    store.addNonAutomatableListener (&a, 1);
    store.addNonAutomatableListener (&b, 1, true);
    ASSERT_EQ (a.nonAuto.size(), 1u);
    EXPECT_EQ (a.nonAuto[0].second, juce::var ("a"));

    // Writes the value already held: b is still told, while a, as the source, keeps only its
    // initial call.
    store.setNonAutomatableParam (&a, 1, juce::String ("a"));
    EXPECT_EQ (a.nonAuto.size(), 1u);
    EXPECT_EQ (b.nonAuto.size(), 1u);
}

TEST (ParameterStore, AListenerAddedDuringNotificationIsCalledInTheSamePass)
{
    Store store;
    RecordingListener late;

    struct Adder  : public KvParamsManager::AutomatableParamListener
    {
        Adder (KvParamsManager& s, RecordingListener& l) : store (s), late (l) {}
        // Passing true suppresses the initial call, so the single change late records must come
        // from the pass already under way.
        void automatableParamChanged (int index, float) override { store.addAutomatableListener (&late, index, true); }
        KvParamsManager& store;
        RecordingListener& late;
    } adder (store, late);

    store.addAutomatableListener (&adder, 0, true);
    store.setAutomatableParam (nullptr, 0, 3.0f);
    ASSERT_EQ (late.changes.size(), 1u);
    EXPECT_EQ (late.changes[0].second, 3.0f);
}
