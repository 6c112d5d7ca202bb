/*
 * Carries the shared behaviour of a band's handle: its look, its value box, and the drag protocol
 * that turns mouse and wheel input into messages. The panel's input enters through the route
 * methods, which keep the press state and then call the mouse handlers. These run beginDrag(),
 * dragTo() and endDrag(), which open the gestures, post HANDLE_XYQ_DRAG and close the gestures
 * again, so the writes a message causes fall inside a gesture. Hover and drag notices choose a
 * colour state, whose three fades are advanced by animate(). The handle also starts and stops the
 * delayed audition of its band.
 */
#include "chart/handles/ChartHandle.h"

#include "chart/BandIdentities.h"
#include "chart/curves/GraphColouredNode.h"
#include "chart/handles/HandleWheelSteps.h"
#include "chart/panel/ChartPanel.h"
#include "chart/readouts/ChartTextBox.h"
#include "core/ParameterTables.h"
#include "core/constants/Palette.h"
#include "widgets/KvDropShadow.h"
#include "widgets/KvMouseWheelWaitableEvent.h"

ChartHandle::ChartHandle (ChartPanel& p, int mask, int ch, juce::Colour c, const juce::Point<float>* centre)
    : manager (&p.getManager()),
      panel (p),
      sectionMask (mask),
      bypassIndex (bypassParameterForSection (mask)),
      channel (ch),
      position (centre),
      colour (c),
      gestures (p.getManager()),
      panelWheelEvent (&p.getWheelEvent())
{
    textBoxOffset = 5.0f * scale;
    textBox = ChartTextBox::createFor (sectionMask, *manager, channel, *this);

    // The box starts out transparent and appears through fadeTextBox().
    if (textBox != nullptr)
        textBox->setAlpha (0.0f);

    updateColourState();
    // The bypass is followed for the handle's whole life, whereas setActive() adds and removes the
    // pointer listeners.
    manager->addAutomatableListener (this, bypassIndex);
}

ChartHandle::~ChartHandle()
{
    // The editor may close mid-drag: the band must not stay soloed. The gestures still
    // open close with `gestures`.
    stopTimer();

    // stopAudition() clears both channels, so a handle that is not auditioning must not call it
    // here and silence another band's audition.
    if (auditioning)
        stopAudition();

    if (ownWheelEvent != nullptr)
    {
        // Both callbacks capture this handle. They are cleared so that an event still running
        // cannot start or end a drag on a handle being destroyed.
        ownWheelEvent->onBegin = nullptr;
        ownWheelEvent->onEnd = nullptr;
    }

    manager->removeAutomatableListener (this, bypassIndex);

    for (auto index : { MOUSE_OVER_EDITOR, MOUSE_OVER_FILTER, MOUSE_DRAG_FILTER, MOUSE_OVER_CHART })
        manager->removeNonAutomatableListener (this, index);
}

// Gives the image cache key of a band kind. The mask is reduced to its left form first, so both
// channels share one key; an unknown mask gives -1.
int ChartHandle::glowImageIdFor (int mask) noexcept
{
    switch (SectionMasks::leftMaskOf (mask))
    {
        case SectionMasks::hpf:     return 27;
        case SectionMasks::eq1:     return 28;
        case SectionMasks::eq2:     return 29;
        case SectionMasks::eq3:     return 30;
        case SectionMasks::eq4:     return 31;
        case SectionMasks::lpf:     return 32;
        case SectionMasks::loBoost: return 33;
        case SectionMasks::loCut:   return 34;
        case SectionMasks::hiBoost: return 35;
        case SectionMasks::hiCut:   return 36;
        default:                    return -1;
    }
}

//==============================================================================
void ChartHandle::setActive (bool shown)
{
    for (auto index : { MOUSE_OVER_EDITOR, MOUSE_OVER_FILTER, MOUSE_DRAG_FILTER, MOUSE_OVER_CHART })
    {
        if (shown)
            manager->addNonAutomatableListener (this, index);
        else
            manager->removeNonAutomatableListener (this, index);
    }
}

