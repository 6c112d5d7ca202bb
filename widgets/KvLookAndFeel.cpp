/*
 * Supplies the embedded Lato faces and the menu bar colours to components drawn with this look.
 * The four typefaces are made once in the constructor, and both JUCE's font lookup and font() pick
 * among them by style flags.
 */
#include "widgets/KvLookAndFeel.h"
#include "core/constants/Fonts.h"

namespace
{
    juce::Typeface::Ptr makeTypeface (Fonts::FaceData face)
    {
        return juce::Typeface::createSystemTypefaceFor (face.data, face.size);
    }
}

KvColourScheme KvColourScheme::of (juce::Component& component)
{
    // The scheme is returned by value, so a caller has to ask again after the look or its colours
    // change.
    if (auto* look = dynamic_cast<KvLookAndFeel*> (&component.getLookAndFeel()))
        return look->colourScheme;

    return {};
}

KvLookAndFeel::KvLookAndFeel()
    : regular (makeTypeface (Fonts::latoRegularData())),
      bold (makeTypeface (Fonts::latoBoldData())),
      italic (makeTypeface (Fonts::latoItalicData())),
      boldItalic (makeTypeface (Fonts::latoBoldItalicData()))
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff36383d));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff252629));
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff252629));
}

KvLookAndFeel::~KvLookAndFeel() = default;

juce::Typeface::Ptr KvLookAndFeel::getTypefaceForFont (const juce::Font& f)
{
    switch (f.getStyleFlags())
    {
        case juce::Font::bold:                      return bold;
        case juce::Font::italic:                    return italic;
        case juce::Font::bold | juce::Font::italic: return boldItalic;
        default:                                    return regular;
    }
}

juce::Font KvLookAndFeel::font (float height, int styleFlags)
{
    const juce::Font request (height, styleFlags);
    // Only the face and height carry over, so an underlined request comes back as Regular without
    // the underline.
    return juce::Font (getTypefaceForFont (request)).withHeight (height);
}
