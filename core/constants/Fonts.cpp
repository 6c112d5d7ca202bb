/*
 * Turns embedded TrueType data into JUCE fonts: each accessor passes its face's bytes through
 * makeFont on the first call, and later calls return the same object by reference.
 */
#include "core/constants/Fonts.h"
#include "LatoFontData.h"

namespace
{
    juce::Font makeFont (Fonts::FaceData face)
    {
        // No height is set here, so the font has JUCE's default one; the shared object is const,
        // and callers wanting another size take a copy with withHeight.
        return juce::Font (juce::Typeface::createSystemTypefaceFor (face.data, face.size));
    }
}

namespace Fonts
{
    const juce::Font& latoRegular()
    {
        static const juce::Font font = makeFont (latoRegularData());
        return font;
    }

    const juce::Font& latoBold()
    {
        static const juce::Font font = makeFont (latoBoldData());
        return font;
    }

    const juce::Font& latoItalic()
    {
        static const juce::Font font = makeFont (latoItalicData());
        return font;
    }

    const juce::Font& latoBoldItalic()
    {
        static const juce::Font font = makeFont (latoBoldItalicData());
        return font;
    }

    // Only a pointer and a size are handed out, without copying the font data, so callers must not
    // free it.
    FaceData latoRegularData()      { return { LatoFontData::LatoRegular_ttf, (size_t) LatoFontData::LatoRegular_ttfSize }; }
    FaceData latoBoldData()         { return { LatoFontData::LatoBold_ttf, (size_t) LatoFontData::LatoBold_ttfSize }; }
    FaceData latoItalicData()       { return { LatoFontData::LatoItalic_ttf, (size_t) LatoFontData::LatoItalic_ttfSize }; }
    FaceData latoBoldItalicData()   { return { LatoFontData::LatoBoldItalic_ttf, (size_t) LatoFontData::LatoBoldItalic_ttfSize }; }
}
