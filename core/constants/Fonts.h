#pragma once

#include <juce_graphics/juce_graphics.h>

/** The four embedded Lato faces. Each is built on first use, after JUCE's graphics
    back end exists, and lives until the module is unloaded. Message thread. */
namespace Fonts
{
    const juce::Font& latoRegular();
    const juce::Font& latoBold();
    const juce::Font& latoItalic();
    const juce::Font& latoBoldItalic();
}
