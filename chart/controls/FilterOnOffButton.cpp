/*
 * Shows a band's shape and engaged state and keeps both in step with the parameters. Parameter
 * changes arrive in automatableParamChanged: the bypass sets the toggle state, a shape switch
 * picks a new icon type. The type selects a source outline and label, which resized places into
 * the path that paint fills. User clicks go the other way, through the toggle state to the owner's
 * onClick.
 */
#include "chart/controls/FilterOnOffButton.h"
#include "chart/BandIdentities.h"
#include "core/ParameterTables.h"
#include "core/constants/Fonts.h"
#include "core/constants/Palette.h"
#include "widgets/LmtLafHelpers.h"

namespace
{
    // Relies on the parameter table placing a channel's entry at the left entry plus the channel
    // number.
    int channelIndex (int left, int mask) noexcept  { return left + SectionMasks::channelOf (mask); }
}

juce::String FilterOnOffButton::slopeTextFor (int t)
{
    if (t == 0 || t == 4)   return "12";
    if (t == 1 || t == 5)   return "24";
    return {};
}

FilterOnOffButton::FilterOnOffButton (KvParamsManager& p, int mask, juce::Colour colour)
    : GestureClickButton (0.6f, "FilterOnOffButton"),
      params (p),
      sectionMask (mask),
      bypassIndex (bypassParameterForSection (mask)),
      bandColour (colour)
{
    // JUCE flips the state before it runs onClick, so the owner reads the new state there.
    setClickingTogglesState (true);
    setHint (&params, AUTOMATABLE_PARAM_ID, bypassIndex);

    // Switching on the left mask gives both channels of a band the same icon. These are starting
    // shapes; the HPF, EQ1 and EQ4 icons change later with their switches.
    switch (SectionMasks::leftMaskOf (sectionMask))
    {
        case SectionMasks::lpf:     iconType = 9; break;
        case SectionMasks::hpf:     iconType = 0; break;
        case SectionMasks::eq1:
        case SectionMasks::eq2:
        case SectionMasks::eq3:
        case SectionMasks::eq4:     iconType = 6; break;
        default:                    iconType = 10; break;
    }

    setIconType (iconType);

    // The same list is used for adding and removing. It depends only on constant members, so the
    // destructor removes exactly what was added here.
    for (auto index : listenedIndices())
        params.addAutomatableListener (this, index);
}

FilterOnOffButton::~FilterOnOffButton()
{
    for (auto index : listenedIndices())
        params.removeAutomatableListener (this, index);
}

// The bypass is listened to for all bands; the HPF adds two switches, EQ1 and EQ4 one each. A
// switch added to updateIconFromParameters must be added here too, or its changes go unnoticed.
juce::Array<int> FilterOnOffButton::listenedIndices() const
{
    juce::Array<int> indices { bypassIndex };

    switch (SectionMasks::leftMaskOf (sectionMask))
    {
        case SectionMasks::hpf:
            indices.add (channelIndex (HPF_L_SLOPE, sectionMask), channelIndex (HPF_L_RESONANT_ENABLE, sectionMask));
            break;
        case SectionMasks::eq1:     indices.add (channelIndex (EQ1_L_SHELF_ENABLE, sectionMask)); break;
        case SectionMasks::eq4:     indices.add (channelIndex (EQ4_L_SHELF_ENABLE, sectionMask)); break;
        default:                    break;
    }

    return indices;
}

void FilterOnOffButton::setIconType (int type)
{
    iconType = type;
    iconPath = LmtLafHelpers::createFilterShapePath (type, true);
    slopeText = slopeTextFor (type);

    // Rebuilds the drawn path for the new type; before the button has a size, the first resized
    // call does it.
    if (! getLocalBounds().isEmpty())
        resized();
}

void FilterOnOffButton::setBandHighlighted (bool shouldBeHighlighted)
{
    bandHighlighted = shouldBeHighlighted;
}

