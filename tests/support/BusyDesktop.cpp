#include "tests/support/BusyDesktop.h"

// Xlib's macros (None, Bool, Status...) stay in this file, away from JUCE's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <atomic>
#include <chrono>
#include <thread>

namespace lmt::test
{
    struct BusyDesktop::Impl
    {
        Impl()
        {
            display = XOpenDisplay (nullptr);

            if (display != nullptr)
                thread = std::thread ([this] { run(); });
        }

        ~Impl()
        {
            if (display == nullptr)
                return;

            stop = true;
            thread.join();
            XCloseDisplay (display);
        }

        // Twenty small windows shown and taken away again, round after round, in the top-left
        // corner, away from the middle of the screen where the boxes show.
        void run()
        {
            const auto root = DefaultRootWindow (display);

            while (! stop)
            {
                Window windows[20];

                for (int i = 0; i < 20; ++i)
                {
                    windows[i] = XCreateSimpleWindow (display, root, 4 * i, 4 * i, 40, 30, 0, 0, 0);
                    XStoreName (display, windows[i], "busy");

                    // Where asked (the top-left corner), over no box a test clicks.
                    XSizeHints hints {};
                    hints.flags = USPosition | USSize;
                    hints.x = hints.y = 4 * i;
                    hints.width = 40;
                    hints.height = 30;
                    XSetWMNormalHints (display, windows[i], &hints);
                    XMapWindow (display, windows[i]);
                }

                XSync (display, False);

                // Each round waits until the manager has shown them: busy, but never left with
                // more than one round to catch up on.
                const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (2);

                for (auto window : windows)
                {
                    XWindowAttributes attributes;

                    while (! stop && std::chrono::steady_clock::now() < giveUpAt
                           && XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state != IsViewable)
                        std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }

                for (auto window : windows)
                    XDestroyWindow (display, window);

                XSync (display, False);
            }
        }

        Display* display = nullptr;
        std::thread thread;
        std::atomic<bool> stop { false };
    };

    BusyDesktop::BusyDesktop() : impl (std::make_unique<Impl>()) {}
    BusyDesktop::~BusyDesktop() = default;
    bool BusyDesktop::isRunning() const noexcept    { return impl->display != nullptr; }
}
