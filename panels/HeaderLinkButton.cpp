/*
 * Draws a link icon of two facing brackets and a bar between them. resized() builds the outlines
 * once into linkIcon, and paintButton() only fills them in the state's colour.
 */
#include "panels/HeaderLinkButton.h"
#include "panels/HeaderButton.h"

HeaderLinkButton::HeaderLinkButton()
{
    setName ("HeaderLinkButton");
}

void HeaderLinkButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    g.setColour (HeaderButton::stateColour (*this, highlighted, down));
    g.fillPath (linkIcon);
}

void HeaderLinkButton::resized()
{
    const float cx = (float) getWidth() * 0.5f, cy = (float) getHeight() * 0.5f;
    // The icon has a fixed size and only its centre follows the button: offsets mirror around
    // 13.75, so at a width of 40 the brackets' outer sides lie at 7.625 and 32.375, equally far
    // from 20.
    const float x0 = cx - 13.75f;
    const juce::PathStrokeType stroke (1.85625f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    const auto bracket = [&] (float inner, float outer)
    {
        juce::Path p;
        p.startNewSubPath (x0 + inner, cy - 2.0625f);
        p.lineTo (x0 + inner, cy - 3.4375f);
        p.lineTo (x0 + outer, cy - 3.4375f);
        p.lineTo (x0 + outer, cy + 3.4375f);
        p.lineTo (x0 + inner, cy + 3.4375f);
        p.lineTo (x0 + inner, cy + 2.0625f);
        juce::Path outline;
        stroke.createStrokedPath (outline, p.createPathWithRoundedCorners (2.75f));
        return outline;
    };

    juce::Path bar, barOutline;
    bar.startNewSubPath (x0 + 8.25f, cy);
    bar.lineTo (x0 + 19.25f, cy);
    stroke.createStrokedPath (barOutline, bar);

    linkIcon = bracket (11.0f, 1.375f);
    linkIcon.addPath (bracket (16.5f, 26.125f));
    linkIcon.addPath (barOutline);
}
