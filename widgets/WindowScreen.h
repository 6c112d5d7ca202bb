#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

/**
    Whether the framework knows a screen that a program's first window can open on, and asking
    the system again while it does not. A program started with the desktop (an autostart at
    login) may find no display to connect to yet; the framework then knows no screen at all,
    and its windows read the main screen's area without a check.

    Threads: message thread.
*/
namespace WindowScreen
{
    /** The user area of the main display, when one of the displays is the main one and has an
        area; nothing otherwise (no displays, none of them the main one, or its area empty). */
    std::optional<juce::Rectangle<int>> mainScreenArea (const juce::Array<juce::Displays::Display>& displays);

    /** The same for the displays the framework knows now. */
    std::optional<juce::Rectangle<int>> mainScreenArea();

    /** Where a window laid out at `laidOut` first shows on a screen whose work area is `area`:
        no larger than the area (a screen smaller than the layout gets a smaller window, which
        the editor inside follows), and inside it, moved no further than it must be, so its
        title bar's buttons are on the screen. An empty area leaves the layout as it is. */
    juce::Rectangle<int> placedWithin (juce::Rectangle<int> laidOut, juce::Rectangle<int> area);

    /** Asks the system again: connects to the display DISPLAY names where the framework has no
        connection yet (it tries only once, when it starts), then has the framework find its
        displays again. Only while no window of the framework's exists. */
    void lookAgain();
}
