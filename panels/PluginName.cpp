/*
 * Turns one line of text into outlines when its size or font changes, so that painting only fills
 * a stored path.
 */
#include "panels/PluginName.h"
#include "core/constants/Palette.h"
#include "widgets/LmtLafHelpers.h"

PluginName::PluginName (const juce::String& t)
    : text (t)
{
    setInterceptsMouseClicks (false, false);
}

void PluginName::setFont (const juce::Font& f)
{
    font = f;

    // Without a size there is nothing to fit to.
    if (! getLocalBounds().isEmpty())
        resized();
}

void PluginName::resized()
{
    addFittedTextToPath (glyphs, font, text, 0.0f, 0.0f, (float) getWidth(), (float) getHeight(),
                         juce::Justification::centredTop, 0.0f, true);
}

void PluginName::paint (juce::Graphics& g)
{
    g.setColour (Palette::foreground);
    g.fillPath (glyphs);
}
