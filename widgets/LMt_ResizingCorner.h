#pragma once

#include "widgets/KV_ComponentBoundsConstrainer.h"
#include "core/KvParamsManager.h"
#include <atomic>

/**
    The editor's resize corner: a triangle, drawn only while the pointer is over the
    editor, whose horizontal drag writes SCALE FACTOR (the editor's listener then sizes the
    window); a Ctrl-press sets the scale back to 1.0. Pressing it also closes the analyser
    settings window. Its clickable region is the triangle raised by a quarter of its height.

    Threads: message thread.
*/
class LMt_ResizingCorner  : public juce::Component,
                            public KvParamsManager::NonAutomatableParamListener
{
public:
    LMt_ResizingCorner (juce::Component& target, KvParamsManager& params);
    ~LMt_ResizingCorner() override;

    void setSizeLimits (int baseWidth, int baseHeight, int minW, int minH, int maxW, int maxH);
    void setFixedAspectRatio (double ratio);

    void paint (juce::Graphics&) override;
    void resized() override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    void nonAutomatableParamChanged (int index, juce::var value) override;

    float getMinScale() const noexcept      { return minScale; }
    float getMaxScale() const noexcept      { return maxScale; }
    const KV_ComponentBoundsConstrainer& getConstrainer() const noexcept    { return constrainer; }

    /** The scale a drag gives for a horizontal movement since the press. */
    float scaleForDrag (float dragDistanceX) const noexcept;

private:
    juce::Component::SafePointer<juce::Component> target;
    KV_ComponentBoundsConstrainer constrainer;
    int baseWidth = 0, baseHeight = 0;
    float minScale = 1.0f, maxScale = 1.0f;
    KvParamsManager* params;
    juce::Rectangle<int> startBounds;
    juce::Path triangle;
    std::atomic<bool> mouseOverEditor { false };
    bool resetPressed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LMt_ResizingCorner)
};
