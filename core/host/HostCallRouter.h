#pragma once

#include "core/host/HostRunLoop.h"
#include "core/host/ParameterTraffic.h"
#include "core/host/ProcessCalls.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <set>

/**
    Decides on which thread the host hears of the changes the plug-in makes itself (a knob on
    the unit, the A/B switch, snapshot recall, state loads, auto-Q, the channel linkers): the
    value announcements and change gestures that JUCE's VST3 wrapper turns into performEdit,
    beginEdit and endEdit.

    VST3 wants those calls on the host's UI thread. On Linux, JUCE's wrapper runs the plug-in's
    message thread on a private thread while no editor is open, so the calls are routed:
    - a host that offers its run loop (through the host context, or through the component
      handler), or that runs GLib's main context on the thread it calls the controller on:
      the message loop runs on the host's UI thread (HostRunLoop) and the calls are made
      there; one that comes while the loop is elsewhere is made at the loop's next tick;
    - a host that offers neither (or before GLib's context has first run on that thread):
      while the message thread is the host's UI thread (an editor is open) the calls are made
      as they come; otherwise the value reaches the host through the next process call's
      output parameter changes (the wrapper's route for changes made off its message thread,
      which a hand-over thread takes) and the gesture is left out, as no thread of the host
      can be reached.
    Outside a Linux VST3 wrapper (the Standalone, tests, other platforms) every call is made
    at once.

    Threads: setHostContext on the host's UI thread; the calls on the message thread.
*/
class HostCallRouter
{
public:
    HostCallRouter();
    ~HostCallRouter();

    /** The context JUCE's VST3 wrapper hands to the processor. Enables routing. */
    void setHostContext (Steinberg::FUnknown* context);

    /** The component handler, which some hosts offer the run loop with, and some only once
        they have shown the plug-in's editor (Ardour). Kept to look again later. */
    void setComponentHandler (Steinberg::FUnknown* handler);

    /** Looks for the run loop again (host's UI thread; after an editor was made or closed). */
    void lookForHostRunLoop();

    /** Tells the host a parameter's new normalised value. True when the value was handed
        over to go out with the processor's output changes, to reach the host later. With the
        parameter's traffic, a value that waits (for the processing, the host's run loop, or
        the end of a host's state call) is dropped once the host writes the parameter itself,
        and the traffic records every value that goes to the wrapper. */
    bool valueChanged (juce::AudioProcessorParameter& parameter, float normalisedValue,
                       ParameterTraffic* traffic = nullptr);

    /** The host's process calls into the wrapper, counted by the guard in front of it
        (ProcessCallGuard). Any thread. */
    ProcessCalls& getProcessCalls() noexcept                { return processCalls; }
    const ProcessCalls& getProcessCalls() const noexcept    { return processCalls; }

    /** Called, on whichever thread the host stopped the processing on, when it stops:
        what waited for the process calls to decide it is decided then. Set once, before the
        processor is used. */
    std::function<void()> onProcessingStopped;

    /** Starts or ends the host's change gesture on a parameter. */
    void gestureChanged (juce::AudioProcessorParameter& parameter, bool starting);

    /** While one lives, the thread that made it is giving the plug-in a state from the host.
        The component's guard opens one around the wrapper's whole state call, from before it
        starts until it has returned, and setStateInformation one of its own (for a state
        that comes some other way). JUCE's wrapper passes nothing to the host for as long as
        its call lasts: a gesture begun on that thread meanwhile is left out, and so is its
        end, whenever it comes; no value or call handed to a thread of the plug-in's own goes
        out until the last scope has closed, however long the host's thread takes between
        the plug-in's return and its own. A value that thread was sending when the scope
        opened has gone out before the state begins. */
    class ScopedHostStateLoad
    {
    public:
        explicit ScopedHostStateLoad (HostCallRouter&);
        ~ScopedHostStateLoad();

    private:
        HostCallRouter& router;
        const HostCallRouter* previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedHostStateLoad)
    };

    /** Makes a call into the host once the host's call into the plug-in that is under way
        has returned (for calls the host must not receive inside its own, such as a restart
        request while it hands over a state): at the next tick of the host's run loop, or
        from the next turn of the message loop where that runs on the host's UI thread. Where
        no thread of the host can be reached, it is made from a thread of the plug-in's own,
        so that the message loop never waits for the host. Any thread. */
    void callHostLater (std::function<void()> call);

    /** Between prepareToPlay and releaseResources (any thread): values handed on with the
        processing are announced only then. */
    void setActive (bool isActive);

    /** The host's setProcessing (any thread). */
    void setHostProcessing (bool isProcessing);

    enum class Route { direct, hostRunLoop, valuesOnly };

    /** Whether a value is about to be handed to the wrapper, to go out with the processing:
        one has been given and not handed over yet, and nothing holds it back. Any thread. */
    bool isHandingOver() const;

    /** Where a call made now on the calling thread goes. */
    Route currentRoute() const noexcept;

    /** Whether a run loop on the host's UI thread carries the calls. */
    bool isServedByRunLoop() const noexcept;

    /** Whether the calling thread is the host's UI thread while the message loop runs on
        another (the plug-in's own thread before the host's run loop first ticks, or for good
        in a host that offers none). */
    bool isHostUiThreadAwayFromMessageLoop() const noexcept;

private:
    class ValueHandOver;

    void useRunLoop (std::shared_ptr<HostRunLoop> found);

    /** While the host gives the instance a state (any thread). */
    bool isHostStateLoadUnderWay() const noexcept     { return hostStateLoads.load() > 0; }

    void beginHostStateLoad();
    void endHostStateLoad();

    // Set on the host's UI thread, read on the message thread wherever that runs.
    std::atomic<bool> routing { false };
    std::atomic<juce::Thread::ThreadID> hostUiThread { nullptr };
    std::atomic<HostRunLoop*> runLoop { nullptr };
    std::atomic<bool> processing { false };
    ProcessCalls processCalls;

    std::shared_ptr<HostRunLoop> runLoopReference;
    Steinberg::FUnknown* componentHandler = nullptr;
    std::unique_ptr<ValueHandOver> handOver;
    std::atomic<ValueHandOver*> handOverForStateLoads { nullptr };    // any thread
    std::atomic<int> hostStateLoads { 0 };
    std::set<const juce::AudioProcessorParameter*> openGestures;     // message thread

    // Lets a call queued on the message loop find out whether the router is still there.
    std::shared_ptr<HostCallRouter*> self { std::make_shared<HostCallRouter*> (this) };

    JUCE_DECLARE_NON_COPYABLE (HostCallRouter)
};
