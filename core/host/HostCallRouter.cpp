#include "core/host/HostCallRouter.h"
#include <map>
#include <vector>
#include <utility>

//==============================================================================
// Announces values from a thread that is not the message thread, so that the wrapper passes
// them on with the next process call instead of calling into the host. Only the latest value
// of each parameter counts there, and only while the processor runs: outside that the values
// wait, so that none is announced while the wrapper shuts the controller down (it does not
// guard against announcements from other threads then).
// Nothing goes out while the host is giving the instance a state: the wrapper drops every
// value announced meanwhile, from whichever thread, and a host call made inside the host's own
// state call may never return. Whether a state is under way is decided under the lock the
// values are sent under, and a state counts itself in under that lock too: a value is either
// out before the state begins, or waits until its call has returned.
class HostCallRouter::ValueHandOver  : private juce::Thread
{
public:
    // The thread starts with the first value, so that instances that never hand one over
    // cost no thread.
    ValueHandOver (bool isProcessing, HostCallRouter& r)
        : juce::Thread ("KV host values"), router (r), processing (isProcessing)
    {
    }

    // Joined, never killed: JUCE 7.0.5 kills a thread that outlives stopThread's timeout,
    // which aborts the host, and a busy machine may keep this one from running for any time.
    // It waits only for a value, a call or this request, and is woken here; a host call it is
    // making returns first, and none starts after the request.
    ~ValueHandOver() override
    {
        stopThread (-1);
    }

    /** Message thread (or a thread that gives the instance a state). */
    void push (juce::AudioProcessorParameter& parameter, float value, ParameterTraffic* traffic)
    {
        {
            const juce::ScopedLock sl (lock);
            pending[&parameter] = { value, traffic, traffic != nullptr ? traffic->hostWritesSoFar() : 0 };
        }

        if (! isThreadRunning())
            startThread();

        notify();
    }

    /** Message thread: a value announced on the host's UI thread meanwhile replaces the one
        still waiting here. */
    void forget (juce::AudioProcessorParameter& parameter)
    {
        const juce::ScopedLock sl (lock);
        pending.erase (&parameter);
    }

    /** Message thread: a call into the host, made from this thread at once, whether the
        processor runs or not. */
    void pushCall (std::function<void()> call)
    {
        {
            const juce::ScopedLock sl (lock);
            calls.push_back (std::move (call));
        }

        if (! isThreadRunning())
            startThread();

        notify();
    }

    /** Any thread; returns once no announcement is under way. */
    void setProcessing (bool isProcessing)
    {
        {
            const juce::ScopedLock sl (lock);
            processing = isProcessing;
        }

        notify();
    }

    /** Any thread: runs the change under the lock the values are sent under. */
    template <typename Change>
    void whileNoValueIsSent (Change&& change)
    {
        const juce::ScopedLock sl (lock);
        change();
    }

    /** Any thread: whether a value is about to be handed to the wrapper (one that waits for
        the processing or for the end of a host's state call is not). */
    bool isHandingOver()
    {
        const juce::ScopedLock sl (lock);
        return processing && ! pending.empty() && ! router.isHostStateLoadUnderWay();
    }

    /** Any thread: the host's state call has returned, so what waited may go now. */
    void stateLoadEnded()
    {
        notify();
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            std::vector<std::function<void()>> callsNow;

            {
                const juce::ScopedLock sl (lock);

                if (! router.isHostStateLoadUnderWay())
                {
                    if (processing)
                    {
                        for (auto& [parameter, value] : pending)
                        {
                            if (mayGoOut (value))
                            {
                                parameter->sendValueChangedMessageToListeners (value.value);

                                // The wrapper holds it from here on: its process calls count
                                // from now, however long this thread was kept from getting here.
                                if (value.traffic != nullptr)
                                    value.traffic->handedOver (router.processCalls);
                            }
                        }

                        pending.clear();
                    }

                    callsNow.swap (calls);
                }
            }

            // Outside the lock: the host may take its own locks meanwhile (and a host that
            // holds one of its own while it gives a state must not wait here for it).
            for (auto& call : callsNow)
            {
                if (threadShouldExit())
                    break;

                call();
            }

            // A state's end, a value, a call or the processing starting wakes it; none is
            // missed, as each is signalled after it was recorded.
            if (callsNow.empty())
                wait (-1);
        }
    }

    struct Pending
    {
        float value;
        ParameterTraffic* traffic;
        std::uint64_t hostWritesBefore;
    };

    // A value the host has written over since it was handed over stays back: the host's write
    // is newer. The value is marked as going out before the host's writes are counted again,
    // and a write counts itself before it looks at that mark: a write this misses sees the
    // value as on its way, and its parameter follows it with the host's own.
    bool mayGoOut (const Pending& p)
    {
        if (p.traffic == nullptr)
            return true;

        if (p.traffic->hostWritesSoFar() != p.hostWritesBefore)
            return false;

        p.traffic->handingOver (p.value, router.processCalls);

        if (p.traffic->hostWritesSoFar() == p.hostWritesBefore)
            return true;

        p.traffic->handOverWithdrawn();
        return false;
    }

    HostCallRouter& router;
    juce::CriticalSection lock;
    std::map<juce::AudioProcessorParameter*, Pending> pending;
    std::vector<std::function<void()>> calls;
    bool processing;
};

