/*
 * Paints a rotary knob from images rendered in advance. updateKnobImages works out the geometry,
 * which the four render methods read, and fills the images and the pointer path; drawRotarySlider
 * then stacks scale, shadow, body, pointer and highlight, and only the pointer follows the
 * slider's position. The images are drawn at the origin whatever bounds are passed in, and the
 * dots are baked into the scale, so a change of size, rotary angles, interval or mark count needs
 * another updateKnobImages call.
 */
#include "widgets/LmtFftSliderLAF.h"
#include "widgets/LmtLafHelpers.h"

const juce::Identifier LmtFftSliderLAF::majorMarksProperty ("majorMarks");

namespace
{
    // Dark at left and right, clear at top and bottom: brushed metal under a top light.
    juce::ColourGradient sideShading (juce::uint32 sides, juce::uint32 right)
    {
        juce::ColourGradient g (juce::Colour (sides), 0.0f, 0.0f, juce::Colour (sides), 0.0f, 1000.0f, false);
        g.addColour (0.13, juce::Colours::transparentBlack);
        g.addColour (0.37, juce::Colours::transparentBlack);
        g.addColour (0.5, juce::Colour (right));
        g.addColour (0.63, juce::Colours::transparentBlack);
        g.addColour (0.87, juce::Colours::transparentBlack);
        return g;
    }

    // Places the dot straight above the centre, then turns it clockwise: centre (50, 50), distance
    // 40 and angle pi/2 put it at (90, 50).
    juce::Path dotAt (float centreX, float centreY, float distance, float diameter, float angle)
    {
        juce::Path dot;
        dot.addEllipse (centreX - diameter / 2.0f, centreY - distance - diameter / 2.0f, diameter, diameter);
        dot.applyTransform (juce::AffineTransform::rotation (angle, centreX, centreY));
        return dot;
    }
}

LmtFftSliderLAF::Geometry LmtFftSliderLAF::Geometry::forSize (int width, int height) noexcept
{
    Geometry k;
    // At 75 px u is 1, the ring 10, inner 55 and the bevel 2; at 150 px all of them double. inner
    // is what the rounded ring leaves, so ring + innerHalf equals radius and the body stays
    // centred in the square.
    k.d = juce::jmin (width, height);
    k.radius = (float) k.d / 2.0f;
    k.u = (float) k.d / 75.0f;
    k.ring = juce::jmax (1, juce::roundToInt (10.0f * k.u));
    k.inner = juce::roundToInt ((float) (k.d - 2 * k.ring));
    k.innerHalf = (float) k.inner / 2.0f;
    k.bevel = juce::jmax (1, juce::roundToInt (2.0f * k.u));
    return k;
}

void LmtFftSliderLAF::updateKnobImages (int width, int height, juce::Slider& slider)
{
    geometry = Geometry::forSize (width, height);

    // A 2 px square is all ring and leaves no face. Cleared images make drawRotarySlider skip
    // those layers instead of showing the old size.
    if (geometry.d <= 0 || geometry.inner <= 0)
    {
        scale = shadow = highlight = body = {};
        pointer.clear();
        largeDots.clear();
        return;
    }

    renderHighlight();
    renderBody();
    renderScale (slider);
    renderShadow();
}

void LmtFftSliderLAF::renderHighlight()
{
    const auto& k = geometry;
    highlight = juce::Image (juce::Image::ARGB, k.inner, k.inner, true);
    juce::Graphics g (highlight);

    LmtLafHelpers::createConicGradientImage (g, sideShading (0x80000000, 0x8c000000), (float) k.inner, (float) k.inner,
                                             0, 0, (float) k.bevel);
    LmtLafHelpers::createConicGradientImage (g, sideShading (0x66000000, 0x66000000), (float) (k.inner - 2 * k.bevel),
                                             (float) k.inner, 0, 0, 0.0f);
}

