#pragma once

/** FFT size of an analyser resolution index: 2^(r + 3) for r in 0..13 (8 .. 65536), else 2048. */
inline int analyserFftSizeForResolution (int resolution) noexcept
{
    return (resolution >= 0 && resolution <= 13) ? (1 << (resolution + 3)) : 2048;
}