// Reads the switches afresh instead of using the value just received, since the HPF icon depends
// on two of them. The stored parameters must therefore be current when the listener is called.
void FilterOnOffButton::updateIconFromParameters()
{
    const auto on = [this] (int leftIndex) { return juce::roundToInt (params.getAutomatableParam (channelIndex (leftIndex, sectionMask))) != 0; };

    switch (SectionMasks::leftMaskOf (sectionMask))
    {
        case SectionMasks::hpf:
        {
            const bool steep = on (HPF_L_SLOPE);
            // Flat slopes use icons 0 and 1, resonant ones 4 and 5, with the steeper slope second:
            // 24 dB with resonance on gives 5.
            setIconType (on (HPF_L_RESONANT_ENABLE) ? (steep ? 5 : 4) : (steep ? 1 : 0));
            break;
        }
        case SectionMasks::eq1:     setIconType (on (EQ1_L_SHELF_ENABLE) ? 7 : 6); break;
        case SectionMasks::eq4:     setIconType (on (EQ4_L_SHELF_ENABLE) ? 8 : 6); break;
        default:                    return;
    }

    repaint();
}

void FilterOnOffButton::automatableParamChanged (int index, float value)
{
    if (index == bypassIndex)
    {
        // The state is the inverse of the bypass. Sending no notification keeps a parameter change
        // from running onClick and being written back.
        setToggleState (juce::roundToInt (value) == 0, juce::dontSendNotification);
        return;
    }

    updateIconFromParameters();
}

void FilterOnOffButton::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // Starts from the untouched source outline, so repeated resizes do not add up their moves.
    drawnPath = iconPath;

    if (iconType > 5)
    {
        const auto b = drawnPath.getBounds();
        // Moves the middle of the outline's bounds to the middle of the button: bounds from 20 to
        // 60 in a width of 100 shift by 10.
        drawnPath.applyTransform (juce::AffineTransform::translation (w / 2.0f - (b.getX() + b.getRight()) / 2.0f,
                                                                      h / 2.0f - (b.getY() + b.getBottom()) / 2.0f));
    }
    else
    {
        // The HPF types sit at a fixed offset instead of being centred. The label is added after
        // the move, so its box is in the button's own coordinates.
        drawnPath.applyTransform (juce::AffineTransform::translation (48.0f, 10.0f));

        if (slopeText.isNotEmpty())
            addFittedTextToPath (drawnPath, Fonts::latoBold().withHeight (15.0f), slopeText,
                                 8.0f, 7.0f, w - 8.0f, h - 4.0f, juce::Justification::centred);
    }

    backgroundPath.clear();
    // Drawn as an open shape from the bottom left round to the bottom right, so that rounding
    // touches only the two top corners. Closing it before rounding would round the bottom ones as
    // well.
    backgroundPath.startNewSubPath (0.0f, h);
    backgroundPath.lineTo (0.0f, 0.0f);
    backgroundPath.lineTo (w, 0.0f);
    backgroundPath.lineTo (w, h);
    backgroundPath = backgroundPath.createPathWithRoundedCorners (3.75f);
    backgroundPath.closeSubPath();
}

void FilterOnOffButton::paintButton (juce::Graphics& g, bool, bool)
{
    // Hover wins over the engaged tint, and the tint (about 15 % opaque) is left out while the
    // band is highlighted. The button's own mouse query is used, so the two arguments are ignored.
    if (isMouseOverOrDragging())
    {
        g.setColour (Palette::highlightFaint);
        g.fillPath (backgroundPath);
    }
    else if (getToggleState() && ! bandHighlighted)
    {
        g.setColour (bandColour.withAlpha ((juce::uint8) 0x26));
        g.fillPath (backgroundPath);
    }

    // A bypassed band keeps one fixed icon colour; the hover value changes only the engaged one.
    g.setColour (getToggleState() ? bandColour.withMultipliedAlpha (getHoverAlpha()) : juce::Colour (BandColours::bypassed));
    g.fillPath (drawnPath);
}
