#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    Fades the edges of an area into a colour (the view's background): along each side
    that is on, a solid band of that colour and, inside it, a band that fades from the
    colour to transparent. Sides are painted left, top, right, bottom. All sizes are
    pixels; everything is off and zero until set.

    Thread: message thread (paint).
*/
class EdgeFadePainter
{
public:
    enum Side { bottomSide, topSide, leftSide, rightSide, numSides };

    void setSide (Side side, bool on, int fadeWidth, int solidWidth) noexcept;
    void setArea (int width, int height) noexcept   { areaWidth = width; areaHeight = height; }

    void paint (juce::Graphics&, juce::Colour colour) const;

    int fade[numSides] {};
    int solid[numSides] {};
    bool enabled[numSides] {};
    int areaWidth = 0, areaHeight = 0;
};
