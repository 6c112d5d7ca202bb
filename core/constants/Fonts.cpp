#include "core/constants/Fonts.h"
#include "LatoFontData.h"

namespace
{
    juce::Font makeFont (const char* data, int size)
    {
        return juce::Font (juce::Typeface::createSystemTypefaceFor (data, (size_t) size));
    }
}

namespace Fonts
{
    const juce::Font& latoRegular()
    {
        static const juce::Font font = makeFont (LatoFontData::LatoRegular_ttf, LatoFontData::LatoRegular_ttfSize);
        return font;
    }

    const juce::Font& latoBold()
    {
        static const juce::Font font = makeFont (LatoFontData::LatoBold_ttf, LatoFontData::LatoBold_ttfSize);
        return font;
    }

    const juce::Font& latoItalic()
    {
        static const juce::Font font = makeFont (LatoFontData::LatoItalic_ttf, LatoFontData::LatoItalic_ttfSize);
        return font;
    }

    const juce::Font& latoBoldItalic()
    {
        static const juce::Font font = makeFont (LatoFontData::LatoBoldItalic_ttf, LatoFontData::LatoBoldItalic_ttfSize);
        return font;
    }

    FaceData latoRegularData()      { return { LatoFontData::LatoRegular_ttf, (size_t) LatoFontData::LatoRegular_ttfSize }; }
    FaceData latoBoldData()         { return { LatoFontData::LatoBold_ttf, (size_t) LatoFontData::LatoBold_ttfSize }; }
    FaceData latoItalicData()       { return { LatoFontData::LatoItalic_ttf, (size_t) LatoFontData::LatoItalic_ttfSize }; }
    FaceData latoBoldItalicData()   { return { LatoFontData::LatoBoldItalic_ttf, (size_t) LatoFontData::LatoBoldItalic_ttfSize }; }
}
