#pragma once

#include <juce_core/juce_core.h>

/*
    Showing a folder in the system's file browser. On Linux JUCE's File::revealToUser hands
    the folder to xdg-open (or a web browser) through a shell and never learns whether
    anything was there to take it: where nothing is, the user sees nothing at all. This
    looks first, so that the caller can say where the folder is instead.

    Threads: message thread (it may start a process).
*/

/** Starts the file browser on folder and returns true; returns false, and starts nothing,
    when the folder does not exist or this system has no program that shows folders. */
bool revealFolderToUser (const juce::File& folder);

/** Whether this system has a program that File::revealToUser can show a folder with. */
bool canRevealFolders();
