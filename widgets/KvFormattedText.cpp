/*
 * Shows marked-up text by rewriting the contents of an inner text editor one styled run at a time.
 * The raw text, tags included, is held in that editor: setText() stores it there, and
 * applyMarkup() reads it back, asks styleOfEachCharacter() for a style index per character and
 * inserts each run again in its font. Font and colour changes go through the same rewrite, so each
 * of them costs a full pass over the text.
 */
#include "widgets/KvFormattedText.h"

KvFormattedText::KvFormattedText()
    : editor ({}, 0)
{
    // Entry 0 stands for plain text and is not searched for; it keeps the tag indices in step with
    // styleFonts.
    openTags = { "", "<b>", "<u>", "<i>" };
    closeTags = { "", "</b>", "</u>", "</i>" };
    rebuildStyles();

    editor.setMultiLine (true, true);
    editor.setReturnKeyStartsNewLine (true);
    editor.setTabKeyUsedAsCharacter (true);
    editor.setReadOnly (true);
    editor.setPopupMenuEnabled (false);
    editor.setCaretVisible (false);
    // Nothing can scroll a text that takes no clicks.
    editor.setScrollbarsShown (false);

    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    editor.setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff00ffff));
    editor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xff000000));
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    editor.setColour (juce::TextEditor::shadowColourId, juce::Colour (0x00000000));

    editor.setJustification (juce::Justification::centredLeft);
    addAndMakeVisible (editor);
}

KvFormattedText::~KvFormattedText() = default;

void KvFormattedText::resized()
{
    editor.setBounds (getLocalBounds());
}

void KvFormattedText::setText (const juce::String& text)
{
    editor.setText (text, false);
    editor.setCaretPosition (0);   // a text taller than the view shows its start
    applyMarkup();
}

void KvFormattedText::setFont (const juce::Font& font)
{
    baseFont = font;
    rebuildStyles();
    applyMarkup();
}

void KvFormattedText::setColour (int colourId, juce::Colour colour)
{
    editor.setColour (colourId, colour);
    // The editor keeps a colour with the text already inserted, so a new text colour shows only
    // once the text is inserted again.
    applyMarkup();
}

void KvFormattedText::rebuildStyles()
{
    const auto baseStyle = baseFont.getStyleFlags();
    styleFonts.clearQuick();
    styleFonts.add (baseFont);
    styleFonts.add (baseFont.withStyle (baseStyle | juce::Font::bold));
    styleFonts.add (baseFont.withStyle (baseStyle | juce::Font::underlined));
    styleFonts.add (baseFont.withStyle (baseStyle | juce::Font::italic));
}

std::vector<int> KvFormattedText::styleOfEachCharacter (const juce::String& text) const
{
    constexpr int tag = -1;
    std::vector<int> styles ((size_t) text.length(), 0);

    for (int style = 1; style < openTags.size(); ++style)
    {
        const auto& open = openTags[style];
        const auto& close = closeTags[style];
        int u = text.indexOf (open);
        int v = text.indexOf (close);

        // In "a<b>cd</b>e" u is 1 and v is 6, so 1 to 3 and 6 to 9 become tag, 4 and 5 become
        // style 1, and the rest stays 0.
        while (u >= 0 && v >= 0 && u < v)
        {
            const int innerStart = u + open.length();
            const int innerEnd = v;

            for (int k = u; k < innerStart; ++k)
                styles[(size_t) k] = tag;

            // A tag of a style applied before stays a tag: the run restyles only text.
            for (int k = innerStart; k < innerEnd; ++k)
                if (styles[(size_t) k] != tag)
                    styles[(size_t) k] = style;

            for (int k = innerEnd; k < innerEnd + close.length(); ++k)
                styles[(size_t) k] = tag;

            u = text.indexOf (v, open);
            v = text.indexOf (v + 1, close);
        }
    }

    return styles;
}

void KvFormattedText::applyMarkup()
{
    // Text and caret must be read before clear() discards them.
    const auto text = editor.getText();
    const auto caret = editor.getCaretPosition();
    const auto styles = styleOfEachCharacter (text);
    const juce::Font tagFont (tagHeight);

    editor.clear();

    for (int start = 0; start < text.length();)
    {
        const auto style = styles[(size_t) start];
        int end = start + 1;

        while (end < text.length() && styles[(size_t) end] == style)
            ++end;

        editor.setFont (style < 0 ? tagFont : styleFonts.getReference (style));
        // Each insertion leaves the caret behind the new text, so the runs land in their original
        // order.
        editor.insertTextAtCaret (text.substring (start, end));
        start = end;
    }

    // Text set later starts in the base font rather than in that of the last run.
    editor.setFont (styleFonts.getReference (0));
    editor.setCaretPosition (juce::jmin (caret, text.length()));
}