void ChartHandle::nonAutomatableParamChanged (int index, juce::var value)
{
    switch (index)
    {
        case MOUSE_OVER_EDITOR:
            mouseOverEditor = (bool) value;
            updateColourState();
            break;

        case MOUSE_OVER_FILTER:
            // Hover and drag need the exact mask, so the same band of the other channel does not
            // light up.
            hovered = (int) value == sectionMask;
            updateColourState();
            break;

        case MOUSE_DRAG_FILTER:
            dragged = (int) value == sectionMask;
            updateColourState();
            // The box depends on two values. Each notice brings one of them and reads the other
            // from the manager.
            fadeTextBox ((int) value, (bool) manager->getNonAutomatableParam (MOUSE_OVER_CHART));
            break;

        case MOUSE_OVER_CHART:
            fadeTextBox ((int) manager->getNonAutomatableParam (MOUSE_DRAG_FILTER), (bool) value);
            break;

        default:
            break;
    }
}

void ChartHandle::fadeTextBox (int dragFilter, bool overChart)
{
    // The box of the band last taken hold of stays shown while the pointer is over the chart.
    if (textBox == nullptr)
        return;

    if ((dragFilter & sectionMask) != 0 && overChart)
        textBoxAnimator.fadeIn (textBox.get(), textBoxFadeMs);
    else
        textBoxAnimator.fadeOut (textBox.get(), textBoxFadeMs);
}

void ChartHandle::finishTextBoxFade()
{
    if (textBox == nullptr)
        return;

    if (auto* task = textBoxAnimator.findTask (textBox.get()))
    {
        // Advances the fade by far more than its length, so it lands on its final alpha at once;
        // the finished task is then removed.
        task->advanceFrame (1.0e6);
        textBoxAnimator.retireFinishedTasks();
    }
}

void ChartHandle::automatableParamChanged (int index, float value)
{
    if (index == bypassIndex)
        bypassed = juce::roundToInt (value) != 0;
}

void ChartHandle::updateColourState()
{
    const auto state = GraphColouredNode::colourStateFor (mouseOverEditor, engaged, dragged, hovered);

    // Repeated notices for the same state must not restart the fades.
    if (state == colourState)
        return;

    colourState = state;

    // ring, glow, disc
    static constexpr float targets[8][3] = { { 0.0f, 0.0f, 0.0f }, { 0.0f, 0.6f, 1.0f }, { 1.0f, 1.0f, 1.0f },
                                             { 0.0f, 1.0f, 1.0f }, { 0.0f, 0.4f, 1.0f }, { 0.6f, 0.6f, 1.0f },
                                             { 0.0f, 0.6f, 1.0f }, { 0.0f, 0.6f, 1.0f } };
    // The state picks the row and must lie in 0 to 7. State 5, for example, sends the ring and
    // glow to 0.6 and the disc to 1. Only the targets change here; animate() moves the values.
    ring.retarget (targets[state][0]);
    glow.retarget (targets[state][1]);
    disc.retarget (targets[state][2]);
    panel.getRoot().startAnimation();
}

void ChartHandle::animate (double elapsedMs)
{
    ring.advance (elapsedMs);
    glow.advance (elapsedMs);
    disc.advance (elapsedMs);
}

void ChartHandle::finishAnimation()
{
    ring.finish();
    glow.finish();
    disc.finish();
}

//==============================================================================
void ChartHandle::setValueRange (juce::Range<float> dB)
{
    axes.valueRange = dB;

    // The range is kept even when the axes cannot be drawn on yet, and the handle is placed once
    // they can.
    if (axes.isDrawable())
        updatePosition();
}

void ChartHandle::setFrequencyRange (juce::Range<float> hz)
{
    axes.frequencyRange = hz;

    if (axes.isDrawable())
        updatePosition();
}

void ChartHandle::setChartSize (int w, int h)
{
    axes.width = w;
    axes.height = h;
    // The margins leave 45 on the left and 10 on the other sides: an 800 by 400 chart gives x from
    // 45 to 790 and y from 10 to 390.
    textArea = { 45, 10, w - 55, h - 20 };

    if (textBox != nullptr)
    {
        const auto fields = textBox->getNumFields();
        // A single field gets a taller row. At scale 1, three fields make 57.6, rounded to 58, and
        // one field makes 26.
        const auto rowHeight = fields > 1 ? 19.2f : 25.6f;
        textBox->setSize (juce::roundToInt (75.0f * scale), juce::roundToInt (rowHeight * (float) fields * scale));
    }

    if (axes.isDrawable())
        updatePosition();
}

