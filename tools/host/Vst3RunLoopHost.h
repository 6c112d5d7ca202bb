#pragma once

#include <juce_events/juce_events.h>
#include <memory>
#include <vector>

/**
    A small VST3 host that offers its run loop (Linux::IRunLoop) through the host context, as
    the VST3 documentation asks Linux hosts to ("Provide a RunLoop on Linux"), so that a plug-in
    can make its calls into the host on the host's UI thread while its editor is closed.
    JUCE's own VST3 hosting offers the run loop only to an open editor, so the host checks that
    need the context's run loop use this one.

    It loads one module, makes its first audio effect with its edit controller, connects the
    two, can open the editor view in a window of its own (being the view's frame), and records every call the plug-in makes into its component handler with the thread
    it came on. The run loop's timers and file descriptors are serviced by this program's
    message loop, on its message thread: the host's UI thread.

    Threads: everything on the message thread; the component handler records calls from any.
*/
class Vst3RunLoopHost
{
public:
    struct Call
    {
        enum class Kind { beginEdit, performEdit, endEdit, restartComponent };

        Kind kind;
        unsigned int parameterId = 0;
        double value = 0.0;
        bool onHostThread = false;
        juce::uint32 timeMs = 0;
    };

    Vst3RunLoopHost();
    ~Vst3RunLoopHost();

    /** Loads the bundle's module and makes the plug-in; false with a reason when it cannot. */
    bool load (const juce::String& bundlePath, juce::String& error);

    /** Whether the plug-in asked for the run loop through the host context. */
    bool wasRunLoopQueried() const;

    /** The id of the parameter with that title, or -1. */
    juce::int64 findParameterId (const juce::String& title) const;

    /** The title of the parameter with that id, or an empty string. */
    juce::String getParameterTitle (unsigned int parameterId) const;

    /** Opens the plug-in's editor view embedded in an X11 window (X11EmbedWindowID), with
        this host as its frame, which offers the same run loop; gives the view's size. */
    bool openEditor (unsigned long parentWindow, int& width, int& height);

    /** Detaches and releases the editor view, if one is open. */
    void closeEditor();

    /** Every call recorded so far, oldest first; the record is emptied. */
    std::vector<Call> takeCalls();

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};
