#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class HostCallRouter;
namespace Steinberg { class FUnknown; namespace Vst { class EditController; } }

/**
    Stands between the VST3 wrapper's edit controller and the host's component handler, so
    that the host hears "every value changed" (restartComponent with kParamValuesChanged) only
    once the call it came from has returned.

    JUCE 7.0.5's controller asks the host to read every value again inside the host's own
    setComponentState. A host that holds a lock across that call and takes the same lock in
    restartComponent (Ardour 7.3 loading a preset from its own menu) waits for itself for
    good. So the controller is given a handler of the plug-in's own in front of the host's:
    every call goes on to the host's handler as it comes, except that request, which goes
    through the host-call routing once the host's call has returned
    (HostCallRouter::callHostLater), whatever the host offers: in a host whose UI thread no
    run loop reaches (no run loop offered, no GLib on that thread) it goes from a thread of
    the plug-in's own. Requests that come before it has gone out are one; one still waiting
    when the host disconnects the component is dropped. The wrapper makes the request where
    the host is about to read every value back itself (JUCE 7.0.5 makes it nowhere else for a
    plug-in of one program), so it goes out only when a value the plug-in itself shows the
    host has changed since it was made (host writes left out: the host has them): Ardour 7.3
    counts the request itself as a change made after the state and marks the preset it has
    just loaded as changed. Ardour updates its controls only from that request or from edits,
    so where the request is made the values the state changed (those the controller gives the
    host now and did not before the component's state was set) are told
    to the host as edits, inside its call, where it takes them as part of the state.

    The controller is found through the component's connection point, which the host connects
    to it: queryConnectionPoint puts a guard in front of the wrapper's. Where the host connects
    the two through stand-ins of its own, the controller is found by the message in which it
    tells the wrapper's component its address. The handler is put in when the
    controller is found, and again whenever the host has handed the controller another one
    since: looked at when the wrapper passes the handler on, when a state comes and when an
    editor opens.

    Threads: the host's, any of them; the deferred request through the router.
*/
class ComponentHandlerGuard
{
public:
    /** For the processor whose parameters the wrapper's controller shows the host. */
    ComponentHandlerGuard (HostCallRouter& router, const juce::AudioProcessor& processor);

    /** The controller's requests go on to the host as they come from now on; one still
        waiting is dropped. */
    ~ComponentHandlerGuard();

    /** The component was connected to its peer, or disconnected. */
    void connected (Steinberg::FUnknown* peer);
    void connectedTo (Steinberg::Vst::EditController* wrapperController);
    void disconnected();

    /** Puts the plug-in's handler in front of the host's, where the controller calls the
        host's directly. */
    void guardHandler();

    /** The host's own handler behind a handler of these guards; any other handler as it is.
        Holds no reference. */
    static Steinberg::FUnknown* hostHandlerOf (Steinberg::FUnknown* handler);

    /** The answer to the component's queryInterface through the processor's client
        extensions: for IConnectionPoint, a new guard (with one reference) in front of the
        wrapper component's connection point (found as the processor's play head, which the
        wrapper's component is) that tells this guard of connect and disconnect; nothing for
        any other interface. Returns a Steinberg tresult. */
    int32_t queryConnectionPoint (juce::AudioPlayHead* wrapperPlayHead, const char* interfaceId, void** obj);

    /** A state from the host is about to be set (the component's setState, on the host's
        thread): the values the state changes are told to the host when the controller takes
        them, inside the host's call. */
    void stateAboutToBeSet();

    /** Whether the controller now calls the host through this guard. */
    bool isGuarding() const;

    class Handler;

private:
    void dropController();

    HostCallRouter& router;
    const juce::AudioProcessor& processor;
    juce::CriticalSection lock;
    Steinberg::Vst::EditController* controller = nullptr;  // one reference while connected
    Handler* handler = nullptr;                             // the last one put in; one reference

    JUCE_DECLARE_NON_COPYABLE (ComponentHandlerGuard)
};
