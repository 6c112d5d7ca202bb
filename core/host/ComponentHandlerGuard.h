#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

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
    (HostCallRouter::callHostLater); requests that come before it has gone out are one, and
    one still waiting when the host disconnects the component is dropped. In a VST3 host
    whose UI thread no run loop reaches (no run loop offered, no GLib on that thread), the
    request goes as the wrapper makes it: from any other thread it could reach a host that is
    tearing the plug-in down.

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
    explicit ComponentHandlerGuard (HostCallRouter& router);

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

    /** Whether the controller now calls the host through this guard. */
    bool isGuarding() const;

    class Handler;

private:
    void dropController();

    HostCallRouter& router;
    juce::CriticalSection lock;
    Steinberg::Vst::EditController* controller = nullptr;  // one reference while connected
    Handler* handler = nullptr;                             // the last one put in; one reference

    JUCE_DECLARE_NON_COPYABLE (ComponentHandlerGuard)
};
