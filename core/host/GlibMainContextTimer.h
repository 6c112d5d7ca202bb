#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>
#include <memory>

/**
    A periodic timer on GLib's default main context, for Linux hosts that offer no run loop of
    their own but iterate that context on their UI thread (GTK- and Qt-based hosts: GTK's main
    loop and Qt's default event dispatcher both run it).

    GLib is not linked: its functions are looked up in the process, so the timer exists only
    where the host has GLib loaded. Being on the context does not say on which thread it runs,
    nor that anything runs it at all, so the first tick is checked against the thread the host
    calls the plug-in's controller on: there the timer is confirmed and ticks from then on;
    anywhere else it takes itself off the context at once and never calls back. A context that
    is never run (a headless host) simply never ticks.

    The source is taken off the context when the timer is destroyed, so nothing of the plug-in
    stays registered with the host.

    Threads: construction and destruction on the host's UI thread; onTick on the thread that
    runs the context, once confirmed; the state may be read on any thread.
*/
class GlibMainContextTimer
{
public:
    enum class State { waitingForFirstTick, confirmed, refused };

    /** Null when GLib is not in the process, or the source could not be attached. The tick
        function must keep what it reaches alive itself: the timer may be destroyed on another
        thread while a tick is under way. */
    static std::unique_ptr<GlibMainContextTimer> attach (juce::Thread::ThreadID hostUiThread, int intervalMs,
                                                         std::function<void()> onTick);

    ~GlibMainContextTimer();

    State getState() const noexcept         { return state.load(); }

    /** Whether the process has the GLib functions this needs. */
    static bool isGlibInProcess();

    struct Source;

private:
    GlibMainContextTimer() = default;
    static int tick (void* data);

    juce::Thread::ThreadID expectedThread = nullptr;
    std::function<void()> onTick;
    std::atomic<State> state { State::waitingForFirstTick };
    std::shared_ptr<Source> source;
    void* gsource = nullptr;

    JUCE_DECLARE_NON_COPYABLE (GlibMainContextTimer)
};