//==============================================================================
HostCallRouter::HostCallRouter() = default;

HostCallRouter::~HostCallRouter()
{
    self.reset();

    if (auto* loop = runLoop.load())
        loop->cancel (this);

    handOverForStateLoads = nullptr;
    handOver.reset();
    HostRunLoop::release (componentHandler);
}

void HostCallRouter::setHostContext (Steinberg::FUnknown* context)
{
   #if JUCE_LINUX || JUCE_BSD
    routing = true;
    const auto thisThread = juce::Thread::getCurrentThreadId();
    hostUiThread = thisThread;

    if (! isServedByRunLoop())
        useRunLoop (HostRunLoop::find (context));

    // A host that offers no run loop may still run GLib's main context on this thread.
    if (runLoop.load() == nullptr)
        useRunLoop (HostRunLoop::findOnGlibMainContext (thisThread));

    // Made here, on the host's thread before the processor is activated, as the processing
    // calls reach it from other threads. Only a run loop that serves keeps it idle.
    if (handOver == nullptr)
    {
        handOver = std::make_unique<ValueHandOver> (processing.load(), *this);
        handOverForStateLoads = handOver.get();
    }
   #else
    juce::ignoreUnused (context);
   #endif
}

void HostCallRouter::setComponentHandler (Steinberg::FUnknown* handler)
{
   #if JUCE_LINUX || JUCE_BSD
    if (handler == componentHandler)
        return;

    HostRunLoop::retain (handler);
    HostRunLoop::release (componentHandler);
    componentHandler = handler;
    hostUiThread = juce::Thread::getCurrentThreadId();
    lookForHostRunLoop();
   #else
    juce::ignoreUnused (handler);
   #endif
}

void HostCallRouter::lookForHostRunLoop()
{
    // The run loop's timer is registered on the host's UI thread only.
    if (! isServedByRunLoop() && componentHandler != nullptr && hostUiThread.load() == juce::Thread::getCurrentThreadId())
        useRunLoop (HostRunLoop::find (componentHandler));
}

bool HostCallRouter::isServedByRunLoop() const noexcept
{
    auto* loop = runLoop.load();
    return loop != nullptr && loop->isServing();
}

void HostCallRouter::useRunLoop (std::shared_ptr<HostRunLoop> found)
{
    if (found == nullptr || found == runLoopReference)
        return;

    runLoopReference = std::move (found);
    runLoop = runLoopReference.get();
}

HostCallRouter::Route HostCallRouter::currentRoute() const noexcept
{
    if (! routing.load())
        return Route::direct;

    if (auto* loop = runLoop.load(); loop != nullptr && loop->isServing())
        return loop->isHostThread() ? Route::direct : Route::hostRunLoop;

    return hostUiThread.load() == juce::Thread::getCurrentThreadId() ? Route::direct : Route::valuesOnly;
}

void HostCallRouter::setActive (bool isActive)
{
    processing = isActive;

    if (handOver != nullptr)
        handOver->setProcessing (isActive);

    if (! processCalls.setActive (isActive) && onProcessingStopped != nullptr)
        onProcessingStopped();
}

void HostCallRouter::setHostProcessing (bool isProcessing)
{
    if (! processCalls.setProcessing (isProcessing) && onProcessingStopped != nullptr)
        onProcessingStopped();
}

bool HostCallRouter::isHandingOver() const
{
    return handOver != nullptr && handOver->isHandingOver();
}

