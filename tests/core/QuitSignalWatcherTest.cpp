// A signal that asks the Standalone to end reaches its message thread as one call, never
// inside the signal handler, and the watcher gives the previous handlers back when it goes.

#include "core/QuitSignalWatcher.h"
#include "support/MessageLoop.h"
#include <gtest/gtest.h>
#include <csignal>

using namespace lmt::test;

namespace
{
    struct sigaction currentAction (int signalNumber)
    {
        struct sigaction action {};
        ::sigaction (signalNumber, nullptr, &action);
        return action;
    }

    void previousHandler (int) {}
}

TEST (QuitSignals, EachReachesTheMessageThreadAsOneCallAfterTheHandler)
{
    std::vector<int> requests;
    juce::Thread::ThreadID calledOn = nullptr;
    QuitSignalWatcher watcher ([&] (int signalNumber)
    {
        requests.push_back (signalNumber);
        calledOn = juce::Thread::getCurrentThreadId();
    });
    ASSERT_TRUE (watcher.isWatching());

    for (const auto signalNumber : QuitSignalWatcher::signalNumbers)
    {
        SCOPED_TRACE (signalNumber);
        requests.clear();
        ASSERT_EQ (::raise (signalNumber), 0);   // the process goes on: the handler only notes it
        EXPECT_TRUE (requests.empty());

        EXPECT_TRUE (pumpUntil ([&] { return ! requests.empty(); }));
        EXPECT_EQ (requests, std::vector<int> { signalNumber });
        EXPECT_EQ (calledOn, juce::MessageManager::getInstance()->getCurrentMessageThread());
    }

    // Several before the loop runs again: one request.
    requests.clear();
    ::raise (SIGTERM);
    ::raise (SIGHUP);
    pumpMessages (100);
    EXPECT_EQ (requests, std::vector<int> { SIGHUP });
}

TEST (QuitSignals, ThePreviousHandlersComeBack)
{
    struct sigaction mine {};
    mine.sa_handler = previousHandler;
    sigemptyset (&mine.sa_mask);
    struct sigaction saved[3] {};

    for (size_t i = 0; i < 3; ++i)
        ::sigaction (QuitSignalWatcher::signalNumbers[i], &mine, &saved[i]);

    {
        QuitSignalWatcher watcher ([] (int) {});
        ASSERT_TRUE (watcher.isWatching());

        for (const auto signalNumber : QuitSignalWatcher::signalNumbers)
            EXPECT_NE (currentAction (signalNumber).sa_handler, &previousHandler);

        // Only one watcher owns the signals at a time.
        QuitSignalWatcher second ([] (int) {});
        EXPECT_FALSE (second.isWatching());
    }

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (currentAction (QuitSignalWatcher::signalNumbers[i]).sa_handler, &previousHandler);
        ::sigaction (QuitSignalWatcher::signalNumbers[i], &saved[i], nullptr);
    }
}
