#pragma once

#include <cstdlib>

namespace lmt::test
{
    /** What DISPLAY is set to in a process started without one: it names no X server. */
    inline constexpr const char* noDisplay = ":";

    /** JUCE connects to ":0.0" when DISPLAY is unset, so a test process meant to run headless
        would borrow whatever X server runs as :0 at that moment (another user's, on a shared
        machine), and Xlib ends the process, threads still running, when that server goes away.
        A process started without DISPLAY is given one that names no server, so that it (and any
        plug-in it loads) runs headless, as on a machine with no X at all. First thing in main.
    */
    inline void stayHeadlessWithoutDisplay()
    {
        const auto* display = std::getenv ("DISPLAY");

        if (display == nullptr || *display == 0)
            setenv ("DISPLAY", noDisplay, 1);
    }
}
