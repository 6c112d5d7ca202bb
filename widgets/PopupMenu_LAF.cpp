/*
 * Draws popup menus in two styles, with matching buttons for the second, and closes the open menus
 * that use a given look. In the second style a row first passes a check of its item id, which
 * handles special lines and blanks, and then reaches the general row painter. Both row painters
 * derive text size and icon column from the row's height, through helpers they share. The second
 * style's size calculation uses the same 1.3 ratio between row and text, so measuring and painting
 * have to be changed together.
 */
#include "widgets/PopupMenu_LAF.h"
#include "core/constants/Fonts.h"

namespace
{
    // Caps the height and never enlarges. The lower limit of 0.1 keeps the height positive when a
    // row has no height left.
    juce::Font limitedTo (juce::Font f, float maximumHeight)
    {
        if (f.getHeight() > maximumHeight)
            f.setHeight (juce::jlimit (0.1f, 10000.0f, maximumHeight));
        return f;
    }

    // Works on its own copy, so the item's font is untouched: an item font of 17.5 gives a
    // shortcut of 13.125, slightly narrowed.
    juce::Font shortcutFontFor (juce::Font f)
    {
        f.setHeight (juce::jlimit (0.1f, 10000.0f, f.getHeight() * 0.75f));
        f.setHorizontalScale (0.95f);
        return f;
    }

    // The item's text on the left and its shortcut, smaller, on the right.
    void drawItemText (juce::Graphics& g, juce::Rectangle<int> r, const juce::Font& itemFont,
                       const juce::String& text, const juce::String& shortcutKeyText)
    {
        g.setFont (itemFont);
        g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

        if (shortcutKeyText.isNotEmpty())
        {
            g.setFont (shortcutFontFor (itemFont));
            g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
        }
    }

    // The point (x, y) is the middle of the open left side, and a is the full height. With a = 10
    // the stroke runs from 5 above y to a tip 6 to the right, then to 5 below y.
    void strokeSubMenuArrow (juce::Graphics& g, float x, float y, float a, float thickness)
    {
        juce::Path arrow;
        arrow.startNewSubPath (x, y - a * 0.5f);
        arrow.lineTo (x + 0.6f * a, y);
        arrow.lineTo (x, y + a * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (thickness));
    }
}

//==============================================================================
void PopupMenu_LAF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff373737), 0.0f, 0.0f,
                                             juce::Colour (0xff282828), 0.0f, (float) height, false));
    g.fillAll();
    g.setColour (juce::Colour (0x99000000));
    g.drawRect (0, 0, width, height, 1);
}

void PopupMenu_LAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                       bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                       const juce::String& text, const juce::String& shortcutKeyText,
                                       const juce::Drawable* icon, const juce::Colour*)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Leaves the line in the middle: a row 9 high loses 4 from the top, the next pixel is
        // filled and 4 remain below.
        r.removeFromTop (juce::jmin (r.getHeight(), juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f)));
        g.setColour (juce::Colour (0x4cb2b5be));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto r = area.reduced (1);
    auto colour = juce::Colour (textColour);

    if (isHighlighted && isActive)
    {
        juce::ColourGradient fill (juce::Colour (0xff414141), 0.0f, 0.0f, juce::Colour (0xff1e1e1e), 0.0f, (float) r.getHeight(), false);
        fill.addColour (0.5, juce::Colour (0xff282828));
        g.setGradientFill (fill);
        g.fillRect (r);
    }
    else
    {
        // A disabled row lands here even under the pointer, so it gets no highlight and its text
        // stays at half strength.
        colour = colour.withMultipliedAlpha (isActive ? 1.0f : 0.5f);
    }

    // Narrow menus get less side padding: 60 wide gives 3, and from 100 upwards it stays at 5.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    // Sets both the largest text height and the width of the icon column. A row 28 high is 26
    // after the inset, so m is 20; the column is cut off even without icon or tick, which keeps
    // the labels aligned.
    const float m = (float) r.getHeight() / 1.3f;
    const auto itemFont = limitedTo (font (17.0f), m);
    const auto iconArea = r.removeFromLeft (juce::roundToInt (m));

    g.setColour (colour);

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea.toFloat(), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (juce::roundToInt (m * 0.5f));
    }
    else if (isTicked)
    {
        const auto tick = juce::LookAndFeel_V4::getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5, 0).toFloat(), true));
    }

    if (hasSubMenu)
    {
        // The arrow's strip is taken off before the text is drawn, so label and shortcut end to
        // the left of it.
        const float a = 0.6f * font (17.0f).getAscent();
        const auto strip = r.removeFromRight ((int) a);
        strokeSubMenuArrow (g, (float) strip.getX(), (float) r.getCentreY(), a, 2.0f);
    }

    r.removeFromRight (3);
    drawItemText (g, r, itemFont, text, shortcutKeyText);
}

