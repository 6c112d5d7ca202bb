#pragma once

#include <cstdint>
#include <cstring>

/** A float's bits and back, for values kept in atomic words: two values compare as their
    bits do, so a NaN or a -0 is the value it was, not one equal to another. */
inline std::uint32_t floatBits (float value) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

inline float floatFromBits (std::uint32_t bits) noexcept
{
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}
