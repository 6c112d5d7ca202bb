/*
 * Holds one path, already scaled and placed in the button's coordinates, and refits it whenever
 * the height, the size or the icon changes. The content height is stored nowhere else: it is read
 * back from the path's bounds. A height set while the path is empty is therefore dropped.
 */
#include "widgets/MenuBarShapeButton.h"

void MenuBarShapeButton::setShape (const juce::Path& newShape)
{
    const bool hadShape = ! shape.isEmpty();
    const auto previousHeight = shape.getBounds().getHeight();

    shape = newShape;
    shape.setUsingNonZeroWinding (true);

    // A replaced icon keeps its size.
    if (hadShape)
        setContentHeight (previousHeight);

    repaint();
}

void MenuBarShapeButton::setContentHeight (float height)
{
    if (shape.isEmpty())
        return;

    // The vertical margin is used at the sides too. A 60 x 40 button with height 20 has a = 10 and
    // a 40 x 20 box; a wider icon is scaled down to fit and ends up lower than asked.
    const auto a = ((float) getHeight() - height) * 0.5f;
    shape.applyTransform (shape.getTransformToScaleToFit (a, a, (float) getWidth() - 2.0f * a, height, true,
                                                          juce::Justification::centred));
    repaint();
}

int MenuBarShapeButton::getIdealWidth (float contentHeight)
{
    if (shape.isEmpty())
        return 0;

    const auto b = shape.getBounds();
    // Rounded down: a 62 x 100 shape at height 20 needs 12.4 and reports 12.
    return b.getHeight() > 0.0f ? (int) (b.getWidth() * contentHeight / b.getHeight()) : 0;
}

void MenuBarShapeButton::resized()
{
    if (! shape.isEmpty())
    {
        // The target box has the shape's own size, so this moves it without scaling.
        const auto b = shape.getBounds();
        shape.applyTransform (shape.getTransformToScaleToFit (((float) getWidth() - b.getWidth()) * 0.5f,
                                                              ((float) getHeight() - b.getHeight()) * 0.5f,
                                                              b.getWidth(), b.getHeight(), true, juce::Justification::centred));
    }

    repaint();
}

void MenuBarShapeButton::paintButton (juce::Graphics& g, bool, bool)
{
    auto r = shape.getBounds();

    if (isHovered())
    {
        // Only the drawing rectangle shrinks, not the stored shape, so repeated hovering does not
        // add up.
        const auto dx = r.getWidth() * hoverShrink, dy = r.getHeight() * hoverShrink;
        r = { r.getX() + dx, r.getY() + dy, juce::jmax (0.0f, r.getWidth() - 2.0f * dx), juce::jmax (0.0f, r.getHeight() - 2.0f * dy) };
    }

    if (shape.isEmpty() || g.getClipBounds().isEmpty())
        return;

    g.setColour (getContentColour());
    g.fillPath (shape, shape.getTransformToScaleToFit (r, true, juce::Justification::centred));
}