void PopupMenu_LAF::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& sectionName)
{
    g.setFont (font (15.0f));
    g.setColour (juce::Colour (textColour));
    // Bottom-aligned within the upper four fifths of the row, which leaves a gap between the
    // heading and the item below.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16, (int) ((float) area.getHeight() * 0.8f),
                      juce::Justification::bottomLeft, 1);
}

//==============================================================================
KVPopupMenu_LAF::KVPopupMenu_LAF()
    : font (Fonts::latoRegular().withHeight (17.5f))
{
}

juce::Path KVPopupMenu_LAF::getTickShape (float h)
{
    juce::Path dot;
    dot.addEllipse (h * 0.5f - 3.125f, h * 0.5f - 3.125f, 6.25f, 6.25f);
    return dot;
}

juce::uint8 KVPopupMenu_LAF::buttonFillAlpha (bool toggledOn, bool highlighted, bool down) noexcept
{
    // Pressing or hovering inverts the emphasis of the toggle state.
    float factor = toggledOn ? 1.0f : 0.75f;

    if (down)
        factor = toggledOn ? 1.17f : 1.35f;
    else if (highlighted)
        factor = toggledOn ? 1.35f : 1.17f;

    // Toggled on, the results are 61 at rest, 82 hovered and 71 pressed; toggled off, they are 46,
    // 71 and 82.
    return (juce::uint8) juce::jmin (255, juce::roundToInt (61.0f * factor));
}

juce::uint8 KVPopupMenu_LAF::buttonTextAlpha (bool toggledOn, bool highlighted, bool down) noexcept
{
    // Pressed is tested before hovered, as in buttonFillAlpha(), because a pressed button is
    // usually hovered too and the press has to win.
    if (down)
        return toggledOn ? 0x80 : 0xff;

    if (highlighted)
        return toggledOn ? 0xff : 0x80;

    return toggledOn ? 0xbf : 0x40;
}

void KVPopupMenu_LAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool highlighted, bool down)
{
    // The colour constant carries no alpha of its own and would be invisible without withAlpha().
    g.setColour (juce::Colour (0x414141).withAlpha (buttonFillAlpha (button.getToggleState(), highlighted, down)));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(), 3.0f);
}

juce::Font KVPopupMenu_LAF::getTextButtonFont (juce::TextButton&, int)
{
    return font;
}

void KVPopupMenu_LAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    g.setColour (juce::Colour (0xa0a0a0).withAlpha (buttonTextAlpha (button.getToggleState(), highlighted, down)));
    g.setFont (Fonts::latoRegular().withHeight (17.5f));
    g.drawFittedText (button.getButtonText(), 2, 2, button.getWidth() - 4, button.getHeight() - 4,
                      juce::Justification::centred, 1, 0.0f);
}

void KVPopupMenu_LAF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (juce::Colour (0xff444444));

    // Fewer rows show only the middle of a longer ramp, so less of its contrast.
    float y0 = 0.0f, y1 = (float) height;

    if (rowCount <= 4)
    {
        // With 3 rows and a height of 100, extra is 40 and the ramp runs from -40 to 140, so the
        // visible part covers roughly its middle 56 percent. From 5 rows on the whole ramp shows.
        const float extra = (float) (5 - rowCount) * (float) height / 5.0f;
        y0 = -extra;
        y1 = (float) height + extra;
    }

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff181d24), 0.0f, y0, juce::Colour (0xff0c0d10), 0.0f, y1, false));
    // The half-pixel inset lets the flat grey filled before show through at the edges as a thin
    // outline.
    g.fillRect (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);
}

