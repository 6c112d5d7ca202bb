#include "tests/support/HeadlessWithoutDisplay.h"
#include "support/TemporaryHome.h"
#include "support/TolerateXErrors.h"
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The main thread is the JUCE message thread for every test, so that async updates,
// timers and commands can be pumped with MessageManager::runDispatchLoopUntil.
int main (int argc, char** argv)
{
    lmt::test::stayHeadlessWithoutDisplay();
    ::testing::InitGoogleTest (&argc, argv);

    // An open editor makes the default preset in the documents folder on a first start:
    // every test process gets a HOME of its own, never the user's.
    lmt::test::TemporaryHome home;

    juce::ScopedJuceInitialiser_GUI juce;
    const auto result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
