#pragma once

#include <juce_core/juce_core.h>
#include <pthread.h>
#include <time.h>

namespace lmt::test
{
    /** CPU time a running JUCE thread has used so far, in seconds. */
    inline double threadCpuSeconds (const juce::Thread& thread)
    {
        clockid_t clock;
        if (pthread_getcpuclockid ((pthread_t) thread.getThreadId(), &clock) != 0)
            return -1.0;

        timespec ts {};
        clock_gettime (clock, &ts);
        return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
    }
}
