#pragma once

#include <juce_core/juce_core.h>
#include <functional>
#include <set>

/**
    The threads of this process, as the kernel lists them, for checks that a module left none
    of its own behind. Names are no help there: Linux refuses names over 15 characters, so such
    threads keep the name of the thread that started them.

    Threads: any.
*/
struct ProcessThreads
{
    /** The ids of the threads running now. A thread is started and joined first, so that the
        threads a runtime starts with a program's first thread (a sanitizer's own) are counted
        among them rather than taken for ones started later. */
    static std::set<int> current();

    /** The threads running now that are not in the earlier set, each as "id (name)". */
    static juce::StringArray startedSince (const std::set<int>& earlier);

    /** The same once they had up to two seconds to end, waitMs letting the time pass (running
        the caller's message loop meanwhile). */
    static juce::StringArray leftSince (const std::set<int>& earlier, const std::function<void (int)>& waitMs);

    /** Whether the code of a shared object with that file name is mapped into the process. */
    static bool isMapped (const juce::String& fileName);
};
