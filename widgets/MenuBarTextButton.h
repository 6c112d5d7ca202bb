#pragma once

#include "widgets/MenuBarButton.h"

/**
    A menu-bar button that draws one line of text in Lato Bold (Bold Italic when asked),
    fitted and centred, 4 % smaller while hovered.

    Threads: message thread; the text may be read from any thread.
*/
class MenuBarTextButton  : public MenuBarButton
{
public:
    MenuBarTextButton();
    explicit MenuBarTextButton (const juce::String& text);

    /** Swaps the text in at once (a reader never sees half of it) and repaints. */
    void setText (const juce::String& newText);
    juce::String getText() const;

    /** Lato Bold Italic or Lato Bold, at the same height; repaints. */
    void setItalic (bool italic);
    bool isItalic() const noexcept      { return italicFace; }

    const juce::Font& getFont() const noexcept  { return font; }

    void setContentHeight (float height) override;
    int getIdealWidth (float contentHeight) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void resized() override;

private:
    juce::Font font;
    bool italicFace = false;
    juce::String text;
    mutable juce::SpinLock textLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuBarTextButton)
};
