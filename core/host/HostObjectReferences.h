#pragma once

#include <atomic>
#include <cstdint>

/**
    The reference count of an object the plug-in hands to the host through the VST3
    interfaces: it starts with the maker's reference, and the object is deleted with its
    last one.

    Threads: any (the host may add and release references from any of its threads).
*/
struct HostObjectReferences
{
    std::uint32_t add() noexcept   { return ++count; }

    template <typename Owner>
    std::uint32_t release (Owner* owner)
    {
        const auto left = --count;

        if (left == 0)
            delete owner;

        return left;
    }

    std::atomic<std::uint32_t> count { 1 };
};
