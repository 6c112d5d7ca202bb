/*
 * Builds each icon as one path out of triangles, stroked lines, circles, rectangles and a glyph.
 * The parts go through addSolid or addHole, which flatten them to polygons and settle which way
 * they turn. Solid parts may therefore overlap freely, and several icons rely on that to hide
 * their joints. The right-facing icons are mirrored from the left-facing ones. Units and origins
 * differ between icons, so a caller has to fit the result by its bounds.
 */
#include "widgets/MenuBarIcons.h"
#include "core/constants/Fonts.h"

namespace
{
    // How far, in icon units, a flattened curve may stray from the true one; a smaller value gives
    // more points.
    constexpr float flatness = 0.05f;

    // Appends every sub-path of src to dest as a polygon turning the way asked (clockwise on
    // screen for solid parts, anticlockwise for holes).
    void addTurning (juce::Path& dest, const juce::Path& src, bool clockwise)
    {
        std::vector<std::vector<juce::Point<float>>> polygons;
        juce::PathFlatteningIterator it (src, {}, flatness);

        while (it.next())
        {
            // The iterator yields straight segments, and subPathIndex counts them within a
            // sub-path. Index 0 thus opens a new polygon with the segment's start; after that each
            // segment adds only its end, because it begins where the last one stopped.
            if (it.subPathIndex == 0 || polygons.empty())
                polygons.push_back ({ { it.x1, it.y1 } });

            polygons.back().push_back ({ it.x2, it.y2 });
        }

        for (auto& points : polygons)
        {
            // Fewer than three points enclose nothing and have no direction to turn.
            if (points.size() < 3)
                continue;

            // The shoelace sum, twice the signed area. The square (0,0), (10,0), (10,10), (0,10)
            // gives 0 + 100 + 100 + 0 = 200, positive, and it does run clockwise on screen. The
            // modulo joins the last point to the first; if the two coincide, that edge adds 0.
            double area = 0.0;
            for (size_t i = 0; i < points.size(); ++i)
            {
                const auto& a = points[i];
                const auto& b = points[(i + 1) % points.size()];
                area += (double) a.x * b.y - (double) b.x * a.y;
            }

            // With y pointing down, a positive area turns clockwise on screen.
            if ((area > 0.0) != clockwise)
                std::reverse (points.begin(), points.end());

            dest.startNewSubPath (points.front());
            for (size_t i = 1; i < points.size(); ++i)
                dest.lineTo (points[i]);
            dest.closeSubPath();
        }
    }

    // Every sub-path is turned the same way, so a part that carries its own opening would be
    // filled in. Openings have to be passed separately to addHole.
    void addSolid (juce::Path& dest, const juce::Path& src)    { addTurning (dest, src, true); }
    void addHole (juce::Path& dest, const juce::Path& src)     { addTurning (dest, src, false); }

    // Turns an open line into an outline that can be filled. The default rounded caps reach half
    // the thickness past each end: a bar from 28 to 72 drawn 9 thick covers 23.5 to 76.5.
    juce::Path stroked (const juce::Path& line, float thickness,
                        juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved,
                        juce::PathStrokeType::EndCapStyle cap = juce::PathStrokeType::rounded)
    {
        juce::Path outline;
        juce::PathStrokeType (thickness, joint, cap).createStrokedPath (outline, line);
        return outline;
    }

    juce::Path ellipse (float cx, float cy, float r)
    {
        juce::Path p;
        p.addEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
        return p;
    }

    juce::Path arc (float cx, float cy, float r, float fromDegrees, float toDegrees)
    {
        juce::Path p;
        p.addCentredArc (cx, cy, r, r, 0.0f, juce::degreesToRadians (fromDegrees), juce::degreesToRadians (toDegrees), true);
        return p;
    }

