/*
 * Takes the window manager's role on an X display by selecting redirection on the root window,
 * then answers the redirected requests late from a background thread. The constructor leaves
 * display null when it cannot take the role, and isRunning() and the destructor go by that
 * pointer. Otherwise run() queues requests with their arrival times and carryOutNext() replays
 * them from the front. The connection and the queue have no lock: the thread has them to itself
 * from its start until the destructor has joined it.
 */
#include "tests/support/LateWindowManager.h"

// Xlib's macros (None, Bool, Status...) stay in this file, away from JUCE's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <atomic>
#include <chrono>
#include <deque>
#include <thread>

namespace lmt::test
{
    namespace
    {
        bool displayHasManager (Display* display)
        {
            // X lets one client at a time select SubstructureRedirectMask on a window, and
            // all_event_masks joins the selections of all clients, so this bit on the root window
            // shows that a manager is there.
            XWindowAttributes attributes;
            const auto root = DefaultRootWindow (display);
            return XGetWindowAttributes (display, root, &attributes) != 0
                && (attributes.all_event_masks & SubstructureRedirectMask) != 0;
        }
    }

    bool displayHasWindowManager()
    {
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return false;

        const bool has = displayHasManager (display);
        XCloseDisplay (display);
        return has;
    }

    struct LateWindowManager::Impl
    {
        Impl (int late, int apartMs) : lateBy (late), apart (apartMs)
        {
            display = XOpenDisplay (nullptr);

            if (display == nullptr)
                return;

            if (displayHasManager (display))
            {
                XCloseDisplay (display);
                display = nullptr;
                return;
            }

            XSelectInput (display, DefaultRootWindow (display), SubstructureRedirectMask);
            // The round trip puts the redirection in force before the constructor returns, so
            // windows shown after that are caught.
            XSync (display, False);
            thread = std::thread ([this] { run(); });
        }

        ~Impl()
        {
            if (display == nullptr)
                return;

            stop = true;
            thread.join();

            // Whatever came last is carried out, and the windows are the display's own again.
            while (! pending.empty())
                carryOutNext();

            XSelectInput (display, DefaultRootWindow (display), 0);
            XCloseDisplay (display);
        }

        void run()
        {
            auto last = std::chrono::steady_clock::now();

            while (! stop)
            {
                while (XPending (display) > 0)
                {
                    XEvent event;
                    XNextEvent (display, &event);

                    if (event.type == ConfigureRequest || event.type == MapRequest || event.type == CirculateRequest)
                    {
                        pending.push_back ({ event, std::chrono::steady_clock::now() });
                        numPending = (int) pending.size();
                    }
                }

                const auto now = std::chrono::steady_clock::now();

                // With lateBy 100 and apart 50, requests that came at 0 and 10 ms go out at about
                // 100 and 150: the second is old enough at 110, but apart holds it back.
                if (! pending.empty() && now - pending.front().came >= std::chrono::milliseconds (lateBy)
                    && now - last >= std::chrono::milliseconds (apart))
                {
                    carryOutNext();
                    last = now;
                }

                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        }

        void carryOutNext()
        {
            const auto event = pending.front().event;
            pending.pop_front();

            if (event.type == ConfigureRequest)
            {
                const auto& request = event.xconfigurerequest;
                XWindowChanges changes;
                changes.x = request.x;
                changes.y = request.y;
                changes.width = request.width;
                changes.height = request.height;
                changes.border_width = request.border_width;
                changes.sibling = request.above;
                changes.stack_mode = request.detail;
                // The server reads just the fields named in value_mask, so copying the others does
                // no harm. This client holds the redirection itself, so its own request is carried
                // out instead of coming back as an event.
                XConfigureWindow (display, request.window, (unsigned int) request.value_mask, &changes);
            }
            else if (event.type == MapRequest)
            {
                XMapWindow (display, event.xmaprequest.window);
            }
            else
            {
                XCirculateSubwindows (display, event.xcirculaterequest.parent,
                                      event.xcirculaterequest.place == PlaceOnTop ? RaiseLowest : LowerHighest);
            }

            // Waits until the server has processed the request before the count drops, so isDone()
            // does not turn true ahead of the effect.
            XSync (display, False);
            numPending = (int) pending.size();
        }

        struct Request
        {
            XEvent event;
            std::chrono::steady_clock::time_point came;
        };

        const int lateBy, apart;
        Display* display = nullptr;
        std::thread thread;
        std::atomic<bool> stop { false };
        std::atomic<int> numPending { 0 };
        std::deque<Request> pending;
    };

    LateWindowManager::LateWindowManager (int lateByMs, int apartMs) : impl (std::make_unique<Impl> (lateByMs, apartMs)) {}
    // Defaulted here because unique_ptr needs the complete Impl to delete it.
    LateWindowManager::~LateWindowManager() = default;

    bool LateWindowManager::isRunning() const noexcept     { return impl->display != nullptr; }
    bool LateWindowManager::isDone() const noexcept        { return impl->numPending == 0; }
}
