#pragma once

#include "core/PresetListing.h"
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace lmt::test
{
    /** Holds the walks of a preset listing (or its searches for moved folders) before one
        folder, as a disk that hangs there would, until let go: what a walk found before it is all
        there is meanwhile. Made before the listing's first request (or search). A hold lasts two
        minutes at most, so a failing test never hangs; the holder goes before the listing does
        (it lets go when it goes).
    */
    class HeldWalk
    {
    public:
        enum class Of { walks, searches };

        HeldWalk (PresetListing& listing, const juce::File& before, Of held = Of::walks)
            : state (std::make_shared<State>())
        {
            state->folder = before;
            auto hold = [s = state] (const juce::File& next) { s->arrive (next); };

            if (held == Of::walks)
                listing.setBeforeEachFolder (hold);
            else
                listing.setBeforeEachSearchedFolder (hold);
        }

        ~HeldWalk()     { letGo(); }

        /** Waits (a hang check) until a walk is held there. */
        bool waitUntilHeld (int timeoutMs = 60000)
        {
            std::unique_lock<std::mutex> hold (state->lock);
            return state->changed.wait_for (hold, std::chrono::milliseconds (timeoutMs), [this] { return state->held; });
        }

        bool isHeld() const
        {
            const std::lock_guard<std::mutex> hold (state->lock);
            return state->held;
        }

        /** The walk goes on, and no walk is held there again. */
        void letGo()
        {
            {
                const std::lock_guard<std::mutex> hold (state->lock);
                state->free = true;
            }

            state->changed.notify_all();
        }

    private:
        struct State
        {
            std::mutex lock;
            std::condition_variable changed;
            juce::File folder;
            bool held = false, free = false;

            void arrive (const juce::File& next)
            {
                if (next != folder)
                    return;

                std::unique_lock<std::mutex> hold (lock);
                held = ! free;
                changed.notify_all();
                changed.wait_for (hold, std::chrono::minutes (2), [this] { return free; });
                held = false;
            }
        };

        std::shared_ptr<State> state;
    };
}
