#pragma once

#include <cstddef>

/** The maker's logo as one outline in juce::Path stream form (drawn by tools/lmt_logo). */
namespace KvLogoPathData
{
    extern const unsigned char data[];
    extern const size_t size;
}
