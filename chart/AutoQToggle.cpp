/*
 * Draws a toggle in its band's colour, or grey while the band is not engaged, and runs the owner's
 * callbacks around the framework's mouse handling. onPress comes before the base press and
 * onRelease after the base release, so the click falls between them. Hovering only changes an
 * opacity that paintButton multiplies in.
 */
#include "chart/AutoQToggle.h"
#include "chart/BandIdentities.h"

AutoQToggle::AutoQToggle (juce::Colour colour, const juce::String& name)
    : bandColour (colour)
{
    setButtonText (name);
}

void AutoQToggle::setBandEngaged (bool engaged)
{
    bandEngaged = engaged;
    repaint();
}

void AutoQToggle::mouseDown (const juce::MouseEvent& e)
{
    if (onPress)
        onPress();

    Kv_ComponentWithHint<juce::ToggleButton>::mouseDown (e);
}

void AutoQToggle::mouseUp (const juce::MouseEvent& e)
{
    // The framework's release clicks (the owner's write); the owner's gesture closes after.
    juce::Component::SafePointer<AutoQToggle> safe (this);
    Kv_ComponentWithHint<juce::ToggleButton>::mouseUp (e);

    // The click may have deleted this button, so onRelease, a member, is read only if the safe
    // pointer still holds.
    if (safe != nullptr && onRelease)
        onRelease();
}

void AutoQToggle::mouseEnter (const juce::MouseEvent& e)
{
    if (onEnter)
        onEnter();

    hoverAlpha = 1.0f;
    Kv_ComponentWithHint<juce::ToggleButton>::mouseEnter (e);
}

void AutoQToggle::mouseExit (const juce::MouseEvent& e)
{
    hoverAlpha = 0.7f;
    Kv_ComponentWithHint<juce::ToggleButton>::mouseExit (e);
}

void AutoQToggle::resized()
{
    icon = AutoQIcon::layout ((float) getWidth(), (float) getHeight());
}

void AutoQToggle::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto c = bandEngaged ? bandColour : juce::Colour (BandColours::bypassed);

    if (highlighted || down)
    {
        g.setColour (c.withAlpha ((juce::uint8) 0x4c));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), (float) juce::jmin (getWidth(), getHeight()) / 6.0f);
    }

    // On and hovered gives 1.0; off and not hovered gives 0.5 * 0.7 = 0.35.
    g.setColour (c.withAlpha ((getToggleState() ? 1.0f : 0.5f) * hoverAlpha));
    icon.fill (g, getSpread());
}
