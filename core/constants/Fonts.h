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

    /** The raw TrueType data of a face, for looks that make typefaces of their own. */
    struct FaceData
    {
        const void* data;
        size_t size;
    };

    FaceData latoRegularData();
    FaceData latoBoldData();
    FaceData latoItalicData();
    FaceData latoBoldItalicData();
}
