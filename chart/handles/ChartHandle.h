#pragma once

#include "chart/ChartFade.h"
#include "core/KvParamsManager.h"
#include <juce_gui_basics/juce_gui_basics.h>

class ChartPanel;
class KvMouseWheelWaitableEvent;

/**
    The draggable handle of one band on the chart. A handle is not a component: its band's
    curve node owns it, feeds it the band's values and the chart geometry, and paints it;
    the chart panel routes the mouse to the handle of the band under the pointer.

    This base carries what the nodes and the panel rely on: the geometry (bounds, chart
    size and ranges, the pointer offset of the hit test), the colour state with its three
    fading opacities, the bypass switch, and the routing steps of a press, drag, release,
    double click, wheel step and move. The band kinds give the shapes, the drags and the
    value box.

    Threads: message thread.
*/
class ChartHandle  : public KvParamsManager::NonAutomatableParamListener,
                     public KvParamsManager::AutomatableParamListener
{
public:
    ChartHandle (ChartPanel& panel, int sectionMask, int channel, juce::Colour colour);
    ~ChartHandle() override;

    /** 9, 10 and 11: the colour flags (the band kinds attach them while shown). */
    void nonAutomatableParamChanged (int index, juce::var value) override;

    /** The band's bypass switch. */
    void automatableParamChanged (int index, float value) override;

    virtual void setValueRange (juce::Range<float> dB);
    virtual void setFrequencyRange (juce::Range<float> hz);
    virtual void setActive (bool) {}
    virtual void animate (double elapsedMs);
    virtual void finishAnimation();
    virtual void setFrequency (const float&) {}
    virtual void setGain (const float&) {}
    virtual void setQ (const float&) {}
    virtual void setValues (const float&, const float&, const float&) {}
    virtual void beginDrag() {}
    virtual void endDrag() {}
    virtual void setHandleSize (float w, float h);
    virtual void dragTo (const juce::Point<float>& centre, const juce::MouseEvent&) { juce::ignoreUnused (centre); }
    virtual void updatePosition() {}
    virtual void mouseDown (const juce::MouseEvent&) {}
    virtual void mouseUp (const juce::MouseEvent&) {}
    virtual void mouseDoubleClick (const juce::MouseEvent&) {}
    virtual void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&);
    virtual void paint (juce::Graphics&) {}
    virtual void updateHandleSize() {}

    /** Where a typed or dragged gain may go (the gain lock narrows it); parametric bands. */
    virtual void setGainLimits (float low, float high)      { gainLimits = { low, juce::jmax (low, high) }; }
    juce::Range<float> getGainLimits() const noexcept       { return gainLimits; }

    /** The chart area's size: the box area, and the position once the ranges are known. */
    void setChartSize (int width, int height);

    void updateColourState();

    /** The value-box control under the pointer, and what the panel needs to know of it. */
    void updateHoveredControl();

    /** A value box of this band has its text editor open. */
    bool isAnyValueBoxEditing() const;

    /** The band's value box, or null while the band has none. */
    juce::Component* getTextBox() const noexcept            { return textBox; }

    float xToFrequency (float x) const noexcept;
    float yToValue (float y) const noexcept;

    //==============================================================================
    // The panel's routing steps (the chart panel holds the mouse; see ChartPanel).
    void routeMouseDown (const juce::MouseEvent&);
    void routeMouseDrag (juce::Point<float> position, const juce::MouseEvent&);
    void routeMouseUp (const juce::MouseEvent&);
    void routeDoubleClick (const juce::MouseEvent&);
    void routeMouseWheel (const juce::MouseEvent&, const juce::MouseWheelDetails&);
    void routeMouseMove (const juce::MouseEvent&);
    void routeModifierKeys (const juce::ModifierKeys&);

    //==============================================================================
    int getSectionMask() const noexcept                     { return sectionMask; }
    int getChannel() const noexcept                         { return channel; }
    juce::Rectangle<float> getBounds() const noexcept       { return bounds; }
    juce::Point<float> getPointerOffset() const noexcept    { return pointerOffset; }
    int getChartWidth() const noexcept                      { return chartWidth; }
    int getChartHeight() const noexcept                     { return chartHeight; }
    int getColourState() const noexcept                     { return colourState; }
    bool isEngaged() const noexcept                         { return engaged; }
    bool isBypassed() const noexcept                        { return bypassed; }
    bool isPressed() const noexcept                         { return pressed; }
    const ChartFade& getRingFade() const noexcept           { return ring; }
    const ChartFade& getGlowFade() const noexcept           { return glow; }
    const ChartFade& getDiscFade() const noexcept           { return disc; }

    /** The band node's engaged state; the colour state follows on updateColourState. */
    void setEngaged (bool isEngaged) noexcept               { engaged = isEngaged; }

protected:
    bool isDrawable() const noexcept;

    KvParamsManager* manager;
    ChartPanel& panel;
    const int sectionMask;
    const int bypassIndex;
    const int channel;
    juce::Colour colour;

    float frequency = -1.0f, gain = -1.0f, q = -1.0f;
    juce::Range<float> valueRange { -20.0f, 20.0f };
    juce::Range<float> frequencyRange { 10.0f, 5000.0f };
    juce::Range<float> valueLimits { -20.0f, 20.0f };
    juce::Range<float> frequencyLimits { 10.0f, 5000.0f };
    juce::Range<float> gainLimits { -15.0f, 15.0f };
    int chartWidth = 0, chartHeight = 0;
    juce::Rectangle<int> textArea { 10, 10, 100, 100 };

    juce::Rectangle<float> bounds;
    juce::Point<float> pointerOffset;
    float scale = 1.25f;
    float textBoxOffset = 0.0f;

    int colourState = 0;
    ChartFade ring, glow, disc;
    bool dragged = false, engaged = false, hovered = false, mouseOverEditor = false;
    bool lockX = false, lockY = false, overValueBox = false, overEngageButton = false;
    bool bypassed = true, dragBegun = false, wheelStep = false, pressed = false;

    juce::Point<float> dragStartPosition;
    juce::Rectangle<float> dragStartBounds;
    juce::Point<int> lastMousePosition;
    juce::Component* hoveredControl = nullptr;
    juce::Component* textBox = nullptr;
    KvMouseWheelWaitableEvent* panelWheelEvent = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE (ChartHandle)
};
