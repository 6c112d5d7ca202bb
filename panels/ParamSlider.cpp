/*
 * Edits one automatable parameter through a text box that is turned like a knob. Drags and wheel
 * steps move a value on the continuous range, and settle brings it onto the stepped range when a
 * drag or a grouped wheel burst ends; typed text is snapped at once. Most knobs write the value in
 * a parameter gesture, while those for which isPassiveFrequencyKnob holds send a drag message.
 * Changes from elsewhere return through the two listener callbacks, which set the value without
 * notification so that it is not written out again.
 */
#include "panels/ParamSlider.h"
#include "chart/BandIdentities.h"
#include "core/ParameterTables.h"
#include "core/ValueRanges.h"
#include "core/constants/Fonts.h"
#include "core/constants/Palette.h"
#include "panels/ValueTextParser.h"
#include "widgets/LmtLafHelpers.h"

namespace
{
    constexpr float fontHeight = 17.5f;
    // A press released sooner than this never solos the band, because mouseUp stops the timer
    // first.
    constexpr int auditionDelayMs = 200;

    // On these knobs "wide" is the start of the range and "sharp" the end; labelTextChanged relies
    // on that.
    bool isQKnob (int index) noexcept
    {
        switch (index)
        {
            case EQ1_L_BANDWIDTH: case EQ1_R_BANDWIDTH: case EQ2_L_BANDWIDTH: case EQ2_R_BANDWIDTH:
            case EQ3_L_BANDWIDTH: case EQ3_R_BANDWIDTH: case EQ4_L_BANDWIDTH: case EQ4_R_BANDWIDTH:
                return true;
            default:
                return false;
        }
    }

    // The range runs the other way here: "wide" is the end and "sharp" the start.
    bool isHiBoostBandwidthKnob (int index) noexcept
    {
        return index == PUL_L_HI_BOOST_BANDWIDTH || index == PUL_R_HI_BOOST_BANDWIDTH;
    }

    // A result of -1 means no lock, and clampToGainLimits then leaves the value as it is.
    int lockParameterFor (int index) noexcept
    {
        switch (index)
        {
            case EQ1_L_GAIN: case EQ1_R_GAIN:   return EQ1_LOCK;
            case EQ2_L_GAIN: case EQ2_R_GAIN:   return EQ2_LOCK;
            case EQ3_L_GAIN: case EQ3_R_GAIN:   return EQ3_LOCK;
            case EQ4_L_GAIN: case EQ4_R_GAIN:   return EQ4_LOCK;
            default:                            return -1;
        }
    }

    // The knobs whose burst of wheel steps settles on a step only once it ends, and the
    // scale that tells a value between two of the unit's steps from one on a step.
    struct WheelSettling
    {
        bool grouped;
        // Two values count as the same step if they round alike after scaling. At 10, a value of
        // 33.04 is on the step 33 (both give 330) and 33.06 is off it (331); at 0.01, 10040 still
        // passes for 10000 and 10060 does not.
        float stepTestScale;
    };

    WheelSettling wheelSettlingFor (int index) noexcept
    {
        switch (index)
        {
            case EQ2_L_FREQUENCY: case EQ2_R_FREQUENCY:                     return { true, 1.0f };
            case PUL_L_LO_FREQUENCY: case PUL_R_LO_FREQUENCY:               return { true, 10.0f };
            case PUL_L_HI_BOOST_FREQUENCY: case PUL_R_HI_BOOST_FREQUENCY:
            case PUL_L_HI_CUT_FREQUENCY: case PUL_R_HI_CUT_FREQUENCY:       return { true, 0.01f };
            default:                                                        return { false, 1.0f };
        }
    }

    // Relies on the parameter order: left indices are odd and the right one follows directly, as
    // makeDragMessage also assumes when it adds 1.
    bool isRightChannelIndex (int index) noexcept   { return index % 2 == 0; }
}

//==============================================================================
ParamSlider::PrmSliderLabel::PrmSliderLabel()
    : font (Fonts::latoRegular().withHeight (fontHeight))
{
}

