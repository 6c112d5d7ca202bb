/*
 * Checks the looks in two ways: by asking them for typefaces, colours and sizes, and by letting
 * them draw into small transparent images whose pixels are then read. No window is needed for
 * either. The drawing tests go through renderWith; ink finds the colour of drawn text and sameRgb
 * allows for rounding. Tests of the product's default look keep a SharedKorvalinderLook alive, as
 * fonts without a face of their own get one from the default look.
 */
#include "core/constants/Fonts.h"
#include "widgets/KorvalinderLookAndFeel.h"
#include "widgets/KvLookAndFeel.h"
#include "widgets/PopupMenu_LAF.h"
#include <gtest/gtest.h>

namespace
{
    juce::Image renderWith (int w, int h, const std::function<void (juce::Graphics&)>& draw)
    {
        // The last argument clears the image, so a pixel that nothing was drawn on reads as alpha
        // 0. The tests use that to prove an area was left empty.
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        draw (g);
        return image;
    }

    // The most opaque pixel of an image drawn on transparent: the ink of text drawn into it.
    juce::Colour ink (const juce::Image& image)
    {
        // Starts as transparent black, which is also the result for an empty image. Text edges are
        // blended, so the most opaque pixel is the one closest to the real text colour.
        juce::Colour best;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                    best = image.getPixelAt (x, y);
        return best;
    }

    // Translucent pixels come back from premultiplied storage, a few steps off.
    bool sameRgb (juce::Colour a, juce::uint32 rgb, int tolerance = 2)
    {
        // The channels widen to int before the subtraction, so a negative difference does not wrap
        // round. Alpha is not compared; callers that care check it separately.
        const auto b = juce::Colour (rgb);
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    juce::String styleOf (const juce::Typeface::Ptr& t)   { return t->getName() + " " + t->getStyle(); }
}

TEST (Looks, WidgetModuleLookPicksTheLatoFaceByStyle)
{
    KvLookAndFeel look;
    const struct { int flags; const char* face; } cases[] {
        { juce::Font::plain, "Lato Regular" },
        { juce::Font::bold, "Lato Bold" },
        { juce::Font::italic, "Lato Italic" },
        { juce::Font::bold | juce::Font::italic, "Lato Bold Italic" },
        { juce::Font::bold | juce::Font::underlined, "Lato Regular" },   // every underlined font
        { juce::Font::underlined, "Lato Regular" },
    };

    for (auto c : cases)
    {
        EXPECT_EQ (styleOf (look.getTypefaceForFont (juce::Font (12.0f, c.flags))), c.face) << c.flags;
        // The second route asks the font itself for its typeface, although this look is not
        // installed as the default one.
        EXPECT_EQ (styleOf (look.font (12.0f, c.flags).getTypefacePtr()), c.face) << c.flags;
    }

    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff36383du);
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0xff252629u);
    EXPECT_EQ (look.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff252629u);

    const KvColourScheme scheme;
    EXPECT_EQ (scheme.itemOn.getARGB(), 0xffd63232u);
    EXPECT_EQ (scheme.itemActive.getARGB(), 0xff0092ffu);

    juce::Component plain, themed;
    themed.setLookAndFeel (&look);
    // Changed after the look was attached, so this also shows that KvColourScheme::of reads the
    // look's present scheme and not a copy taken earlier. The component without this look still
    // gets the standard grey.
    look.colourScheme.itemOff = juce::Colours::red;
    EXPECT_EQ (KvColourScheme::of (themed).itemOff, juce::Colours::red);
    EXPECT_EQ (KvColourScheme::of (plain).itemOff.getARGB(), 0xffb3b6bdu);
    themed.setLookAndFeel (nullptr);
}

