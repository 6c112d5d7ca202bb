#pragma once

/**
    When a popup shown inside its editor closes as a popup menu does, judged from what the
    system tells of the pointer and of the editor's window, sampled while the popup shows: a
    press that begins outside the editor's window (in another plug-in's editor, in the host's
    own windows), or the window going out of sight (a host hides a plug-in's window instead of
    closing its editor). Presses inside the editor's window reach its components and are
    judged there.

    Threads: message thread.
*/
class PopupDismissal
{
public:
    /** Watching starts: a button already held is an older press and closes nothing. */
    void start (bool buttonDownNow) noexcept     { wasDown = buttonDownNow; }

    /** One sample; true when the popup is to close. */
    bool shouldClose (bool buttonDown, bool pointerInsideWindow, bool windowViewable) noexcept
    {
        const bool pressBegan = buttonDown && ! wasDown;
        wasDown = buttonDown;
        return ! windowViewable || (pressBegan && ! pointerInsideWindow);
    }

private:
    bool wasDown = true;
};