void ParamSlider::PrmSliderLabel::setStyle (bool isHovered, bool isDimmed, bool isOffStep)
{
    hovered = isHovered;
    dimmed = isDimmed;
    offStep = isOffStep;

    // Dimmed is tested first, so while AUTO Q is on neither the pointer nor an off-step value
    // changes the look.
    if (dimmed)
    {
        font = Fonts::latoRegular();
        textAlpha = 0.4f;
    }
    else if (hovered)
    {
        font = offStep ? Fonts::latoItalic() : Fonts::latoBold();
        textAlpha = offStep ? 0.65f : 1.0f;
    }
    else
    {
        font = offStep ? Fonts::latoItalic() : Fonts::latoRegular();
        // The two factors multiply: an off-step text without the pointer is drawn at 0.65 * 0.75,
        // about 0.49.
        textAlpha = (offStep ? 0.65f : 1.0f) * 0.75f;
    }

    // Each branch picked a fresh font, so the height has to be set again.
    font = font.withHeight (fontHeight);
    repaint();
}

void ParamSlider::PrmSliderLabel::paint (juce::Graphics& g)
{
    // The open editor shows the text itself; painting here too would double it.
    if (isBeingEdited())
        return;

    const auto area = getBorderSize().subtractedFrom (getLocalBounds()).toFloat();
    g.setColour (findColour (juce::Label::textColourId).withMultipliedAlpha (textAlpha));

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, getText(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          juce::Justification::centred, 1, getMinimumHorizontalScale());

    // At small scales the two bars of "=" lie less than two pixels apart: the text moves so
    // that the upper bar starts on a whole pixel of the window, which keeps the row between
    // the bars clear (else they merge into one grey block). Other texts sit on the baseline.
    auto snapY = area.getCentreY() - 0.5f * font.getHeight() + font.getAscent();

    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        if (glyphs.getGlyph (i).getCharacter() == '=')
        {
            juce::Path bars;
            glyphs.getGlyph (i).createPath (bars);
            snapY = bars.getBounds().getY();
            break;
        }
    }

    juce::Path text;
    glyphs.createPath (text);
    g.fillPath (text, juce::AffineTransform::translation (0.0f, LmtLafHelpers::offsetToPixelRow (*this, snapY)));
}

//==============================================================================
ParamSlider::AuditionStruct::AuditionStruct (KvParamsManager& p, int index, int b)
    : params (p), parameterIndex (index), band (b)
{
}

void ParamSlider::AuditionStruct::timerCallback()
{
    // Fires once per press; a juce::Timer would otherwise repeat.
    stopTimer();

    // The option is read when the delay has passed, not at the press, so a change in between
    // counts.
    if (band < 0 || ! (bool) params.getNonAutomatableParam (AUDITING_OPTION))
        return;

    const bool right = isRightChannelIndex (parameterIndex);
    params.setNonAutomatableParam (nullptr, right ? FILTER_AUDITION_RIGHT : FILTER_AUDITION_LEFT, band);

    // With EQ_MODE at 0 the other channel gets the same band; in any other mode only the knob's
    // own channel is set.
    if (params.getAutomatableParam (EQ_MODE) < 0.5f)
        params.setNonAutomatableParam (nullptr, right ? FILTER_AUDITION_LEFT : FILTER_AUDITION_RIGHT, band);
}

//==============================================================================
int ParamSlider::autoQParameterFor (int index)
{
    switch (index)
    {
        case EQ1_L_BANDWIDTH:   return EQ1_L_AUTOQ;
        case EQ1_R_BANDWIDTH:   return EQ1_R_AUTOQ;
        case EQ2_L_BANDWIDTH:   return EQ2_L_AUTOQ;
        case EQ2_R_BANDWIDTH:   return EQ2_R_AUTOQ;
        case EQ3_L_BANDWIDTH:   return EQ3_L_AUTOQ;
        case EQ3_R_BANDWIDTH:   return EQ3_R_AUTOQ;
        case EQ4_L_BANDWIDTH:   return EQ4_L_AUTOQ;
        case EQ4_R_BANDWIDTH:   return EQ4_R_AUTOQ;
        default:                return -1;
    }
}

