#pragma once

#include <memory>

namespace lmt::test
{
    /**
        Other programs' windows coming and going all the time, as on a busy desktop: a window
        manager has each one to frame and unframe, and answers everyone else's requests later.

        Threads: made and deleted on any one thread; it runs on a thread of its own, through a
        connection of its own, until deleted.
    */
    class BusyDesktop
    {
    public:
        BusyDesktop();
        ~BusyDesktop();

        /** Whether it could open the display (and so runs). */
        bool isRunning() const noexcept;

        struct Impl;

    private:
        std::unique_ptr<Impl> impl;
    };
}
