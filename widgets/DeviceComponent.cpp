/*
 * Builds and draws one row of the unit list in one of two shapes, a unit with its serial number or
 * a problem with its remedy. The constructor settles the shape, and of the methods here only
 * setNote() changes the wording later. paint() takes its first line from getText() and its tint
 * from getTextColour(), while the button's visibility decides whether the note is drawn.
 */
#include "widgets/DeviceComponent.h"
#include "core/constants/Fonts.h"

namespace
{
    constexpr juce::uint32 grey = 0xffa0a0a0, blue = 0xff0092ff;

    juce::Font sized (juce::Font f, float height)
    {
        f.setHeight (height);
        return f;
    }
}

DeviceComponent::DeviceComponent (juce::int64 serial, bool isConnectedHere, bool isSelectable,
                                  std::function<void()> onButtonClicked)
    : juce::PopupMenu::CustomComponent (false),
      serialNumber (serial),
      selectable (isSelectable),
      connectedHere (isConnectedHere),
      button (isConnectedHere ? "DISCONNECT" : "CONNECT")
{
    // The toggle state mirrors connectedHere, so a click must not flip it. connectedHere is const:
    // a row for another state has to be a new object.
    button.setClickingTogglesState (false);
    button.setToggleable (true);

    // Without this call the button stays hidden, and that hidden state is what lets paint() put
    // the note in its place.
    if (selectable)
        addAndMakeVisible (button);

    button.setEnabled (selectable);
    button.setToggleState (connectedHere, juce::dontSendNotification);
    button.onClick = std::move (onButtonClicked);

    // The pointer over the button is over the row too.
    button.addMouseListener (this, false);
}

DeviceComponent::DeviceComponent (const juce::String& whatIsWrong, const juce::String& whatFixesIt)
    : juce::PopupMenu::CustomComponent (false),
      serialNumber (-1),
      selectable (false),
      connectedHere (false),
      problem (whatIsWrong),
      fix (whatFixesIt)
{
    button.setEnabled (false);
}

void DeviceComponent::setNote (const juce::String& newNote)
{
    note = newNote;
    repaint();
}

juce::String DeviceComponent::serialText (juce::int64 serial)
{
    // Leading zeros up to four digits: 7 is 0007, 1234 stays.
    return serial >= 0 ? juce::String (serial).paddedLeft ('0', 4) : juce::String ("----");
}

juce::String DeviceComponent::getText() const
{
    if (problem.isNotEmpty())
        return "KV Lumentrope: " + problem;

    return "KV Lumentrope, sn: " + serialText (serialNumber);
}

// Highlighting counts only on a selectable row, which then gets its colour at full opacity.
// Otherwise 0.75 of 255 rounds to 191 and 0.5 to 128.
juce::Colour DeviceComponent::getTextColour (bool highlighted) const
{
    if (highlighted && selectable)
        return juce::Colour (connectedHere ? blue : grey);

    const auto c = juce::Colour (connectedHere && selectable ? blue : grey);
    // The selector never ticks a row: 0.75 for a row the user can act on, 0.5 otherwise.
    return c.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (255.0f * (selectable ? 0.75f : 0.5f))));
}

void DeviceComponent::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = problem.isNotEmpty() ? problemRowWidth : rowWidth;
    idealHeight = problem.isNotEmpty() ? problemRowHeight : rowHeight;
}

void DeviceComponent::resized()
{
    // The height is capped at one normal row, so the button is at most 16 high. At rowWidth it
    // spans x 170 to 268.
    button.setBounds (getWidth() - 100, 4, 98, juce::jmin (getHeight(), rowHeight) - 8);
}

void DeviceComponent::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void DeviceComponent::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void DeviceComponent::paint (juce::Graphics& g)
{
    // Shown in place, outside a framework popup, the row is highlighted while the pointer is on it.
    const bool highlighted = (isItemHighlighted() || isMouseOver (true)) && selectable;

    if (highlighted)
    {
        g.setColour (juce::Colour (0x3d414141));
        g.fillRect (1, 1, getWidth() - 2, getHeight() - 2);
    }

    const auto colour = getTextColour (highlighted);
    g.setColour (colour);
    g.setFont (sized (Fonts::latoRegular(), 14.0f));
    g.drawText (getText(), 10, 0, getWidth() - 10, rowHeight, juce::Justification::centredLeft, true);

    if (note.isNotEmpty() && ! button.isVisible())
    {
        g.setFont (sized (Fonts::latoItalic(), 13.0f));
        g.drawText (note, getWidth() - 100, 0, 92, rowHeight, juce::Justification::centredRight, true);
    }

    if (fix.isNotEmpty())
    {
        g.setFont (sized (Fonts::latoRegular(), 12.5f));
        // At the ideal size this area is 310 by 34 from y 22, which ends 2 above the row's bottom.
        g.drawFittedText (fix, 10, rowHeight - 2, getWidth() - 20, getHeight() - rowHeight, juce::Justification::topLeft, 2, 1.0f);
    }
}