void ChartHandle::setHandleSize (float w, float h)
{
    bounds.setSize (w, h);
    // Measured from the handle's centre, so half its height is added: a height of 20 at scale 1
    // gives 15.
    textBoxOffset = 5.0f * scale + h / 2.0f;
    // The old outlines are emptied before buildShapes() makes the new ones, and the glow comes
    // last because it is drawn from shapePath.
    shapePath.clear();
    outerRingPath.clear();
    innerRingPath.clear();
    buildShapes();
    makeGlowImage();
}

void ChartHandle::makeGlowImage()
{
    const auto id = glowImageIdFor (sectionMask);
    glowImage = juce::ImageCache::getFromHashCode (id);

    // An image already in the cache is used as it is. Without a shape there is nothing to draw,
    // and nothing is cached.
    if (glowImage.isValid() || shapePath.isEmpty())
        return;

    // Drawn once per band kind at twice the handle's size and shared through the cache.
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (2.0f * w)), juce::jmax (1, juce::roundToInt (2.0f * h)), true);

    {
        // The inner block ends the graphics context before the image is cached and used.
        juce::Graphics g (image);
        auto shape = shapePath;
        shape.applyTransform (juce::AffineTransform::scale (2.0f));

        auto background = shape;
        background.applyTransform (juce::AffineTransform::scale (glowBackgroundScale, glowBackgroundScale, w / 2.0f, h / 2.0f));
        g.setColour (Palette::background);
        g.fillPath (background);
        g.setColour (colour);
        g.fillPath (shape);
        KvDropShadow (juce::Colours::white, {}, 6, 1).drawInnerShadow (g, shape);
    }

    juce::ImageCache::addImageToCache (image, id);
    glowImage = image;
}

void ChartHandle::paint (juce::Graphics& g)
{
    // Layers go from back to front: the disc, the glow over it, then a white ring with a black one
    // inside. A layer faded to 0 is skipped.
    if (disc.alpha > 0.0f)
    {
        g.setColour (disc.applyTo (Palette::background));
        g.fillPath (shapePath, transform);
    }

    if (glow.alpha > 0.0f && glowImage.isValid())
    {
        g.setOpacity (juce::jmin (1.0f, glow.alpha));
        g.drawImage (glowImage, bounds);
        g.setOpacity (1.0f);
    }

    if (ring.alpha > 0.0f)
    {
        g.setColour (ring.applyTo (juce::Colours::white));
        g.fillPath (outerRingPath, transform);
        g.setColour (ring.applyTo (juce::Colours::black));
        g.fillPath (innerRingPath, transform);
    }
}

void ChartHandle::moveTo (juce::Point<float> centre)
{
    // The shapes are stored relative to the handle's top left corner, so moving means changing the
    // transform. The repainted area joins the old and new bounds; the new ones alone would leave
    // the old picture standing.
    const auto before = bounds;
    bounds.setCentre (centre);
    transform = juce::AffineTransform::translation (bounds.getX(), bounds.getY());

    if (bounds != before)
        panel.getRoot().areaChanged (before.getUnion (bounds));
}

void ChartHandle::updatePosition()
{
    const auto centre = getCentre();
    moveTo (centre);

    if (textBox != nullptr)
        placeTextBox (centre);
}

//==============================================================================
void ChartHandle::updateHoveredControl()
{
    // Without a value box an empty hit is used, which also resets what an earlier hit had set.
    const auto hit = textBox != nullptr ? textBox->getControlAt (lastMousePosition) : ChartTextBox::Hit {};
    hoveredControl = hit.control;
    lockX = hit.lockX;
    lockY = hit.lockY;
    overValueBox = hit.overValueBox;
    overEngageButton = hit.overButton;
    panel.setPointerInTextBox (textBox != nullptr && textBox->isPointerOverBox());
    panel.setOverEngageButton (overEngageButton);
}

bool ChartHandle::isAnyValueBoxEditing() const
{
    return textBox != nullptr && textBox->isAnyFieldEditing();
}

//==============================================================================
void ChartHandle::postDragMessage()
{
    // The handle does not write the band's values itself: the band's node recognises its mask in
    // the message and sets the parameters.
    manager->setNonAutomatableParam (this, HANDLE_XYQ_DRAG, makeDragMessage());
}

void ChartHandle::startAuditionTimerIfAuditioning()
{
    // A running timer is left alone, so repeated drag steps do not push the audition further back.
    if ((bool) manager->getNonAutomatableParam (AUDITING_OPTION) && ! isTimerRunning())
        startTimer (auditionDelayMs);
}

