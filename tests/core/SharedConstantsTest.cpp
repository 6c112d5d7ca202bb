/*
 * Pins the shared colours to exact values and checks that each embedded font loads with the right
 * family and style.
 */
#include "core/constants/Fonts.h"
#include "core/constants/Palette.h"
#include <gtest/gtest.h>

TEST (SharedConstants, PaletteColours)
{
    EXPECT_EQ (Palette::background.getARGB(), 0xff181419u);
    EXPECT_EQ (Palette::shadeDark.getARGB(), 0xff333333u);
    EXPECT_EQ (Palette::shadeDarker.getARGB(), 0xff1a1a1au);
    // The first byte is alpha: this is the a0a0a0 of foregroundOpaque at 0x80, 128 of 255.
    EXPECT_EQ (Palette::foregroundHalf.getARGB(), 0x80a0a0a0u);
    EXPECT_EQ (Palette::highlightFaint.getARGB(), 0x20ffffffu);
    EXPECT_EQ (Palette::foregroundOpaque.getARGB(), 0xffa0a0a0u);
}

TEST (SharedConstants, EachEmbeddedFaceIsLatoInItsStyle)
{
    const struct { const juce::Font& font; const char* style; } cases[] {
        { Fonts::latoRegular(), "Regular" },
        { Fonts::latoBold(), "Bold" },
        { Fonts::latoItalic(), "Italic" },
        { Fonts::latoBoldItalic(), "Bold Italic" },
    };

    for (auto& c : cases)
    {
        EXPECT_EQ (c.font.getTypefaceName(), "Lato");
        // The style is asked of the loaded typeface, not of the Font.
        EXPECT_EQ (c.font.getTypefacePtr()->getStyle(), c.style);
    }
}
