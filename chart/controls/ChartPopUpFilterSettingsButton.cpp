/*
 * Opens and closes a band's settings popup from a small icon, and keeps that icon in step with the
 * band. A forwarded click runs onClick, which fades the popup in beside the value box or out
 * again. The icon type decides the outline, rebuilt in resized, while the bypass parameter decides
 * the colour, so the two change independently. The popup is held by reference and has to outlive
 * the button, whose destructor still uses the parameters taken from it.
 */
#include "chart/controls/ChartPopUpFilterSettingsButton.h"
#include "chart/BandIdentities.h"
#include "chart/controls/FilterOnOffButton.h"
#include "core/ParameterTables.h"
#include "core/constants/Fonts.h"
#include "widgets/LmtLafHelpers.h"

ChartPopUpFilterSettingsButton::ChartPopUpFilterSettingsButton (FilterSettingsPanel& p)
    : ForwardedClickButton (juce::String()),
      popup (p),
      params (p.getParams()),
      bypassIndex (bypassParameterForSection (p.getSectionMask())),
      bandColour (bandColourFor (p.getSectionMask())),
      currentColour (bandColour)
{
    // The popup starts transparent, so its first fade-in begins from nothing.
    popup.setAlpha (0.0f);
    setInterceptsMouseClicks (false, false);
    // The button has no size yet, so this sets the slope text and leaves the outline to the first
    // resized call.
    setIconType (iconType);

    params.addAutomatableListener (this, bypassIndex);

    onClick = [this] { togglePopup(); };
}

ChartPopUpFilterSettingsButton::~ChartPopUpFilterSettingsButton()
{
    params.removeAutomatableListener (this, bypassIndex);
}

void ChartPopUpFilterSettingsButton::togglePopup()
{
    if (popup.isVisible())
    {
        animator.fadeOut (&popup, 200);
        return;
    }

    if (auto* box = getParentComponent())
    {
        // The sum is in the coordinates of the box's parent, so the popup must be placed in that
        // same space. With the box at y 100, the button from 4 to 24 in it and a popup 80 high,
        // the popup goes to 126, or to 22 (ending at 102) when the box sits below its handle: a
        // gap of 2 either way.
        const int y = box->getY() + (isBoxPlacedBelow() ? getY() - popup.getHeight() - 2 : getBottom() + 2);
        popup.setTopLeftPosition (box->getX(), y);
    }

    animator.fadeIn (&popup, 200);
}

void ChartPopUpFilterSettingsButton::setIconType (int type)
{
    iconType = type;
    slopeText = FilterOnOffButton::slopeTextFor (type);

    // A new type does not change the size, so JUCE would not call resized by itself and the old
    // outline would stay.
    if (! getLocalBounds().isEmpty())
        resized();

    repaint();
}

void ChartPopUpFilterSettingsButton::setHighlighted (bool h)
{
    setHoverLook (h);
}

void ChartPopUpFilterSettingsButton::automatableParamChanged (int index, float value)
{
    if (index != bypassIndex)
        return;

    // The parameter means bypassed, so a value that rounds to non-zero takes the band's colour
    // away.
    currentColour = juce::roundToInt (value) != 0 ? juce::Colour (BandColours::bypassed) : bandColour;
    repaint();
}

void ChartPopUpFilterSettingsButton::forwardedClick()
{
    if (onClick)
        onClick();
}

void ChartPopUpFilterSettingsButton::resized()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    auto icon = LmtLafHelpers::createFilterShapePath (iconType, false);
    icon.applyTransform (icon.getTransformToScaleToFit (4.0f, 4.0f, w - 8.0f, h - 8.0f, true));

    drawnPath.clear();
    juce::PathStrokeType (2.125f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (drawnPath, icon);

    // The label goes in after the stroke, so its letters are filled shapes and not outlined ones.
    if (iconType <= 5 && slopeText.isNotEmpty())
        addFittedTextToPath (drawnPath, Fonts::latoBold().withHeight (10.0f), slopeText,
                             5.0f, 5.0f, w - 8.0f, h - 4.0f, juce::Justification::centred);
}

void ChartPopUpFilterSettingsButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Opacity is about 80 % pressed, full when hovered and 70 % otherwise.
    g.setColour (currentColour.withAlpha ((juce::uint8) (down ? 0xcc : (highlighted ? 0xff : 0xb2))));
    g.fillPath (drawnPath);
}