void ChartHandle::setAuditionTimer (bool on)
{
    if (on)
    {
        startAuditionTimerIfAuditioning();
        return;
    }

    stopTimer();
    stopAudition();
}

void ChartHandle::timerCallback()
{
    // A JUCE timer repeats until stopped, and this one is meant to fire once.
    stopTimer();
    startAudition (getAuditionCode());
}

void ChartHandle::startAudition (int code)
{
    // Asked again because the option may have been switched off during the delay.
    if (! (bool) manager->getNonAutomatableParam (AUDITING_OPTION))
        return;

    auditioning = true;
    manager->setNonAutomatableParam (this, channel == 0 ? FILTER_AUDITION_LEFT : FILTER_AUDITION_RIGHT, code);

    // With EQ_MODE at 0 the other channel gets the same code, so both audition the band.
    if ((int) manager->getAutomatableParam (EQ_MODE) == 0)
        manager->setNonAutomatableParam (this, channel == 0 ? FILTER_AUDITION_RIGHT : FILTER_AUDITION_LEFT, code);
}

void ChartHandle::stopAudition()
{
    auditioning = false;
    // Both channels are cleared whatever EQ_MODE says now, since it may have changed after the
    // audition began.
    manager->setNonAutomatableParam (this, FILTER_AUDITION_LEFT, 0);
    manager->setNonAutomatableParam (this, FILTER_AUDITION_RIGHT, 0);
}

// For single writes outside a drag: the begin and end calls enclose just this one value.
void ChartHandle::writeInOwnGesture (int index, float value)
{
    manager->beginAutomatableGesture (asAutomatableSource(), index);
    manager->setAutomatableParam (asAutomatableSource(), index, value);
    manager->endAutomatableGesture (asAutomatableSource(), index);
}

// Gives the handle a wheel event whose bursts act as drags of their own. With endWhilePressed
// false, a burst that ends while the button is down leaves the drag to the release; with true it
// ends the drag at once, and dragTo() then reopens the gestures.
void ChartHandle::makeOwnWheelEvent (bool endWhilePressed)
{
    ownWheelEvent = std::make_unique<KvMouseWheelWaitableEvent> (1400);
    ownWheelEvent->onBegin = [this] { beginDrag(); };
    ownWheelEvent->onEnd = [this, endWhilePressed]
    {
        if (! releasing && (endWhilePressed || ! pressed))
            endDrag();
    };
}

float ChartHandle::beginWheelStep (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    wheelStep = true;
    const auto time = e.eventTime.toMilliseconds();

    // A second event with the same time stamp counts as the same wheel turn and adds nothing.
    if (time == lastWheelEventTime)
        return 0.0f;

    lastWheelEventTime = time;
    return HandleWheelSteps::delta (wheel);
}

//==============================================================================
// The drag protocol.
void ChartHandle::beginDrag()
{
    // The current values are read first so that the opening message repeats them and moves
    // nothing, and the gestures open before it because the message leads to parameter writes.
    readValues();
    gestures.open();
    postDragMessage();
    updatePosition();

    if (mayStartAudition())
        startAuditionTimerIfAuditioning();
}

void ChartHandle::dragTo (const juce::Point<float>& centre, const juce::MouseEvent& e)
{
    if (hoveredControl != nullptr)
    {
        forward (hoveredControl, &juce::Component::mouseDrag, e);
        return;
    }

    applyDraggedCentre (centre);

    // A wheel burst that ended while the mouse was held closed the gestures: every write
    // lies inside one.
    gestures.ensureOpen();
    postDragMessage();
    updatePosition();

    if (dragStepStartsAudition())
        startAuditionTimerIfAuditioning();
}

void ChartHandle::endDrag()
{
    // The snapped values are posted while the gestures are still open, so the last write belongs
    // to the drag. Closing them earlier would leave that write outside.
    hoveredControl = nullptr;
    snapValues();
    postDragMessage();
    gestures.closeAll();
    updatePosition();
    stopTimer();
    stopAudition();
}

void ChartHandle::forward (juce::Component* control, void (juce::Component::*handler) (const juce::MouseEvent&), const juce::MouseEvent& e)
{
    (control->*handler) (e.getEventRelativeTo (control));
}

void ChartHandle::mouseDown (const juce::MouseEvent& e)
{
    if (hoveredControl != nullptr)
    {
        // A press on a control of the value box belongs to that control and starts no drag of the
        // band.
        dragBegun = false;
        forward (hoveredControl, &juce::Component::mouseDown, e);
        return;
    }

    beginDrag();
    pressBegan();
}

