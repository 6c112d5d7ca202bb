#pragma once

#include "chart/curves/GraphNodeWithPath.h"

/**
    A node that draws one band's curve in the band's colour: one dB value per pixel column,
    filled between the curve and 0 dB and outlined, each with its own opacity that fades
    to the target of the node's colour state.

    Colour states, from mouse over editor (M), engaged (E), dragged (D) and hovered (H):
    1 M E, 2 E D, 3 M E H, 4 M, 5 M D, 6 M H, 7 E with the pointer outside the editor,
    0 not engaged outside the editor (invisible). The handles number their states alike.

    Threads: message thread.
*/
class GraphColouredNode  : public GraphNodeWithPath
{
public:
    explicit GraphColouredNode (juce::Colour colour);

    /** computeResponse, then the outline, handle position, area and stroke; the parent is
        told. Nothing while the node has no size. */
    void rebuildPath() override;
    void paint (juce::Graphics&) override;

    virtual void updateColourState();

    /** The state numbering shared by the curves and the handles. */
    static int colourStateFor (bool mouseOverEditor, bool engaged, bool dragged, bool hovered) noexcept;

    /** Area and outline targets of a state; out-of-range states are invisible. */
    static std::pair<float, float> targetsForState (int state) noexcept;

    int getColourState() const noexcept             { return colourState; }
    juce::Colour getColour() const noexcept         { return colour; }
    const CurveGrid& getCurve() const noexcept      { return curve; }

    bool isEngaged() const noexcept                 { return engaged; }
    bool isHovered() const noexcept                 { return hovered; }
    bool isDragged() const noexcept                 { return dragged; }
    bool isMouseOverEditor() const noexcept         { return mouseOverEditor; }

protected:
    /** Fills `curve` with one dB value per column. */
    virtual void computeResponse() = 0;

    /** Sets the handle centre; may read `rawOutline`, the curve before stroking. */
    virtual void updateHandlePosition() = 0;

    /** Paints the node's own area and outline (children are painted first by `paint`). */
    void paintCurve (juce::Graphics&) const;

    /** Sets a flag; the colour state follows when it changed. */
    void setFlag (bool& flag, bool value);

    int colourState = 0;
    CurveGrid curve;
    juce::Colour colour;
    bool engaged = false, hovered = false, mouseOverEditor = false, dragged = false;
};
