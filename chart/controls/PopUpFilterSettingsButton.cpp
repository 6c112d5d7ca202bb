/*
 * Ties a small downward triangle to a settings panel: a click starts the panel's fade-in. The
 * panel supplies the parameter manager, and its section mask selects the bypass parameter that
 * decides the colour. Resizing builds the triangle, which painting only fills, and a change of
 * POPUPMENUOPENED repaints it.
 */
#include "chart/controls/PopUpFilterSettingsButton.h"
#include "chart/BandIdentities.h"
#include "core/ParameterTables.h"

PopUpFilterSettingsButton::PopUpFilterSettingsButton (FilterSettingsPanel& p)
    : juce::Button ({}),
      popup (p),
      params (p.getParams()),
      bypassIndex (bypassParameterForSection (p.getSectionMask()))
{
    params.addNonAutomatableListener (this, POPUPMENUOPENED);
    // The click uses the panel by reference, so the panel must outlive this button.
    onClick = [this] { popup.getAnimator().fadeIn (&popup, 200); };
}

PopUpFilterSettingsButton::~PopUpFilterSettingsButton()
{
    params.removeNonAutomatableListener (this, POPUPMENUOPENED);
}

void PopUpFilterSettingsButton::setColour (juce::Colour c)
{
    colour = c;
    repaint();
}

void PopUpFilterSettingsButton::nonAutomatableParamChanged (int index, juce::var)
{
    // Any popup menu of the editor opening or closing changes the pressed look.
    if (index == POPUPMENUOPENED)
        repaint();
}

void PopUpFilterSettingsButton::resized()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // An equilateral triangle of side b and height d, centred in the bounds: a width of 18 gives b
    // = 10, d = 8.66 and a left margin e = 4.
    const float b = w / 1.8f;
    const float d = std::sqrt (b * b - (b / 2.0f) * (b / 2.0f));
    const float e = (w - b) / 2.0f, f = (h - d) / 2.0f;

    triangle.clear();
    triangle.addTriangle (e, f, e + b, f, e + b / 2.0f, f + d);
}

void PopUpFilterSettingsButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Bypass is read at paint time, so a change of it shows with the next repaint.
    const auto c = juce::roundToInt (params.getAutomatableParam (bypassIndex)) != 0 ? juce::Colour (BandColours::bypassed) : colour;
    const auto r = (float) juce::jmin (getWidth(), getHeight()) / 6.0f;
    const auto box = getLocalBounds().toFloat();

    // Tested before the hover, so an open menu keeps the pressed look under the pointer.
    if (down || (bool) params.getNonAutomatableParam (POPUPMENUOPENED))
    {
        g.setColour (c.withAlpha ((juce::uint8) 0x33));
        g.fillRoundedRectangle (box, r);
        g.setColour (c.withAlpha ((juce::uint8) 0x99));
    }
    else if (highlighted)
    {
        g.setColour (c.withAlpha ((juce::uint8) 0x4c));
        g.fillRoundedRectangle (box, r);
        g.setColour (c.withAlpha ((juce::uint8) 0xff));
    }
    else
    {
        g.setColour (c.withAlpha ((juce::uint8) 0xcc));
    }

    g.fillPath (triangle);
}
