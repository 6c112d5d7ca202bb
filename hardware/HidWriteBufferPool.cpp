/*
 * Lends out report buffers: the first large enough one whose busy flag can be claimed, or else a
 * new one added already busy.
 */
#include "hardware/HidWriteBufferPool.h"

HidWriteBufferPool::Buffer& HidWriteBufferPool::borrow (int minimumCapacity)
{
    for (auto& buffer : buffers)
    {
        if (buffer->capacity < minimumCapacity)
            continue;

        auto expected = 0;
        if (buffer->busy.compare_exchange_strong (expected, 1))
            return *buffer;
    }

    buffers.push_back (std::make_unique<Buffer> (minimumCapacity));
    buffers.back()->busy.store (1);
    return *buffers.back();
}
