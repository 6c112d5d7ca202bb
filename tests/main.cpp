#include "support/TemporaryHome.h"
#include "support/TolerateXErrors.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <juce_events/juce_events.h>

// The main thread is the JUCE message thread for every test, so that async updates,
// timers and commands can be pumped with MessageManager::runDispatchLoopUntil.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Without DISPLAY the framework falls back to ":0": headless runs must not reach whatever
    // X server happens to own that number on a developer's machine (a GUI test's Xvfb, say),
    // which may vanish mid-test. Runs under xvfb-run set DISPLAY and are left alone.
    if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
        setenv ("DISPLAY", lmt::test::headlessDisplay, 1);

    // An open editor makes the default preset in the documents folder on a first start:
    // every test process gets a HOME of its own, never the user's.
    lmt::test::TemporaryHome home;

    juce::ScopedJuceInitialiser_GUI juce;
    const auto result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