void ChartHandle::mouseUp (const juce::MouseEvent& e)
{
    if (hoveredControl != nullptr)
    {
        forward (hoveredControl, &juce::Component::mouseUp, e);
        hoveredControl = nullptr;
    }

    // Also reached after a press on a value box control, so each release closes the gestures and
    // stops the audition.
    endDrag();
}

void ChartHandle::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (textBox != nullptr)
    {
        // The field bounds are in the root's coordinates, so the click is converted before the
        // test. A hit opens that field's editor and leaves the bypass alone.
        const auto point = e.getEventRelativeTo (&panel.getRoot()).getPosition();

        for (int i = 0; i < textBox->getNumFields(); ++i)
        {
            if (textBox->isVisible() && textBox->getField (i)->isVisible() && textBox->getFieldBoundsInParent (i).contains (point))
            {
                textBox->showFieldEditor (i);
                return;
            }
        }
    }

    // A negative index means the double click has no bypass switch to toggle.
    if (bypassSwitchIndex < 0)
        return;

    const auto isBypassedNow = juce::roundToInt (manager->getAutomatableParam (bypassSwitchIndex)) != 0;
    manager->beginAutomatableGesture (nullptr, bypassSwitchIndex);
    manager->setAutomatableParam (nullptr, bypassSwitchIndex, isBypassedNow ? 0.0f : 1.0f);
    manager->endAutomatableGesture (nullptr, bypassSwitchIndex);
}

void ChartHandle::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    if (! overValueBox)
        wheelStep = true;
}

//==============================================================================
void ChartHandle::routeMouseDown (const juce::MouseEvent& e)
{
    dragStartBounds = bounds;
    dragStartPosition = e.position;
    pressed = true;
    mouseDown (e);
}

void ChartHandle::routeMouseDrag (juce::Point<float> pointer, const juce::MouseEvent& e)
{
    // Taking hold of a bypassed band switches it on, unless the press is on a button of
    // its value box.
    if (bypassed && ! overEngageButton)
    {
        // Cleared before the write, so the next drag step does not switch the band on again.
        bypassed = false;
        writeInOwnGesture (bypassIndex, 0.0f);
    }

    // The centre moves by the pointer's travel and does not jump to the pointer. A handle at (200,
    // 100) pressed at (204, 103) and dragged to (214, 103) goes to (210, 100).
    dragTo (dragStartBounds.getCentre() + (pointer - dragStartPosition), e);
}

void ChartHandle::routeMouseUp (const juce::MouseEvent& e)
{
    // The release ends the wheel bursts turned during the press as well. They end while the
    // band still counts as held, so their ends leave the drag to the release, which ends it
    // once.
    {
        const juce::ScopedValueSetter<bool> releasingNow (releasing, true);

        if (ownWheelEvent != nullptr)
            ownWheelEvent->finishIfRunning();

        if (panelWheelEvent != nullptr)
            panelWheelEvent->finishIfRunning();
    }

    pressed = false;
    mouseUp (e);
    dragBegun = false;
    // endDrag() has forgotten the hovered control, so it is looked up again at the last known
    // pointer position.
    updateHoveredControl();
}

void ChartHandle::routeDoubleClick (const juce::MouseEvent& e)
{
    if (! overEngageButton)
        mouseDoubleClick (e);
}

void ChartHandle::routeMouseWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    mouseWheelMove (e, wheel);
    // The wheel may have moved the handle. Taking its new place as the start keeps a drag under
    // way from jumping back.
    dragStartBounds = bounds;
    dragStartPosition = e.position;
    wheelStep = false;
}

void ChartHandle::routeMouseMove (const juce::MouseEvent& e)
{
    const auto pointer = e.getPosition();

    // A real change of position ends a running wheel gesture, and the hover state waits for the
    // next move. A move event at the same position does not end it.
    if (panelWheelEvent != nullptr && panelWheelEvent->isGestureRunning() && pointer != lastMousePosition)
    {
        lastMousePosition = pointer;
        panelWheelEvent->finish();
        return;
    }

    lastMousePosition = pointer;
    updateHoveredControl();
}

void ChartHandle::routeModifierKeys (const juce::ModifierKeys& modifiers)
{
    if (textBox != nullptr)
        textBox->forwardModifierKeys (modifiers);
}