TEST (Looks, ProductLookDrawsEveryDefaultFontInLatoBoldButKeepsExplicitFaces)
{
    SharedKorvalinderLook look;
    // The fonts below name no typeface and get theirs from the default look, so the rest means
    // nothing unless this look is installed.
    ASSERT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &look.get());

    // The cast gives the list one element type: a single flag is an enum value, while flags joined
    // with | are an int.
    for (int flags : { (int) juce::Font::plain, (int) juce::Font::italic, juce::Font::bold | juce::Font::italic })
        EXPECT_EQ (styleOf (juce::Font (13.0f, flags).getTypefacePtr()), "Lato Bold") << flags;

    // A font made from a given typeface does not ask the look, so it stays italic.
    EXPECT_EQ (styleOf (Fonts::latoItalic().withHeight (13.0f).getTypefacePtr()), "Lato Italic");
    EXPECT_EQ (look.get().getAlertWindowButtonHeight(), 22);
    EXPECT_EQ (look.get().findColour (juce::AlertWindow::backgroundColourId).getARGB(), 0xff404040u);
    EXPECT_EQ (look.get().findColour (juce::TextButton::textColourOnId).getARGB(), 0xffa0a0a0u);
}

TEST (Looks, ProductTextButtonsAreFlatWithOneTextColourInEveryState)
{
    SharedKorvalinderLook look;
    juce::TextButton button ("A label much too wide for this little button");
    button.setBounds (0, 0, 60, 20);
    button.setClickingTogglesState (true);

    // Highlighting is decided first, then on or down. The highlighted fill is translucent and must
    // read back as exactly 0x20ffffff, so it replaces the opaque grey and is not laid over it.
    const struct { bool on, highlighted, down; juce::uint32 fill; } cases[] {
        { false, false, false, 0xff333333 },
        { true, false, false, 0xff1a1a1a },
        { false, false, true, 0xff1a1a1a },
        { true, true, false, 0x20ffffff },    // hover wins over the toggle state
        { false, true, true, 0x20ffffff },
    };

    for (auto c : cases)
    {
        button.setToggleState (c.on, juce::dontSendNotification);
        // Red is passed as the button's own colour to show that it has no effect on the fill.
        const auto background = renderWith (60, 20, [&] (auto& g) { look.get().drawButtonBackground (g, button, juce::Colours::red, c.highlighted, c.down); });
        EXPECT_EQ (background.getPixelAt (1, 1).getARGB(), c.fill) << c.on << c.highlighted << c.down;
        // The very last pixel has the full fill too: the corners are square and there is no
        // outline.
        EXPECT_EQ (background.getPixelAt (59, 19).getARGB(), c.fill);

        const auto text = renderWith (60, 20, [&] (auto& g) { look.get().drawButtonText (g, button, c.highlighted, c.down); });
        EXPECT_TRUE (sameRgb (ink (text), 0xa0a0a0)) << c.on << c.highlighted << c.down;
    }

    // Squeezed onto one line: the lower half of the button stays clear of text below the line.
    const auto text = renderWith (60, 20, [&] (auto& g) { look.get().drawButtonText (g, button, false, false); });
    // Counts rows holding at least one inked pixel. At most 16 of the 20 leaves no room for a
    // second line of text, and more than 4 proves that text was drawn at all.
    int inkedRows = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            if (text.getPixelAt (x, y).getAlpha() > 0) { ++inkedRows; break; }
    EXPECT_LE (inkedRows, 16);
    EXPECT_GT (inkedRows, 4);
}

