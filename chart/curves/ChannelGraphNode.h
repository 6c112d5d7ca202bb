#pragma once

#include "chart/curves/GraphMainNode.h"
#include "core/KvParamsManager.h"
#include "dsp/response/ChannelResponse.h"

#include <map>
#include <vector>

class ChartHandle;
class LMT_GraphPartNode;

/**
    One channel's summed response, drawn in 0xffbddaff from the node's own complete set of
    band models, with the channel's ten band nodes as children. It paints the bands in an
    order that puts the hovered band on top, and finds the band under the pointer.

    Threads: message thread.
*/
class ChannelGraphNode  : public GraphMainNode,
                          public KvParamsManager::AutomatableParamListener,
                          public KvParamsManager::NonAutomatableParamListener
{
public:
    ChannelGraphNode (KvParamsManager& manager, int channel);
    ~ChannelGraphNode() override;

    static constexpr juce::uint32 sumColour = 0xffbddaff;

    void addChild (std::unique_ptr<GraphNode> child) override;
    void setValueRange (juce::Range<float> dB, bool recurse) override;
    void setSize (int newWidth, int newHeight, bool recurse) override;
    void setFrequencyRange (juce::Range<float> hz, bool recurse) override;
    void rebuildPath() override;
    void update() override;
    void paint (juce::Graphics&) override;
    void setActive (bool active) override;
    void setNoBandHovered (bool noneHovered) override;
    void setEngaged (bool isEngaged) override;

    void automatableParamChanged (int index, float value) override;
    void nonAutomatableParamChanged (int index, juce::var value) override;

    /** The band whose visible value box holds the pointer, else the band whose handle is
        nearest to it (within 200 units; ties to the lower mask); 4194304 for none. */
    int getBandAt (const juce::MouseEvent&) const;
    int getBandAt (juce::Point<float> position) const;

    //==============================================================================
    // Routing to the band of a mask; a mask this channel lacks does nothing.
    ChartHandle* getHandleFor (int mask) const;
    bool isAnyValueBoxEditing() const;
    void forwardModifierKeys (int mask, const juce::ModifierKeys&);
    void handleMouseDown (int mask, const juce::MouseEvent&);
    void handleMouseDrag (int mask, juce::Point<float> position, const juce::MouseEvent&);
    void handleMouseUp (int mask, const juce::MouseEvent&);
    void handleDoubleClick (int mask, const juce::MouseEvent&);
    void handleMouseWheel (int mask, const juce::MouseEvent&, const juce::MouseWheelDetails&);
    void handleMouseMove (int mask, const juce::MouseEvent&);

    int getChannel() const noexcept                         { return channel; }
    LMT_GraphPartNode* getBand (int mask) const;
    const std::vector<int>& getDrawOrder() const noexcept   { return drawOrder; }
    const CurveGrid& getCurve() const noexcept              { return curve; }
    const ChannelResponse& getResponse() const noexcept     { return response; }

    /** The channel's parameters that shape its sum, in the order they are listened to
        (the left channel's indices). */
    static const std::vector<int>& getListenedIndices();

private:
    void retargetFades();

    /** Re-reads the channel's values into the sum's models and rebuilds the sum. */
    void updateSum();

    std::map<int, LMT_GraphPartNode*> bands;
    std::vector<int> drawOrder;
    KvParamsManager& manager;
    const int channel;
    int selectedChannel = -1;
    ChannelResponse response;
    CurveGrid curve;
};