void LmtFftSliderLAF::renderBody()
{
    const auto& k = geometry;
    const auto size = (float) k.inner;
    body = juce::Image (juce::Image::ARGB, k.inner, k.inner, true);

    {
        juce::Graphics g (body);
        juce::Path face;
        face.addEllipse (0.0f, 0.0f, size, size);
        g.reduceClipRegion (face);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd8d2cd), 0.0f, 0.0f, juce::Colour (0xff928b85), 0.0f, size, false));
        g.fillAll();

        const auto b = (float) k.bevel;
        juce::Path top;
        top.addEllipse (b, b, size - 2.0f * b, size - 2.0f * b);
        // The clip can only shrink, here to a circle inset by the bevel, so the first gradient
        // stays visible as a rim of that width.
        g.reduceClipRegion (top);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffbbb4b0), b, 0.0f, juce::Colour (0xffb4b4b4), size - b, 0.0f, false));
        g.fillAll();
    }

    // Points from near the rim towards the centre at angle 0, straight up.
    pointer.clear();
    // Relative to the knob's centre at (0, 0): at 75 px it runs from y = -24.9 to about -8.7 and
    // is 3.2 wide.
    pointer.addRectangle (-0.059f * k.innerHalf, 1.3f * (float) k.bevel - k.innerHalf,
                          2.0f * 0.059f * k.innerHalf, k.innerHalf / 1.7f);
}

void LmtFftSliderLAF::renderScale (juce::Slider& slider)
{
    const auto& k = geometry;
    scale = juce::Image (juce::Image::ARGB, k.d, k.d, true);
    largeDots.clear();

    juce::Graphics g (scale);
    g.setColour (juce::Colour (scaleColour));

    const auto rotary = slider.getRotaryParameters();
    const float start = rotary.startAngleRadians, span = rotary.endAngleRadians - rotary.startAngleRadians;

    // The 39 small dots split the travel into 40 parts and leave both ends free. An interval of 0
    // (continuous) qualifies too.
    if (slider.getInterval() < 1.0)
        for (int i = 1; i <= 39; ++i)
            g.fillPath (dotAt (k.radius, k.radius, k.dotDistance(), k.u, start + span * (float) i / 40.0f));

    const int marks = (int) slider.getProperties().getWithDefault (majorMarksProperty, 0);

    for (int i = 0; i < marks; ++i)
    {
        // Five marks stand at 0, 1/4, 1/2, 3/4 and 1 of the travel; a single mark takes the start,
        // which avoids a division by zero.
        const float angle = marks > 1 ? start + span * (float) i / (float) (marks - 1) : start;
        largeDots.add (dotAt (k.radius, k.radius, k.dotDistance(), 5.0f * k.u, angle));
        g.fillPath (largeDots.getReference (i));
    }
}

void LmtFftSliderLAF::renderShadow()
{
    const auto& k = geometry;
    shadow = juce::Image (juce::Image::ARGB, k.d, k.d, true);
    juce::Graphics g (shadow);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    g.drawEllipse (k.radius - k.innerHalf, k.radius - k.innerHalf, (float) k.inner, (float) k.inner, k.u / 2.0f);

    const float f = (float) k.inner + juce::jmax (2.0f * k.u, 2.0f);
    // Shifted right and down: at 75 px the shadow is 57 px across, centred on (38.5, 40.5), and
    // reaches 4 px below the body and 2 px past its right side.
    const juce::Point<float> centre (k.radius + k.u, k.radius + 3.0f * k.u);
    juce::ColourGradient fall (juce::Colours::black, centre, juce::Colours::transparentBlack, centre.translated (f / 2.0f, 0.0f), true);
    fall.addColour (0.5, juce::Colours::black);
    g.setGradientFill (fall);
    g.fillEllipse (centre.x - f / 2.0f, centre.y - f / 2.0f, f, f);
}

void LmtFftSliderLAF::drawRotarySlider (juce::Graphics& g, int, int, int, int, float sliderPos,
                                        float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const auto& k = geometry;

    if (scale.isValid())
        g.drawImageAt (scale, 0, 0);

    if (shadow.isValid())
        g.drawImageAt (shadow, 0, 0);

    if (body.isValid())
        g.drawImageAt (body, k.ring, k.ring);

    if (! pointer.isEmpty())
    {
        g.setColour (juce::Colours::black);
        // Rotated about the path's own origin first, then moved to the knob's centre; the other
        // order would swing it round the component's corner. With angles from 4 to 9 rad, position
        // 0.5 gives 6.5 rad.
        g.fillPath (pointer, juce::AffineTransform::rotation (rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle))
                                 .translated (k.radius, k.radius));
    }

    // Drawn last, so its shading falls on the pointer as well as on the body.
    if (highlight.isValid())
        g.drawImageAt (highlight, k.ring, k.ring);
}
