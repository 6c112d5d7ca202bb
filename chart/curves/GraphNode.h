#pragma once

#include "dsp/response/ResponseGrid.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

/**
    One node of the chart's tree of response curves. Every node of a chart shares one
    mapping: frequency (Hz, logarithmic) to a pixel column and value (dB, linear) to a
    pixel row of the chart area; the root hands ranges and size down the tree.

    A node owns its children; only the root is a component, the others are painted by it.

    Threads: message thread.
*/
class GraphNode
{
public:
    GraphNode() = default;
    virtual ~GraphNode();

    /** Appends a child and becomes its parent; an empty pointer is ignored. */
    virtual void addChild (std::unique_ptr<GraphNode> child);

    /** The dB range shown (start at the bottom); recursing hands it to every child. */
    virtual void setValueRange (juce::Range<float> dB, bool recurse);
    virtual void setFrequencyRange (juce::Range<float> hz, bool recurse);
    virtual void setSize (int newWidth, int newHeight, bool recurse);

    /** A child's drawing changed: passed up to the root, which repaints. */
    virtual void childChanged (GraphNode* child);

    /** An opacity of this node or below was given a new target: passed up to the root,
        which runs the frames that fade it. */
    virtual void fadeRetargeted();

    /** Only this area (chart pixels) of a node's drawing changed: passed up to the root,
        which repaints that much. */
    virtual void areaChanged (juce::Rectangle<float> area);

    virtual void rebuildPath() = 0;
    virtual void update() {}
    virtual void paint (juce::Graphics&) = 0;
    virtual void paintHandle (juce::Graphics&) {}

    /** Attaches (true) or detaches the node's parameter listeners. */
    virtual void setActive (bool) {}

    virtual void animate (double elapsedMs);
    virtual void finishAnimation();

    /** The whole pixel column of a frequency. */
    float frequencyToX (float frequencyHz) const noexcept;

    /** The pixel row of a value, not rounded. */
    float valueToY (float dB) const noexcept;

    /** setActive on the node, then on its children, depth first. */
    static void setActiveRecursive (GraphNode* node, bool active);

    GraphNode* getParent() const noexcept                   { return parent; }
    int getNumChildren() const noexcept                     { return children.size(); }
    GraphNode* getChild (int index) const noexcept          { return children[index]; }
    juce::Range<float> getValueRange() const noexcept       { return valueRange; }
    juce::Range<float> getFrequencyRange() const noexcept   { return frequencyRange; }
    int getColumns() const noexcept                         { return width; }
    int getRows() const noexcept                            { return height; }

protected:
    GraphNode* parent = nullptr;
    juce::OwnedArray<GraphNode> children;
    juce::Range<float> valueRange;
    juce::Range<float> frequencyRange { 10.0f, 5000.0f };
    int width = 0, height = 0;
    float thickness = 1.25f;

private:
    JUCE_DECLARE_NON_COPYABLE (GraphNode)
};

/**
    The evaluation grid of one curve: one point per pixel column, from the chart's lowest
    to its highest frequency (whole hertz). The magnitudes live in `values`, which after
    magnitudesToDecibels holds the curve in dB.
*/
struct CurveGrid
{
    /** Resizes both buffers to `numPoints` floats and lays the grid over the range. */
    void remake (int numPoints, juce::Range<float> frequencyRangeHz);

    /** Lays the grid over a new range with as many points as before. */
    void remake (juce::Range<float> frequencyRangeHz)      { remake (grid.numPoints, frequencyRangeHz); }

    bool isEmpty() const noexcept               { return values.getSize() == 0; }
    int size() const noexcept                   { return grid.numPoints; }
    float* data() noexcept                      { return static_cast<float*> (values.getData()); }
    const float* data() const noexcept          { return static_cast<const float*> (values.getData()); }

    /** Every magnitude back to 1 before the models are multiplied in. */
    void resetMagnitudes() noexcept             { resetResponseMagnitudes (grid); }

    ResponseGrid grid;
    juce::MemoryBlock values, omegas;
};
