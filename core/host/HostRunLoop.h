#pragma once

#include "core/host/GlibMainContextTimer.h"
#include "core/host/HostMessageLoop.h"
#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace Steinberg { class FUnknown; }

/**
    A timer on the UI thread of a Linux VST3 host, used to run the plug-in's message loop there
    while no editor is open. It is either
    - registered with the run loop the host offers (Linux::IRunLoop) through the host context
      (the context given to IPluginFactory3::setHostContext and to initialize, which JUCE hands
      to the processor as its IHostApplication) or through its component handler, or
    - for a host that offers none, a source on GLib's default main context
      (GlibMainContextTimer), which GTK- and Qt-based hosts run on their UI thread: it serves
      only once its first tick has come on the thread the host calls the controller on.

    At each tick the framework's message loop is taken over onto the host's UI thread (JUCE's
    VST3 wrapper moves it back to a private thread whenever the last editor closes) and
    everything pending is dispatched there: the parameter mirrors' updates and gesture timers, the store's listeners and so the
    wrapper's beginEdit, performEdit and endEdit, which VST3 wants on that thread. Calls that
    must reach the host while the loop is elsewhere (the moment after an editor closed) are
    queued with post and made at the next tick, in order.

    One per process, as the message loop is: every instance that found one holds a reference;
    the last one to go unregisters the timer (or takes the source off GLib's context) and hands
    the loop back.

    Threads: find, destruction and the ticks on the host's UI thread; post and cancel on the
    message thread.
*/
class HostRunLoop
{
public:
    /** The process's run-loop driver, made for the run loop that the context offers; null when
        the context offers none (or on other platforms) and no driver exists yet. */
    static std::shared_ptr<HostRunLoop> find (Steinberg::FUnknown* hostContext);

    /** The process's run-loop driver, made on GLib's default main context when there is none
        yet; it serves once its first tick came on hostUiThread. Null without GLib. */
    static std::shared_ptr<HostRunLoop> findOnGlibMainContext (juce::Thread::ThreadID hostUiThread);

    ~HostRunLoop();

    /** Counted references on a host object kept to look for the run loop again later. */
    static void retain (Steinberg::FUnknown* object);
    static void release (Steinberg::FUnknown* object);

    /** Whether the calling thread is the one the host's run loop calls the plug-in on. */
    bool isHostThread() const noexcept;

    /** Whether it ticks on the host's UI thread: always for the host's own run loop; for the
        GLib timer only once its first tick came there. Until then nothing may be posted. */
    bool isServing() const noexcept;

    /** Queues a call for the host's UI thread, made at the next tick once the message loop
        runs there. */
    void post (const void* owner, std::function<void()> call);

    /** Drops the queued calls of an owner that goes away. */
    void cancel (const void* owner);

    /** Period of the timer that drives the message loop. */
    static constexpr int tickIntervalMs = 5;

    struct Connection;

private:
    HostRunLoop();
    void tick();
    void runPosted();

    std::unique_ptr<Connection> connection;
    std::unique_ptr<GlibMainContextTimer> glibTimer;
    std::atomic<bool> onHostRunLoop { false };
    std::unique_ptr<HostMessageLoop> messageLoop;
    std::atomic<juce::Thread::ThreadID> hostThread { nullptr };
    bool ticking = false;

    juce::CriticalSection postedLock;
    std::vector<std::pair<const void*, std::function<void()>>> posted;

    JUCE_DECLARE_NON_COPYABLE (HostRunLoop)
};