void KVPopupMenu_LAF::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height, const juce::PopupMenu::Options&)
{
    drawPopupMenuBackground (g, width, height);
}

// Rows with one of the special ids are finished in the switch and draw no text, tick or highlight,
// whatever else the item holds.
void KVPopupMenu_LAF::drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area, bool isHighlighted,
                                                    const juce::PopupMenu::Item& item, const juce::PopupMenu::Options&)
{
    switch (item.itemID)
    {
        case blackLineId:
            g.setColour (juce::Colours::black);
            g.drawLine (0.0f, (float) area.getHeight() / 2.0f, (float) area.getWidth(), (float) area.getHeight() / 2.0f, 0.625f);
            return;

        case blankId:
            return;

        case faintLineId:
        {
            const int k = juce::jmin (area.getHeight(), juce::roundToInt ((float) area.getHeight() * 0.5f - 1.0f));
            g.setColour (juce::Colour (0xffa0a0a0).withAlpha ((juce::uint8) 0x26));
            g.fillRect (area.getX() + 18, area.getY() + k, area.getWidth() - 36, juce::jmin (1, area.getHeight() - k));
            return;
        }

        default:
            break;
    }

    // An item with an id of its own and an empty submenu counts as a plain item and gets no arrow;
    // with id 0 it gets one even when the submenu is empty.
    const bool hasSubMenu = item.subMenu != nullptr && (item.itemID == 0 || item.subMenu->getNumItems() > 0);

    // A transparent item colour is passed as null, meaning none was set. The painter below leaves
    // that argument unnamed, so item colours have no effect there.
    drawPopupMenuItem (g, area, item.isSeparator, item.isEnabled, isHighlighted, item.isTicked, hasSubMenu,
                       item.text, item.shortcutKeyDescription, item.image.get(),
                       item.colour.isTransparent() ? nullptr : &item.colour);
}

void KVPopupMenu_LAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                         bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String& shortcutKeyText,
                                         const juce::Drawable* icon, const juce::Colour*)
{
    const auto grey = juce::Colour (0xffa0a0a0);

    if (isSeparator)
    {
        const int k = juce::jmin (area.getHeight(), juce::roundToInt ((float) area.getHeight() * 0.5f - 0.625f));
        g.setColour (grey.withAlpha ((juce::uint8) 0x26));
        g.fillRect (area.getX() + 18, area.getY() + k, area.getWidth() - 36, juce::jmin (1, area.getHeight() - k));
        return;
    }

    // Starting value for disabled rows. Enabled ones replace it below: full grey when highlighted
    // or ticked, 0xbf otherwise.
    auto colour = grey.withAlpha ((juce::uint8) 0x80);

    if (isActive && isHighlighted)
    {
        g.setColour (juce::Colour (0x08ffffff));
        g.fillRect (area);
        colour = grey;
    }
    else if (isActive)
    {
        colour = grey.withAlpha ((juce::uint8) (isTicked ? 0xff : 0xbf));
    }

    // Only the sides are trimmed, so the full row height goes into m. A row of 23, the ideal
    // height for the 17.5 font, gives about 17.7 and leaves the text at full size; a row of 13
    // shrinks it to 10.
    auto r = area.reduced (juce::jmin (6, area.getWidth() / 20), 0);
    const float m = (float) r.getHeight() / 1.3f;
    const auto itemFont = limitedTo (font, m);
    auto iconArea = r.removeFromLeft (juce::roundToInt (m));

    if (icon != nullptr)
    {
        // The icon's area grows by 4 and the remaining row gives up the same 4, so the two don't
        // overlap.
        iconArea.setWidth (iconArea.getWidth() + 4);
        r.removeFromLeft (4);

        // A row with an icon shows its tick by brightness instead of a dot, so a ticked icon looks
        // the same as a hovered one.
        const bool emphasised = isTicked || isHighlighted;
        icon->drawWithin (g, iconArea.toFloat(), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          emphasised ? 1.0f : 0.35f);

        // 0x59 is about 0.35 of 255, so the label fades as far as its icon. This replaces the
        // alpha chosen above, for enabled and disabled rows alike.
        if (! emphasised)
            colour = colour.withAlpha ((juce::uint8) 0x59);

        r.removeFromLeft (juce::roundToInt (m * 0.5f));
    }
    else if (isTicked)
    {
        g.setColour (colour);
        // Placed from the untrimmed area, half a row height in from the left, so the side padding
        // doesn't shift it: in a row of 23 the centre is 11.5 from both the left and the top.
        g.fillEllipse ((float) area.getX() + (float) area.getHeight() / 2.0f - 3.125f,
                       (float) area.getY() + (float) area.getHeight() / 2.0f - 3.125f, 6.25f, 6.25f);
    }

    g.setColour (colour);

    if (hasSubMenu)
    {
        // Taken from the capped font, so the arrow shrinks with the text in low rows.
        const float a = 0.5f * itemFont.getAscent();
        const int x = r.getRight() - (int) a;
        strokeSubMenuArrow (g, (float) x, (float) r.getCentreY(), a, 1.25f);
        r.setRight (x);
    }

    r.removeFromRight (4);
    drawItemText (g, r, itemFont, text, shortcutKeyText);
}

