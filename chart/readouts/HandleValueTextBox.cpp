/*
 * Turns drags on a band's value field into published parameter values and draws the field's text.
 * A press opens a change gesture and starts the drag at the stored parameter value; each drag
 * event then yields a value that applyValue() sends on, and the release sends the stored value
 * once more before the gesture closes. For the EQ and passive bands setActive (true) has to come
 * before the drag, because it captures the other values that go out with the dragged one. The
 * active, dimmed, bypassed and enabled states meet in one opacity factor.
 */
#include "chart/readouts/HandleValueTextBox.h"

#include "chart/BandIdentities.h"
#include "chart/handles/ChartHandle.h"
#include "chart/readouts/ChartTextBox.h"
#include "core/ParameterTables.h"
#include "core/ValueRanges.h"
#include "core/constants/Fonts.h"
#include "core/constants/Palette.h"
#include "widgets/KvSlider.h"
#include "widgets/TypedValueEditor.h"

namespace
{
    constexpr float fontHeight = 15.0f;
    const juce::Colour labelTextColour { 0xffe8e8e8 };

    // An index that is neither the frequency nor the gain counts as the Q axis. A value the band
    // lacks is passed as -1, which matches no real parameter.
    int axisOf (int own, int frequencyIndex, int gainIndex) noexcept
    {
        return own == frequencyIndex ? HandleValueTextBox::frequencyAxis
             : own == gainIndex      ? HandleValueTextBox::gainAxis
                                     : HandleValueTextBox::qAxis;
    }

    bool isSteppedFrequencyIndex (int index) noexcept
    {
        switch (index)
        {
            case PUL_L_LO_FREQUENCY: case PUL_R_LO_FREQUENCY:
            case PUL_L_HI_BOOST_FREQUENCY: case PUL_R_HI_BOOST_FREQUENCY:
            case PUL_L_HI_CUT_FREQUENCY: case PUL_R_HI_CUT_FREQUENCY:
                return true;
            default:
                return false;
        }
    }
}

// The minimum, maximum and drag are built from the range, so the range must stay declared before
// them in the class. The maximum is never below the range's start.
HandleValueTextBox::HandleValueTextBox (KvParamsManager& p, int own, ChartHandle* h, int f, int g, int qi, int mask)
    : params (p),
      handle (h),
      ownIndex (own), frequencyIndex (f), gainIndex (g), qIndex (qi),
      axis (axisOf (own, f, g)),
      sectionMask (mask),
      range (parameterRangeFor (own, true)),
      minimum ((float) range.start),
      maximum ((float) juce::jmax (range.start, range.end)),
      fineModifier (KvSlider::fineModifierForWrapper()),
      drag (range, minimum, maximum),
      steppedFrequency (isSteppedFrequencyIndex (own)),
      bandColour (bandColourFor (mask)),
      textColour (Palette::foreground),
      gesture (p, nullptr, own)
{
    setInterceptsMouseClicks (false, false);
    // A single click does not edit, a double click does, and the last argument makes the label
    // drop typed text when the editor loses focus.
    setEditable (false, true, true);
    setColour (juce::Label::textColourId, labelTextColour);
    setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);

    // The hint names the field's parameter; leaving clears it unless another control wrote
    // its own meanwhile.
    onHover = [this] (bool shown)
    {
        if (shown)
            params.setNonAutomatableParam (nullptr, AUTOMATABLE_PARAM_ID, ownIndex);
        else if ((int) params.getNonAutomatableParam (AUTOMATABLE_PARAM_ID) == ownIndex)
            params.setNonAutomatableParam (nullptr, AUTOMATABLE_PARAM_ID, -1);
    };
}

HandleValueTextBox::~HandleValueTextBox()
{
    // A field destroyed while active still clears its hint, and a pointer left in unbounded
    // movement is returned to normal.
    if (hintShown)
        onHover (false);

    rebaseDrag();
}

// An index outside the parameter list, such as -1 for a value the band lacks, reads as 0.
float HandleValueTextBox::parameterValue (int index) const
{
    return juce::isPositiveAndBelow (index, params.getNumAutomatableParams()) ? params.getAutomatableParam (index) : 0.0f;
}

//==============================================================================
float HandleValueTextBox::textAlphaFactor (bool isBypassed, bool isDimmed, bool isActive, float base, bool enabled) noexcept
{
    // The first state that holds decides: a disabled field in a bypassed band gets 0.3, not 0.4.
    // The base alpha counts only in the last case, so an inactive field with base 0.5 ends at
    // 0.35.
    if (! enabled)
        return 0.3f;

    if (isBypassed)
        return 0.4f;

    if (isDimmed)
        return 0.35f;

    return (isActive ? 1.0f : 0.7f) * base;
}

