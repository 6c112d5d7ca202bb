#include "support/ProgramRun.h"
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

// The tests that run a tool judge its run through runProgram: a program that printed all it
// should and then crashed, was killed, or wrote a sanitizer's report does not pass, however
// right its output; one that exits as expected does.

namespace
{
    struct EndingCase
    {
        const char* ending;
        bool passes;                        // endedWith (expectedCode)
        int expectedCode;
        lmt::test::ProgramRun::Ending how;
        int codeOrSignal;                   // the exit code or the signal
        const char* told;                   // in the description of how it ended
    };

    using Ending = lmt::test::ProgramRun::Ending;

    const EndingCase endings[] = {
        { "exit=0",       true,  0, Ending::exited,    0,       "exited with code 0" },
        { "exit=2",       true,  2, Ending::exited,    2,       "exited with code 2" },
        { "exit=2",       false, 0, Ending::exited,    2,       "exited with code 2" },
        { "exit=0",       false, 2, Ending::exited,    0,       "exited with code 0" },
        { "segv",         false, 0, Ending::signalled, SIGSEGV, "signal 11 (SIGSEGV)" },
        { "abort",        false, 0, Ending::signalled, SIGABRT, "signal 6 (SIGABRT)" },
        { "ubsan-report", false, 0, Ending::exited,    0,       "sanitizer's report: tests/support/MisbehavingProgram.cpp:60:21: runtime error" },
        { "tsan-report",  false, 0, Ending::exited,    0,       "sanitizer's report: WARNING: ThreadSanitizer: data race" },
    };
}

TEST (ProgramRun, ACheckOfARunPassesOnlyWhenTheProgramExitsAsExpectedWithoutAReport)
{
    for (const auto& e : endings)
    {
        SCOPED_TRACE (juce::String (e.ending) + ", expected exit code " + juce::String (e.expectedCode));
        const auto run = lmt::test::runProgram ({ LMT_MISBEHAVING_PROGRAM, e.ending, "first line", "all it should print" });

        // Everything it printed arrived, whatever came after.
        EXPECT_TRUE (run.output.startsWith ("first line\nall it should print\n")) << run.output;
        EXPECT_EQ (run.ending, e.how) << run.describe();
        EXPECT_EQ (e.how == Ending::exited ? run.exitCode : run.signal, e.codeOrSignal) << run.describe();
        EXPECT_TRUE (run.describe().contains (e.told)) << run.describe();
        EXPECT_EQ ((bool) run.endedWith (e.expectedCode), e.passes) << run.endedWith (e.expectedCode).message();

        // The check as the tests write it fails, naming how it ended and what it printed.
        if (! e.passes)
            EXPECT_NONFATAL_FAILURE (EXPECT_TRUE (run.endedWith (e.expectedCode)), e.told);
    }
}

TEST (ProgramRun, AProgramThatNeverEndsIsKilledAtTheHangBoundWithWhatItPrinted)
{
    // A program that never ends: the bound is what is checked here, not a speed.
    const auto run = lmt::test::runProgram ({ LMT_MISBEHAVING_PROGRAM, "hang", "waiting" }, 2000);
    EXPECT_EQ (run.ending, Ending::hung) << run.describe();
    EXPECT_EQ (run.output, "waiting\n");
    EXPECT_FALSE (run.endedWith (0));
}

TEST (ProgramRun, AProgramThatCannotBeStartedFails)
{
    const auto run = lmt::test::runProgram ({ "/nonexistent/lmt-no-such-program" });
    EXPECT_EQ (run.ending, Ending::notStarted);
    EXPECT_TRUE (run.describe().contains ("could not be started")) << run.describe();
    EXPECT_FALSE (run.endedWith (0));
    EXPECT_FALSE (run.endedWith (127));
}