TEST (PopupLooks, WidgetModulePopupItemsInFixedGreys)
{
    PopupMenu_LAF look;
    const juce::Rectangle<int> area (0, 0, 200, 24);

    // The five flags are separator, active, highlighted, ticked and submenu: here an inactive item
    // with the mouse over it.
    const auto disabled = renderWith (200, 24, [&] (auto& g) { look.drawPopupMenuItem (g, area, false, false, true, false, false, "Version 1.3.3", {}, nullptr, nullptr); });
    EXPECT_TRUE (sameRgb (ink (disabled), 0xb2b5be, 4));
    EXPECT_NEAR (ink (disabled).getAlpha(), 0x80, 2);
    EXPECT_EQ (disabled.getPixelAt (1, 12).getAlpha(), 0);   // a disabled item is not highlighted

    const auto highlighted = renderWith (200, 24, [&] (auto& g) { look.drawPopupMenuItem (g, area, false, true, true, false, false, "Analyser", {}, nullptr, nullptr); });
    // Either grey will do for the top of the gradient. With the 2 steps that sameRgb allows,
    // anything from 0x3b to 0x41 passes.
    EXPECT_TRUE (sameRgb (highlighted.getPixelAt (1, 1), 0x3f3f3f) || sameRgb (highlighted.getPixelAt (1, 1), 0x3d3d3d));
    EXPECT_TRUE (sameRgb (highlighted.getPixelAt (1, 22), 0x1e1e1e));
    EXPECT_EQ (highlighted.getPixelAt (0, 12).getAlpha(), 0);   // one unit in from the item's edge

    const auto separator = renderWith (200, 10, [&] (auto& g) { look.drawPopupMenuItem (g, { 0, 0, 200, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr); });
    // One row at round(10 x 0.5 - 0.5) = 4 (a half goes to the even neighbour), 5 in from the sides.
    EXPECT_TRUE (sameRgb (separator.getPixelAt (100, 4), 0xb2b5be, 6)) << separator.getPixelAt (100, 4).toString();
    // 0x4c is 76 of 255, about 0.3 opaque.
    EXPECT_NEAR (separator.getPixelAt (100, 4).getAlpha(), 0x4c, 1);
    // The rows above and below are empty, so the line is one row thick and not blurred over two.
    EXPECT_EQ (separator.getPixelAt (100, 3).getAlpha(), 0);
    EXPECT_EQ (separator.getPixelAt (100, 5).getAlpha(), 0);
    EXPECT_EQ (separator.getPixelAt (4, 4).getAlpha(), 0);

    const auto background = renderWith (100, 100, [&] (auto& g) { look.drawPopupMenuBackground (g, 100, 100); });
    EXPECT_LT (background.getPixelAt (0, 50).getBrightness(), background.getPixelAt (1, 50).getBrightness());   // the dark outline
    // Rows 2 and 97 lie equally far from the top and the bottom, both inside the outline: the fill
    // runs from light to dark.
    EXPECT_GT (background.getPixelAt (50, 2).getBrightness(), background.getPixelAt (50, 97).getBrightness());
}

TEST (PopupLooks, ProductPopupTicksAreDotsAndSeparatorsThinLines)
{
    KVPopupMenu_LAF look;
    // The dot is centred in the height it is given: 6.875 + 6.25 / 2 = 10, half of 20.
    EXPECT_EQ (look.getTickShape (20.0f).getBounds(), juce::Rectangle<float> (6.875f, 6.875f, 6.25f, 6.25f));
    EXPECT_EQ (look.getPopupMenuBorderSize(), 0);
    EXPECT_EQ (look.getPopupMenuFont().getHeight(), 17.5f);
    EXPECT_EQ (look.getPopupMenuFont().getTypefaceName(), "Lato");

    int w = 0, h = 0;
    // The last two arguments are results. A separator's height follows the standard item height,
    // 30 giving 3, while 0 stands for no standard height and gives 10.
    look.getIdealPopupMenuItemSize ({}, true, 30, w, h);
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 3);
    look.getIdealPopupMenuItemSize ({}, true, 0, w, h);
    EXPECT_EQ (h, 10);
    look.getIdealPopupMenuItemSize ("Unit 1234", false, 0, w, h);
    EXPECT_EQ (h, 23);
    // The 46 added to the text's width is twice the row height of 23.
    EXPECT_EQ (w, (int) std::ceil (look.font.getStringWidthFloat ("Unit 1234")) + 46);

    const auto separator = renderWith (200, 10, [&] (auto& g) { look.drawPopupMenuItem (g, { 0, 0, 200, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr); });
    // The tolerance is wide because so little colour is stored at a low alpha: at 0x26, which is
    // 38, one stored step comes back as 255 / 38, nearly 7 steps.
    EXPECT_TRUE (sameRgb (separator.getPixelAt (100, 4), 0xa0a0a0, 8));
    EXPECT_NEAR (separator.getPixelAt (100, 4).getAlpha(), 0x26, 1);
    EXPECT_EQ (separator.getPixelAt (100, 5).getAlpha(), 0);
    EXPECT_EQ (separator.getPixelAt (17, 4).getAlpha(), 0);    // 18 in from both sides
    EXPECT_EQ (separator.getPixelAt (182, 4).getAlpha(), 0);
    // 200 - 18 = 182 is the first empty column on the right, so 181 must still belong to the line.
    EXPECT_GT (separator.getPixelAt (181, 4).getAlpha(), 0);

    // Active and ticked but not highlighted, so the tick and the text are the only things drawn.
    const auto ticked = renderWith (200, 24, [&] (auto& g) { look.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, false, true, false, "KV 1234", {}, nullptr, nullptr); });
    EXPECT_EQ (ticked.getPixelAt (12, 12).getAlpha(), 255);   // the dot at (h/2, h/2)
    EXPECT_EQ (ticked.getPixelAt (12, 4).getAlpha(), 0);
}

