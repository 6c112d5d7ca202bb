/*
 * Keeps one parameter's slider value, label text and dial path in step. Drags reach the parameter
 * through the gesture callbacks, typed text through setValueInGesture, and wheel steps through the
 * base slider. Values reported by the parameter manager are set silently, which bypasses the
 * slider's listeners, so those paths refresh the label and icon themselves. The manager is not
 * owned: it must not be null and must outlive the slider, whose destructor unregisters from it.
 */
#include "panels/HeaderMasterSlider.h"
#include "core/ParameterTables.h"
#include "core/ValueRanges.h"
#include "core/constants/Palette.h"
#include "panels/ValueTextParser.h"

namespace
{
    // The foreground grey at alpha 0x99, while the pointer is elsewhere.
    constexpr juce::uint32 dimmedText = 0x99a0a0a0;
}

HeaderMasterSlider::HeaderMasterSlider (KvParamsManager* p, int index)
    : params (p),
      paramIndex (index),
      editingTextColour (Palette::foreground),
      gesture (*p, static_cast<AutomatableParamListener*> (this), index)
{
    setHint (params, AUTOMATABLE_PARAM_ID, paramIndex);
    setMouseDragSensitivity (250);

    textFromValueFunction = parameterTextFunctionFor (params, paramIndex);
    range = parameterRangeFor (paramIndex);
    setNormalisableRange (range);

    valueLabel.setColour (juce::Label::textColourId, juce::Colour (dimmedText));
    valueLabel.setColour (juce::Label::textWhenEditingColourId, editingTextColour);

    for (auto id : { juce::Label::backgroundColourId, juce::Label::outlineColourId,
                     juce::Label::backgroundWhenEditingColourId, juce::Label::outlineWhenEditingColourId })
        valueLabel.setColour (id, juce::Colour (0x00000000));

    setTextValueSuffix (parameterUnitFor (paramIndex));
    valueLabel.setFont (juce::Font (17.5f));
    valueLabel.setJustificationType (juce::Justification::centred);
    // The last argument keeps the typed text when the editor loses focus, instead of discarding
    // it.
    valueLabel.setEditable (false, true, false);
    valueLabel.addListener (this);
    // Clicks on the text land on the slider, so a drag can start there; mouseDoubleClick therefore
    // has to open the editor itself.
    valueLabel.setInterceptsMouseClicks (false, false);
    setRepaintsOnMouseActivity (true);
    valueLabel.onEditorShow = [this]
    {
        if (auto* editor = valueLabel.getCurrentTextEditor())
            editor->setJustification (juce::Justification::centred);
    };

    addListener (this);
    addAndMakeVisible (valueLabel);
    params->addAutomatableListener (this, paramIndex);

    onDragStart = [this] { gesture.begin(); };
    onValueChange = [this] { gesture.set ((float) getValue()); };
    onDragEnd = [this] { gesture.end(); };
}

HeaderMasterSlider::~HeaderMasterSlider()
{
    // Closes a gesture still open when the slider is deleted during a drag.
    gesture.end();
    params->removeAutomatableListener (this, paramIndex);
    valueLabel.removeListener (this);
}

void HeaderMasterSlider::automatableParamChanged (int index, float value)
{
    if (index != paramIndex)
        return;

    // Silent, so that onValueChange does not send the manager's own value back as an edit.
    setValue (value, juce::dontSendNotification);
    sliderValueChanged (this);
}

void HeaderMasterSlider::sliderValueChanged (juce::Slider*)
{
    valueLabel.setText (valueText (getValue()), juce::dontSendNotification);
    updateIcon ((float) getValue());
}

void HeaderMasterSlider::setValueInGesture (float value)
{
    setValue (value, juce::dontSendNotification);
    updateIcon (value);
    valueLabel.setText (valueText (value), juce::dontSendNotification);
    commitValueAsGesture();
}

void HeaderMasterSlider::labelTextChanged (juce::Label*)
{
    auto text = valueLabel.getText().trim();

    if (parseValueText (text, getTextValueSuffix()))
    {
        // Snapping comes before the comparison, so text that lands on the current value opens no
        // gesture and is just rewritten below, like refused text.
        const auto v = (float) range.snapToLegalValue ((double) (float) text.getDoubleValue());

        if (v != (float) getValue())
        {
            setValueInGesture (v);
            return;
        }
    }

    valueLabel.setText (valueText (getValue()), juce::dontSendNotification);
}

void HeaderMasterSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    latchResetModifier (e.mods);

    if (isRepeatedWheelEvent (e))
        return;

    // With a button held a drag may have a gesture open, and a wheel step must not fall inside it.
    if (range.end <= range.start || e.mods.isAnyMouseButtonDown())
        return;

    // Passing false commits the typed text through labelTextChanged, so its value is set before
    // the step is worked out.
    if (valueLabel.isBeingEdited())
        valueLabel.hideEditor (false);

    if (const auto target = wheelStepTarget (e, wheel, range.interval))
        setValueAsWheelStep (*target);
}

void HeaderMasterSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    valueLabel.showEditor();
}

void HeaderMasterSlider::mouseEnter (const juce::MouseEvent& e)
{
    valueLabel.setColour (juce::Label::textColourId, Palette::foreground);
    KvSlider::mouseEnter (e);
}

void HeaderMasterSlider::mouseExit (const juce::MouseEvent& e)
{
    valueLabel.setColour (juce::Label::textColourId, juce::Colour (dimmedText));
    KvSlider::mouseExit (e);
}

void HeaderMasterSlider::paint (juce::Graphics& g)
{
    g.setColour (isMouseOverOrDragging() ? Palette::foreground : juce::Colour (dimmedText));
    g.fillPath (icon);
}

void HeaderMasterSlider::resized()
{
    // The dial's outer edge lies at 0.85 * height + 1.25, which is 31 at a height of 35; a taller
    // slider would draw it under the text.
    valueLabel.setBounds (31, 0, getWidth() - 31, getHeight());
    valueLabel.setFont (juce::Font (17.5f));
    valueLabel.setText (valueText (getValue()), juce::dontSendNotification);
    updateIcon ((float) getValue());
    repaint();
}

void HeaderMasterSlider::updateIcon (float v)
{
    constexpr float pi = juce::MathConstants<float>::pi, twoPi = juce::MathConstants<float>::twoPi;
    const float c = (float) getHeight() * 0.5f;
    const float r = c * 0.7f;

    icon.clear();

    juce::Path arc;
    // The arc spans 154.5 degrees on either side of the top, slightly more than the needle's turn
    // for 10 dB.
    arc.addCentredArc (c, c, r, r, 0.0f, 3.586128f, 8.980243f, true);
    juce::PathStrokeType (2.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (icon, arc);

    const float g = r - 2.5f;

    // The asin below needs an argument under 1. At a height of 8, g is 0.3 and only the arc is
    // drawn; at 9 it is 0.65 and the needle fits.
    if (g <= 0.625f)
        return;

    // Half the angle of the needle's tip, which makes it as wide at the rim as at the centre
    // (1.25), where a half circle rounds it off.
    const float a = std::asin (0.625f / g);
    juce::Path needle;
    needle.addCentredArc (c, c, g, g, 0.0f, twoPi - a, twoPi + a, true);
    needle.lineTo (c + 0.625f, c);
    needle.addCentredArc (c, c, 0.625f, 0.625f, 0.0f, pi / 2.0f, 3.0f * pi / 2.0f, false);
    needle.closeSubPath();
    icon.addPath (needle);

    if (juce::approximatelyEqual (v, 0.0f))
        return;

    // At +5 theta is 1.335 rad (76.5 degrees) clockwise; at -5 the turn is 2 pi - 1.335, the same
    // angle to the left. The wedge fills the space between the upright and the turned needle.
    const float theta = std::abs (v) * radiansPerUnit;
    const float turn = v > 0.0f ? theta : twoPi - theta;
    icon.addPath (needle, juce::AffineTransform::rotation (turn, c, c));

    if (v > 0.0f)
        icon.addPieSegment (c - g, c - g, 2.0f * g, 2.0f * g, 0.0f, theta, 0.0f);
    else
        icon.addPieSegment (c - g, c - g, 2.0f * g, 2.0f * g, twoPi - theta, twoPi, 0.0f);
}
