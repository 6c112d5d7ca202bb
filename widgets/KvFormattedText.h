#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Read-only, multi-line text with simple markup: runs between "<b>" and "</b>",
    "<u>" and "</u>", "<i>" and "</i>" are drawn bold, underlined or italic.

    The tags stay in the text, drawn 0.1 high, so that every character index of the
    text stays valid. Styles do not combine: a run inside another style's run takes the
    font of the style applied later (bold, then underline, then italic), and a tag
    without its partner, or a close tag before its open tag, stays visible as plain text.

    Threads: message thread.
*/
class KvFormattedText  : public juce::Component
{
public:
    KvFormattedText();
    ~KvFormattedText() override;

    void resized() override;

    void setText (const juce::String& text);
    void setFont (const juce::Font& font);

    /** A colour of the inner juce::TextEditor (its colour ids). */
    void setColour (int colourId, juce::Colour colour);

    /** Makes the style fonts from the base font again. */
    void rebuildStyles();

    /** Restyles the whole text from its tags. */
    void applyMarkup();

    juce::String getText() const                    { return editor.getText(); }
    const juce::Font& getBaseFont() const noexcept  { return baseFont; }
    const juce::Font& getStyleFont (int style) const { return styleFonts.getReference (style); }
    juce::TextEditor& getEditor() noexcept          { return editor; }

    /** The style index (0 plain, 1 bold, 2 underline, 3 italic) of each character of a
        text, or -1 for a character of a tag that took effect. */
    std::vector<int> styleOfEachCharacter (const juce::String& text) const;

    static constexpr float tagHeight = 0.1f;

private:
    juce::TextEditor editor;
    juce::StringArray openTags, closeTags;
    juce::Array<juce::Font> styleFonts;
    juce::Font baseFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvFormattedText)
};
