/*
 * Paints spectrum outlines by working out how much of each pixel they cover and writing the
 * blended colours directly into the image. Both paint and render go through prepare, which reads
 * the routes into the outlines member, and then hand areas to paintArea. That walks the columns
 * left to right: collectPieces cuts the outlines to a column, and colourOfRow blends background,
 * fills and lines for its rows. The outlines and their buffers are overwritten by the next call.
 * Refusals come before the first pixel is written, so the caller can still use paintAsPaths.
 */
#include "panels/KvSpectrumRaster.h"

#include "widgets/KvSoftwareRendererState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    /** How much of pixel row `row` lies below an edge that runs straight from `top` to
        `bottom` (or the other way) across the column: the row's coverage under a level
        edge, averaged over the rows the edge passes through.
    */
    float coverageBelowEdge (int row, float top, float bottom) noexcept
    {
        const auto r = (float) row;

        // The integral of a level edge's coverage of the row, over every edge level from t down.
        const auto integralFrom = [r] (float t) noexcept
        {
            // An edge at or below the row's bottom leaves nothing of the row under it.
            if (t >= r + 1.0f)
                return 0.0f;

            // While the edge is inside the row the coverage grows linearly, so its integral is a
            // triangle.
            if (t >= r)
                return 0.5f * (r + 1.0f - t) * (r + 1.0f - t);

            // Above the row each further unit adds a full 1 to the half gathered while crossing
            // it.
            return r - t + 0.5f;
        };

        const auto span = bottom - top;

        // For an almost level edge the division below would be by nearly zero; the coverage under
        // its middle height is used instead.
        if (span < 1.0e-4f)
            return juce::jlimit (0.0f, 1.0f, r + 1.0f - 0.5f * (top + bottom));

        // The mean over the edge's heights. For row 10 and an edge from 10 to 12 this is (0.5 - 0)
        // / 2 = 0.25: the edge is in the row for half the column and covers half of it there on
        // average.
        return (integralFrom (top) - integralFrom (bottom)) / span;
    }

    // The end row is exclusive, so a range with equal ends holds no row.
    bool isWithin (int row, const int (&rows)[2]) noexcept   { return rows[0] <= row && row < rows[1]; }
}

bool KvSpectrumRaster::paint (juce::Graphics& g, juce::Rectangle<float> bounds, juce::Colour background,
                              const Route* routes, int numRoutes)
{
    auto* renderer = KvSoftwareRendererState::rendererOf (g);

    if (renderer == nullptr)
        return false;

    auto& state = KvSoftwareRendererState::of (*renderer);

    if (state.clip == nullptr)
        return true;    // nothing of it shows

    const auto* clip = KvSoftwareRendererState::rectanglesOf (state);
    const auto format = state.image.getFormat();

    if (state.transform.isRotated || clip == nullptr || (format != juce::Image::ARGB && format != juce::Image::RGB))
        return false;

    // An opaque component fills every pixel of its clip, which holds only pixels its bounds touch.
    const auto toPixels = state.transform.getTransform();
    // Kept within the image, since paintArea writes through raw pixel pointers and checks no
    // bounds itself.
    const auto area = bounds.transformedBy (toPixels).getSmallestIntegerContainer().getIntersection (state.image.getBounds());

    // Must succeed before the pixels are opened for writing: a false result promises the caller an
    // untouched image.
    if (! prepare (toPixels, background, routes, numRoutes))
        return false;

    const juce::Image::BitmapData pixels (state.image, juce::Image::BitmapData::readWrite);

    // Each clip rectangle is painted as an area of its own. paintArea restarts its walk along the
    // outlines every time, so the rectangles may come in any order.
    for (const auto& part : *clip)
    {
        const auto painted = part.getIntersection (area);

        if (painted.isEmpty())
            continue;

        if (format == juce::Image::ARGB)
            paintArea<juce::PixelARGB> (pixels, painted);
        else
            paintArea<juce::PixelRGB> (pixels, painted);
    }

    return true;
}

