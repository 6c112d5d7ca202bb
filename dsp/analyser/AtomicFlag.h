#pragma once

#include <atomic>

/** Takes a raised flag down: true when it was set (compare-and-swap from true to false),
    so that a flag raised again while its work runs is seen the next time. Any thread.
*/
inline bool consumeFlag (std::atomic<bool>& flag) noexcept
{
    auto expected = true;
    return flag.compare_exchange_strong (expected, false);
}
