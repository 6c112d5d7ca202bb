#pragma once

#include "chart/curves/GraphRootComponent.h"
#include "core/KvParamsManager.h"
#include "widgets/KvMouseWheelWaitableEvent.h"

class AuditionGraphNode;
class ChannelGraphNode;
class ChartHandle;

/**
    The chart proper: it builds the tree of curve nodes (one channel switch, two channels of
    ten bands each) and receives every mouse event over the chart, which it routes to the
    band under the pointer. It publishes the pointer state editor-wide (MOUSE OVER FILTER,
    MOUSE DRAG FILTER, MOUSE OVER CHART, CHART CURSOR XY COORD) and applies the gain lock to
    the EQ bands' handles.

    Threads: message thread.
*/
class ChartPanel  : public juce::Component,
                    public KvParamsManager::AutomatableParamListener
{
public:
    explicit ChartPanel (KvParamsManager& manager);
    ~ChartPanel() override;

    void resized() override;
    void paint (juce::Graphics&) override {}

    /** fmin .. max (fmin, fmax) to the whole tree and the audition shading. */
    void setFrequencyRange (float fmin, float fmax);

    /** Takes every fade of the chart to its end at once (a picture taken without display
        frames). */
    void finishFades();

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;

    /** EQ MODE and the four gain locks. */
    void automatableParamChanged (int index, float value) override;

    /** The gain-lock rule on the two handles of one EQ band: the whole gain range each, or
        the narrowed limits when locked. Nothing when a handle is missing. */
    void linkGainHandleRanges (ChartHandle* a, ChartHandle* b, bool locked);

    //==============================================================================
    // What the handles use of the panel.
    KvParamsManager& getManager() const noexcept            { return manager; }
    KvMouseWheelWaitableEvent& getWheelEvent() noexcept     { return wheelEvent; }
    void setPointerInTextBox (bool inside) noexcept         { pointerInTextBox = inside; }
    void setOverEngageButton (bool over) noexcept           { overEngageButton = over; }
    bool isWheelGestureActive() const noexcept              { return wheelGestureActive; }

    GraphRootComponent& getRoot() noexcept                  { return root; }
    ChannelGraphNode* getChannelNode (int channel) const noexcept;
    ChartHandle* getParametricHandle (int band, int channel) const noexcept;
    AuditionGraphNode* getAuditionNode (int channel) const noexcept;
    int getHoveredMask() const noexcept                     { return hoveredMask; }
    ChartHandle* getHoveredHandle() const noexcept          { return hoveredHandle; }
    bool isPointerInside() const noexcept                   { return pointerInside; }

private:
    void buildTree();
    bool isEditing() const                  { return root.isAnyValueBoxEditing(); }
    bool hasHoveredBand() const noexcept;
    bool isCountingSourceOverChart() const;
    void postCursor (juce::Point<float> position);
    void post (int index, const juce::var& value);
    void applyGainLock (int band);

    KvParamsManager& manager;
    int hoveredMask = -1;
    ChartHandle* hoveredHandle = nullptr;
    ChartHandle* pressedHandle = nullptr;   // the handle a press reached, until its release
    GraphRootComponent root;
    std::vector<std::unique_ptr<AuditionGraphNode>> auditionNodes;
    KvMouseWheelWaitableEvent wheelEvent { 1000 };
    bool pointerInside = false;
    bool wheelGestureActive = false;
    bool overEngageButton = false;
    bool pointerInTextBox = false;
    ChartHandle* parametricHandles[4][2] {};
    ChannelGraphNode* channelNodes[2] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChartPanel)
};
