#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    One line of the signature's text, drawn as glyph outlines in the foreground grey,
    centred at the top of the component.

    Threads: message thread.
*/
class PluginName  : public juce::Component
{
public:
    explicit PluginName (const juce::String& text);

    void setFont (const juce::Font&);
    const juce::Font& getFont() const noexcept      { return font; }
    const juce::String& getText() const noexcept    { return text; }
    const juce::Path& getGlyphs() const noexcept    { return glyphs; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    const juce::String text;
    juce::Font font;
    juce::Path glyphs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginName)
};