    // Flips about x = 0, so a shape spanning 0 to 62 ends up at -62 to 0. That does no harm where
    // the icon is fitted by its bounds.
    juce::Path mirrored (const juce::Path& p)
    {
        auto m = p;
        m.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f));
        return m;
    }

    // A rounded frame of that size and line width, its inside left open.
    void addFrame (juce::Path& icon, float width, float height, float corner, float line)
    {
        juce::Path outside, inside;
        outside.addRoundedRectangle (0.0f, 0.0f, width, height, corner);
        inside.addRoundedRectangle (line, line, width - 2.0f * line, height - 2.0f * line, juce::jmax (0.0f, corner - line));
        addSolid (icon, outside);
        addHole (icon, inside);
    }

    // A mirror turns every outline round: put each part the right way again.
    juce::Path mirroredSolid (const juce::Path& p)
    {
        juce::Path result;
        addSolid (result, mirrored (p));
        return result;
    }
}

namespace MenuBarIcons
{
    juce::Path settings()
    {
        juce::Path icon;
        addFrame (icon, 100.0f, 100.0f, 22.0f, 9.0f);

        for (float y : { 30.0f, 50.0f, 70.0f })
        {
            juce::Path bar;
            bar.startNewSubPath (28.0f, y);
            bar.lineTo (72.0f, y);
            addSolid (icon, stroked (bar, 9.0f));
        }

        return icon;
    }

