#pragma once

#include <juce_graphics/juce_graphics.h>

/*
    What every band control shares about its band, named by its section mask (first
    channel HPF 1, LPF 2, EQ1-EQ4 4..32, passive lo boost 64, lo cut 128, hi boost 256,
    hi cut 512; the second channel the same shifted left by 10; 4194304 none): its colour,
    the bypass switch that governs it, its passive channel, and the layout of the
    HANDLE XYQ DRAG message by which a dragged band publishes its values.

    Pure functions: any thread (the editor calls them on the message thread).
*/

namespace BandColours
{
    inline constexpr juce::uint32 hpf      = 0xffff0005;
    inline constexpr juce::uint32 lpf      = 0xff4ebeff;
    inline constexpr juce::uint32 eq1      = 0xffd56f0b;
    inline constexpr juce::uint32 eq2      = 0xffdee00c;
    inline constexpr juce::uint32 eq3      = 0xff51ff47;
    inline constexpr juce::uint32 eq4      = 0xff24f6b1;
    inline constexpr juce::uint32 passive  = 0xffaa65f5;

    /** A bypassed band is greyed out in this colour wherever it is drawn. */
    inline constexpr juce::uint32 bypassed = 0xffa0a0a0;
}

namespace SectionMasks
{
    inline constexpr int hpf = 1, lpf = 2, eq1 = 4, eq2 = 8, eq3 = 16, eq4 = 32;
    inline constexpr int loBoost = 64, loCut = 128, loFrequency = 192, hiBoost = 256, hiCut = 512, passive = 960;
    inline constexpr int rightShift = 10;
    inline constexpr int none = 4194304;

    /** The same band on the second channel. */
    constexpr int right (int leftMask) noexcept   { return leftMask << rightShift; }

    /** Every band bit of one channel (0 or 1). */
    constexpr int channelBits (int channel) noexcept    { return ((1 << rightShift) - 1) << (rightShift * channel); }

    /** The channel (0 or 1) of a band mask of one channel. */
    constexpr int channelOf (int mask) noexcept         { return mask >= right (hpf) ? 1 : 0; }

    /** The first channel's mask of the same band(s), for a band mask of one channel. */
    constexpr int leftMaskOf (int mask) noexcept        { return channelOf (mask) == 1 ? mask >> rightShift : mask; }
}

/** The band's colour for a single band of either channel; transparent black otherwise
    (192, the shared lo frequency, included). */
juce::Colour bandColourFor (int mask);

/** The automatable index of the bypass switch governing the band(s) in the mask: a band
    named on both channels gives the first channel's switch, every combination of one
    channel's passive bits that channel's passive switch; `none` gives 86, which the
    parameter store ignores; anything else -1. */
int bypassParameterForSection (int mask);

/** 1 or 2 for a single passive band (or the shared lo frequency) of that channel; 0 otherwise. */
int passiveChannelForSection (int mask);

/** HANDLE XYQ DRAG: element 0 the mask (int), then the band's values as doubles.
    EQ1-EQ4: frequency, gain, Q. Hi boost: frequency, knob, bandwidth. HPF: frequency and
    a value the receiver ignores. Lo boost / lo cut / hi cut: frequency, knob. LPF: frequency. */
juce::var makeHandleDragMessage (int mask, float a, float b, float c);
juce::var makeHandleDragMessage (int mask, float a, float b);
juce::var makeHandleDragMessage (int mask, float a);

/** Number of elements of the band's HANDLE XYQ DRAG message (mask included); 0 for a mask
    that names no single band. */
int handleDragMessageSizeFor (int mask);

/** True when the message is an array of the band's size whose element 0 is the mask:
    receivers act on nothing else. */
bool isHandleDragMessageFor (const juce::var& message, int mask);