void HandleValueTextBox::updateTextColour (float newBaseAlpha)
{
    baseAlpha = newBaseAlpha;
    const auto factor = textAlphaFactor (bypassed, dimmed, active, baseAlpha, isEnabled());
    const auto colour = bypassed ? Palette::foreground : bandColour;
    // The factor scales the colour's own alpha: 255 at 0.4 gives 102. The cap at 255 is needed
    // before the narrowing cast, since a base alpha of 1.2 would give 306 and wrap to 50.
    textColour = colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt ((float) colour.getAlpha() * factor)));
    repaint();
}

void HandleValueTextBox::recolour()
{
    updateTextColour (baseAlpha);
}

void HandleValueTextBox::updateFont (bool isItalic)
{
    italic = isItalic;
    // Italic wins over bold, so an active italic field does not turn bold.
    const auto& face = italic ? Fonts::latoItalic() : active ? Fonts::latoBold() : Fonts::latoRegular();
    const auto styled = face.withHeight (fontHeight);

    if (getFont() != styled)
        setFont (styled);
}

void HandleValueTextBox::setActive (bool isActive)
{
    // Captured only on the step from inactive to active; a repeated setActive (true) during a drag
    // keeps the values it started with.
    if (isActive && ! active)
    {
        // The band's other two values, which a drag of this field publishes with its own.
        if (axis != frequencyAxis && frequencyIndex >= 0)  capturedFrequency = parameterValue (frequencyIndex);
        if (axis != gainAxis && gainIndex >= 0)            capturedGain = parameterValue (gainIndex);
        if (axis != qAxis && qIndex >= 0)                  capturedQ = parameterValue (qIndex);
    }

    // hintShown makes onHover run once per change, and tells the destructor whether a hint is
    // still up.
    if (isActive != hintShown)
    {
        hintShown = isActive;
        onHover (isActive);
    }

    // Set before the two calls below, as the colour and the font both read it.
    active = isActive;
    recolour();
    updateFont (italic);
    repaint();
}

void HandleValueTextBox::setDimmed (bool isDimmed)
{
    dimmed = isDimmed;
    recolour();
}

void HandleValueTextBox::setBypassed (bool isBypassed)
{
    bypassed = isBypassed;
    recolour();
}

// The opacity depends on isEnabled(), so the colour is worked out again whenever that changes.
void HandleValueTextBox::enablementChanged()
{
    recolour();
}

void HandleValueTextBox::setValueText (const juce::String& text)
{
    setText (text, juce::dontSendNotification);
}

void HandleValueTextBox::setLimits (float newMinimum, float newMaximum)
{
    minimum = newMinimum;
    // Crossed limits collapse to the minimum: 3 and -3 give 3 for both. The drag holds limits of
    // its own and has to be told as well.
    maximum = juce::jmax (newMinimum, newMaximum);
    drag.setLimits (minimum, maximum);
}

//==============================================================================
void HandleValueTextBox::applyValue (float v)
{
    juce::var message;

    // The switch folds a right-channel mask onto its left one, so one case serves both channels,
    // while the message still carries the field's own mask.
    switch (SectionMasks::leftMaskOf (sectionMask))
    {
        case SectionMasks::hpf:
            // The resonance sent along is read at this moment, not captured when the field became
            // active.
            if (axis == frequencyAxis)
                message = makeHandleDragMessage (sectionMask, v, parameterValue (qIndex));
            else if (axis == qAxis)
                params.setAutomatableParam (nullptr, ownIndex, v);
            break;

        case SectionMasks::lpf:
            if (axis == frequencyAxis)
                message = makeHandleDragMessage (sectionMask, v);
            break;

        case SectionMasks::eq1: case SectionMasks::eq2: case SectionMasks::eq3: case SectionMasks::eq4:
        case SectionMasks::hiBoost:
            // The field's own axis takes the new value and the other two their captured ones, so a
            // gain drag sends captured frequency, new gain, captured Q.
            message = makeHandleDragMessage (sectionMask, axis == frequencyAxis ? v : capturedFrequency,
                                             axis == gainAxis ? v : capturedGain, axis == qAxis ? v : capturedQ);
            break;

        case SectionMasks::loBoost: case SectionMasks::loCut: case SectionMasks::hiCut:
            // These bands send two values and have no Q, so a Q-axis field publishes nothing here.
            if (axis != qAxis)
                message = makeHandleDragMessage (sectionMask, axis == frequencyAxis ? v : capturedFrequency,
                                                 axis == gainAxis ? v : capturedGain);
            break;

        default:
            break;
    }

    // The message is still void when the axis has no case above or the value was set directly;
    // nothing is sent then.
    if (! message.isVoid())
        params.setNonAutomatableParam (nullptr, HANDLE_XYQ_DRAG, message);
}