    juce::Path undo()
    {
        juce::Path icon, head, tail;
        head.addTriangle (0.0f, 36.0f, 34.0f, 8.0f, 34.0f, 64.0f);
        addSolid (icon, head);

        // The tail starts at x = 30, inside the head that ends at 34, so no gap shows between
        // them. Butt caps cut its other end off square at x = 44.
        tail.startNewSubPath (30.0f, 36.0f);
        tail.lineTo (62.0f, 36.0f);
        tail.cubicTo (98.0f, 36.0f, 98.0f, 88.0f, 62.0f, 88.0f);
        tail.lineTo (44.0f, 88.0f);
        addSolid (icon, stroked (tail, 12.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
        return icon;
    }

    juce::Path redo()
    {
        return mirroredSolid (undo());
    }

    juce::Path arrowLeft()
    {
        juce::Path head, icon;
        head.startNewSubPath (0.0f, 50.0f);
        head.quadraticTo (34.0f, 28.0f, 62.0f, 0.0f);
        // The back edge bows inwards: its control point at x = 48 brings the middle of the curve
        // to 0.25 * 62 + 0.5 * 48 + 0.25 * 62 = 55.
        head.quadraticTo (48.0f, 50.0f, 62.0f, 100.0f);
        head.quadraticTo (34.0f, 72.0f, 0.0f, 50.0f);
        head.closeSubPath();
        addSolid (icon, head);
        return icon;
    }

    juce::Path arrowRight()
    {
        return mirroredSolid (arrowLeft());
    }

    juce::Path usb()
    {
        juce::Path icon, head, stem, left, right, plug;

        head.addTriangle (50.0f, 0.0f, 38.0f, 18.0f, 62.0f, 18.0f);
        addSolid (icon, head);

        // Both ends are buried in other parts: the head reaches down to y = 18, and the circle
        // below begins at y = 78.
        stem.startNewSubPath (50.0f, 14.0f);
        stem.lineTo (50.0f, 84.0f);
        addSolid (icon, stroked (stem, 6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
        addSolid (icon, ellipse (50.0f, 88.0f, 10.0f));

        left.startNewSubPath (50.0f, 68.0f);
        left.lineTo (28.0f, 54.0f);
        left.lineTo (28.0f, 42.0f);
        addSolid (icon, stroked (left, 6.0f));
        addSolid (icon, ellipse (28.0f, 36.0f, 7.5f));

        right.startNewSubPath (50.0f, 58.0f);
        right.lineTo (72.0f, 45.0f);
        right.lineTo (72.0f, 34.0f);
        addSolid (icon, stroked (right, 6.0f));
        // Centred on the arm at x = 72 and reaching down to y = 35, just over the arm's end at 34.
        plug.addRectangle (65.0f, 21.0f, 14.0f, 14.0f);
        addSolid (icon, plug);
        return icon;
    }

    juce::Path audition()
    {
        juce::Path icon;

        // The letter from the embedded Lato Bold, centred in a 100 x 100 box.
        juce::GlyphArrangement glyphs;
        auto font = Fonts::latoBold();
        font.setHeight (100.0f);
        glyphs.addFittedText (font, "S", 0.0f, 0.0f, 100.0f, 100.0f, juce::Justification::centred, 1, 1.0f);
        juce::Path letter;
        glyphs.createPath (letter);
        // Where the glyph lands in its line depends on the font's metrics, so the outline itself
        // is fitted again, in proportion, to a 44 x 72 box centred on (50, 50).
        letter.applyTransform (letter.getTransformToScaleToFit (28.0f, 14.0f, 44.0f, 72.0f, true, juce::Justification::centred));
        // An S encloses no counter; a letter such as O would lose its opening here.
        addSolid (icon, letter);

        // Angles run clockwise from 12 o'clock, so 45 to 135 degrees lies on the right. The second
        // pass flips the arcs about x = 50, and addSolid then puts their direction right.
        for (int side = 0; side < 2; ++side)
        {
            juce::Path waves;
            waves.addPath (stroked (arc (50.0f, 50.0f, 34.0f, 45.0f, 135.0f), 6.0f));
            waves.addPath (stroked (arc (50.0f, 50.0f, 48.0f, 50.0f, 130.0f), 6.0f));

            if (side == 1)
                waves.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, 50.0f, 50.0f));

            addSolid (icon, waves);
        }

        return icon;
    }

    juce::Path analyserPower()
    {
        juce::Path icon;
        addFrame (icon, 130.0f, 100.0f, 20.0f, 8.0f);

        const float heights[] { 30.0f, 52.0f, 68.0f, 44.0f, 58.0f, 36.0f, 22.0f };
        const float barWidth = 10.0f, gap = 4.0f;
        // Centres the row: seven bars and six gaps take 70 + 24 = 94, leaving 18 on each side. The
        // 7 and 6 must follow the number of heights.
        float x = (130.0f - 7.0f * barWidth - 6.0f * gap) * 0.5f;

        for (auto h : heights)
        {
            juce::Path bar;
            // The bars stand on y = 82; the tallest, 68, reaches up to y = 14, still inside the
            // frame's line.
            bar.addRoundedRectangle (x, 82.0f - h, barWidth, h, 2.0f);
            addSolid (icon, bar);
            x += barWidth + gap;
        }

        return icon;
    }

    juce::Path gear()
    {
        constexpr int teeth = 8;
        constexpr float cx = 50.0f, cy = 50.0f, outer = 48.0f, root = 36.0f;
        const float step = juce::MathConstants<float>::twoPi / (float) teeth;

        // Outline turning clockwise on screen (JUCE's angles run clockwise from 12 o'clock).
        juce::Path outline;
        auto pointAt = [&] (float radius, float angle)
        {
            return juce::Point<float> (cx + radius * std::sin (angle), cy - radius * std::cos (angle));
        };

        for (int i = 0; i < teeth; ++i)
        {
            // A step is 45 degrees. Each tooth rises from the root at -13.5 degrees to the outer
            // radius at -8.1, and falls back from +8.1 to +13.5. The line to the next tooth's
            // first point, at 31.5, forms the valley.
            const float a = (float) i * step;
            const juce::Point<float> p[] { pointAt (root, a - 0.30f * step), pointAt (outer, a - 0.18f * step),
                                           pointAt (outer, a + 0.18f * step), pointAt (root, a + 0.30f * step) };
            if (i == 0)
                outline.startNewSubPath (p[0]);
            else
                outline.lineTo (p[0]);

            for (int k = 1; k < 4; ++k)
                outline.lineTo (p[k]);
        }

        outline.closeSubPath();

        juce::Path icon;
        addSolid (icon, outline);
        addHole (icon, ellipse (cx, cy, 16.0f));
        return icon;
    }
}
