#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

/**
    The buffers that answers are built in and written from. A buffer is borrowed for one
    incoming report and given back once its write is done; the pool only grows, so once it
    holds as many buffers as are in use at one time no report allocates.

    Threads: borrowed and given back on the HID I/O thread; freed with its owner.
*/
class HidWriteBufferPool
{
public:
    struct Buffer
    {
        explicit Buffer (int size) : capacity (size)    { data.calloc ((size_t) size); }

        std::atomic<int> busy { 0 };
        const int capacity;
        juce::HeapBlock<juce::uint8> data;
    };

    HidWriteBufferPool() = default;

    /** A free buffer of at least minimumCapacity bytes, marked busy; a new one when none is
        free. Buffers made for a device with shorter reports are passed over, never overrun. */
    Buffer& borrow (int minimumCapacity);

    /** Makes a borrowed buffer free again. */
    static void giveBack (Buffer& buffer) noexcept    { buffer.busy.exchange (0); }

    int getNumBuffers() const noexcept                { return (int) buffers.size(); }

private:
    std::vector<std::unique_ptr<Buffer>> buffers;

    JUCE_DECLARE_NON_COPYABLE (HidWriteBufferPool)
};
