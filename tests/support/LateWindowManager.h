#pragma once

#include <memory>

namespace lmt::test
{
    /** Whether a window manager runs on the display named by DISPLAY. */
    bool displayHasWindowManager();

    /**
        A window manager that answers late, as a busy one does, on a display that has none: it
        takes the manager's part (the requests to place, size, stack and show a top-level window
        come to it) and carries out each request as asked, in the order they came, one at a
        time: each no sooner than lateBy after it came, and apart after the one before.
        Meanwhile the program that asked goes on, and hears of each request as it is carried out.

        On a display that has a manager already, or none at all, it does nothing (isRunning
        tells). Ended (and whatever it still holds carried out) when it goes.

        Threads: made and deleted on any one thread; it answers on a thread of its own, through
        a connection of its own.
    */
    class LateWindowManager
    {
    public:
        LateWindowManager (int lateByMs, int apartMs);
        ~LateWindowManager();

        bool isRunning() const noexcept;

        /** Whether it holds no request now that it has still to carry out. Any thread. */
        bool isDone() const noexcept;

        struct Impl;

    private:
        std::unique_ptr<Impl> impl;
    };
}
