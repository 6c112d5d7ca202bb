#include "tests/support/HeadlessWithoutDisplay.h"
#include "support/TemporaryHome.h"
#include "support/TolerateXErrors.h"
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <cstdlib>

// The main thread is the JUCE message thread for every test, so that async updates,
// timers and commands can be pumped with MessageManager::runDispatchLoopUntil.
int main (int argc, char** argv)
{
    lmt::test::stayHeadlessWithoutDisplay();
    ::testing::InitGoogleTest (&argc, argv);

    // The host-orderings model's own arguments (tests/core/HostOrderingsTest.cpp): --seed N
    // replays one sequence, --sequences N sets how many run.
    for (int i = 1; i + 1 < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "--seed")
            setenv ("LMT_HOST_ORDERINGS_SEED", argv[i + 1], 1);
        else if (arg == "--sequences")
            setenv ("LMT_HOST_ORDERINGS_SEQUENCES", argv[i + 1], 1);
    }

    // An open editor makes the default preset in the documents folder on a first start:
    // every test process gets a HOME of its own, never the user's.
    lmt::test::TemporaryHome home;

    juce::ScopedJuceInitialiser_GUI juce;
    const auto result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