ParamSlider::ParamSlider (KvParamsManager& p, int index, juce::Colour colour)
    : params (p),
      parameterIndex (index),
      sectionMask (parameterSectionMaskFor (index)),
      bypassIndex (bypassParameterForSection (sectionMask)),
      autoQIndex (autoQParameterFor (index)),
      lockIndex (lockParameterFor (index)),
      unitTextFunction (parameterUnitTextFunctionFor (index)),
      bandColour (colour),
      steppedRange (parameterRangeFor (index, false)),
      continuousRange (parameterRangeFor (index, true)),
      defaultValue (index <= SNAPSHOT ? defaultValueFor (index) : 0.0f),
      gesture (p, static_cast<AutomatableParamListener*> (this), index)
{
    setHint (&params, AUTOMATABLE_PARAM_ID, parameterIndex);

    textFromValueFunction = parameterTextFunctionFor (&params, parameterIndex);
    // The knob turns on the continuous range, so a slow drag can pass between two steps;
    // steppedRange is applied in settle and to typed values.
    setNormalisableRange (continuousRange);
    setMouseDragSensitivity (250);

    const auto settling = wheelSettlingFor (parameterIndex);
    stepTestScale = settling.stepTestScale;

    if (settling.grouped)
    {
        wheelGesture = std::make_unique<KvMouseWheelWaitableEvent> (1000);
        wheelGesture->onBegin = [] {};
        // The settled value still belongs to the burst's parameter gesture, which ends with it.
        wheelGesture->onEnd = [this]
        {
            settle();
            finishWheelGesture();
        };
    }

    label.setColour (juce::Label::textWhenEditingColourId, bandColour);
    label.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0x00000000));
    label.setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0x00000000));

    // The slider's own double click is off because a double click opens the label's editor.
    setDoubleClickReturnValue (false, defaultValue, (juce::ModifierKeys::Flags) resetModifier);
    setTextValueSuffix (parameterUnitFor (parameterIndex));

    label.setFont (Fonts::latoRegular().withHeight (fontHeight));
    label.setJustificationType (juce::Justification::centred);
    // Opens on a double click only, and losing the focus keeps what was typed.
    label.setEditable (false, true, false);
    label.onEditorShow = [this]
    {
        if (auto* editor = label.getCurrentTextEditor())
            editor->setJustification (juce::Justification::centred);
    };
    label.addListener (this);
    // The label covers the whole knob and receives the mouse first, so its events, and those of
    // its children, are passed on to the knob's handlers. Without this neither drag nor wheel
    // would work over the text.
    label.addMouseListener (this, true);

    addListener (this);
    addAndMakeVisible (label);

    params.addAutomatableListener (this, bypassIndex);
    params.addAutomatableListener (this, parameterIndex);

    if (autoQIndex >= 0)
        params.addAutomatableListener (this, autoQIndex);

    if (lockIndex >= 0)
        params.addAutomatableListener (this, lockIndex);

    onDragStart = [this] { gesture.begin(); };
    onDragEnd = [this] { gesture.end(); };

    if (isPassiveFrequencyKnob())
    {
        // No gesture.set here: the new frequency travels as a message, together with the other
        // values of its section.
        onValueChange = [this] { params.setNonAutomatableParam (this, HANDLE_XYQ_DRAG, makeDragMessage()); };
        params.addNonAutomatableListener (this, HANDLE_XYQ_DRAG, true);
    }
    else
    {
        // The store keeps the nearest of the unit's steps: the text is that value's, as the
        // chart, the host and saved states show it, not the pointer's in-between value.
        onValueChange = [this]
        {
            gesture.set ((float) getValue());
            label.setText (valueText (params.getAutomatableParam (parameterIndex)), juce::dontSendNotification);
        };
    }
}

ParamSlider::~ParamSlider()
{
    // Closing the editor (or the box) while the knob is held must not leave the band
    // soloed, nor the gesture open.
    if (mouseHeld && audition != nullptr)
        stopAudition();

    gesture.end();

    params.removeAutomatableListener (this, bypassIndex);
    params.removeAutomatableListener (this, parameterIndex);
    params.removeAutomatableListener (this, autoQIndex);
    params.removeAutomatableListener (this, lockIndex);
    params.removeNonAutomatableListener (this, HANDLE_XYQ_DRAG);

    label.removeMouseListener (this);
    label.removeListener (this);
    audition.reset();
    // Its callbacks use this object, so it goes while the members they need still exist.
    wheelGesture.reset();
}

void ParamSlider::setAuditionBand (int band)
{
    if (band == -1)
        audition.reset();
    else
        audition = std::make_unique<AuditionStruct> (params, parameterIndex, band);
}

void ParamSlider::setGainLimits (float lower, float upper)
{
    gainLower = lower;
    gainUpper = upper;
    hasGainLimits = true;
}

float ParamSlider::clampToGainLimits (float value) const noexcept
{
    // The limits count only on a knob with a lock parameter. A crossed pair is ignored, since
    // jlimit needs the lower bound not to exceed the upper. With limits of -6 and 6, a value of 9
    // becomes 6.
    if (! hasGainLimits || lockIndex < 0 || gainUpper < gainLower)
        return value;

    return juce::jlimit (gainLower, gainUpper, value);
}