void KVPopupMenu_LAF::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& sectionName)
{
    // Only the height is set here; the typeface is whatever the graphics context holds when this
    // is called.
    g.setFont (g.getCurrentFont().withHeight (18.75f));
    g.setColour (juce::Colour (0xffa0a0a0));
    g.drawFittedText (sectionName, area.getX() + 15, area.getY(), area.getWidth() - 20, (int) ((float) area.getHeight() * 0.8f),
                      juce::Justification::bottomLeft, 1);
}

juce::Font KVPopupMenu_LAF::getPopupMenuFont()
{
    return font;
}

void KVPopupMenu_LAF::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                 int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // Whole-number division: a standard height of 24 gives a separator of 2, and one below 10
        // gives 0.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 10 : 10;
        return;
    }

    auto f = font;

    if (standardMenuItemHeight < 1)
    {
        // With no standard height the row follows the font: 17.5 times 1.3 is 22.75, rounded to
        // 23.
        idealHeight = juce::roundToInt (f.getHeight() * 1.3f);
    }
    else
    {
        // The same cap as in drawPopupMenuItem(), so the width is measured at the size the text
        // will be drawn in.
        f = limitedTo (f, (float) standardMenuItemHeight / 1.3f);
        idealHeight = standardMenuItemHeight;
    }

    // Two row heights are added for what surrounds the label, such as the icon column and the
    // arrow: text 80.2 wide in a row of 23 asks for 81 + 46 = 127.
    idealWidth = (int) std::ceil (f.getStringWidthFloat (text)) + 2 * idealHeight;
}

void KVPopupMenu_LAF::preparePopupMenuWindow (juce::Component&)
{
}

int KVPopupMenu_LAF::getPopupMenuBorderSize()
{
    // Without a border the rows reach the window's edges, and their highlight spans the full
    // width.
    return 0;
}

//==============================================================================
void closePopupMenusDrawnWith (const juce::LookAndFeel& look)
{
    // An open popup menu is modal, and its windows, its submenus' too, carry its look.
    auto& modal = *juce::ModalComponentManager::getInstance();
    // Gathered before any key is sent, because dismissing a menu changes the modal list being
    // walked. The safe pointers turn null when a window is deleted, and the visibility check below
    // skips one that is hidden but still exists.
    std::vector<juce::Component::SafePointer<juce::Component>> windows;

    for (int i = modal.getNumModalComponents(); --i >= 0;)
        if (auto* c = modal.getModalComponent (i); c != nullptr && &c->getLookAndFeel() == &look)
            windows.emplace_back (c);

    // Oldest first: closing a menu closes the submenus it opened, which are then gone.
    for (auto& window : windows)
        if (window != nullptr && window->isVisible())
            window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
}
