#pragma once

#include <array>
#include <atomic>

/**
    Hands the newest value of a T from one writer thread to one reader thread without a
    lock and without tearing: the writer fills a slot of its own and swaps it with the
    middle slot; the reader swaps the middle slot with its own when it holds something
    new. Either side always works on a whole value.

    Thread: one writer, one reader (any two threads); neither ever waits.
*/
template <typename T>
class TripleBuffer
{
public:
    TripleBuffer() = default;

    /** The writer's own slot: fill it, then publish(). */
    T& writeSlot() noexcept             { return slots[(size_t) back]; }

    /** Makes the writer's slot the newest value. */
    void publish() noexcept
    {
        back = middle.exchange (back | freshBit, std::memory_order_acq_rel) & indexMask;
    }

    /** Writes a whole value and publishes it. */
    void write (const T& value)
    {
        writeSlot() = value;
        publish();
    }

    /** The newest published value, taken over by the reader; true when it is new since
        the last call.
    */
    bool acquire() noexcept
    {
        if ((middle.load (std::memory_order_relaxed) & freshBit) == 0)
            return false;

        front = middle.exchange (front, std::memory_order_acq_rel) & indexMask;
        return true;
    }

    /** The reader's slot: the value last acquired. */
    const T& readSlot() const noexcept  { return slots[(size_t) front]; }

private:
    static constexpr int indexMask = 3;
    static constexpr int freshBit = 4;

    std::array<T, 3> slots {};
    std::atomic<int> middle { 1 };
    int back = 0;
    int front = 2;
};
