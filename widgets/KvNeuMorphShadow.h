#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A soft shadow of a shape, drawn by a component of its own that sits behind the shape's
    component in the same parent (a neumorphic light or dark edge).

    Thread: message thread.
*/
class KvNeuMorphShadow  : public juce::Component
{
public:
    KvNeuMorphShadow (juce::Colour colour, juce::Point<int> offset);

    /** Follows the owner: the shape in the owner's coordinates and the owner's bounds. */
    void follow (const juce::Path& ownerShape, juce::Rectangle<int> ownerBounds);

    void setRadius (int newRadius);
    int getRadius() const noexcept      { return radius; }

    void paint (juce::Graphics&) override;

private:
    juce::Colour colour;
    juce::Point<int> offset;
    int radius = 10;
    juce::Path shape;
    juce::Path ownerShapeCopy;
    juce::Rectangle<int> ownerBounds;
};
