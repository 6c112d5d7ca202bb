#pragma once

#include "tests/support/HeadlessWithoutDisplay.h"
#include <juce_core/juce_core.h>
#include <dlfcn.h>

namespace lmt::test
{
    /** A bare Xvfb has no window manager, so some atoms JUCE sets do not exist, and Xlib's
        default error handler exits on the first BadAtom; JUCE installs its own handler only
        inside a JUCE application. Tests that put windows on screen ignore such errors.
    */
    inline void tolerateXErrors()
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
            if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
                set ([] (void*, void*) { return 0; });
    }

    /** True when an X display is there for windows on screen (X errors then tolerated). */
    inline bool haveDisplay()
    {
        const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});

        if (display.isEmpty() || display == noDisplay)
            return false;

        tolerateXErrors();
        return true;
    }
}
