/*
 * Turns a horizontal drag into a scale factor and writes it to the shared parameters, without
 * touching the target's bounds itself. setSizeLimits supplies the base width and scale range that
 * scaleForDrag depends on; mouseDown records the bounds that the drag steps measure from. The
 * triangle appears and disappears with a mouse-over value that arrives through the parameter
 * listener.
 */
#include "widgets/LMt_ResizingCorner.h"
#include "core/ParameterTables.h"

namespace
{
    juce::Path triangleIn (float w, float h)
    {
        juce::Path p;
        p.startNewSubPath (0.0f, h);
        p.lineTo (w, h);
        p.lineTo (w, 0.0f);
        p.closeSubPath();
        return p;
    }
}

LMt_ResizingCorner::LMt_ResizingCorner (juce::Component& t, KvParamsManager& p)
    : target (&t), params (&p), triangle (triangleIn (20.0f, 20.0f))
{
    params->addNonAutomatableListener (this, MOUSE_OVER_EDITOR, true);
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor);
}

LMt_ResizingCorner::~LMt_ResizingCorner()
{
    // The parameter manager is held as a raw pointer and must outlive this corner.
    params->removeNonAutomatableListener (this, MOUSE_OVER_EDITOR);
}

void LMt_ResizingCorner::setSizeLimits (int bw, int bh, int minW, int minH, int maxW, int maxH)
{
    baseWidth = bw;
    baseHeight = bh;

    const int minW2 = juce::jmax (0, minW), minH2 = juce::jmax (0, minH);
    constrainer.setSizeLimits (minW2, minH2, juce::jmax (minW2, maxW), juce::jmax (minH2, maxH));

    if (bw > 0 && bh > 0)
    {
        // The stricter side wins at both ends: base 1000 x 600 with minimum 500 x 360 gives
        // max(0.5, 0.6) = 0.6, and with maximum 2000 x 900 gives min(2.0, 1.5) = 1.5. Without a
        // base size the scales stay as they were.
        minScale = juce::jmax ((float) minW / (float) bw, (float) minH / (float) bh);
        maxScale = juce::jmin ((float) maxW / (float) bw, (float) maxH / (float) bh);
    }
}

void LMt_ResizingCorner::setFixedAspectRatio (double ratio)
{
    constrainer.setFixedAspectRatio (juce::jmax (0.0, ratio));
}

void LMt_ResizingCorner::paint (juce::Graphics& g)
{
    if (! mouseOverEditor.load())
        return;

    g.setColour (juce::Colour (0xffe8e8e8));
    g.fillPath (triangle);
}

void LMt_ResizingCorner::resized()
{
    triangle = triangleIn ((float) getWidth(), (float) getHeight());
}

bool LMt_ResizingCorner::hitTest (int x, int y)
{
    const int w = getWidth(), h = getHeight();

    if (w < 1)
        return false;

    // At 20 x 20 the region starts at y = 15 for x = 0 and at y = 5 for x = 10, 5 px above the
    // drawn edge.
    return y >= h - h / 4 - (h * x) / w;
}

void LMt_ResizingCorner::nonAutomatableParamChanged (int index, juce::var value)
{
    if (index != MOUSE_OVER_EDITOR)
        return;

    mouseOverEditor.exchange ((bool) value);
    repaint();
}

float LMt_ResizingCorner::scaleForDrag (float dragDistanceX) const noexcept
{
    if (baseWidth <= 0)
        return minScale;

    // Measured from the width at the press, so repeated drag events do not add up: 1000 px wide,
    // base 1000, moved by 100 gives 1.1 before the clamp.
    const float newScale = (float) (startBounds.getWidth() + juce::roundToInt (dragDistanceX)) / (float) baseWidth;
    return newScale < minScale ? minScale : juce::jmin (maxScale, newScale);
}

void LMt_ResizingCorner::mouseDown (const juce::MouseEvent& e)
{
    if (target == nullptr)
        return;

    if ((bool) params->getNonAutomatableParam (ANALYSER_SETTINGS_WINDOW_OPEN))
        params->setNonAutomatableParam (this, ANALYSER_SETTINGS_WINDOW_OPEN, false);

    if (e.mods.isCtrlDown())
    {
        params->setNonAutomatableParam (this, SCALE_FACTOR, 1.0);
        // This path returns before resizeStart, so the flag also keeps mouseUp from calling
        // resizeEnd.
        resetPressed = true;
        return;
    }

    startBounds = target->getBounds();
    constrainer.resizeStart();
}

void LMt_ResizingCorner::mouseDrag (const juce::MouseEvent& e)
{
    // A drag after a Ctrl-press (the reset) would start from a stale press: it does nothing.
    if (target == nullptr || resetPressed)
        return;

    // Only the horizontal movement counts; the height follows from the base height.
    params->setNonAutomatableParam (this, SCALE_FACTOR, (double) scaleForDrag ((float) e.x - e.mouseDownPosition.x));
}

void LMt_ResizingCorner::mouseUp (const juce::MouseEvent&)
{
    if (target == nullptr)
        return;

    if (resetPressed)
        resetPressed = false;
    else
        constrainer.resizeEnd();
}

void LMt_ResizingCorner::mouseExit (const juce::MouseEvent&)
{
    resetPressed = false;
}
