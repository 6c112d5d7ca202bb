/*
 * Runs the plug-in's message loop, and calls posted for the host, from a timer that the host's own
 * loop fires. Instances share one driver through a weak reference: find() hangs it on the host's
 * IRunLoop, findOnGlibMainContext() on GLib's main context, and both timers end in tick(). A tick
 * takes the message loop over on its thread, then alternates between the posted calls and the
 * pending messages. Outside Linux and BSD both searches return null, so nothing here ticks.
 */
#include "core/host/HostRunLoop.h"

#include <mutex>

#if JUCE_LINUX || JUCE_BSD
 JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow-field-in-constructor", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant",
                                      "-Wextra-semi", "-Wshadow", "-Wdeprecated-declarations", "-Wunused-parameter",
                                      "-Wsign-conversion", "-Wconversion", "-Wfloat-equal", "-Woverloaded-virtual")
 #include <pluginterfaces/base/funknown.h>
 #include <pluginterfaces/gui/iplugview.h>
 JUCE_END_IGNORE_WARNINGS_GCC_LIKE

using namespace Steinberg;

// The host's run loop and the timer handler registered with it. The handler lives as long as
// the driver and is unregistered before it goes, so it counts no references.
struct HostRunLoop::Connection  : public Linux::ITimerHandler
{
    Connection (HostRunLoop& o, Linux::IRunLoop* l) : owner (o), loop (l) {}

    tresult PLUGIN_API queryInterface (const TUID queriedIid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (queriedIid, Linux::ITimerHandler_iid) || FUnknownPrivate::iidEqual (queriedIid, FUnknown_iid))
        {
            *obj = static_cast<Linux::ITimerHandler*> (this);
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    // A constant that never reaches nought: the driver's unique_ptr alone decides when the handler
    // is deleted.
    uint32 PLUGIN_API addRef() override     { return 1000; }
    uint32 PLUGIN_API release() override    { return 1000; }

    void PLUGIN_API onTimer() override      { owner.tick(); }

    HostRunLoop& owner;
    Linux::IRunLoop* loop;
};

namespace
{
    // Held through a whole search, so that two instances looking at once cannot each make a
    // driver.
    std::mutex driverLock;
    std::weak_ptr<HostRunLoop> currentDriver;

