#include "chart/handles/ChartHandle.h"

#include "chart/BandIdentities.h"
#include "chart/panel/ChartPanel.h"
#include "chart/curves/GraphColouredNode.h"
#include "core/ParameterTables.h"
#include "widgets/KvMouseWheelWaitableEvent.h"

#include <cmath>

ChartHandle::ChartHandle (ChartPanel& p, int mask, int ch, juce::Colour c)
    : manager (&p.getManager()),
      panel (p),
      sectionMask (mask),
      bypassIndex (bypassParameterForSection (mask)),
      channel (ch),
      colour (c),
      panelWheelEvent (&p.getWheelEvent())
{
    textBoxOffset = 5.0f * scale;
    updateColourState();
    manager->addAutomatableListener (this, bypassIndex);
}

ChartHandle::~ChartHandle()
{
    manager->removeAutomatableListener (this, bypassIndex);
}

void ChartHandle::nonAutomatableParamChanged (int index, juce::var value)
{
    switch (index)
    {
        case MOUSE_OVER_EDITOR:   mouseOverEditor = (bool) value;           break;
        case MOUSE_OVER_FILTER:   hovered = (int) value == sectionMask;      break;
        case MOUSE_DRAG_FILTER:   dragged = (int) value == sectionMask;      break;
        default:                  return;
    }

    updateColourState();
}

void ChartHandle::automatableParamChanged (int index, float value)
{
    if (index == bypassIndex)
        bypassed = juce::roundToInt (value) != 0;
}

void ChartHandle::updateColourState()
{
    const auto state = GraphColouredNode::colourStateFor (mouseOverEditor, engaged, dragged, hovered);

    if (state == colourState)
        return;

    colourState = state;

    // ring, glow, disc
    static constexpr float targets[8][3] = { { 0.0f, 0.0f, 0.0f }, { 0.0f, 0.6f, 1.0f }, { 1.0f, 1.0f, 1.0f },
                                             { 0.0f, 1.0f, 1.0f }, { 0.0f, 0.4f, 1.0f }, { 0.6f, 0.6f, 1.0f },
                                             { 0.0f, 0.6f, 1.0f }, { 0.0f, 0.6f, 1.0f } };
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

bool ChartHandle::isDrawable() const noexcept
{
    return ! valueRange.isEmpty() && ! frequencyRange.isEmpty() && chartWidth > 0 && chartHeight > 0;
}

void ChartHandle::setValueRange (juce::Range<float> dB)
{
    valueRange = dB;

    if (isDrawable())
        updatePosition();
}

void ChartHandle::setFrequencyRange (juce::Range<float> hz)
{
    frequencyRange = hz;

    if (isDrawable())
        updatePosition();
}

void ChartHandle::setHandleSize (float w, float h)
{
    bounds.setSize (w, h);
    textBoxOffset = 5.0f * scale + h / 2.0f;
}

void ChartHandle::setChartSize (int w, int h)
{
    chartWidth = w;
    chartHeight = h;
    textArea = { 45, 10, w - 55, h - 20 };

    if (isDrawable())
        updatePosition();
}

float ChartHandle::xToFrequency (float x) const noexcept
{
    const auto lowLog = std::log10 (frequencyRange.getStart());
    const auto highLog = std::log10 (frequencyRange.getEnd());
    const auto f = std::pow (10.0f, lowLog + (highLog - lowLog) * x / (float) chartWidth);
    return frequencyLimits.clipValue (f);
}

float ChartHandle::yToValue (float y) const noexcept
{
    return valueLimits.clipValue (valueRange.getEnd() - y / (float) chartHeight * valueRange.getLength());
}

void ChartHandle::updateHoveredControl()
{
    // The value boxes come with the band kinds; until then nothing of a box lies under
    // the pointer.
    hoveredControl = nullptr;
    lockX = lockY = overValueBox = overEngageButton = false;
    panel.setPointerInTextBox (false);
    panel.setOverEngageButton (overEngageButton);
}

bool ChartHandle::isAnyValueBoxEditing() const
{
    return false;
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

void ChartHandle::routeMouseDrag (juce::Point<float> position, const juce::MouseEvent& e)
{
    // Taking hold of a bypassed band switches it on, unless the press is on its engage button.
    if (bypassed && ! overEngageButton)
    {
        bypassed = false;
        void* source = static_cast<KvParamsManager::AutomatableParamListener*> (this);
        manager->beginAutomatableGesture (source, bypassIndex);
        manager->setAutomatableParam (source, bypassIndex, 0.0f);
        manager->endAutomatableGesture (source, bypassIndex);
    }

    dragTo (dragStartBounds.getCentre() + (position - dragStartPosition), e);
}

void ChartHandle::routeMouseUp (const juce::MouseEvent& e)
{
    pressed = false;
    mouseUp (e);
    dragBegun = false;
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
    dragStartBounds = bounds;
    dragStartPosition = e.position;
    wheelStep = false;
}

void ChartHandle::routeMouseMove (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();

    if (panelWheelEvent != nullptr && panelWheelEvent->isGestureRunning() && position != lastMousePosition)
    {
        lastMousePosition = position;
        panelWheelEvent->finish();
        return;
    }

    lastMousePosition = position;
    updateHoveredControl();
}

void ChartHandle::routeModifierKeys (const juce::ModifierKeys&)
{
    // Goes to the value box under the pointer, once the band has one.
}