double ParamSlider::snapValue (double attemptedValue, juce::Slider::DragMode mode)
{
    // juce::Slider passes values from the mouse through here, so a drag stops at the gain limits.
    return clampToGainLimits ((float) KvSlider::snapValue (attemptedValue, mode));
}

//==============================================================================
void ParamSlider::restyle()
{
    label.setStyle (hovered, autoQOn, label.isOffStep());
}

void ParamSlider::showOffStepText (float value)
{
    const auto snapped = (float) steppedRange.snapToLegalValue (value);
    // Compares rounded numbers instead of the floats, which would differ by tiny amounts even on a
    // step.
    const bool offStep = juce::roundToInt (stepTestScale * value) != juce::roundToInt (stepTestScale * snapped);
    label.setText (unitTextFunction (value, offStep), juce::dontSendNotification);
    label.setStyle (hovered, autoQOn, offStep);
}

void ParamSlider::refreshText()
{
    // Only such a knob, and only under the pointer, shows a value between steps; otherwise the
    // usual value text is used.
    if (isPassiveFrequencyKnob() && isMouseOverOrDragging (true))
        showOffStepText ((float) getValue());
    else
        label.setText (valueText (getValue()), juce::dontSendNotification);
}

void ParamSlider::settle()
{
    const auto v = (float) steppedRange.snapToLegalValue (getValue());
    // Set without notification, so this alone writes nothing. The knobs that send messages
    // therefore call onValueChange below, which makes the settled value the last one sent.
    setValue (v, juce::dontSendNotification);
    label.setText (valueText (v), juce::dontSendNotification);
    label.setStyle (hovered, autoQOn, false);

    if (isPassiveFrequencyKnob() && onValueChange)
        onValueChange();
}

void ParamSlider::wheelGestureEnding()
{
    if (wheelGesture != nullptr)
        wheelGesture->finishIfRunning();
}

void ParamSlider::writeInOwnGesture (int index, float value)
{
    KvAutomatableGesture (params, static_cast<AutomatableParamListener*> (this), index).setAsGesture (value);
}

void ParamSlider::switchAutoQOff()
{
    // mouseDrag calls this for every event; once the flag is down the later ones return here, so
    // one drag does not write the parameter again and again.
    if (! autoQOn)
        return;

    // Lowered before the write, which may come back through automatableParamChanged.
    autoQOn = false;

    if (autoQIndex >= 0)
        writeInOwnGesture (autoQIndex, 0.0f);

    restyle();
}

void ParamSlider::stopAudition()
{
    // The timer stops first, so a solo still waiting cannot start after the zeros below. Both
    // channels are cleared because timerCallback may have set both. Callers make sure that
    // audition is not null.
    audition->stopTimer();
    params.setNonAutomatableParam (nullptr, FILTER_AUDITION_LEFT, 0);
    params.setNonAutomatableParam (nullptr, FILTER_AUDITION_RIGHT, 0);
}

//==============================================================================
void ParamSlider::mouseMove (const juce::MouseEvent& e)
{
    if (wheelGesture != nullptr)
    {
        // Events also arrive from the label and its editor, so the position is converted to the
        // knob's own coordinates before it is compared.
        const auto position = e.getEventRelativeTo (this).getPosition();

        if (! wheelGesture->isGestureRunning())
        {
            lastPointer = position;
        }
        else
        {
            // During a wheel burst a move event at an unchanged position is ignored; only a real
            // movement of the pointer ends the burst early.
            if (position == lastPointer)
                return;

            lastPointer = position;
            wheelGesture->finish();
        }
    }

    KvSlider::mouseMove (e);
}

void ParamSlider::mouseEnter (const juce::MouseEvent& e)
{
    KvSlider::mouseEnter (e);
    hovered = true;
    restyle();
    params.setNonAutomatableParam (nullptr, MOUSE_OVER_FILTER, sectionMask);
}

void ParamSlider::mouseExit (const juce::MouseEvent& e)
{
    KvSlider::mouseExit (e);
    hovered = false;
    restyle();
}

