// Preloaded into Ardour 7's Lua session tool (ardour7-lua) for the headless tests. It fills in
// two things that Ardour's GUI does and the Lua tool does not:
//
// - Plug-in lists: the Lua tool never calls ARDOUR::PluginManager::refresh, so the first
//   plug-in look-up dereferences a null list. The two look-ups of the Lua API refresh the lists
//   once before handing the call on to Ardour's own function.
//
// - A UI event loop: VST3 plug-ins on Linux make their calls into the host on the host's UI
//   thread, serviced through the run loop (Linux::IRunLoop) the host offers. The Lua tool has
//   no UI loop and offers none; this shim offers one through the host context (Ardour's
//   HostApplication), and services it on the Lua tool's main thread (the thread that made the
//   session and inserted the plug-in: its UI thread) while the script waits in
//   ARDOUR.LuaAPI.wait_for_process_callback (n, timeoutMs): the wait first runs the loop for
//   timeoutMs milliseconds, then hands on to Ardour's function.
//
//   With LMT_SHIM_RUN_LOOP=none in the environment no run loop is offered, as in plain
//   ardour7-lua: the wait only lets that time pass before handing on.
//
// The functions stood in for are Ardour 7's exported C++ functions, found by their mangled
// names; each passes its call on unchanged (shared pointers come back through the hidden first
// argument).

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/gui/iplugview.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <vector>

using namespace Steinberg;

namespace
{
    template <typename Fn>
    Fn next (const char* name)
    {
        auto* fn = reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));

        if (fn == nullptr)
            std::fprintf (stderr, "ardour shim: %s not found\n", name);

        return fn;
    }

    //==============================================================================
    std::once_flag refreshed;

    void refreshPluginLists()
    {
        using InstanceFn = void* (*)();
        using RefreshFn = void (*) (void*, bool);

        auto instance = reinterpret_cast<InstanceFn> (dlsym (RTLD_DEFAULT, "_ZN6ARDOUR13PluginManager8instanceEv"));
        auto refresh = reinterpret_cast<RefreshFn> (dlsym (RTLD_DEFAULT, "_ZN6ARDOUR13PluginManager7refreshEb"));

        if (instance != nullptr && refresh != nullptr)
            refresh (instance(), false);
        else
            std::fprintf (stderr, "ardour shim: PluginManager not found\n");
    }

    //==============================================================================
    bool sameIid (const TUID a, const TUID b)     { return std::memcmp (a, b, sizeof (TUID)) == 0; }

    /** The run loop of a UI thread: timers and file descriptors, serviced by whoever calls
        service(). */
    class UiRunLoop final : public Linux::IRunLoop
    {
    public:
        tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
        {
            if (handler == nullptr)
                return kInvalidArgument;

            const std::lock_guard<std::mutex> sl (lock);
            handlers.push_back ({ handler, fd });
            return kResultOk;
        }

        tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
        {
            const std::lock_guard<std::mutex> sl (lock);
            handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (auto& h) { return h.handler == handler; }),
                            handlers.end());
            return kResultOk;
        }

        tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
        {
            if (handler == nullptr || ms == 0)
                return kInvalidArgument;

            const std::lock_guard<std::mutex> sl (lock);
            timers.push_back ({ handler, std::chrono::milliseconds (ms), Clock::now() + std::chrono::milliseconds (ms) });
            return kResultOk;
        }

        tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
        {
            const std::lock_guard<std::mutex> sl (lock);
            timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (auto& t) { return t.handler == handler; }),
                          timers.end());
            return kResultOk;
        }

        tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
        {
            if (sameIid (queried, Linux::IRunLoop_iid) || sameIid (queried, FUnknown_iid))
            {
                *obj = this;
                return kResultOk;
            }

            *obj = nullptr;
            return kNoInterface;
        }

        uint32 PLUGIN_API addRef() override     { return 1000; }
        uint32 PLUGIN_API release() override    { return 1000; }

        /** Runs the loop on the calling thread for that long. */
        void service (std::chrono::milliseconds duration)
        {
            const auto end = Clock::now() + duration;

            for (;;)
            {
                const auto now = Clock::now();

                if (now >= end)
                    return;

                std::vector<pollfd> fds;
                std::vector<Linux::IEventHandler*> fdHandlers;
                auto wake = end;

                {
                    const std::lock_guard<std::mutex> sl (lock);

                    for (auto& h : handlers)
                    {
                        fds.push_back ({ h.fd, POLLIN, 0 });
                        fdHandlers.push_back (h.handler);
                    }

                    for (auto& t : timers)
                        wake = std::min (wake, t.due);
                }

                const auto waitMs = std::max (0, (int) std::chrono::duration_cast<std::chrono::milliseconds> (wake - now).count());
                poll (fds.data(), fds.size(), waitMs);

                for (size_t i = 0; i < fds.size(); ++i)
                    if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                        fdHandlers[i]->onFDIsSet (fds[i].fd);

                // Handlers may unregister while they are called: take the due ones first.
                std::vector<Linux::ITimerHandler*> due;

                {
                    const std::lock_guard<std::mutex> sl (lock);

                    for (auto& t : timers)
                    {
                        if (t.due <= Clock::now())
                        {
                            due.push_back (t.handler);
                            t.due = Clock::now() + t.interval;
                        }
                    }
                }

                for (auto* handler : due)
                {
                    bool stillRegistered = false;

                    {
                        const std::lock_guard<std::mutex> sl (lock);
                        stillRegistered = std::any_of (timers.begin(), timers.end(), [handler] (auto& t) { return t.handler == handler; });
                    }

                    if (stillRegistered)
                        handler->onTimer();
                }
            }
        }

    private:
        using Clock = std::chrono::steady_clock;

        struct Handler { Linux::IEventHandler* handler; int fd; };
        struct Timer { Linux::ITimerHandler* handler; std::chrono::milliseconds interval; Clock::time_point due; };

        std::mutex lock;
        std::vector<Handler> handlers;
        std::vector<Timer> timers;
    };

    UiRunLoop& uiRunLoop()
    {
        static auto* loop = new UiRunLoop();    // plug-ins may hold it until the process ends
        return *loop;
    }

    bool offersRunLoop()
    {
        static const bool offered = [] { auto* v = std::getenv ("LMT_SHIM_RUN_LOOP"); return v == nullptr || std::strcmp (v, "none") != 0; }();
        return offered;
    }
}

