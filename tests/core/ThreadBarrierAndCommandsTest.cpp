/*
 * Exercises two mechanisms that depend on the message loop: a barrier that carries a value into
 * the parameter store, and a queue that offers commands to listeners. Most of the work happens
 * after the call that starts it, so a test sets or posts something, pumps messages and then reads
 * the store, the listeners or the pending count. No test shares an instance or queue with another.
 */
#include "core/LumentropePluginInstance.h"
#include "widgets/LumentropeAudioProcessorEditor.h"
#include "core/ParameterTables.h"
#include "core/constants/CommandIds.h"
#include "support/MessageLoop.h"
#include <gtest/gtest.h>
#include <thread>

using lmt::test::pumpMessages;

namespace
{
    // Keeps each value it is told of, so an empty array proves that a write was skipped.
    struct CountingListener  : public KvParamsManager::NonAutomatableParamListener
    {
        void nonAutomatableParamChanged (int, juce::var v) override { values.add (v); }
        juce::Array<juce::var> values;
    };

    constexpr int readyIndex = (int) NonAutomatableParamId::PROCESSOR_READY_TO_PLAY;
}

TEST (ThreadBarrier, OnlyTheLastValueReachesTheStoreAndOnlyWhenItDiffers)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    CountingListener listener;
    store.addNonAutomatableListener (&listener, readyIndex, true);

    ThreadBarierNonAutomatableParameter barrier (store, readyIndex);
    // No messages are pumped between the two calls, so false replaces true before the hand-over.
    // It equals the stored value, and the listener hears nothing.
    barrier.setValue (true);
    barrier.setValue (false);   // the store already holds false
    pumpMessages (30);
    EXPECT_TRUE (listener.values.isEmpty());

    barrier.setValue (true);
    pumpMessages (30);
    ASSERT_EQ (listener.values.size(), 1);
    EXPECT_TRUE ((bool) store.getNonAutomatableParam (readyIndex));

    // The listener is destroyed before the instance, so it has to be unregistered while both still
    // exist.
    store.removeNonAutomatableListener (&listener, readyIndex);
}

TEST (ThreadBarrier, DestroyingABarrierWithAPendingHandOverWritesNothing)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();

    {
        // The inner scope ends before any message is pumped, so the barrier dies with its
        // hand-over still pending.
        ThreadBarierNonAutomatableParameter barrier (store, readyIndex);
        barrier.setValue (true);
    }

    // Gives a leftover message the chance to run; without this the check below would prove
    // nothing.
    pumpMessages (30);
    EXPECT_FALSE ((bool) store.getNonAutomatableParam (readyIndex));
}

TEST (ThreadBarrier, ValuesFromSeveralThreadsArriveWhole)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    const int index = (int) NonAutomatableParamId::HINT_DESCRIPTION;
    ThreadBarierNonAutomatableParameter barrier (store, index);

    // Different letters and lengths, so a value mixed from both strings would equal neither.
    const juce::String a = juce::String::repeatedString ("a", 100), b = juce::String::repeatedString ("b", 200);
    std::thread t1 ([&] { for (int i = 0; i < 20000; ++i) barrier.setValue (a); });
    std::thread t2 ([&] { for (int i = 0; i < 20000; ++i) barrier.setValue (b); });

    // Hand-overs run here while both threads may still be writing.
    for (int i = 0; i < 50; ++i)
        pumpMessages (1);

    // Joining before the last pump lets the final value arrive. Either thread may have written
    // last, so both strings are accepted.
    t1.join();
    t2.join();
    pumpMessages (30);

    const auto value = store.getNonAutomatableParam (index).toString();
    EXPECT_TRUE (value == a || value == b);
}

//==============================================================================
namespace
{
    struct TakingListener  : public CommandListener
    {
        TakingListener (juce::Identifier t) : takes (t) {}
        // Records before deciding, so received also holds commands this listener passed on.
        // Returning true keeps the command from listeners asked later.
        bool commandReceived (const KvCommand& c) override { received.add (c.name); return c.name == takes; }
        juce::Identifier takes;
        juce::Array<juce::Identifier> received;
    };
}

