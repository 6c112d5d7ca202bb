/*
 * Builds glyph outlines, filter icons and angular gradients for drawing, and finds how far a line
 * must move to meet a pixel row. Both text functions end in one implementation. An icon starts as
 * a fixed point list, then gets rounded corners, a transform for some types, a common scale and,
 * if wanted, a stroke, in that order. The gradient is computed into a temporary image and drawn
 * through a ring or disc mask.
 */
#include "widgets/LmtLafHelpers.h"

void addFittedTextToPath (juce::Path& path, const juce::Font& font, const juce::String& text,
                          float x, float y, float width, float height,
                          juce::Justification justification)
{
    addFittedTextToPath (path, font, text, x, y, width, height, justification, 0.0f, false);
}

void addFittedTextToPath (juce::Path& path, const juce::Font& font, const juce::String& text,
                          float x, float y, float width, float height,
                          juce::Justification justification, float minimumHorizontalScale, bool clearFirst)
{
    // Without clearing, the new outlines join what the path holds, so one path can gather several
    // texts.
    if (clearFirst)
        path.clear();

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, x, y, width, height, justification, 1, minimumHorizontalScale);

    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        juce::Path outline;
        glyphs.getGlyph (i).createPath (outline);
        path.addPath (outline);
    }
}

namespace LmtLafHelpers
{
    namespace
    {
        struct FilterShape
        {
            std::vector<juce::Point<float>> points;
            float cornerRadius;
        };

        // The lists are built on the first call and then kept, so the returned reference stays
        // valid. An unknown type would get the slope, hence the caller's range check.
        const FilterShape& filterShapeFor (int type)
        {
            static const FilterShape slopeUp { { { 1.6f, 14.4f }, { 12.8f, 4.0f }, { 27.2f, 4.0f } }, 4.0f };
            static const FilterShape steepSlope { { { 6.4f, 14.4f }, { 12.8f, 4.0f }, { 27.2f, 4.0f } }, 4.0f };
            static const FilterShape resonant { { { 5.6f, 14.4f }, { 12.0f, 4.0f }, { 14.4f, 0.8f }, { 17.6f, 4.0f }, { 27.2f, 4.0f } }, 4.0f };
            static const FilterShape resonantGentle { { { 1.6f, 14.4f }, { 11.2f, 4.0f }, { 14.4f, 0.8f }, { 17.6f, 4.0f }, { 27.2f, 4.0f } }, 4.0f };
            // Runs over the top to the right tip and back underneath, ending on its first point,
            // so a stroke goes all round.
            static const FilterShape bell { { { 3.2f, 8.8f }, { 9.6f, 8.8f }, { 16.8f, 1.6f }, { 24.0f, 8.8f }, { 32.0f, 8.8f },
                                              { 24.0f, 8.8f }, { 16.8f, 16.0f }, { 9.6f, 8.8f }, { 3.2f, 8.8f } }, 3.2f };
            // Open at the left, x 3.2: a fill closes that side by itself, a stroke leaves it
            // without a line.
            static const FilterShape shelf { { { 3.2f, 3.2f }, { 12.8f, 3.2f }, { 20.0f, 8.8f }, { 32.0f, 8.8f },
                                               { 20.0f, 8.8f }, { 12.8f, 14.4f }, { 3.2f, 14.4f } }, 3.2f };
            static const FilterShape passive { { { 1.6f, 4.0f }, { 8.6f, 4.8f }, { 16.5f, 9.8f }, { 28.8f, 5.0f }, { 34.1f, 9.5f }, { 42.0f, 12.2f } }, 4.0f };

            switch (type)
            {
                case 1:             return steepSlope;
                case 3: case 5:     return resonant;
                case 4:             return resonantGentle;
                case 6:             return bell;
                case 7: case 8:     return shelf;
                case 10:            return passive;
                default:            return slopeUp;   // 0, 2 and the mirrored 9
            }
        }
    }

