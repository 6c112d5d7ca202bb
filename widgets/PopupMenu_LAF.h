#pragma once

#include "widgets/KvLookAndFeel.h"

/**
    The widget module's popup look: flat greys on a dark gradient, the framework's tick.
    The main menu owns one for its settings, "Paste" and preset popups.

    Threads: message thread.
*/
class PopupMenu_LAF  : public KvLookAndFeel
{
public:
    PopupMenu_LAF() = default;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;

    static constexpr juce::uint32 textColour = 0xffb2b5be;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupMenu_LAF)
};

/**
    The product's popup look: Lato 17.5, a dot as tick, a background gradient shaped by the
    popup's number of rows, thin separators and translucent rounded text buttons. The main
    menu owns one for the device selector (whose CONNECT and DISCONNECT buttons it also
    draws); the chart's graph-scale popup uses one too.

    Threads: message thread.
*/
class KVPopupMenu_LAF  : public juce::LookAndFeel_V4
{
public:
    KVPopupMenu_LAF();

    juce::Path getTickShape (float height) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height, const juce::PopupMenu::Options&) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuItemWithOptions (juce::Graphics&, const juce::Rectangle<int>& area, bool isHighlighted,
                                       const juce::PopupMenu::Item&, const juce::PopupMenu::Options&) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void preparePopupMenuWindow (juce::Component&) override;
    int getPopupMenuBorderSize() override;

    /** Alpha of the button fill (over 0x414141) and of the button text (over 0xa0a0a0). */
    static juce::uint8 buttonFillAlpha (bool toggledOn, bool highlighted, bool down) noexcept;
    static juce::uint8 buttonTextAlpha (bool toggledOn, bool highlighted, bool down) noexcept;

    /** Item ids drawn specially: a black line, nothing at all, a faint separator line. */
    enum SpecialItemIds { blackLineId = -2, blankId = -3, faintLineId = -4 };

    int rowCount = 0;   // rows of the popup being shown; its owner sets it when it opens
    juce::Font font;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KVPopupMenu_LAF)
};

/** Closes the popup menus now open that are drawn with this look, submenus included, as the
    user's Escape would; popups drawn with any other look, those of other plug-in instances
    among them, stay open. (The framework's dismissAllActiveMenus closes every instance's.) */
void closePopupMenusDrawnWith (const juce::LookAndFeel& look);
