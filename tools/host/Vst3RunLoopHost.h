#pragma once

#include <juce_events/juce_events.h>
#include <functional>
#include <memory>
#include <set>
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
    processing hands back. It can make more instances of the same plug-in in the same process,
    as a host with several tracks does: each has a component handler and frame of its own, so
    its calls are recorded apart from the others', and each can be released on its own while
    the others go on. The run loop's timers and file descriptors are serviced by this
    program's message loop, on its message thread: the host's UI thread. At the end it releases
    everything, the factory included, calls the module's exit function and unloads the module,
    while the program goes on.

    Threads: everything on the message thread but the state calls and getParamNormalized,
    which may also come from another thread; the component handler records calls from any,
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

        // Made while the host's setState (or setComponentState) was under way on the same
        // thread: a host holding a lock across those calls would wait for itself.
        bool insideStateCall = false;
    };

    enum class RunLoopOffer { throughHostContext, none };

    explicit Vst3RunLoopHost (RunLoopOffer offer = RunLoopOffer::throughHostContext);

    /** Unloads the module if that was not done yet. */
    ~Vst3RunLoopHost();

    /** Loads the bundle's module and makes the plug-in (instance 0); false with a reason when
        it cannot. */
    bool load (const juce::String& bundlePath, juce::String& error);

    /** Makes one more instance of the loaded plug-in; its number, or -1 with a reason. */
    int addInstance (juce::String& error);

    /** Whether the plug-in asked for the run loop through the host context. */
    bool wasRunLoopQueried() const;

    /** The id of the parameter with that title, or -1. */
    juce::int64 findParameterId (const juce::String& title) const;

    /** The title of the parameter with that id, or an empty string. */
    juce::String getParameterTitle (unsigned int parameterId) const;

    /** Opens the instance's editor view embedded in an X11 window (X11EmbedWindowID), with
        this host as its frame, which offers the same run loop; gives the view's size. */
    bool openEditor (int instance, unsigned long parentWindow, int& width, int& height);
    bool openEditor (unsigned long parentWindow, int& width, int& height)  { return openEditor (0, parentWindow, width, height); }

    /** Detaches and releases the instance's editor view, if one is open. */
    void closeEditor (int instance);
    void closeEditor()                                      { closeEditor (0); }

    /** Every call the instance made so far, oldest first; its record is emptied. */
    std::vector<Call> takeCalls (int instance);
    std::vector<Call> takeCalls()                           { return takeCalls (0); }

    /** Activates the instance's processor and processes silence in blocks of that size on an
        audio thread of its own, at the pace of real time. */
    bool startProcessing (int instance, double sampleRate, int blockSize);
    bool startProcessing (double sampleRate, int blockSize) { return startProcessing (0, sampleRate, blockSize); }
    void stopProcessing (int instance);
    void stopProcessing()                                   { stopProcessing (0); }

    /** The instance's state as a host saves it with a session (the component's). */
    juce::MemoryBlock getState (int instance);

    /** Gives the instance a state as a host does when it opens a session or loads a preset:
        the component's state, then the same bytes to the edit controller, both under a lock
        of the host's that its restartComponent takes too (as Ardour 7.3 does): a request made
        inside those calls on their thread is recorded as insideStateCall, one from another
        thread waits until they have returned. A restart request has the flags in its value. */
    bool setState (int instance, const juce::MemoryBlock& state);

    /** The value the instance's edit controller gives the host for that parameter, or -1. */
    double getParamNormalized (int instance, unsigned int parameterId);

    /** Stops, closes, terminates and releases one instance; the others go on. */
    void releaseInstance (int instance);

    /** Stops processing, closes the editors, terminates and releases every instance's objects
        and the factory, and calls the module's exit function; the module stays loaded. */
    void release();

    /** Releases everything (as release does) and unloads the module. */
    void unload();

    /** What is left once the host let the plug-in go: the plug-in's threads still running, and
        whether its code is still mapped (only looked at when no thread was left). */
    struct Leftovers
    {
        juce::StringArray threads;
        bool moduleMapped = true;
    };

    /** After release: waits up to two seconds for the threads started since threadsBefore to
        end (waitMs lets the time pass); when none is left, unloads the module (a thread of it
        still running would crash the program) and looks whether its code is gone. */
    Leftovers unloadOnceThreadsEnded (const std::set<int>& threadsBefore, const std::function<void (int)>& waitMs);

    /** The file name of the module's binary (for a look at what is mapped). */
    juce::String getBinaryFileName() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};
