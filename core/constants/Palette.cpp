/*
 * Builds the colours from 0xAARRGGBB literals, some of them by scaling brightness or replacing
 * alpha.
 */
#include "core/constants/Palette.h"

namespace Palette
{
    const juce::Colour background       (0xff181419);
    const juce::Colour foreground       (0xffa0a0a0);
    // Scaling brightness keeps the alpha: 0x40 is 64, so 0.8 gives about 51 a channel and 0.4
    // about 26.
    const juce::Colour shadeDark        = juce::Colour (0xff404040).withMultipliedBrightness (0.8f);
    const juce::Colour shadeDarker      = juce::Colour (0xff404040).withMultipliedBrightness (0.4f);
    const juce::Colour alert            (0xffff0000);
    const juce::Colour foregroundHalf   = juce::Colour (0xffa0a0a0).withAlpha ((juce::uint8) 0x80);
    const juce::Colour highlightFaint   = juce::Colour (0xffffffff).withAlpha ((juce::uint8) 0x20);
    const juce::Colour foregroundOpaque = juce::Colour (0xffa0a0a0).withAlpha ((juce::uint8) 0xff);
    const juce::Colour foregroundAlt    (0xffa0a0a0);
}
