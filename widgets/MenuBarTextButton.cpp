/*
 * Draws one line of text and measures it with the same font. A spin lock guards the text alone,
 * not the font. Measuring and hovering work on copies, so the stored height stays as it was set.
 */
#include "widgets/MenuBarTextButton.h"
#include "core/constants/Fonts.h"

namespace
{
    // Keeps a computed height positive and bounded: 0 becomes 0.1.
    float limitedHeight (float h) noexcept     { return juce::jlimit (0.1f, 10000.0f, h); }
}

MenuBarTextButton::MenuBarTextButton()
    : font (Fonts::latoBold())
{
    // The framework's default height, on the embedded face.
    font.setHeight (juce::Font().getHeight());
}

MenuBarTextButton::MenuBarTextButton (const juce::String& initialText)
    : MenuBarTextButton()
{
    text = initialText;
}

void MenuBarTextButton::setText (const juce::String& newText)
{
    {
        // The inner scope releases the lock before the repaint, so it is held for the assignment
        // alone.
        const juce::SpinLock::ScopedLockType sl (textLock);
        text = newText;
    }

    repaint();
}

juce::String MenuBarTextButton::getText() const
{
    const juce::SpinLock::ScopedLockType sl (textLock);
    return text;
}

void MenuBarTextButton::setItalic (bool italic)
{
    // The new face comes with a height of its own, so the current one is carried across.
    const auto height = font.getHeight();
    italicFace = italic;
    font = italic ? Fonts::latoBoldItalic() : Fonts::latoBold();
    font.setHeight (height);
    repaint();
}

void MenuBarTextButton::setContentHeight (float height)
{
    font.setHeight (height);
    repaint();
}

int MenuBarTextButton::getIdealWidth (float contentHeight)
{
    auto measured = font;
    measured.setHeight (limitedHeight (contentHeight));
    // Rounded up so that the text is not squeezed for a fraction of a pixel: 40.2 gives 41.
    return (int) std::ceil (measured.getStringWidthFloat (getText()));
}

void MenuBarTextButton::resized()
{
    repaint();
}

void MenuBarTextButton::paintButton (juce::Graphics& g, bool, bool)
{
    auto drawn = font;

    // The pressed flag is not shown: hovering alone shrinks the text.
    if (isHovered())
        drawn.setHeight (limitedHeight ((1.0f - hoverShrink) * font.getHeight()));

    g.setColour (getContentColour());
    g.setFont (drawn);
    // A minimum scale of 0 selects JUCE's default limit for squeezing text that is too wide;
    // beyond it the line is shortened with an ellipsis.
    g.drawFittedText (getText(), getLocalBounds(), juce::Justification::centred, 1, 0.0f);
}