    juce::Path createFilterShapePath (int type, bool stroked)
    {
        if (type < 0 || type > 10)
            return {};

        const auto& shape = filterShapeFor (type);

        juce::Path polyline;
        bool first = true;

        for (auto p : shape.points)
        {
            if (first)
                polyline.startNewSubPath (p);
            else
                polyline.lineTo (p);

            first = false;
        }

        auto path = polyline.createPathWithRoundedCorners (shape.cornerRadius);
        // Types 9 and 10 are mirrored and stretched about this centre, so they stay in place. With
        // x from 1.6 to 27.2 the centre is 14.4: x becomes 28.8 - x, and 1.6 lands on 27.2.
        const auto centre = path.getBounds().getCentre();

        if (type == 8)
            path.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi));
        else if (type == 9)
            path.applyTransform (juce::AffineTransform (-1.0f, 0.0f, 2.0f * centre.x, 0.0f, 1.0f, 0.0f));
        else if (type == 10)
            path.applyTransform (juce::AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, 1.35f, -0.35f * centre.y));

        path.applyTransform (juce::AffineTransform::scale (1.25f));

        if (! stroked)
            return path;

        // Stroked after the scaling, so the line stays 1 unit thick instead of 1.25.
        juce::Path outline;
        juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (outline, path);
        return outline;
    }

    void createConicGradientImage (juce::Graphics& g, const juce::ColourGradient& gradient,
                                   float size, float outerSize, int dx, int dy, float ringWidth)
    {
        const int n = juce::roundToInt (size);

        if (n <= 0)
            return;

        // Only the angle picks a colour from this table; the gradient's own start and end points
        // place nothing.
        juce::HeapBlock<juce::PixelARGB> lookup;
        const int entries = gradient.createLookupTable (juce::AffineTransform(), lookup);

        if (entries <= 0)
            return;

        juce::Image conic (juce::Image::ARGB, n, n, true);

        {
            juce::Image::BitmapData data (conic, juce::Image::BitmapData::writeOnly);
            const float centre = size / 2.0f;
            // The remainder of a negative number is negative in C++: with n = 40, -3 stays -3, and
            // adding n makes it 37.
            const auto wrap = [n] (int v) { return ((v % n) + n) % n; };

            for (int i = 0; i < n; ++i)
            {
                for (int j = 0; j < n; ++j)
                {
                    // Maps the angle from -pi..pi to 0..1. Straight above the centre atan2 gives
                    // -pi / 2, so 0.25; a table of 256 entries then yields round (63.75) = 64.
                    const auto turn = (std::atan2 ((float) i - centre, (float) j - centre) + juce::MathConstants<float>::pi)
                                        / juce::MathConstants<float>::twoPi;
                    const auto index = juce::jlimit (0, entries - 1, juce::roundToInt ((float) (entries - 1) * turn));
                    *reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (wrap (j + dx), wrap (i + dy))) = lookup[index];
                }
            }
        }

        const int origin = juce::roundToInt ((outerSize - size) / 2.0f);

        if (ringWidth > 0.0f && ringWidth < size / 2.0f)
        {
            juce::Image ring (juce::Image::ARGB, n, n, true);
            {
                juce::Graphics rg (ring);
                rg.setColour (juce::Colours::white);
                // A stroke lies half on each side of its ellipse, hence the inset: width 6 insets
                // by 3 and covers the outer 6 pixels. Its alpha masks the gradient below.
                rg.drawEllipse (ringWidth / 2.0f, ringWidth / 2.0f, (float) n - ringWidth, (float) n - ringWidth, ringWidth);
            }

            juce::Image ringed (juce::Image::ARGB, n, n, true);
            {
                juce::Graphics cg (ringed);
                cg.reduceClipRegion (ring, juce::AffineTransform());
                cg.drawImageAt (conic, 0, 0);
            }

            g.drawImageAt (ringed, origin, origin);
            return;
        }

        // The disc clips the caller's own context, so its state must be restored; the ring clipped
        // only a temporary image.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path disc;
        disc.addEllipse ((float) origin, (float) origin, (float) n, (float) n);
        g.reduceClipRegion (disc);
        g.drawImageAt (conic, origin, origin);
    }

    float offsetToPixelRow (const juce::Component& component, float y)
    {
        // The window's pixels are the top-level component's units.
        const auto* top = component.getTopLevelComponent();

        if (top == nullptr || top == &component)
            return std::round (y) - y;

        // Two points one unit apart give the vertical scale of all parents together. At scale 0.8,
        // y = 20.5 may lie at 16.4: the result is -0.4 / 0.8 = -0.5 in the component's units.
        const auto at = top->getLocalPoint (&component, juce::Point<float> (0.0f, y)).y;
        const auto below = top->getLocalPoint (&component, juce::Point<float> (0.0f, y + 1.0f)).y;
        const auto scale = below - at;

        // A flattened or flipped component gets no shift, and the division below never meets zero.
        if (scale <= 0.0f)
            return 0.0f;

        return (std::round (at) - at) / scale;
    }
}
