#include "panels/HeaderButton.h"

namespace
{
    // The foreground grey whole, at round (0.55 x 255) and at round (0.3 x 255).
    constexpr juce::uint32 full = 0xffa0a0a0, hover = 0x8ca0a0a0, idle = 0x4ca0a0a0;
}

HeaderButton::HeaderButton (const juce::String& buttonText)
    : Kv_ComponentWithHint<juce::Button> (buttonText)
{
    setButtonText (buttonText);
    setClickingTogglesState (true);
}

juce::Colour HeaderButton::stateColour (const juce::Button& button, bool highlighted, bool down)
{
    const bool on = button.getToggleState();

    if (button.getRadioGroupId() != 0)
        return juce::Colour (on || down ? full : (highlighted ? hover : idle));

    if (on)
        return juce::Colour (down ? hover : full);

    return juce::Colour (down ? full : (highlighted ? hover : idle));
}

void HeaderButton::applyStateColour (juce::Graphics& g, bool highlighted, bool down) const
{
    g.setColour (stateColour (*this, highlighted, down));
}

void HeaderButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    applyStateColour (g, highlighted, down);
    g.setFont (buttonFont);

    // Each word keeps a margin of its own: the buttons of a row stand 1 unit apart, and a
    // word that fills its button ("LEFT", "RIGHT") would otherwise run into the next one.
    g.drawFittedText (getButtonText(), getLocalBounds().reduced (textMargin, 0), juce::Justification::centred, 1);
}

void HeaderButton::resized()
{
    buttonFont = juce::Font (17.5f);
}