TEST (CommandQueue, DeliversOneCommandPerTurnOldestFirstLatestListenerFirst)
{
    LumentropePluginInstance instance;
    TakingListener first ("a"), second ("b");
    instance.addCommandListener (&first);
    instance.addCommandListener (&second);
    instance.addCommandListener (&second);

    instance.postCommand (makeCommand ("a"));
    instance.postCommand (makeCommand ("b"));
    EXPECT_EQ (instance.getNumPendingCommands(), 2);

    // Delivers "a" directly, without the message loop: second is asked first and declines, then
    // first takes it.
    instance.dispatchNextCommand();
    EXPECT_EQ (second.received, juce::Array<juce::Identifier> ({ "a" }));
    EXPECT_EQ (first.received, juce::Array<juce::Identifier> ({ "a" }));

    pumpMessages (30);
    EXPECT_EQ (instance.getNumPendingCommands(), 0);
    EXPECT_EQ (second.received.size(), 2);
    EXPECT_EQ (first.received.size(), 1);   // "b" was taken by the later listener

    // Added twice, it is gone after one removal.
    instance.removeCommandListener (&second);
    // With second gone, "b" reaches first, which records it without taking it: its count goes from
    // 1 to 2.
    instance.postCommand (makeCommand ("b"));
    pumpMessages (30);
    EXPECT_EQ (second.received.size(), 2);
    EXPECT_EQ (first.received.size(), 2);

    instance.removeCommandListener (&first);
}

TEST (CommandQueue, DeviceSelectorGoesToTheMenuWhenAnEditorExistsElseWaitsForOne)
{
    LumentropePluginInstance instance;

    // With no editor, both requests collapse into one pending flag, so the menu later counts 1,
    // not 2.
    instance.postCommand (makeCommand (CommandIds::showDeviceSelector));
    instance.postCommand (makeCommand (CommandIds::showDeviceSelector));
    pumpMessages (30);
    EXPECT_TRUE (instance.hasPendingDeviceSelector());

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditor());
        auto& menu = dynamic_cast<LumentropeAudioProcessorEditor&> (*editor).getMainMenu();
        EXPECT_FALSE (instance.hasPendingDeviceSelector());
        pumpMessages (30);
        EXPECT_EQ (menu.getNumDeviceSelectorRequests(), 1);

        // "copy" is offered to the menu first, which passes it on to the store.
        instance.postCommand (makeCommand (CommandIds::copy));
        pumpMessages (30);
        EXPECT_TRUE ((bool) instance.getParams().getNonAutomatableParam ((int) NonAutomatableParamId::CAN_PASTE));
    }

    // The first editor used up the request, so this one receives none.
    std::unique_ptr<juce::AudioProcessorEditor> second (instance.createEditor());
    pumpMessages (30);
    EXPECT_EQ (dynamic_cast<LumentropeAudioProcessorEditor&> (*second).getMainMenu().getNumDeviceSelectorRequests(), 0);
}

// A command that opens a modal dialog runs a message loop of its own; the next command
// waits until the first is done, as one command is delivered per turn.
TEST (CommandQueue, ANestedMessageLoopInsideACommandDeliversNoFurtherCommand)
{
    struct DialogOpeningQueue  : public CommandManager
    {
        void unhandledCommand (std::unique_ptr<KvCommand> command) override
        {
            handled.add (command->name);

            // Only the first command pumps a nested loop. "b" is already queued then, so a count
            // still at 1 afterwards shows it was held back.
            if (handled.size() == 1)
            {
                pumpMessages (30);
                handledDuringDialog = handled.size();
            }
        }

        juce::Array<juce::Identifier> handled;
        // Starts at -1 so that a nested loop that never ran cannot pass as a count.
        int handledDuringDialog = -1;
    } queue;

    queue.postCommand (makeCommand ("a"));
    queue.postCommand (makeCommand ("b"));
    lmt::test::pumpUntil ([&] { return queue.handled.size() == 2; });

    EXPECT_EQ (queue.handledDuringDialog, 1);
    EXPECT_EQ (queue.handled, juce::Array<juce::Identifier> ({ "a", "b" }));
}

TEST (CommandQueue, UnknownCommandsAreDroppedSilently)
{
    LumentropePluginInstance instance;
    instance.postCommand (makeCommand ("noSuchCommand"));
    pumpMessages (30);
    EXPECT_EQ (instance.getNumPendingCommands(), 0);
    EXPECT_FALSE (instance.hasPendingDeviceSelector());
}

TEST (CommandIds, IdentifiersCompareByText)
{
    // JUCE pools identifier strings, so one built separately from the same text compares equal.
    EXPECT_EQ (CommandIds::undo, juce::Identifier ("undo"));
    EXPECT_EQ (CommandIds::pasteToAll.toString(), "pasteToAll");
}