void HandleValueTextBox::writeInOwnGesture (int index, float value)
{
    KvAutomatableGesture (params, nullptr, index).setAsGesture (value);
}

//==============================================================================
void HandleValueTextBox::mouseDown (const juce::MouseEvent& e)
{
    // Opened before any value can change, so the whole drag up to mouseUp() is one gesture.
    gesture.begin();

    if (handle != nullptr)
        handle->setAuditionTimer (true);

    // The drag starts from the parameter, not from the rounded text on show.
    drag.begin (parameterValue (ownIndex), e.position);
}

void HandleValueTextBox::mouseDrag (const juce::MouseEvent& e)
{
    dragValue (e);
}

void HandleValueTextBox::dragValue (const juce::MouseEvent& e)
{
    if (skipNextDrag)
    {
        skipNextDrag = false;
        return;
    }

    const auto fine = e.mods.testFlags (fineModifier);

    // A fine drag may run past the screen's edge.
    if (fine)
        e.source.enableUnboundedMouseMovement (true);

    const auto v = drag.dragTo (e.position, fine);

    // A stepped frequency hands its dragged value to the read-out box before it is published.
    if (steppedFrequency && owner != nullptr)
        owner->showValue (v);

    applyValue (v);
}

void HandleValueTextBox::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    // The next drag event still holds the old mode: dropped, and the drag goes on from the
    // current value where the pointer is.
    skipNextDrag = true;

    // With the fine key now down, the test stops before rebaseDrag(), so unbounded movement is
    // left alone and the drag restarts at its last position. With the key up, rebaseDrag() does
    // the work, and the last position serves only if no pointer was unbounded.
    if (mods.testFlags (fineModifier) || ! rebaseDrag())
        drag.rebase (drag.getLastPosition());
}

bool HandleValueTextBox::rebaseDrag()
{
    bool any = false;

    for (auto source : juce::Desktop::getInstance().getMouseSources())
    {
        if (! source.isUnboundedMouseMovementEnabled())
            continue;

        any = true;
        // The position is read only after unbounded movement is off. The drag restarts from that
        // point and the pointer is put on it, so the next movement does not make the value jump.
        source.enableUnboundedMouseMovement (false);
        const auto screen = source.getScreenPosition();
        drag.rebase (getLocalPoint (nullptr, screen));
        source.setScreenPosition (screen);
    }

    return any;
}

void HandleValueTextBox::mouseUp (const juce::MouseEvent&)
{
    if (handle != nullptr)
        handle->setAuditionTimer (false);

    rebaseDrag();
    // Sends the value the parameter now holds, not the last dragged one, and does so before the
    // gesture ends.
    applyValue (parameterValue (ownIndex));
    gesture.end();
}

//==============================================================================
juce::TextEditor* HandleValueTextBox::createEditorComponent()
{
    // The label takes ownership of the returned editor.
    auto* textEditor = new TypedValueEditor (getName());
    textEditor->applyFontToAllText (getLookAndFeel().getLabelFont (*this));
    copyAllExplicitColoursTo (*textEditor);

    // Set after the label's explicit colours are copied, so that these win.
    for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                     juce::TextEditor::focusedOutlineColourId, juce::TextEditor::shadowColourId })
        textEditor->setColour (id, juce::Colours::transparentBlack);

    textEditor->setColour (juce::TextEditor::textColourId, labelTextColour);
    textEditor->setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffa9ccdb));
    textEditor->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::black);
    textEditor->setJustification (juce::Justification::centred);
    return textEditor;
}

void HandleValueTextBox::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::Label::backgroundColourId));

    // While editing, the child editor shows the text; drawing it here too would put one over the
    // other.
    if (isBeingEdited())
        return;

    const auto shown = getFont();
    const auto area = getBorderSize().subtractedFrom (getLocalBounds());
    g.setColour (textColour);
    g.setFont (shown);
    // As many lines as fit at full font height, but at least one: a 40 pixel area with the 15
    // pixel font gives 2, a 12 pixel one still 1.
    g.drawFittedText (getText(), area, getJustificationType(),
                      juce::jmax (1, (int) ((float) area.getHeight() / shown.getHeight())), getMinimumHorizontalScale());
}
