#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

/**
    What the windowing system says about a component's window and the pointer, beyond what the
    framework delivers to the process's own components: a host hides a plug-in's window by
    hiding a window of its own around it, and a press in the host's own windows reaches no
    component of the plug-in.

    Threads: message thread.
*/
namespace NativeWindowState
{
    /** The system's pointer as it is now, next to the component's window. */
    struct Pointer
    {
        bool buttonDown = false;        // any mouse button, wherever the pointer is
        bool insideWindow = false;      // over the component's own window
    };

    /** Asks the system; empty where it cannot be asked (no display, no window). */
    std::optional<Pointer> queryPointer (const juce::Component& component);

    /** Whether the component's window can be seen: it is mapped and so is every window around
        it. True where the system cannot be asked. */
    bool isWindowViewable (const juce::Component& component);

    /** Whether the component's own window is mapped (whatever the windows around it do). False
        where the system cannot be asked. */
    bool isWindowMapped (const juce::Component& component);

    /** Where the component's window's top-left corner is on the screen, in the framework's
        screen coordinates, as the system has it: the framework's own idea is wrong for a window
        inside another process's window once several are. Empty where the system cannot be asked. */
    std::optional<juce::Point<int>> windowScreenPosition (const juce::Component& component);

    /** Maps or unmaps the component's own window (mapped, it is raised too) without telling the
        framework, for which the component stays visible as it was. Nothing where the system
        cannot be asked. */
    void setWindowMapped (const juce::Component& component, bool mapped);

    /** Whether a window manager holds the component's window in a frame of its own. False
        where the system cannot be asked. */
    bool isFramed (const juce::Component& component);

    /** Whether the window that holds the component's on the screen (a window manager's frame,
        where one runs) shows in front of the one that holds other's. True where the system
        cannot be asked, or both lie in one window. */
    bool isInFrontOf (const juce::Component& component, const juce::Component& other);

    /** Raises the component's window in front of the others on the screen, and has the window
        manager keep it in front of the host's window around other from then on (transient for
        it). The component's window must be mapped. Nothing where the system cannot be asked. */
    void putInFrontOf (const juce::Component& component, const juce::Component& other);

    /** Asks the window manager to bring the component's window forward and give it the
        keyboard (as a pager asks, which a manager does not refuse), as the framework asks for
        a window it brings to the front, but for this window alone: the framework answers its
        own bringing forward of a window by bringing every modal box forward after it, and the
        manager then ends with the last of them in front and holding the keyboard. The
        component's window must be mapped. Nothing where the system cannot be asked. */
    void activate (const juce::Component& component);

    /** Has the framework read the events the system sent it that wait, not yet read, in its
        connection's queue, by sending the component's window an event of no meaning: the
        framework's loop reads its connection only when the system sends something more, and a
        call that waits for the system's answer meanwhile (the framework raising the window
        below a popup menu that has just closed waits so) takes what came before the answer off
        the connection into that queue. There the closed menu's area is left to be painted
        again until the next move of the pointer. Nothing when nothing waits, or where the
        system cannot be asked. */
    void readEventsLeftWaiting (const juce::Component& component);

    /** From now until the framework shuts down, errors the system reports about the
        framework's own connection to it go no further: a request about a window that has gone
        meanwhile (the host destroyed or hid its window while the framework or the plug-in
        asked about it, or about the window manager's frame around it) is not the host's
        concern, and a host's handler ends the host at the first error it is told of. Errors
        on the host's own connections still reach its handler. Message thread; nothing where
        the system cannot be asked. */
    void keepErrorsFromHost();

    /** How many such errors have been kept from the host so far. Any thread. */
    int numErrorsKept() noexcept;
}