extern "C"
{
    void* _ZN6ARDOUR6LuaAPI15new_plugin_infoERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEENS_10PluginTypeE
        (void* result, const void* name, int type)
    {
        using Fn = void* (*) (void*, const void*, int);
        static auto fn = next<Fn> ("_ZN6ARDOUR6LuaAPI15new_plugin_infoERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEENS_10PluginTypeE");

        std::call_once (refreshed, refreshPluginLists);
        return fn (result, name, type);
    }

    void* _ZN6ARDOUR6LuaAPI10new_pluginEPNS_7SessionERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEENS_10PluginTypeESA_
        (void* result, void* session, const void* name, int type, const void* preset)
    {
        using Fn = void* (*) (void*, void*, const void*, int, const void*);
        static auto fn = next<Fn> ("_ZN6ARDOUR6LuaAPI10new_pluginEPNS_7SessionERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEENS_10PluginTypeESA_");

        std::call_once (refreshed, refreshPluginLists);
        return fn (result, session, name, type, preset);
    }

    // Steinberg::HostApplication::queryInterface: the host context also offers the run loop.
    tresult _ZN9Steinberg15HostApplication14queryInterfaceEPKcPPv (void* self, const char* iid, void** obj)
    {
        using Fn = tresult (*) (void*, const char*, void**);
        static auto fn = next<Fn> ("_ZN9Steinberg15HostApplication14queryInterfaceEPKcPPv");

        if (iid != nullptr && obj != nullptr && offersRunLoop() && sameIid (iid, Linux::IRunLoop_iid))
        {
            *obj = static_cast<Linux::IRunLoop*> (&uiRunLoop());
            return kResultOk;
        }

        return fn (self, iid, obj);
    }

    // ARDOUR::LuaAPI::wait_for_process_callback (size_t n_cycles, int64_t timeout_ms)
    bool _ZN6ARDOUR6LuaAPI25wait_for_process_callbackEml (unsigned long cycles, long timeoutMs)
    {
        using Fn = bool (*) (unsigned long, long);
        static auto fn = next<Fn> ("_ZN6ARDOUR6LuaAPI25wait_for_process_callbackEml");

        const auto duration = std::chrono::milliseconds (std::max (0L, timeoutMs));

        if (offersRunLoop())
            uiRunLoop().service (duration);
        else
            std::this_thread::sleep_for (duration);

        return fn (cycles, 1000);
    }
}