void ParamSlider::mouseDown (const juce::MouseEvent& e)
{
    // Set before the base class acts, so a value it writes does not come back through
    // automatableParamChanged during the press.
    mouseHeld = true;
    KvSlider::mouseDown (e);
    params.setNonAutomatableParam (nullptr, MOUSE_DRAG_FILTER, sectionMask);

    if (audition != nullptr && ! audition->isTimerRunning())
        audition->startTimer (auditionDelayMs);
}

void ParamSlider::mouseDrag (const juce::MouseEvent& e)
{
    // The band leaves AUTO Q before the drag changes the value.
    switchAutoQOff();
    KvSlider::mouseDrag (e);
}

void ParamSlider::mouseUp (const juce::MouseEvent& e)
{
    // Settles before the base class finishes the drag, so the drag ends on a step. mouseHeld stays
    // true until both are done, which keeps the store's echoes out up to then.
    settle();
    KvSlider::mouseUp (e);
    mouseHeld = false;

    if (audition != nullptr)
        stopAudition();
}

void ParamSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // The label opens its editor on a double click; the knob itself does nothing.
}

void ParamSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    latchResetModifier (e.mods);

    if (isRepeatedWheelEvent (e))
        return;

    if (wheelGesture != nullptr)
        wheelGesture->signal();

    // An empty range leaves nothing to step through.
    if (e.mods.isAnyMouseButtonDown() || continuousRange.end <= continuousRange.start)
        return;

    // Closing with false keeps the typed text, which is applied first; the wheel step then starts
    // from that value.
    if (label.isBeingEdited())
        label.hideEditor (false);

    const auto target = wheelStepTarget (e, wheel, continuousRange.interval);

    // Without a target this event makes no step, and AUTO Q stays as it is.
    if (! target)
        return;

    switchAutoQOff();
    setValueAsWheelStep (*target);
}

void ParamSlider::paint (juce::Graphics& g)
{
    if (hovered)
    {
        g.setColour (Palette::highlightFaint);
        g.fillPath (hoverPath);
    }
}

void ParamSlider::resized()
{
    if (getWidth() < 1 || getHeight() < 1)
        return;

    label.setBounds (getLocalBounds());
    label.setFont (Fonts::latoRegular().withHeight (fontHeight));
    label.setText (valueText (getValue()), juce::dontSendNotification);
    hoverPath.clear();
    hoverPath.addRoundedRectangle (getLocalBounds().toFloat(), 3.75f);
    repaint();
}

//==============================================================================
void ParamSlider::sliderValueChanged (juce::Slider*)
{
    // juce::Slider calls its listeners before onValueChange, so where that sets the stored value's
    // text, it replaces the one written here.
    refreshText();
}

void ParamSlider::labelTextChanged (juce::Label*)
{
    const auto typed = label.getText().trim();
    auto text = typed;
    const double start = getMinimum(), end = getMaximum();
    bool word = false;

    if (isQKnob (parameterIndex) || isHiBoostBandwidthKnob (parameterIndex))
    {
        text = typed.toLowerCase();
        const bool q = isQKnob (parameterIndex);
        double wordValue = 0.0;

        if (text == "wide" || text == "broad")
        {
            // The two kinds of knob run in opposite directions, so the same word picks opposite
            // ends.
            wordValue = q ? start : end;
            word = true;
        }
        else if (text == "sharp")
        {
            wordValue = q ? end : start;
            word = true;
        }

        // A word sets its end of the range (the gesture write alone: the band stays as
        // it is, and so does AUTO Q).
        if (word && ! juce::approximatelyEqual (wordValue, getValue()))
        {
            setValue (wordValue, juce::dontSendNotification);
            label.setText (valueText (wordValue), juce::dontSendNotification);
            commitValueAsGesture();
        }
    }

    // After a word c is already the new value, so n stays equal and the function returns below
    // without touching bypass or AUTO Q. Text the parser refuses ends there too, and the box shows
    // the current value again.
    const auto c = (float) getValue();
    auto n = c;

    // The typed number goes to the nearest step first and is then held within the gain limits.
    if (! word && parseValueText (text, getTextValueSuffix()))
        n = clampToGainLimits ((float) steppedRange.snapToLegalValue ((double) (float) text.getDoubleValue()));

    if (n == c)
    {
        // The upper bound is never taken below the start, which keeps jlimit's bounds in order.
        label.setText (valueText (juce::jlimit (start, juce::jmax (start, end), (double) n)), juce::dontSendNotification);
        return;
    }

    // Set silently, as commitValueAsGesture below does the writing; a notification would run
    // onValueChange as well.
    setValue (n, juce::dontSendNotification);
    label.setText (valueText (juce::jlimit (start, juce::jmax (start, end), (double) n)), juce::dontSendNotification);
    commitValueAsGesture();

    // A typed value engages its band and takes the Q back from AUTO Q, each in a gesture of its own.
    if (bypassed)
    {
        // Cleared before the write for the same reason as in switchAutoQOff.
        bypassed = false;
        writeInOwnGesture (bypassIndex, 0.0f);
        label.setColour (juce::Label::textColourId, bandColour);
    }

    switchAutoQOff();
    repaint();
}

