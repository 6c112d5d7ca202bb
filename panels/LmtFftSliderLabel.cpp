/*
 * Passes a caption's stored step value to its knob on a press, with synchronous notification, or
 * does nothing without value or owner.
 */
#include "panels/LmtFftSliderLabel.h"
#include "panels/LmtFftSlider.h"

LmtFftSliderLabel::LmtFftSliderLabel (LmtFftSlider* o, const juce::String& text, double stepValue)
    : juce::Label ({}, text),
      hasValue (true),
      value (stepValue),
      owner (o)
{
}

void LmtFftSliderLabel::mouseDown (const juce::MouseEvent&)
{
    if (hasValue && owner != nullptr)
        owner->setValue (value, juce::sendNotificationSync);
}
