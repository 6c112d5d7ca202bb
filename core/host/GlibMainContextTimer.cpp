#include "core/host/GlibMainContextTimer.h"

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
 #include <mutex>

namespace
{
    // GLib's own declarations, as far as they are used here (glib/gmain.h): the plug-in does
    // not link GLib, it uses the copy the host has loaded.
    struct GSourceOpaque;
    using GSourceFunc = int (*) (void*);
    using GDestroyNotify = void (*) (void*);

    struct GlibFunctions
    {
        GSourceOpaque* (*timeoutSourceNew) (unsigned int) = nullptr;
        void (*sourceSetCallback) (GSourceOpaque*, GSourceFunc, void*, GDestroyNotify) = nullptr;
        unsigned int (*sourceAttach) (GSourceOpaque*, void*) = nullptr;
        void (*sourceDestroy) (GSourceOpaque*) = nullptr;
        void (*sourceUnref) (GSourceOpaque*) = nullptr;

        bool isComplete() const noexcept
        {
            return timeoutSourceNew != nullptr && sourceSetCallback != nullptr && sourceAttach != nullptr
                && sourceDestroy != nullptr && sourceUnref != nullptr;
        }

        template <typename Fn>
        static void find (Fn& fn, const char* name)
        {
            fn = reinterpret_cast<Fn> (dlsym (RTLD_DEFAULT, name));
        }

        static const GlibFunctions& get()
        {
            static const GlibFunctions functions = []
            {
                GlibFunctions f;
                find (f.timeoutSourceNew, "g_timeout_source_new");
                find (f.sourceSetCallback, "g_source_set_callback");
                find (f.sourceAttach, "g_source_attach");
                find (f.sourceDestroy, "g_source_destroy");
                find (f.sourceUnref, "g_source_unref");
                return f;
            }();

            return functions;
        }
    };

    constexpr int sourceContinue = 1, sourceRemove = 0;
}

// What the source's callback reaches. GLib may run the callback on any thread that iterates
// the context, so the timer's going away and the start of a tick meet under this lock; the
// tick function itself runs outside it, so that the timer may go away from another thread
// (which may hold what the tick waits for) without waiting for a tick under way. The callback
// holds a share of this, which GLib drops as soon as the source is destroyed (by either side).
struct GlibMainContextTimer::Source
{
    std::recursive_mutex lock;
    GlibMainContextTimer* owner = nullptr;
};

namespace
{
    using SharedSource = std::shared_ptr<GlibMainContextTimer::Source>;
}

bool GlibMainContextTimer::isGlibInProcess()
{
    return GlibFunctions::get().isComplete();
}

std::unique_ptr<GlibMainContextTimer> GlibMainContextTimer::attach (juce::Thread::ThreadID hostUiThread, int intervalMs,
                                                                    std::function<void()> tickFunction)
{
    const auto& glib = GlibFunctions::get();

    if (! glib.isComplete() || hostUiThread == nullptr)
        return {};

    std::unique_ptr<GlibMainContextTimer> timer (new GlibMainContextTimer());
    timer->expectedThread = hostUiThread;
    timer->onTick = std::move (tickFunction);

    auto* gsource = glib.timeoutSourceNew ((unsigned int) juce::jmax (1, intervalMs));

    if (gsource == nullptr)
        return {};

    timer->source = std::make_shared<Source>();
    timer->source->owner = timer.get();
    timer->gsource = gsource;

    // GLib frees its share when the source is destroyed and no tick is under way.
    glib.sourceSetCallback (gsource, &GlibMainContextTimer::tick, new SharedSource (timer->source),
                            [] (void* data) { delete static_cast<SharedSource*> (data); });

    if (glib.sourceAttach (gsource, nullptr) == 0)
    {
        glib.sourceUnref (gsource);
        timer->gsource = nullptr;
        return {};
    }

    return timer;
}

GlibMainContextTimer::~GlibMainContextTimer()
{
    if (gsource == nullptr)
        return;

    {
        const std::lock_guard<std::recursive_mutex> sl (source->lock);
        source->owner = nullptr;
    }

    // Off the context (whatever thread runs it) and, once no tick holds it, freed.
    const auto& glib = GlibFunctions::get();
    glib.sourceDestroy (static_cast<GSourceOpaque*> (gsource));
    glib.sourceUnref (static_cast<GSourceOpaque*> (gsource));
}

int GlibMainContextTimer::tick (void* data)
{
    const auto source = *static_cast<SharedSource*> (data);
    std::function<void()> tickFunction;

    {
        const std::lock_guard<std::recursive_mutex> sl (source->lock);
        auto* timer = source->owner;

        if (timer == nullptr)
            return sourceRemove;

        if (timer->state.load() == State::waitingForFirstTick)
        {
            const auto here = juce::Thread::getCurrentThreadId() == timer->expectedThread;
            timer->state = here ? State::confirmed : State::refused;

            if (! here)
                return sourceRemove;
        }

        tickFunction = timer->onTick;
    }

    if (tickFunction != nullptr)
        tickFunction();

    // The tick may have let the last instance go, and this timer with it.
    const std::lock_guard<std::recursive_mutex> sl (source->lock);
    return source->owner != nullptr ? sourceContinue : sourceRemove;
}

#else

struct GlibMainContextTimer::Source {};
bool GlibMainContextTimer::isGlibInProcess()    { return false; }
std::unique_ptr<GlibMainContextTimer> GlibMainContextTimer::attach (juce::Thread::ThreadID, int, std::function<void()>) { return {}; }
GlibMainContextTimer::~GlibMainContextTimer() = default;
int GlibMainContextTimer::tick (void*)          { return 0; }

#endif
