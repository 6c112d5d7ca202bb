#pragma once

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace lmt::test
{
    /** Threads that keep every core busy at the caller's own priority while it lives, as other
        programs and plug-ins do on a loaded machine: timesPerCore threads a core (at least two
        threads). Threads: made and deleted on any one thread. */
    class BusyCores
    {
    public:
        explicit BusyCores (int timesPerCore = 1)
            : BusyCores (std::max (2, timesPerCore * (int) std::thread::hardware_concurrency()), exactCount)
        {
        }

        /** Exactly that many busy threads (none for 0). */
        static constexpr struct ExactCount {} exactCount {};

        BusyCores (int count, ExactCount)
        {
            for (int i = 0; i < count; ++i)
                threads.emplace_back ([this]
                {
                    volatile double x = 1.0;

                    while (running.load (std::memory_order_relaxed))
                        for (int n = 0; n < 10000; ++n)
                            x = x * 1.0000001 + 1.0e-9;
                });
        }

        ~BusyCores()
        {
            running = false;

            for (auto& t : threads)
                t.join();
        }

        int getNumThreads() const noexcept     { return (int) threads.size(); }

    private:
        std::atomic<bool> running { true };
        std::vector<std::thread> threads;

        BusyCores (const BusyCores&) = delete;
        BusyCores& operator= (const BusyCores&) = delete;
    };
}