    // On success the caller owns the reference that queryInterface added and must release it.
    Linux::IRunLoop* queryRunLoop (FUnknown* context)
    {
        Linux::IRunLoop* loop = nullptr;

        if (context == nullptr || context->queryInterface (Linux::IRunLoop_iid, (void**) &loop) != kResultOk)
            return nullptr;

        return loop;
    }
}

std::shared_ptr<HostRunLoop> HostRunLoop::find (FUnknown* hostContext)
{
    const std::lock_guard<std::mutex> sl (driverLock);
    auto driver = currentDriver.lock();

    // A driver that has only a GLib timer not yet confirmed, or refused, goes on to ask this host
    // for its run loop.
    if (driver != nullptr && (driver->connection != nullptr || driver->isServing()))
        return driver;

    auto* loop = queryRunLoop (hostContext);

    if (loop == nullptr)
        return driver;

    // A GLib timer that has not served yet stays; whichever ticks first on the host's
    // thread drives the loop.
    if (driver == nullptr)
        driver.reset (new HostRunLoop());

    auto added = std::make_unique<Connection> (*driver, loop);

    // On failure the handler was never stored as the connection, so the destructor will not
    // unregister it; only the loop's reference is given back here. A driver made just now goes
    // with this return, while an earlier GLib one is still handed out.
    if (loop->registerTimer (added.get(), (Linux::TimerInterval) tickIntervalMs) != kResultOk)
    {
        loop->release();
        return currentDriver.lock();
    }

    driver->connection = std::move (added);
    // Counts as serving from registration on, so calls are queued even before the first tick.
    driver->onHostRunLoop = true;
    currentDriver = driver;
    return driver;
}

std::shared_ptr<HostRunLoop> HostRunLoop::findOnGlibMainContext (juce::Thread::ThreadID hostUiThread)
{
    const std::lock_guard<std::mutex> sl (driverLock);

    if (auto driver = currentDriver.lock())
        return driver;

    std::shared_ptr<HostRunLoop> driver (new HostRunLoop());
    // A tick keeps the driver alive: the last instance may let it go meanwhile on another thread.
    driver->glibTimer = GlibMainContextTimer::attach (hostUiThread, tickIntervalMs, [weak = std::weak_ptr<HostRunLoop> (driver)]
    {
        if (auto d = weak.lock())
            d->tick();
    });

    if (driver->glibTimer == nullptr)
        return {};

    currentDriver = driver;
    return driver;
}

void HostRunLoop::retain (FUnknown* object)     { if (object != nullptr) object->addRef(); }
void HostRunLoop::release (FUnknown* object)    { if (object != nullptr) object->release(); }

HostRunLoop::~HostRunLoop()
{
    glibTimer.reset();

    if (connection != nullptr)
    {
        // Unregistered while the reference is still held, as the release may be the loop's last.
        connection->loop->unregisterTimer (connection.get());
        connection->loop->release();
    }

    // Hands the message loop back to the plug-in's own thread.
    messageLoop.reset();
}

void HostRunLoop::tick()
{
    // A modal loop inside a callback would come back here.
    if (ticking)
        return;

    const juce::ScopedValueSetter<bool> inTick (ticking, true);
    hostThread = juce::Thread::getCurrentThreadId();

    // Made at the first tick only: until then the plug-in's own thread keeps the message loop.
    if (messageLoop == nullptr)
        messageLoop = std::make_unique<HostMessageLoop>();

    messageLoop->takeOverOnThisThread();
    runPosted();
    messageLoop->dispatchPending();
    // Calls posted by the messages just dispatched go out in this tick instead of waiting for the
    // next.
    runPosted();
}

#else

struct HostRunLoop::Connection {};
std::shared_ptr<HostRunLoop> HostRunLoop::find (Steinberg::FUnknown*)   { return {}; }
std::shared_ptr<HostRunLoop> HostRunLoop::findOnGlibMainContext (juce::Thread::ThreadID) { return {}; }
void HostRunLoop::retain (Steinberg::FUnknown*) {}
void HostRunLoop::release (Steinberg::FUnknown*) {}
HostRunLoop::~HostRunLoop() = default;
void HostRunLoop::tick() {}

#endif

HostRunLoop::HostRunLoop() = default;

bool HostRunLoop::isHostThread() const noexcept
{
    return hostThread.load() == juce::Thread::getCurrentThreadId();
}

bool HostRunLoop::isServing() const noexcept
{
    return onHostRunLoop.load()
        || (glibTimer != nullptr && glibTimer->getState() == GlibMainContextTimer::State::confirmed);
}

// The owner is only a key that cancel() compares; it is never dereferenced.
void HostRunLoop::post (const void* owner, std::function<void()> call)
{
    const juce::ScopedLock sl (postedLock);
    posted.emplace_back (owner, std::move (call));
}

void HostRunLoop::cancel (const void* owner)
{
    const juce::ScopedLock sl (postedLock);
    posted.erase (std::remove_if (posted.begin(), posted.end(), [owner] (const auto& p) { return p.first == owner; }),
                  posted.end());
}

// Takes one call at a time and makes it outside the lock, so other threads can post meanwhile.
// With A and B queued, if A posts C, the order is A, B, C in this same run; if A cancels B's
// owner, B is never made.
void HostRunLoop::runPosted()
{
    for (;;)
    {
        std::function<void()> call;

        {
            const juce::ScopedLock sl (postedLock);

            if (posted.empty())
                return;

            call = std::move (posted.front().second);
            posted.erase (posted.begin());
        }

        call();
    }
}
