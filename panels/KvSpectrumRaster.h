#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

/**
    Paints the analyser's spectra, each a translucent area under a line with the line
    stroked over it, straight into the display's pixels, one pixel column at a time. A
    spectrum's outline is a function of x (one point per step, left to right), so each
    column holds at most a few straight pieces of it, and the coverage of every pixel by
    the area and by the line follows in closed form from those pieces; the rest of a column
    is runs of one colour.

    Filling and stroking the outlines as general paths costs the software renderer one and
    a half to two times as much every frame (the stroke's outline and two edge tables per
    route), for the same picture within a level or two of anti-aliasing. The one difference shows at the
    sharpest tips, where the renderer's mitred joins add a spike of the line beyond the
    point; here the line ends square at the point.

    It takes the outlines the chart builder makes: a path that starts on the floor, rises
    to the first point, runs through the points left to right and goes back down to the
    floor and along it to the start. Anything else is refused, and so is a Graphics that
    is not JUCE's software renderer with a plain rectangular clip: the caller then paints
    the paths itself.

    Threads: message thread (whoever paints). Nothing is allocated once the outlines and
    the painted area have stopped growing.
*/
class KvSpectrumRaster
{
public:
    struct Route
    {
        const juce::Path* outline = nullptr;
        juce::Colour fill, line;
        float lineWidth = 1.0f;
    };

    static constexpr int maxRoutes = 2;

    /** Paints `background` over `bounds` (in the Graphics' current space) and the routes
        over it in their order, as an opaque component fills its bounds. Returns false,
        having painted nothing, when it cannot paint these pixels itself.
    */
    bool paint (juce::Graphics&, juce::Rectangle<float> bounds, juce::Colour background, const Route* routes, int numRoutes);

    /** The same straight into `area` of `pixels`, with `toPixels` mapping the outlines'
        space to them (scale and offset only). Returns false, leaving the pixels as they
        were, when an outline is not a spectrum's or the pixel format is not RGB or ARGB.
    */
    bool render (const juce::Image::BitmapData& pixels, juce::Rectangle<int> area, const juce::AffineTransform& toPixels,
                 juce::Colour background, const Route* routes, int numRoutes);

    /** The routes filled and stroked as general paths, on any renderer: what the caller
        paints when the raster refuses.
    */
    static void paintAsPaths (juce::Graphics&, const Route* routes, int numRoutes);

private:
    struct Layer
    {
        float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f;
    };

    /** One straight piece of an outline inside one pixel column: its share of the column's
        width, the rows its edge spans there, and the rows the line's upper and lower edges
        span (the line's half height around the edge, kept within the rows its segment
        reaches at all).
    */
    struct Piece
    {
        float width, top, bottom, upperTop, upperBottom, lowerTop, lowerBottom;
    };

    struct Outline
    {
        std::vector<juce::Point<float>> points;     // the line, in pixels
        float floor = 0.0f;
        float halfWidth = 0.0f;                     // of the line, in the outline's own space
        float scaleX = 1.0f, scaleY = 1.0f;
        Layer fill, line;
        size_t nextSegment = 0;

        // The column being painted: its pieces, their total width, and the rows where the
        // area's edge, the floor and the line only partly cover a pixel, with the coverage
        // of the area's edge and of the line there (indexed from the area's first row).
        std::vector<Piece> pieces;
        float width = 0.0f;
        int edgeRows[2] {}, floorRows[2] {}, lineRows[2] {};
        std::vector<float> areaCoverage, lineCoverage;
    };

    struct Rows
    {
        int first, end;
    };

    bool prepare (const juce::AffineTransform& toPixels, juce::Colour background, const Route* routes, int numRoutes);
    static bool readOutline (const juce::Path&, const juce::AffineTransform& toPixels, Outline&);
    static Layer layerOf (juce::Colour) noexcept;
    void collectPieces (Outline&, int column, Rows) const;
    static float areaCoverageOfRow (const Outline&, int row, Rows) noexcept;
    static float lineCoverageOfRow (const Outline&, int row, Rows) noexcept;
    static bool isPartial (const Outline&, int row) noexcept;
    juce::PixelARGB colourOfRow (int row, Rows) const noexcept;

    template <typename PixelType>
    void paintArea (const juce::Image::BitmapData&, juce::Rectangle<int> area);

    std::array<Outline, maxRoutes> outlines;
    int numOutlines = 0;
    Layer backgroundLayer;
    std::vector<int> breaks;
};
