#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    One opacity of the chart that fades towards a target: the curves' areas and outlines,
    the summed curve and the handles all fade this way, a full change taking 250 ms.

    The rate is kept after the target is reached; the clamping holds the value there until
    the next retarget.

    Threads: message thread (the chart's frame callback).
*/
struct ChartFade
{
    static constexpr double fadeMs = 250.0;

    float alpha = 0.0f;
    float rate = 0.0f;      // change per millisecond
    float target = 0.0f;

    /** A new target, reached 250 ms from now. */
    void retarget (float newTarget) noexcept
    {
        target = newTarget;
        rate = (float) ((target - alpha) / fadeMs);
    }

    void advance (double elapsedMs) noexcept
    {
        if (rate > 0.0f)
        {
            const auto value = alpha + rate * (float) elapsedMs;
            alpha = value < 0.0f ? 0.0f : juce::jmin (value, target);
        }
        else if (rate < 0.0f)
        {
            const auto value = alpha + rate * (float) elapsedMs;
            alpha = value < target ? target : juce::jmin (value, 1.0f);
        }
    }

    void finish() noexcept
    {
        alpha = juce::jlimit (0.0f, 1.0f, target);
        rate = 0.0f;
    }

    /** The opacity byte a fill uses: 255 from 1 up, else the nearest byte. */
    static juce::uint8 opacityByte (float a) noexcept
    {
        return a >= 1.0f ? (juce::uint8) 255 : (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (a * 255.0f));
    }

    juce::Colour applyTo (juce::Colour colour) const noexcept
    {
        return colour.withAlpha (opacityByte (alpha));
    }

    /** Fills `path` in `colour` at this opacity; nothing while fully faded out. */
    void fill (juce::Graphics& g, juce::Colour colour, const juce::Path& path) const
    {
        if (alpha > 0.0f)
        {
            g.setColour (applyTo (colour));
            g.fillPath (path);
        }
    }
};
