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
// the context, so the timer's going away and a tick meet under this lock.
struct GlibMainContextTimer::Source
{
    GSourceOpaque* gsource = nullptr;
    std::recursive_mutex lock;
    GlibMainContextTimer* owner = nullptr;
};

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

    // Freed by GLib once the source is gone and no tick is under way on any thread.
    auto* source = new Source();
    source->gsource = gsource;
    source->owner = timer.get();
    timer->source = source;

    glib.sourceSetCallback (gsource, &GlibMainContextTimer::tick, source, [] (void* data) { delete static_cast<Source*> (data); });

    if (glib.sourceAttach (gsource, nullptr) == 0)
    {
        timer->source = nullptr;
        glib.sourceUnref (gsource);    // frees the Source too
        return {};
    }

    return timer;
}

GlibMainContextTimer::~GlibMainContextTimer()
{
    if (source == nullptr)
        return;

    const auto& glib = GlibFunctions::get();
    auto* gsource = source->gsource;

    {
        const std::lock_guard<std::recursive_mutex> sl (source->lock);
        source->owner = nullptr;
    }

    // Off the context (whatever thread runs it) and, once no tick holds it, freed.
    glib.sourceDestroy (gsource);
    glib.sourceUnref (gsource);
}

int GlibMainContextTimer::tick (void* data)
{
    auto* source = static_cast<Source*> (data);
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

    if (timer->onTick != nullptr)
        timer->onTick();

    // The tick may have let the last instance go, and this timer with it.
    return source->owner != nullptr ? sourceContinue : sourceRemove;
}

#else

struct GlibMainContextTimer::Source {};
bool GlibMainContextTimer::isGlibInProcess()    { return false; }
std::unique_ptr<GlibMainContextTimer> GlibMainContextTimer::attach (juce::Thread::ThreadID, int, std::function<void()>) { return {}; }
GlibMainContextTimer::~GlibMainContextTimer() = default;
int GlibMainContextTimer::tick (void*)          { return 0; }

#endif
