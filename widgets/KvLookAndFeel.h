#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The six colours of the menu bar. */
struct KvColourScheme
{
    juce::Colour barTop       { 0xff252629 };
    juce::Colour barBottom    { 0xff252629 };
    juce::Colour itemOn       { 0xffd63232 };
    juce::Colour itemOff      { 0xffb3b6bd };
    juce::Colour itemDisabled { 0xff51565f };
    juce::Colour itemActive   { 0xff0092ff };

    /** The scheme of the component's current look when that is a KvLookAndFeel, else the defaults. */
    static KvColourScheme of (juce::Component& component);
};

/**
    The widget module's look: the embedded Lato faces picked by style, and the menu bar's
    colour scheme. Never used by itself; the base of the popup-menu looks.

    The framework resolves a plain font through the Desktop's default look only, so the
    drawing code of looks built on this one asks `font` for its fonts.

    Threads: message thread.
*/
class KvLookAndFeel  : public juce::LookAndFeel_V4
{
public:
    KvLookAndFeel();
    ~KvLookAndFeel() override;

    /** Style flags 0 Regular, 1 Bold, 2 Italic, 3 Bold Italic; anything else (every
        underlined font) Regular. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    /** A font of this look's faces with the height and style flags given. */
    juce::Font font (float height, int styleFlags = juce::Font::plain);

    KvColourScheme colourScheme;

private:
    juce::Typeface::Ptr regular, bold, italic, boldItalic;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvLookAndFeel)
};
