#pragma once

#include "chart/ChartFade.h"
#include "chart/curves/GraphNode.h"

/**
    A node that draws a curve: its area and its outline (kept already stroked), built in
    (pixel column, dB) units and mapped to chart pixels by `transform`:
    y = (vmax - v) * h / (vmax - vmin). Each of the two has an opacity that fades.

    Threads: message thread.
*/
class GraphNodeWithPath  : public GraphNode
{
public:
    void setValueRange (juce::Range<float> dB, bool recurse) override;
    void setSize (int newWidth, int newHeight, bool recurse) override;

    /** The two fades advance (or end), and so do the children's. */
    void animate (double elapsedMs) override;
    void finishAnimation() override;

    const ChartFade& getAreaFade() const noexcept           { return area; }
    const ChartFade& getOutlineFade() const noexcept        { return outline; }

    const juce::Path& getAreaPath() const noexcept          { return areaPath; }
    const juce::Path& getOutlinePath() const noexcept       { return outlinePath; }
    const juce::AffineTransform& getTransform() const noexcept { return transform; }

    /** What the area and the outline cover, in chart pixels. */
    juce::Rectangle<float> getDrawnBounds() const   { return areaPath.getBounds().getUnion (outlinePath.getBounds()); }

protected:
    /** True when the size and range give a usable mapping. */
    bool canMap() const noexcept        { return height > 0 && valueRange.getLength() > 0.0f; }

    void updateTransform() noexcept;

    /** Room for a whole curve in each path, so rebuilding one never grows its storage. */
    virtual void preallocatePaths();

    /** The curve's paths from its dB values: `rawOutline` through every column, the area
        the same curve closed along 0 dB, both mapped by `transform`, and the outline
        stroked `strokeWidth` wide. */
    void buildPaths (const CurveGrid& curve, float strokeWidth);

    /** The paths were rebuilt: what they covered `before` and cover now is repainted. */
    void pathsRebuilt (juce::Rectangle<float> before)   { areaChanged (before.getUnion (getDrawnBounds())); }

    juce::Path areaPath, outlinePath;

    /** The outline before stroking and mapping, in (column, dB). */
    juce::Path rawOutline;

    ChartFade area, outline;
    juce::AffineTransform transform;
};
