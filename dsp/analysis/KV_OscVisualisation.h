#pragma once

#include "dsp/analysis/KvOscSampleSource.h"
#include "widgets/KvNeuMorphComponent.h"
#include "widgets/KvSparkleParticles.h"

#include <array>
#include <memory>

/**
    A 100-point oscilloscope trace in a soft, extruded frame, with sparks where the trace
    clips. Once per display frame (while animating) it reads one block from its source,
    keeps the larger-magnitude extreme of each hundredth of it, tapers the trace with its
    window gains and, while active, limits it to the clip threshold; every third clipped
    point becomes a sparkle emitter.

    Defaults (the module leaves them open): clip threshold 0.8, window gains 1 in the
    middle and a raised-cosine taper over the outer ten points on each side, background
    0xff25272c, trace 0xff58d0a0, outline a rounded rectangle of its bounds (corner
    8 x scale). The scale is the enclosing KvPluginEditor's, 1.0 outside one. The sparkle
    component is optional and not owned; it is given this component's bounds, so put it
    in the same parent, in front.

    Thread: message thread.
*/
class KV_OscVisualisation  : public KvNeuMorphComponent<juce::Component, 1>
{
public:
    static constexpr int numPoints = 100;

    explicit KV_OscVisualisation (KvOscSampleSource& source);
    ~KV_OscVisualisation() override;

    void setActive (bool shouldBeActive);
    bool isActive() const noexcept              { return active; }
    bool isAnimating() const noexcept           { return vblank != nullptr; }
    void setClipThreshold (float threshold)     { clipThreshold = juce::jmax (0.0f, threshold); }
    void setColours (juce::Colour backgroundColour, juce::Colour traceColour);
    void setSparkles (KvSparkleParticles* sparkles);

    /** One display frame's work: read a block (when one waits), rebuild the trace, feed
        the sparkles and repaint. Answers whether a block was read.
    */
    bool frame();

    /** The trace of one block of getBlockSize() samples (as frame does after reading). */
    void computeTrace (const float* block);

    virtual juce::Path getOutlineShape() const;

    float getTraceValue (int i) const noexcept      { return values[(size_t) i]; }
    const juce::Path& getTrace() const noexcept     { return trace; }
    float getScale() const noexcept                 { return scale; }
    float getLineWidth() const noexcept             { return lineWidth; }
    int getNumEmitters() const noexcept             { return numEmitters; }
    juce::Point<float> getEmitter (int i) const noexcept { return emitters[(size_t) i]; }

    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void startAnimation();
    void stopAnimation();
    void buildTrace();

    KvOscSampleSource& source;
    std::vector<float> block;
    std::array<float, numPoints> values {};
    std::array<float, numPoints> windowGains {};
    float clipThreshold = 0.8f;
    bool active = true;
    juce::Colour background { 0xff25272c }, traceColour { 0xff58d0a0 };
    float scale = 1.0f, lineWidth = 2.0f;
    juce::Path trace;
    std::array<juce::Point<float>, KvSparkleParticles::maxEmitters> emitters;
    int numEmitters = 0;
    juce::Component::SafePointer<KvSparkleParticles> sparkles;
    juce::Array<juce::uint32> sparkleColours;
    std::unique_ptr<juce::VBlankAttachment> vblank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KV_OscVisualisation)
};
