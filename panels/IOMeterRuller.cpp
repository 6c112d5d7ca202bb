/*
 * Turns the level range into glyph outlines whenever the range or the size changes, so that
 * painting only fills stored paths.
 */
#include "panels/IOMeterRuller.h"

#include "core/constants/Fonts.h"
#include "widgets/LmtLafHelpers.h"

IOMeterRuller::IOMeterRuller()
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

void IOMeterRuller::setRange (int newTop, int newBottom, int newStep)
{
    top = newTop;
    bottom = newBottom;
    // A step below 1 would keep the loop in getLabelTexts from ever reaching the bottom level.
    step = juce::jmax (1, newStep);
    rebuildLabels();
}

juce::StringArray IOMeterRuller::getLabelTexts() const
{
    juce::StringArray texts;

    for (int a = top; a >= bottom; a -= step)
        texts.add (a > 0 ? "+" + juce::String (a) : juce::String (a));

    return texts;
}

void IOMeterRuller::resized()
{
    rebuildLabels();
}

void IOMeterRuller::rebuildLabels()
{
    labels.clear();

    const auto span = std::abs (top - bottom);
    // Whole pixels from one label to the next, leaving room for the last 18-high label: 3 to -15
    // in steps of 3 at height 198 gives 180 * 3 / 18 = 30.
    const auto spacing = span == 0 ? 0 : (getHeight() - 18) * step / span;

    auto font = Fonts::latoRegular();
    font.setHeight (13.75f);

    int b = 0;

    for (auto& text : getLabelTexts())
    {
        juce::Path label;
        addFittedTextToPath (label, font, text, 0.0f, (float) b, (float) getWidth(), 18.0f, juce::Justification::centred);
        labels.push_back (std::move (label));
        b += spacing;
    }

    repaint();
}

void IOMeterRuller::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff181419));
    g.setColour (juce::Colour (0x80a0a0a0));

    for (auto& label : labels)
        g.fillPath (label);
}