void KvSpectrumRaster::paintAsPaths (juce::Graphics& g, const Route* routes, int numRoutes)
{
    for (int i = 0; i < numRoutes; ++i)
    {
        const auto& route = routes[i];

        if (route.outline == nullptr)
            continue;

        // The area goes first so that the line lies over it, the same order colourOfRow uses.
        g.setColour (route.fill);
        g.fillPath (*route.outline);
        g.setColour (route.line);
        g.strokePath (*route.outline, juce::PathStrokeType (route.lineWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

bool KvSpectrumRaster::render (const juce::Image::BitmapData& pixels, juce::Rectangle<int> area, const juce::AffineTransform& toPixels,
                               juce::Colour background, const Route* routes, int numRoutes)
{
    area = area.getIntersection ({ pixels.width, pixels.height });

    if ((pixels.pixelFormat != juce::Image::ARGB && pixels.pixelFormat != juce::Image::RGB)
        || ! prepare (toPixels, background, routes, numRoutes))
        return false;

    // Nothing to paint counts as success, but only after the format and the outlines have been
    // accepted.
    if (area.isEmpty())
        return true;

    if (pixels.pixelFormat == juce::Image::ARGB)
        paintArea<juce::PixelARGB> (pixels, area);
    else
        paintArea<juce::PixelRGB> (pixels, area);

    return true;
}

bool KvSpectrumRaster::prepare (const juce::AffineTransform& toPixels, juce::Colour background, const Route* routes, int numRoutes)
{
    // The count goes up only after an outline has been read completely, so a slot below it always
    // holds a whole outline.
    numOutlines = 0;

    // Only a positive scale and an offset will do: a mirrored x would break the left-to-right
    // order of the points, and a mirrored y would swap above and below.
    if (toPixels.mat01 != 0.0f || toPixels.mat10 != 0.0f || toPixels.mat00 <= 0.0f || toPixels.mat11 <= 0.0f)
        return false;

    for (int i = 0; i < numRoutes; ++i)
    {
        const auto& route = routes[i];

        // A missing or empty path is passed over without taking a slot, so it does not count
        // towards maxRoutes.
        if (route.outline == nullptr || route.outline->isEmpty())
            continue;

        if (numOutlines == maxRoutes)
            return false;

        auto& outline = outlines[(size_t) numOutlines];

        if (! readOutline (*route.outline, toPixels, outline))
            return false;

        // Stays in the outline's own space; collectPieces scales it, because the line's height in
        // pixels also depends on the slope.
        outline.halfWidth = 0.5f * juce::jmax (0.0f, route.lineWidth);
        outline.fill = layerOf (route.fill);
        outline.line = layerOf (route.line);
        ++numOutlines;
    }

    // Made opaque because colourOfRow starts from this colour and writes every pixel with full
    // alpha.
    backgroundLayer = layerOf (background.withAlpha (1.0f));
    return true;
}

bool KvSpectrumRaster::readOutline (const juce::Path& path, const juce::AffineTransform& toPixels, Outline& outline)
{
    // Start on the floor, up to the first point, the points, one step on from the last,
    // down to the floor under the last point, back along the floor to the start, closed.
    auto& points = outline.points;
    points.clear();
    juce::Point<float> start;
    auto started = false, closed = false;

    for (juce::Path::Iterator i (path); i.next();)
    {
        // Anything after the closing element, such as a second sub-path, means this is not a
        // single spectrum.
        if (closed)
            return false;

        switch (i.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                if (started)
                    return false;

                started = true;
                start = { i.x1, i.y1 };
                break;

            case juce::Path::Iterator::lineTo:
                if (! started)
                    return false;

                points.push_back ({ i.x1, i.y1 });
                break;

            case juce::Path::Iterator::closePath:
                closed = true;
                break;

            case juce::Path::Iterator::quadraticTo:
            case juce::Path::Iterator::cubicTo:
                return false;
        }
    }

    // Two of the points are on the floor, so five is the least that leaves three for the line.
    if (! closed || points.size() < 5)
        return false;

    // The last point is back at the start and the one before it is the floor under the line's end.
    // All three must share exactly the same y, or the floor is not level.
    const auto floor = points.back().y;
    const auto lastFloorPoint = points[points.size() - 2];

    if (points.back().x != start.x || floor != start.y || lastFloorPoint.y != floor)
        return false;

    // Drops the two floor points. From here on the points are only the line, and the floor is kept
    // as a single height.
    points.resize (points.size() - 2);

    // The first rise has to be vertical, straight up from the start.
    if (points.front().x != start.x)
        return false;

    outline.scaleX = toPixels.mat00;
    outline.scaleY = toPixels.mat11;
    outline.floor = toPixels.mat11 * floor + toPixels.mat12;

    if (! std::isfinite (outline.floor))
        return false;

    auto previousX = start.x;

    for (auto& p : points)
    {
        // A NaN would pass the order test, as comparing with it gives false, so finiteness is
        // tested separately. Equal x values are allowed; collectPieces skips such vertical steps.
        if (! std::isfinite (p.x) || ! std::isfinite (p.y) || p.x < previousX)
            return false;

        // Taken before the point is mapped, because the order is checked in the path's own space.
        previousX = p.x;
        p = p.transformedBy (toPixels);
    }

    return true;
}

KvSpectrumRaster::Layer KvSpectrumRaster::layerOf (juce::Colour colour) noexcept
{
    // The channels keep their 0 to 255 scale while alpha runs from 0 to 1, so a blend can use
    // alpha as a plain factor.
    return { (float) colour.getRed(), (float) colour.getGreen(), (float) colour.getBlue(), colour.getFloatAlpha() };
}

void KvSpectrumRaster::collectPieces (Outline& outline, int column, Rows rows) const
{
    const auto& points = outline.points;
    const auto left = (float) column, right = left + 1.0f;
    auto& pieces = outline.pieces;
    pieces.clear();
    outline.width = 0.0f;

    // Moves past segments that end at or before this column. The index never goes back, so within
    // an area the columns must be visited left to right.
    while (outline.nextSegment + 1 < points.size() && points[outline.nextSegment + 1].x <= left)
        ++outline.nextSegment;

    auto edgeTop = std::numeric_limits<float>::max(), edgeBottom = std::numeric_limits<float>::lowest();
    auto lineTop = edgeTop, lineBottom = edgeBottom;

    // Uses its own index and leaves nextSegment alone, because the last segment here may continue
    // into the next column.
    for (auto i = outline.nextSegment; i + 1 < points.size() && points[i].x < right; ++i)
    {
        const auto a = points[i], b = points[i + 1];
        const auto from = juce::jmax (left, a.x), to = juce::jmin (right, b.x);

        // A vertical segment has no width in the column, and its slope would divide by zero.
        if (to <= from)
            continue;

        const auto slope = (b.y - a.y) / (b.x - a.x);
        // The edge's heights where it enters and leaves the column: from (10, 20) to (14, 28) the
        // slope is 2, so column 11 gets 22 and 24.
        const auto yFrom = a.y + slope * (from - a.x), yTo = a.y + slope * (to - a.x);

        // The line's height across a column, from its width at this slope in its own space;
        // its square ends reach only a little beyond the segment's own rows.
        const auto ownSlope = slope * outline.scaleX / outline.scaleY;
        const auto secant = std::sqrt (1.0f + ownSlope * ownSlope);
        // At slope 0 with a half width of 0.5 and scale 2 this is 1 pixel; at slope 1 the secant
        // is about 1.41, and so is the result.
        const auto halfThickness = outline.scaleY * outline.halfWidth * secant;
        const auto endReach = outline.scaleY * outline.halfWidth / secant;
        const auto reachTop = juce::jmin (a.y, b.y) - endReach, reachBottom = juce::jmax (a.y, b.y) + endReach;
        const auto top = juce::jmin (yFrom, yTo), bottom = juce::jmax (yFrom, yTo);

        // The line lies between its upper and lower edge, both kept within the segment's reach.
        const Piece piece { to - from, top, bottom,
                            juce::jmax (top - halfThickness, reachTop), juce::jmax (bottom - halfThickness, reachTop),
                            juce::jmin (top + halfThickness, reachBottom), juce::jmin (bottom + halfThickness, reachBottom) };
        pieces.push_back (piece);
        outline.width += piece.width;

        edgeTop = juce::jmin (edgeTop, top);
        edgeBottom = juce::jmax (edgeBottom, bottom);
        lineTop = juce::jmin (lineTop, piece.upperTop);
        lineBottom = juce::jmax (lineBottom, piece.lowerBottom);
    }

    // The row ranges still hold the previous column's values here, so callers must check for empty
    // pieces before using them.
    if (pieces.empty())
        return;

    // Limited while still a float, so a height far outside the area cannot overflow the conversion
    // to int.
    const auto rowAtOrAbove = [rows] (float y) { return (int) juce::jlimit ((float) rows.first, (float) rows.end, std::floor (y)); };
    const auto rowBelow = [rows] (float y) { return (int) juce::jlimit ((float) rows.first, (float) rows.end, std::ceil (y)); };

    auto& edge = outline.edgeRows;
    auto& line = outline.lineRows;
    edge[0] = rowAtOrAbove (edgeTop);
    edge[1] = rowBelow (edgeBottom);
    // A floor exactly on a pixel boundary gives an empty range, as no row is then partly covered
    // by it.
    outline.floorRows[0] = rowAtOrAbove (outline.floor);
    outline.floorRows[1] = rowBelow (outline.floor);
    line[0] = rowAtOrAbove (lineTop);
    line[1] = rowBelow (lineBottom);

    // Each piece adds its share to the rows it touches only.
    auto* area = outline.areaCoverage.data() - rows.first;
    auto* stroke = outline.lineCoverage.data() - rows.first;
    // Only the rows in use are cleared. Others keep old values, which the coverage functions do
    // not read because they test the ranges first.
    std::fill (area + edge[0], area + edge[1], 0.0f);
    std::fill (stroke + line[0], stroke + line[1], 0.0f);

    for (const auto& piece : pieces)
    {
        const auto edgeEnd = rowBelow (piece.bottom);

        for (auto row = rowAtOrAbove (piece.top); row < edgeEnd; ++row)
            area[row] += piece.width * coverageBelowEdge (row, piece.top, piece.bottom);

        // Rows wholly below this piece but still inside the column's edge range take its full
        // width. Below that range areaCoverageOfRow uses the total width instead.
        for (auto row = juce::jmax (edge[0], edgeEnd); row < edge[1]; ++row)
            area[row] += piece.width;

        const auto lineEnd = rowBelow (piece.lowerBottom);

        // What lies below the upper edge less what lies below the lower one. A level line from
        // 10.2 to 11.4 gives row 10 a share of 0.8 and row 11 a share of 1 - 0.6 = 0.4.
        for (auto row = rowAtOrAbove (piece.upperTop); row < lineEnd; ++row)
            stroke[row] += piece.width * juce::jmax (0.0f, coverageBelowEdge (row, piece.upperTop, piece.upperBottom)
                                                               - coverageBelowEdge (row, piece.lowerTop, piece.lowerBottom));
    }
}

float KvSpectrumRaster::areaCoverageOfRow (const Outline& outline, int row, Rows rows) noexcept
{
    // Between the line and the floor, whichever lies above.
    const auto belowEdge = row < outline.edgeRows[0] ? 0.0f
                         : (row < outline.edgeRows[1] ? outline.areaCoverage[(size_t) (row - rows.first)] : outline.width);
    const auto belowFloor = outline.width * juce::jlimit (0.0f, 1.0f, (float) row + 1.0f - outline.floor);
    // The absolute value also serves where the line dips under the floor. With the edge at 10 and
    // the floor at 20, row 15 gives 1 - 0 = 1 and row 25 gives 1 - 1 = 0.
    return juce::jmin (1.0f, std::abs (belowEdge - belowFloor));
}

float KvSpectrumRaster::lineCoverageOfRow (const Outline& outline, int row, Rows rows) noexcept
{
    // Kept to 1 so that the summed shares cannot push the blend past the line's colour.
    return isWithin (row, outline.lineRows) ? juce::jmin (1.0f, outline.lineCoverage[(size_t) (row - rows.first)]) : 0.0f;
}

bool KvSpectrumRaster::isPartial (const Outline& outline, int row) noexcept
{
    // The empty test comes first because the ranges are out of date for a column without pieces.
    return ! outline.pieces.empty()
        && (isWithin (row, outline.edgeRows) || isWithin (row, outline.floorRows) || isWithin (row, outline.lineRows));
}

juce::PixelARGB KvSpectrumRaster::colourOfRow (int row, Rows rows) const noexcept
{
    auto red = backgroundLayer.red, green = backgroundLayer.green, blue = backgroundLayer.blue;

    const auto over = [&] (const Layer& layer, float coverage) noexcept
    {
        // Coverage scales the layer's opacity: alpha 0.5 over half a pixel moves the colour a
        // quarter of the way to the layer's.
        const auto a = layer.alpha * coverage;
        red += (layer.red - red) * a;
        green += (layer.green - green) * a;
        blue += (layer.blue - blue) * a;
    };

    for (int i = 0; i < numOutlines; ++i)
    {
        const auto& outline = outlines[(size_t) i];

        if (outline.pieces.empty())
            continue;

        // Fill before line within a route, and the routes in the caller's order, so later ones lie
        // on top.
        over (outline.fill, areaCoverageOfRow (outline, row, rows));
        over (outline.line, lineCoverageOfRow (outline, row, rows));
    }

    // Rounded only once, after all layers, so the rounding errors do not add up. With alpha 255
    // the premultiplied channels equal the plain ones.
    return { 255, (juce::uint8) juce::roundToInt (red), (juce::uint8) juce::roundToInt (green), (juce::uint8) juce::roundToInt (blue) };
}

template <typename PixelType>
void KvSpectrumRaster::paintArea (const juce::Image::BitmapData& pixels, juce::Rectangle<int> area)
{
    const Rows rows { area.getY(), area.getBottom() };

    for (int i = 0; i < numOutlines; ++i)
    {
        auto& outline = outlines[(size_t) i];
        // Each area starts its walk afresh, as it may begin to the left of where the last one
        // ended.
        outline.nextSegment = 0;
        outline.areaCoverage.resize ((size_t) area.getHeight());
        outline.lineCoverage.resize ((size_t) area.getHeight());
    }

    for (auto column = area.getX(); column < area.getRight(); ++column)
    {
        // Each outline's partly covered rows split the column into runs; the rows between
        // them are each of one colour.
        breaks.clear();
        // The area's own limits are included, so the runs cover the column from top to bottom even
        // when no outline crosses it.
        breaks.push_back (rows.first);
        breaks.push_back (rows.end);

        for (int i = 0; i < numOutlines; ++i)
        {
            auto& outline = outlines[(size_t) i];
            collectPieces (outline, column, rows);

            if (! outline.pieces.empty())
                for (const auto* partial : { outline.edgeRows, outline.floorRows, outline.lineRows })
                    breaks.insert (breaks.end(), { partial[0], partial[1] });
        }

        std::sort (breaks.begin(), breaks.end());
        // Sorting and removing duplicates leaves runs of at least one row. Rows 0 to 100 with an
        // edge range 40 to 43 and a floor range 90 to 90 give 0, 40, 43, 90, 100.
        breaks.erase (std::unique (breaks.begin(), breaks.end()), breaks.end());

        for (size_t b = 0; b + 1 < breaks.size(); ++b)
        {
            const auto first = breaks[b], end = breaks[b + 1];
            auto* pixel = pixels.getPixelPointer (column, first);
            auto partial = false;

            // Every range's ends are breaks, so the first row of a run answers for all its rows.
            for (int i = 0; i < numOutlines && ! partial; ++i)
                partial = isPartial (outlines[(size_t) i], first);

            if (partial)
            {
                for (auto row = first; row < end; ++row, pixel += pixels.lineStride)
                    reinterpret_cast<PixelType*> (pixel)->set (colourOfRow (row, rows));
            }
            else
            {
                // No coverage changes within this run, so one blended colour is worked out and
                // copied down it.
                PixelType colour;
                colour.set (colourOfRow (first, rows));

                for (auto row = first; row < end; ++row, pixel += pixels.lineStride)
                    *reinterpret_cast<PixelType*> (pixel) = colour;
            }
        }
    }
}
