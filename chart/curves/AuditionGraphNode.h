#pragma once

#include "chart/ChartFrameDriver.h"
#include "chart/curves/AuditionShading.h"
#include "chart/curves/GraphColouredNode.h"
#include "core/KvParamsManager.h"
#include <atomic>
#include <map>

/**
    While one band is auditioned (AUDITING OPTION on, a band code in FILTER AUDITION), the
    chart darkens what is not heard: a dark fill outside the band's region with a thin line
    at each edge, fading in and out over 250 ms. The region follows the band's parameters
    and its handle's drags.

    One per channel, a component of its own beside the curve tree (under it), transparent
    to the mouse; only the shown channel's node listens and shows. It drives its own fade
    on the display's frames.

    Threads: message thread.
*/
class AuditionGraphNode  : public GraphColouredNode,
                           public juce::Component,
                           public KvParamsManager::AutomatableParamListener,
                           public KvParamsManager::NonAutomatableParamListener
{
public:
    AuditionGraphNode (KvParamsManager& manager, int channel, juce::Colour colour);
    ~AuditionGraphNode() override;

    using juce::Component::setSize;
    using GraphNode::setSize;
    using juce::Component::getParentComponent;

    static constexpr juce::uint32 shadeColour = 0xff020202;

    void setValueRange (juce::Range<float> dB, bool recurse) override;
    void setFrequencyRange (juce::Range<float> hz, bool recurse) override;
    void setSize (int newWidth, int newHeight, bool recurse) override;
    void rebuildPath() override;
    void update() override;
    void paint (juce::Graphics&) override;
    void setActive (bool active) override;
    void animate (double elapsedMs) override;
    void finishAnimation() override;
    void updateColourState() override;
    void resized() override;

    void automatableParamChanged (int index, float value) override;
    void nonAutomatableParamChanged (int index, juce::var value) override;

    /** (Re)starts the 250 ms of frames of the fade. */
    void startAnimation();

    /** One display frame: the fade advances by the time since the previous one. */
    void advanceFrame (double nowMs);

    int getAuditionBand() const noexcept                { return auditionBand.load(); }
    const AuditionShading& getShading() const noexcept  { return shading; }
    bool isShown() const noexcept                       { return shown; }
    bool isAnimating() const noexcept                   { return frames.isRunning(); }

protected:
    void computeResponse() override {}
    void updateHandlePosition() override {}

private:
    void applyAuditionCode (int channelOfValue, int code);
    void setRegion (const AuditionShading& region);
    float valueOf (int index) const;

    KvParamsManager& manager;
    const int channel;
    int selectedChannel = 0;
    AuditionShading shading;
    bool shown = false;
    std::atomic<int> auditionBand { 0 };
    ChartFrameDriver frames;
    std::map<int, juce::NormalisableRange<double>> ranges;

    JUCE_DECLARE_NON_COPYABLE (AuditionGraphNode)
};
