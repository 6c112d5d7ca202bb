/*
 * Paints a path's shadow by drawing the displaced shape into a small alpha mask, blurring the mask
 * and filling the target with the shadow colour through it. The public draw methods differ only in
 * the kind they hand to draw(), which sizes and builds the mask and sets the final clip. One line
 * routine blurs rows and then columns, dividing by means of tables built on first use.
 */
#include "widgets/KvDropShadow.h"

namespace
{
    // The stack blur's divisor for radius r is (r + 1)^2; sum * mul >> shr divides by
    // it without a division per pixel (the algorithm's published tables, computed).
    struct StackBlurTables
    {
        StackBlurTables()
        {
            for (int r = 0; r < 255; ++r)
            {
                const auto divisor = (juce::uint64) ((r + 1) * (r + 1));
                int log2 = 0;
                while ((2ull << log2) <= divisor)
                    ++log2;
                shr[r] = 9 + log2;
                // Rounding the multiplier up keeps full values full: radius 2 has divisor 9, so
                // shr is 12 and mul is 456, and a flat line of 255 gives 2295 * 456 >> 12 = 255.
                // Rounded down, 455 would give 254.
                mul[r] = (juce::uint64) (((1ull << shr[r]) + divisor - 1) / divisor);
            }
        }

        juce::uint64 mul[255];
        int shr[255];
    };

    const StackBlurTables& stackBlurTables()
    {
        static const StackBlurTables tables;
        return tables;
    }

    // One line of pixels, `count` long, `stride` bytes apart, blurred in place.
    void stackBlurLine (juce::uint8* line, int count, int stride, int radius, juce::uint8* stack)
    {
        const auto& tables = stackBlurTables();
        const auto mul = tables.mul[radius];
        const auto shr = tables.shr[radius];
        const int div = 2 * radius + 1;
        const int last = count - 1;

        auto at = [&] (int i) -> juce::uint8& { return line[(size_t) juce::jlimit (0, last, i) * (size_t) stride]; };

        juce::uint64 sum = 0, sumIn = 0, sumOut = 0;

        for (int i = -radius; i <= radius; ++i)
        {
            const auto p = at (i);
            stack[i + radius] = p;
            // The weights form a triangle: radius 2 gives 1, 2, 3, 2, 1, which add up to the
            // divisor 9.
            sum += (juce::uint64) p * (juce::uint64) (radius + 1 - std::abs (i));

            if (i > 0)
                sumIn += p;
            else
                sumOut += p;
        }

        int stackPointer = radius;

        for (int x = 0; x < count; ++x)
        {
            line[(size_t) x * (size_t) stride] = (juce::uint8) ((sum * mul) >> shr);

            // Moving one pixel on lowers the weights of the left half and centre by one and raises
            // those of the right half by one, so two running sums replace a recount of the window.
            sum -= sumOut;

            // The oldest pixel's slot is reused for the incoming one; the ring also keeps original
            // values that the line has already overwritten.
            const int stackStart = (stackPointer - radius + div) % div;
            sumOut -= stack[stackStart];

            const auto incoming = at (x + radius + 1);
            stack[stackStart] = incoming;
            sumIn += incoming;
            sum += sumIn;

            stackPointer = (stackPointer + 1) % div;
            const auto leaving = stack[stackPointer];
            sumOut += leaving;
            sumIn -= leaving;
        }
    }
}

KvDropShadow::KvDropShadow (juce::Colour c, juce::Point<int> o, int r, int s) noexcept
    : colour (c), offset (o), radius (r), spread (s)
{
}

void KvDropShadow::stackBlur (juce::Image& image, int r)
{
    jassert (image.getFormat() == juce::Image::SingleChannel);

    if (! image.isValid() || image.getFormat() != juce::Image::SingleChannel)
        return;

    r = juce::jlimit (2, 254, r);

    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    juce::HeapBlock<juce::uint8> stack ((size_t) (2 * r + 1));

    for (int y = 0; y < data.height; ++y)
        stackBlurLine (data.getLinePointer (y), data.width, data.pixelStride, r, stack);

    for (int x = 0; x < data.width; ++x)
        stackBlurLine (data.getPixelPointer (x, 0), data.height, data.lineStride, r, stack);
}

void KvDropShadow::drawInnerShadow (juce::Graphics& g, const juce::Path& shape) const
{
    draw (g, shape, Kind::inner);
}

void KvDropShadow::drawDropShadow (juce::Graphics& g, const juce::Path& shape) const
{
    draw (g, shape, Kind::drop);
}

void KvDropShadow::drawForPathClippedToOutside (juce::Graphics& g, const juce::Path& shape, bool drawWholeShadow) const
{
    draw (g, shape, drawWholeShadow ? Kind::drop : Kind::dropOutside);
}

void KvDropShadow::draw (juce::Graphics& g, const juce::Path& shape, Kind kind) const
{
    const bool inner = kind == Kind::inner;
    const int margin = radius + spread + 1;
    const auto bounds = shape.getBounds().getSmallestIntegerContainer();

    auto grown = [margin] (juce::Rectangle<int> r)
    {
        r = r.expanded (margin);
        return r.withSize (juce::jmax (0, r.getWidth()), juce::jmax (0, r.getHeight()));
    };

    auto area = grown (bounds + offset);

    if (inner)
        area = area.getUnion (grown (bounds));

    // The clip is grown too, because pixels just outside it still bleed into the visible part
    // through the blur.
    area = area.getIntersection (grown (g.getClipBounds()));

    if (area.isEmpty() || area.getWidth() <= 2 || area.getHeight() <= 2)
        return;

    juce::Image mask (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true);

    {
        juce::Graphics mg (mask);
        mg.setColour (juce::Colours::white);

        // The mask's origin lies at the area's corner: offset (0, 2) and an area at (-9, -7) give
        // a shift of (9, 9).
        const auto shift = (offset - area.getPosition()).toFloat();
        auto displaced = shape;
        displaced.applyTransform (juce::AffineTransform::translation (shift));

        if (inner)
        {
            auto outside = displaced;
            // Under even-odd filling the shape inside the rectangle counts twice and becomes a
            // hole, leaving its surroundings filled.
            outside.addRectangle (mask.getBounds().toFloat());
            outside.setUsingNonZeroWinding (false);
            mg.fillPath (outside);

            if (spread > 1)
                mg.strokePath (displaced, juce::PathStrokeType ((float) (2 * spread)));
        }
        else
        {
            mg.fillPath (displaced);

            if (spread > 0)
                mg.strokePath (displaced, juce::PathStrokeType ((float) (2 * spread)));
        }
    }

    // Radius 0 has to skip the call, as stackBlur() would raise it to 2.
    if (radius > 0)
        stackBlur (mask, radius);

    juce::Graphics::ScopedSaveState state (g);

    if (inner)
    {
        g.reduceClipRegion (shape);
    }
    else if (kind == Kind::dropOutside)
    {
        auto outside = shape;
        // The rectangle must enclose the whole shape, or parts beyond it would count once and stay
        // in the clip.
        outside.addRectangle (area.toFloat().getUnion (shape.getBounds()).expanded (1.0f));
        outside.setUsingNonZeroWinding (false);
        g.reduceClipRegion (outside);
    }

    g.setColour (colour);
    g.reduceClipRegion (mask, juce::AffineTransform::translation ((float) area.getX(), (float) area.getY()));
    g.fillAll();
}
