/*
 * Handles a rotary knob's gestures itself instead of leaving press, drag and wheel to
 * juce::Slider. A press is sorted into reset, step jump or drag start; a drag works from an anchor
 * made of a value and a pointer position; the wheel works from the current value. These changes go
 * through setValue, whose valueChanged refreshes the value box, and typed text takes the way back
 * from the box into setValue. setup has to come before addToParent, which adds the captions that
 * setup builds.
 */
#include "panels/LmtFftSlider.h"
#include "core/constants/Fonts.h"

LmtFftSlider::LmtFftSlider()
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The angles run clockwise from the top: from 225 degrees, lower left, over the top to 495
    // degrees, lower right, a sweep of 270 degrees.
    setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);

    valueLabel.setFont (Fonts::latoRegular().withHeight (12.0f));
    valueLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xfff5f5dc));
    valueLabel.setColour (juce::Label::outlineColourId, juce::Colour (0xff000000));
    valueLabel.setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0xff000000));
    valueLabel.setColour (juce::Label::textColourId, juce::Colour (0xff181419));
    valueLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xff181419));
    valueLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xfff5f5dc));
    valueLabel.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff000000));
    valueLabel.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xfff5f5dc));
    valueLabel.setJustificationType (juce::Justification::centredBottom);
    valueLabel.setAlwaysOnTop (true);
    valueLabel.setOpaque (true);
    valueLabel.addListener (this);

    titleLabel.setFont (Fonts::latoRegular().withHeight (17.0f));
    titleLabel.setColour (juce::Label::textColourId, captionColour);
}

LmtFftSlider::~LmtFftSlider()
{
    valueLabel.removeListener (this);
}

void LmtFftSlider::setup (const juce::String& name, const juce::StringArray& captionTexts,
                          juce::NormalisableRange<double> range, float newDefault, float newFineFactor,
                          bool withValueLabel)
{
    titleLabel.setText (name, juce::dontSendNotification);
    showValueLabel = withValueLabel;
    fineFactor = newFineFactor;
    setNormalisableRange (range);
    defaultValue = newDefault;

    // Clearing deletes the captions of an earlier setup, so the new ones need addToParent again.
    captions.clear();
    const int n = captionTexts.size();

    for (int i = 0; i < n; ++i)
    {
        const auto start = (float) range.start, end = (float) range.end;
        // Captions are spread evenly by value: five over a range of 0 to 10 stand for 0, 2.5, 5,
        // 7.5 and 10. A single caption takes the start, which also avoids dividing by zero.
        const float value = n > 1 ? start + (end - start) / (float) (n - 1) * (float) i : start;
        auto* caption = captions.add (new LmtFftSliderLabel (this, captionTexts[i], value));
        caption->setColour (juce::Label::textColourId, captionColour);
        caption->setFont (Fonts::latoRegular().withHeight (11.0f));
    }
}

void LmtFftSlider::addToParent (juce::Component& parent)
{
    parent.addAndMakeVisible (titleLabel);

    for (auto* caption : captions)
        parent.addAndMakeVisible (caption);

    parent.addAndMakeVisible (this);

    if (showValueLabel)
    {
        refreshValueLabel();
        parent.addAndMakeVisible (valueLabel);
    }
}

int LmtFftSlider::modifiersWithoutButtons (const juce::ModifierKeys& mods) noexcept
{
    // A press carries its mouse button among the flags; without removing it no press would ever
    // equal a plain modifier value.
    return mods.getRawFlags() & ~juce::ModifierKeys::allMouseButtonModifiers;
}

bool LmtFftSlider::hitTest (int x, int y)
{
    // Only the circle as wide as the knob takes the mouse. In a 75 pixel square the point (5, 5)
    // lies about 46 from the centre, beyond the radius of 37.5, so it falls through to what is
    // behind.
    const auto radius = (float) getWidth() / 2.0f;
    return juce::Point<float> ((float) x, (float) y).getDistanceFrom ({ radius, (float) getHeight() / 2.0f }) <= radius;
}

void LmtFftSlider::mouseMove (const juce::MouseEvent& e)
{
    juce::Slider::mouseMove (e);
}

void LmtFftSlider::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);

    if (showValueLabel)
    {
        refreshValueLabel();
        valueLabel.setVisible (true);
    }
}

void LmtFftSlider::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    dragging = false;
    wheelActive = false;

    // A value being typed stays open; closing its editor hides the box.
    if (showValueLabel && ! valueLabel.isBeingEdited())
        valueLabel.setVisible (false);
}

void LmtFftSlider::mouseDown (const juce::MouseEvent& e)
{
    dragging = false;
    const auto mods = modifiersWithoutButtons (e.mods);

    // The reset is tested first, so with its modifier held a press on a step mark resets as well.
    if (mods == resetModifier)
    {
        clickHandled = true;
        setValue (defaultValue, juce::sendNotificationAsync);
    }
    else if (const auto mark = findMarkAt (e.position); juce::isPositiveAndBelow (mark, captions.size()))
    {
        clickHandled = true;
        setValue (captions[mark]->value, juce::sendNotificationSync);
    }
    else
    {
        // Only this branch sets an anchor; after the other two, clickHandled keeps mouseDrag from
        // using an old one.
        dragStartX = dragX = e.position.x;
        dragStartY = dragY = e.position.y;
        dragStartValue = getValue();
    }

    if (showValueLabel && ! valueLabel.isVisible())
    {
        refreshValueLabel();
        valueLabel.setVisible (true);
    }

    mouseIsDown = true;
    // Remembers the speed the anchor belongs to, for modifierKeysChanged to compare with.
    fineActive = mods == fineModifier;
    altActive = e.mods.isAltDown();
}

void LmtFftSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (clickHandled)
        return;

    dragging = true;
    dragX = e.position.x;
    dragY = e.position.y;

    if (e.position == e.mouseDownPosition)
        return;

    const auto scale = isFine (e.mods) ? (double) fineFactor : 1.0;
    // Counts from the anchor, not from the last value, so rounding to the interval does not add
    // up. From the middle, 50 pixels up give 0.5 + 50 * 0.004 = 0.7, or 0.52 with a fine factor of
    // 0.1. Pixels dragged past an end have to be dragged back before the knob moves again.
    const auto p = juce::jlimit (0.0, 1.0, valueToProportionOfLength (dragStartValue) + (double) (dragStartY - dragY) * 0.004 * scale);
    setValue (getRange().clipValue (proportionOfLengthToValue (p)), juce::sendNotificationSync);
}

void LmtFftSlider::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    wheelActive = false;
    clickHandled = false;
    mouseIsDown = false;
}

void LmtFftSlider::moveDragAnchorHere()
{
    dragStartValue = getValue();
    dragStartX = dragX;
    dragStartY = dragY;
}

void LmtFftSlider::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    if (! mouseIsDown || clickHandled)
        return;

    // The knob goes on from where it is, without a jump, at the new speed.
    const bool fine = isFine (mods), alt = mods.isAltDown();

    // Without a new anchor the whole distance since the press would be rescaled: 100 pixels are
    // 0.4 of the range at full speed but only 0.04 at a fine factor of 0.1.
    if (fine != fineActive || alt != altActive)
    {
        moveDragAnchorHere();
        fineActive = fine;
        altActive = alt;
    }
}

void LmtFftSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The framework may deliver one wheel event twice.
    if (e.eventTime == lastWheelEventTime)
        return;

    lastWheelEventTime = e.eventTime;

    if (mouseIsDown || e.mods.isAnyMouseButtonDown())
        return;

    wheelActive = true;
    // The axis that moved more counts, with the horizontal one negated.
    auto delta = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;

    if (wheel.isReversed)
        delta = -delta;

    const auto value = getValue();
    // A delta of 0.5 moves the knob by 0.075 of its range.
    const auto p = juce::jlimit (0.0, 1.0, valueToProportionOfLength (value) + 0.15 * (double) delta);
    auto change = proportionOfLengthToValue (p) - value;

    if (isFine (e.mods))
        change *= (double) fineFactor;

    // A wheel step moves at least one interval, so a small or fine step is not rounded away: with
    // an interval of 1, a change of 0.3 becomes 1. At the end of the range the change is zero and
    // nothing is set.
    if (change != 0.0)
        setValue (value + (change > 0.0 ? 1.0 : -1.0) * juce::jmax (std::abs (change), getInterval()), juce::sendNotificationSync);
}

void LmtFftSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! showValueLabel)
        return;

    // The editor opens with the box's text, so that has to be current first.
    refreshValueLabel();
    valueLabel.setVisible (true);
    valueLabel.showEditor();

    if (auto* editor = valueLabel.getCurrentTextEditor())
        editor->setJustification (juce::Justification::centred);
}

void LmtFftSlider::valueChanged()
{
    valueChangedFlag = true;

    if (showValueLabel)
        refreshValueLabel();
}

void LmtFftSlider::refreshValueLabel()
{
    valueLabel.setText (getTextFromValue (getValue()), juce::dontSendNotification);
}

void LmtFftSlider::labelTextChanged (juce::Label* label)
{
    // A text the box shows already was applied (or is the value's own).
    if (label == &valueLabel && valueLabel.getText() != getTextFromValue (getValue()))
        applyTypedText (valueLabel.getText());
}

void LmtFftSlider::applyTypedText (const juce::String& text)
{
    // setValue calls valueChanged before it returns even with an async notification, as only the
    // listeners are deferred. The flag therefore tells right after the call whether the value
    // moved.
    valueChangedFlag = false;
    setValue (getValueFromText (text), juce::sendNotificationAsync);

    // Nothing changed (refused, or the same value): show the value, not what was typed.
    if (! valueChangedFlag)
        refreshValueLabel();
}

// The typed text is taken from the editor as it closes, however it closes (Return, the
// keypad's Enter, a click elsewhere): closing it gives the pointer back to the knob, whose
// entry shows the current value's text in the box before the label would report the edit.
// Escape has put the old text back in the editor by now, which applies nothing.
void LmtFftSlider::editorHidden (juce::Label* label, juce::TextEditor& editor)
{
    if (label != &valueLabel)
        return;

    const auto typed = editor.getText();

    if (typed != getTextFromValue (getValue()))
        applyTypedText (typed);

    // The box is a child of the knob's parent, so a pointer resting on the box does not count as
    // over the knob.
    if (! isMouseOver (true))
        valueLabel.setVisible (false);
}