TEST (PopupLooks, ProductPopupBackgroundShowsLessContrastWithFewerRows)
{
    KVPopupMenu_LAF look;
    auto spread = [&] (int rows)
    {
        look.rowCount = rows;
        const auto image = renderWith (50, 100, [&] (auto& g) { look.drawPopupMenuBackground (g, 50, 100); });
        // The drop in brightness from top to bottom, taken in the middle column, away from the
        // edges.
        return image.getPixelAt (25, 2).getBrightness() - image.getPixelAt (25, 97).getBrightness();
    };

    const float none = spread (0), two = spread (2), five = spread (5), many = spread (12);
    EXPECT_LT (none, two);
    EXPECT_LT (two, five);
    // From five rows up the whole ramp shows, so more rows change nothing.
    EXPECT_NEAR (five, many, 1e-6f);
    EXPECT_NEAR (none * 3.0f, five, 0.01f);        // 0 rows: the middle third of the ramp
    // The ramp reaches past the menu by the same amount above and below. The three figures fit (5
    // - rows) / 5 of the height: 1 for no rows, 0.6 for two and 0 for five. With two rows it spans
    // 1 + 2 x 0.6 = 2.2 heights, and the menu shows 1 / 2.2 of the contrast.
    EXPECT_NEAR (two * 2.2f, five, 0.01f);         // 2 rows: from -0.6 h to 1.6 h

    // The 0xff444444 under the gradient shows as a thin edge.
    const auto edge = renderWith (50, 100, [&] (auto& g) { look.drawPopupMenuBackground (g, 50, 100); });
    // Both pixels are taken from row 50, so the vertical gradient cannot cause the difference.
    // rowCount is still 12 from the last spread call.
    EXPECT_GT (edge.getPixelAt (0, 50).getBrightness(), edge.getPixelAt (2, 50).getBrightness());
    EXPECT_GT (edge.getPixelAt (49, 50).getBrightness(), edge.getPixelAt (47, 50).getBrightness());
}

TEST (PopupLooks, ProductButtonsInvertTheirEmphasisOnHover)
{
    // At rest and under the mouse, a button that is on is the stronger one. Pressed without the
    // highlight, the two swap: the one that is on takes the 71 and 0x80 of a highlighted off
    // button, and the one that is off takes the 82 and 0xff of a highlighted on button.
    const struct { bool on, highlighted, down; int fill, text; } cases[] {
        { true, false, false, 61, 0xbf },    // "DISCONNECT"
        { false, false, false, 46, 0x40 },   // "CONNECT"
        { false, true, false, 71, 0x80 },
        { true, true, false, 82, 0xff },
        { true, false, true, 71, 0x80 },
        { false, false, true, 82, 0xff },
    };

    KVPopupMenu_LAF look;
    juce::TextButton button ("CONNECT");
    button.setBounds (0, 0, 120, 30);

    for (auto c : cases)
    {
        EXPECT_EQ (KVPopupMenu_LAF::buttonFillAlpha (c.on, c.highlighted, c.down), c.fill);
        EXPECT_EQ (KVPopupMenu_LAF::buttonTextAlpha (c.on, c.highlighted, c.down), c.text);

        button.setToggleState (c.on, juce::dontSendNotification);
        const auto fill = renderWith (120, 30, [&] (auto& g) { look.drawButtonBackground (g, button, {}, c.highlighted, c.down); });
        // The static functions give alphas from 0 to 255. Drawn on a transparent image, the fill's
        // alpha reads back unchanged in the middle, as the background is drawn without the
        // button's text.
        EXPECT_EQ (fill.getPixelAt (60, 15).getAlpha(), c.fill);
        EXPECT_LT (fill.getPixelAt (0, 0).getAlpha(), c.fill);   // rounded corner
    }
}
