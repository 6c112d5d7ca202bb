/*
 * Builds the body, outline and text paths in resized and only fills them when painting. A changed
 * button text therefore reaches the text path with the next resized call.
 */
#include "panels/LmtFftTextButton.h"
#include "core/constants/Fonts.h"
#include "widgets/LmtLafHelpers.h"

void LmtFftTextButton::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    body.clear();
    body.addRoundedRectangle (0.0f, 0.0f, w, h, 0.15f * h);

    const float c = 0.025f * h;
    juce::Path edge;
    // Inset by half the stroke, so the line stays inside the bounds: at a height of 40 the stroke
    // is 1 wide, its centre lies 0.5 in and its radius is 5.5, which makes its outer edge meet the
    // body's radius of 6.
    edge.addRoundedRectangle (c / 2.0f, c / 2.0f, w - c, h - c, 0.15f * h - c / 2.0f);
    outline.clear();
    juce::PathStrokeType (c).createStrokedPath (outline, edge);

    text.clear();
    addFittedTextToPath (text, Fonts::latoRegular().withHeight (juce::jlimit (0.1f, 10000.0f, 0.6f * h)),
                         getButtonText(), 0.0f, 0.0f, w, h, juce::Justification::centred);
}

void LmtFftTextButton::paintEnabled (juce::Graphics& g, juce::uint8 textAlphaWhileOff)
{
    const bool on = getToggleState();
    g.setColour (lineColour);
    g.fillPath (outline);

    if (on)
        g.fillPath (body);

    // An alpha of 102 is 40 percent.
    g.setColour (textColour.withAlpha (on ? (juce::uint8) 0xff : textAlphaWhileOff));
    g.fillPath (text);
}

void LmtFftTextButton::paintButton (juce::Graphics& g, bool, bool)
{
    // isEnabled() is false also while the parent is disabled.
    if (! isEnabled())
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
        g.fillPath (outline);
        g.setColour (textColour.withAlpha ((juce::uint8) 51));
        g.fillPath (text);
        return;
    }

    paintEnabled (g, 102);
}
