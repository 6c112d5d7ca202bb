#pragma once

#include "chart/handles/ChartHandle.h"
#include "chart/curves/GraphColouredNode.h"
#include "core/KvParamsManager.h"

#include <initializer_list>

class ChartPanel;

/**
    The curve of one band of one channel, drawn from the node's own copy of the band's
    model on a grid of one point per pixel column, with the band's handle, which it owns,
    positions and keeps informed. A drag of the handle reaches the node as HANDLE XYQ DRAG
    and becomes parameter writes with the node as their source.

    A band node listens to its parameters only while its channel is shown (setActive).
    What all band kinds share lives here: geometry handed to the handle, the grid, the
    pointer-state flags, the bypass rule and the routing of the chart's mouse events.

    Threads: message thread.
*/
class LMT_GraphPartNode  : public GraphColouredNode,
                           public KvParamsManager::AutomatableParamListener,
                           public KvParamsManager::NonAutomatableParamListener
{
public:
    LMT_GraphPartNode (ChartPanel& panel, int channel, juce::Colour colour, int sectionMask);
    ~LMT_GraphPartNode() override;

    void setValueRange (juce::Range<float> dB, bool recurse) override;
    void setFrequencyRange (juce::Range<float> hz, bool recurse) override;
    void setSize (int newWidth, int newHeight, bool recurse) override;

    /** Rebuilds the curve and moves the handle to the handle position it gives. */
    void rebuildPath() override;
    void paintHandle (juce::Graphics&) override;
    void animate (double elapsedMs) override;
    void finishAnimation() override;

    /** Builds the band's handle, replacing (and deleting) the one it has. */
    virtual void createHandle() = 0;

    int getSectionMask() const noexcept                     { return sectionMask; }
    int getChannel() const noexcept                         { return channel; }
    ChartHandle* getHandle() const noexcept                 { return handle.get(); }
    juce::Point<float> getHandlePosition() const noexcept   { return handlePosition; }
    bool isBypassed() const noexcept                        { return bypassed; }

    //==============================================================================
    // The chart panel's routing, acting on this band's handle.
    bool isAnyValueBoxEditing() const;
    void forwardModifierKeys (const juce::ModifierKeys&);
    void handleMouseDown (const juce::MouseEvent&);
    void handleMouseDrag (juce::Point<float> position, const juce::MouseEvent&);
    void handleMouseUp (const juce::MouseEvent&);
    void handleDoubleClick (const juce::MouseEvent&);
    void handleMouseWheel (const juce::MouseEvent&, const juce::MouseWheelDetails&);
    void handleMouseMove (const juce::MouseEvent&);

protected:
    /** What a new size or range asks of the band: a rebuild, or a full update. */
    virtual void refreshAfterResize()       { rebuildPath(); }

    /** Shown: active, and SELECTED CHANNEL is this node's channel. */
    bool isShown (bool active) const;

    /** Registers (with the immediate call) or removes this node for each index. */
    void listenToAutomatable (std::initializer_list<int> indices, bool attach);
    void listenToNonAutomatable (std::initializer_list<int> indices, bool attach, bool skipInitialCall = false);

    /** SELECTED CHANNEL and the three pointer states; false for any other index. */
    bool applyPointerState (int index, const juce::var& value);

    /** The band's bypass switch changed (counts only while its channel is selected). */
    void applyBypass (float value);

    /** The engaged state to the node and to the handle. */
    void setBandEngaged (bool isEngaged);

    /** The index of this channel's copy of a left-channel parameter. */
    int indexFor (int leftIndex) const noexcept     { return leftIndex + channel; }

    void* asSource() noexcept       { return static_cast<KvParamsManager::AutomatableParamListener*> (this); }

    ChartPanel& panel;
    KvParamsManager& manager;
    const int channel;
    const int sectionMask;
    int selectedChannel = 0;
    bool bypassed = true;
    std::unique_ptr<ChartHandle> handle;
    juce::Point<float> handlePosition;
};
