/*
 * Declares colours that are constructed during static initialisation, so another file's static
 * initialisers must not read them: they may not be constructed yet.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's shared colours. */
namespace Palette
{
    extern const juce::Colour background;
    extern const juce::Colour foreground;
    extern const juce::Colour shadeDark;
    extern const juce::Colour shadeDarker;
    extern const juce::Colour alert;
    extern const juce::Colour foregroundHalf;
    extern const juce::Colour highlightFaint;
    extern const juce::Colour foregroundOpaque;
    extern const juce::Colour foregroundAlt;
}
