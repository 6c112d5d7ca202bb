#pragma once

#include <juce_events/juce_events.h>
#include <memory>
#include <vector>

/**
    A small VST3 host, made to see on which thread a plug-in's calls into the host arrive.

    With RunLoopOffer::throughHostContext it offers its run loop (Linux::IRunLoop) through the
    host context, the component handler and the editor's frame, as the VST3 documentation asks
    Linux hosts to ("Provide a RunLoop on Linux"), so that a plug-in can make its calls into
    the host on the host's UI thread while its editor is closed; JUCE's own VST3 hosting offers
    the run loop only to an open editor. With RunLoopOffer::none it offers none anywhere, as
    hosts do that know nothing of it (what the program then runs on its UI thread, GLib's main
    context or nothing, is the program's business).

    It loads one module, makes its first audio effect with its edit controller, connects the
    two, can open the editor view in a window of its own (being the view's frame), can process
    silence on an audio thread of its own, and records every call the plug-in makes into its
    component handler with the thread it came on, and every output parameter change the
    processing hands back. The run loop's timers and file descriptors are serviced by this
    program's message loop, on its message thread: the host's UI thread. At the end it releases
    everything, the factory included, calls the module's exit function and unloads the module,
    while the program goes on.

    Threads: everything on the message thread; the component handler records calls from any,
    the audio thread records the output changes.
*/
class Vst3RunLoopHost
{
public:
    struct Call
    {
        // outputChange: a value the processing handed back (output parameter changes).
        enum class Kind { beginEdit, performEdit, endEdit, restartComponent, outputChange };

        Kind kind;
        unsigned int parameterId = 0;
        double value = 0.0;
        bool onHostThread = false;
        juce::uint32 timeMs = 0;
    };

    enum class RunLoopOffer { throughHostContext, none };

    explicit Vst3RunLoopHost (RunLoopOffer offer = RunLoopOffer::throughHostContext);

    /** Unloads the module if that was not done yet. */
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

    /** Activates the processor and processes silence in blocks of that size on an audio
        thread of its own, at the pace of real time. */
    bool startProcessing (double sampleRate, int blockSize);
    void stopProcessing();

    /** Stops processing, closes the editor, terminates and releases the plug-in's objects and
        the factory, and calls the module's exit function; the module stays loaded. */
    void release();

    /** Releases everything (as release does) and unloads the module. */
    void unload();

    /** The file name of the module's binary (for a look at what is mapped). */
    juce::String getBinaryFileName() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};
