/*
 * Lays a component out around its owner with room for the blur, then draws the outline's shadow
 * into it.
 */
#include "widgets/KvNeuMorphShadow.h"

KvNeuMorphShadow::KvNeuMorphShadow (juce::Colour c, juce::Point<int> o) : colour (c), offset (o) {}

void KvNeuMorphShadow::setRadius (int newRadius)
{
    radius = juce::jmax (0, newRadius);
    follow (ownerShapeCopy, ownerBounds);
}

void KvNeuMorphShadow::follow (const juce::Path& ownerShape, juce::Rectangle<int> bounds)
{
    ownerShapeCopy = ownerShape;
    ownerBounds = bounds;

    // Room around the owner for the blur and the offset.
    const auto margin = radius + juce::jmax (std::abs (offset.x), std::abs (offset.y));
    // A radius of 10 with offset (-6, 3) gives a margin of 16, so the shape moves by (16, 16) to
    // stay over the owner.
    setBounds (bounds.expanded (margin));
    shape = ownerShape;
    shape.applyTransform (juce::AffineTransform::translation ((float) margin, (float) margin));
    repaint();
}

void KvNeuMorphShadow::paint (juce::Graphics& g)
{
    if (! shape.isEmpty())
        juce::DropShadow (colour, radius, offset).drawForPath (g, shape);
}