bool HostCallRouter::isHostUiThreadAwayFromMessageLoop() const noexcept
{
    const auto thisThread = juce::Thread::getCurrentThreadId();

    if (! routing.load() || juce::MessageManager::existsAndIsCurrentThread())
        return false;

    auto* loop = runLoop.load();
    return hostUiThread.load() == thisThread || (loop != nullptr && loop->isHostThread());
}

bool HostCallRouter::valueChanged (juce::AudioProcessorParameter& parameter, float normalisedValue,
                                   ParameterTraffic* traffic)
{
    const auto route = currentRoute();

    if (route != Route::valuesOnly && handOver != nullptr)
        handOver->forget (parameter);

    switch (route)
    {
        case Route::direct:
            parameter.sendValueChangedMessageToListeners (normalisedValue);
            break;

        case Route::hostRunLoop:
        {
            // The host may write the parameter before the loop's next tick.
            const auto writesBefore = traffic != nullptr ? traffic->hostWritesSoFar() : 0;

            runLoop.load()->post (this, [&parameter, normalisedValue, traffic, writesBefore]
            {
                if (traffic == nullptr || traffic->hostWritesSoFar() == writesBefore)
                    parameter.sendValueChangedMessageToListeners (normalisedValue);
            });
            break;
        }

        case Route::valuesOnly:
            handOver->push (parameter, normalisedValue, traffic);
            return true;
    }

    return false;
}

namespace
{
    // The router whose instance is taking a state from the host on this thread, if any. Per
    // thread, as hosts may hand states over on several threads at once.
    thread_local const HostCallRouter* stateLoadOnThisThread = nullptr;
}

HostCallRouter::ScopedHostStateLoad::ScopedHostStateLoad (HostCallRouter& r)
    : router (r), previous (std::exchange (stateLoadOnThisThread, &r))
{
    router.beginHostStateLoad();
}

HostCallRouter::ScopedHostStateLoad::~ScopedHostStateLoad()
{
    stateLoadOnThisThread = previous;
    router.endHostStateLoad();
}

void HostCallRouter::beginHostStateLoad()
{
    // Counted under the hand-over's lock: a value it is sending right now is out before the
    // state begins, and it sends none after this until the count is back at nought.
    if (auto* h = handOverForStateLoads.load())
        h->whileNoValueIsSent ([this] { hostStateLoads.fetch_add (1); });
    else
        hostStateLoads.fetch_add (1);
}

void HostCallRouter::endHostStateLoad()
{
    if (hostStateLoads.fetch_sub (1) == 1)
        if (auto* h = handOverForStateLoads.load())
            h->stateLoadEnded();
}

void HostCallRouter::gestureChanged (juce::AudioProcessorParameter& parameter, bool starting)
{
    const auto route = currentRoute();

    if (route == Route::valuesOnly)
        return;

    // Begun while the host gives the plug-in its state: the wrapper would drop the start and
    // pass the end on later, an end the host never saw begin.
    if (starting && stateLoadOnThisThread == this)
        return;

    // The host hears an end only for a start it heard: one left out while no thread of the
    // host could be reached stays left out.
    if (starting)
        openGestures.insert (&parameter);
    else if (openGestures.erase (&parameter) == 0)
        return;

    auto call = [&parameter, starting]
    {
        if (starting)
            parameter.beginChangeGesture();
        else
            parameter.endChangeGesture();
    };

    if (route == Route::direct)
        call();
    else
        runLoop.load()->post (this, std::move (call));
}

void HostCallRouter::callHostLater (std::function<void()> call)
{
    if (isServedByRunLoop())
    {
        runLoop.load()->post (this, std::move (call));
        return;
    }

    // The next turn of the message loop, wherever it runs then.
    juce::MessageManager::callAsync ([weak = std::weak_ptr<HostCallRouter*> (self), call = std::move (call)]() mutable
    {
        const auto router = weak.lock();

        if (router == nullptr)
            return;

        auto& r = **router;

        switch (r.currentRoute())
        {
            case Route::direct:         call(); break;
            case Route::hostRunLoop:    r.runLoop.load()->post (&r, std::move (call)); break;
            case Route::valuesOnly:
                if (r.handOver != nullptr)
                    r.handOver->pushCall (std::move (call));
                else
                    call();

                break;
        }
    });
}