void ParamSlider::automatableParamChanged (int index, float value)
{
    if (index == parameterIndex)
    {
        // While the knob is held the pointer decides. The store keeps whole steps, so its echo
        // would pull the knob back to a step in the middle of a slow drag.
        if (mouseHeld)
            return;

        const double start = continuousRange.start, end = juce::jmax (continuousRange.start, continuousRange.end);
        // No notification: onValueChange would write the value straight back to where it came
        // from.
        setValue (juce::jlimit (start, end, (double) value), juce::dontSendNotification);
        refreshText();
        return;
    }

    if (index == bypassIndex || index == autoQIndex)
    {
        // Both states are read from the store whichever of the two changed, and an index of -1
        // counts as off. The value passed in is not used here.
        bypassed = bypassIndex >= 0 && juce::roundToInt (params.getAutomatableParam (bypassIndex)) != 0;
        autoQOn = autoQIndex >= 0 && juce::roundToInt (params.getAutomatableParam (autoQIndex)) != 0;
        restyle();
        label.setColour (juce::Label::textColourId, bypassed ? Palette::foreground : bandColour);
        repaint();
    }
}

//==============================================================================
juce::var ParamSlider::makeDragMessage() const
{
    const bool right = isRightChannelIndex (parameterIndex);
    // Callers name the left parameter; for a right knob the next index is read instead.
    const auto value = [this, right] (int leftIndex) { return params.getAutomatableParam (right ? leftIndex + 1 : leftIndex); };
    const auto mask = [right] (int leftMask) { return right ? SectionMasks::right (leftMask) : leftMask; };
    const auto v = (float) getValue();

    // Reduced to the left index, so one case serves both channels.
    switch (right ? parameterIndex - 1 : parameterIndex)
    {
        case PUL_L_LO_FREQUENCY:        return makeHandleDragMessage (mask (SectionMasks::loBoost), v, value (PUL_L_LO_BOOST));
        case PUL_L_HI_BOOST_FREQUENCY:  return makeHandleDragMessage (mask (SectionMasks::hiBoost), v, value (PUL_L_HI_BOOST),
                                                                      value (PUL_L_HI_BOOST_BANDWIDTH));
        case PUL_L_HI_CUT_FREQUENCY:    return makeHandleDragMessage (mask (SectionMasks::hiCut), v, value (PUL_L_HI_CUT));
        // Any other parameter has no message and gives a void var.
        default:                        return {};
    }
}

bool ParamSlider::followsDragMessage (const juce::var& message) const
{
    const bool right = isRightChannelIndex (parameterIndex);
    const auto mask = [right] (int leftMask) { return right ? SectionMasks::right (leftMask) : leftMask; };

    switch (right ? parameterIndex - 1 : parameterIndex)
    {
        // One low frequency serves boost and cut, so this knob follows the messages of either
        // section.
        case PUL_L_LO_FREQUENCY:        return isHandleDragMessageFor (message, mask (SectionMasks::loBoost))
                                                || isHandleDragMessageFor (message, mask (SectionMasks::loCut));
        case PUL_L_HI_BOOST_FREQUENCY:  return isHandleDragMessageFor (message, mask (SectionMasks::hiBoost));
        case PUL_L_HI_CUT_FREQUENCY:    return isHandleDragMessageFor (message, mask (SectionMasks::hiCut));
        default:                        return false;
    }
}

void ParamSlider::nonAutomatableParamChanged (int index, juce::var value)
{
    if (index != HANDLE_XYQ_DRAG || ! followsDragMessage (value))
        return;

    // Element 1 is the frequency, which makeDragMessage passes right after the section mask. A
    // notification here would send a new message in answer to each one received.
    setValue ((double) value[1], juce::dontSendNotification);
    // The sender may be between two steps, so the text is tested for that even without the pointer
    // over this knob.
    showOffStepText ((float) getValue());
}
