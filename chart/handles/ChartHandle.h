#pragma once

#include "chart/ChartFade.h"
#include "chart/handles/HandleAxes.h"
#include "chart/handles/HandleGestureSets.h"
#include "core/KvParamsManager.h"
#include "widgets/KvVBlankComponentAnimator.h"
#include <juce_gui_basics/juce_gui_basics.h>

class ChartPanel;
class ChartTextBox;
class KvMouseWheelWaitableEvent;

/**
    The draggable handle of one band on the chart. A handle is not a component: its band's
    curve node owns it, feeds it the band's values and the chart geometry, and paints it;
    the chart panel routes the mouse to the handle of the band under the pointer.

    This base carries what every band kind shares: the geometry, the colour state with its
    three fading opacities, the value box beside the handle with its fade, the drag
    protocol (a press opens change gestures on the parameters the handle moves, each step
    publishes HANDLE XYQ DRAG, which the band's node turns into parameter writes, and the
    release snaps the values and closes the gestures), the audition of a band held for
    200 ms, and the double click that opens a value box's editor or toggles the bypass.
    The band kinds say which parameters move, how the pointer maps to them, what the wheel
    does and where the value box goes.

    Whatever a handle holds open when it goes (gestures, an audition) is closed: the editor
    may close mid-drag.

    Threads: message thread.
*/
class ChartHandle  : public KvParamsManager::NonAutomatableParamListener,
                     private juce::Timer,
                     public KvParamsManager::AutomatableParamListener
{
public:
    /** `position` is the band node's handle centre, read whenever the handle moves. */
    ChartHandle (ChartPanel& panel, int sectionMask, int channel, juce::Colour colour, const juce::Point<float>* position);
    ~ChartHandle() override;

    /** 9-12: the colour flags and the value box's fade. */
    void nonAutomatableParamChanged (int index, juce::var value) override;

    /** The band's bypass switch (the kinds add their own switches). */
    void automatableParamChanged (int index, float value) override;

    virtual void setValueRange (juce::Range<float> dB);
    virtual void setFrequencyRange (juce::Range<float> hz);

    /** Attaches (true) or removes the pointer-state listeners; only the shown channel's
        handles listen. */
    virtual void setActive (bool shown);

    virtual void animate (double elapsedMs);
    virtual void finishAnimation();

    // The band's values from its node; while the user drags (or turns the wheel) the
    // echoes are ignored, so the handle follows the pointer rather than the snapped value.
    virtual void setFrequency (const float& f)      { follow (frequency, f, dragBegun); }
    virtual void setGain (const float& g)           { follow (gain, g, dragBegun); }
    virtual void setQ (const float&) {}
    virtual void setValues (const float&, const float&, const float&) {}

    virtual void beginDrag();
    virtual void endDrag();
    virtual void setHandleSize (float w, float h);
    virtual void dragTo (const juce::Point<float>& centre, const juce::MouseEvent&);
    virtual void updatePosition();
    virtual void mouseDown (const juce::MouseEvent&);
    virtual void mouseUp (const juce::MouseEvent&);
    virtual void mouseDoubleClick (const juce::MouseEvent&);
    virtual void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&);
    virtual void paint (juce::Graphics&);
    virtual void updateHandleSize() {}

    /** Where a typed gain may go (the gain lock narrows it); EQ bands only. The handle's own
        drag keeps the whole gain range. */
    virtual void setGainLimits (float, float) {}
    virtual juce::Range<float> getGainLimits() const    { return {}; }

    /** The chart area's size: the value box area and size, and the position once the
        ranges are known. */
    void setChartSize (int width, int height);

    void updateColourState();

    /** The value-box control under the pointer, and what the panel needs to know of it. */
    void updateHoveredControl();

    /** A value box of this band has its text editor open. */
    bool isAnyValueBoxEditing() const;

    /** Starts the 200 ms audition delay (while AUDITING OPTION is on), or stops it and the
        audition. The value boxes call it while their field is dragged. */
    void setAuditionTimer (bool on);

    /** FILTER AUDITION of the handle's channel (both channels in STEREO) := code, while
        AUDITING OPTION is on. */
    void startAudition (int code);

    /** Both FILTER AUDITION values := 0. */
    void stopAudition();

    /** The band's value box, or null while the band has none. */
    ChartTextBox* getTextBox() const noexcept               { return textBox.get(); }

    /** Takes the value box's fade to its end at once (a snapshot without display frames). */
    void finishTextBoxFade();

    float xToFrequency (float x) const noexcept             { return axes.xToFrequency (x); }
    float yToValue (float y) const noexcept                 { return axes.yToValue (y); }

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
    int getChartWidth() const noexcept                      { return axes.width; }
    int getChartHeight() const noexcept                     { return axes.height; }
    const HandleAxes& getAxes() const noexcept              { return axes; }
    int getColourState() const noexcept                     { return colourState; }
    bool isEngaged() const noexcept                         { return engaged; }
    bool isBypassed() const noexcept                        { return bypassed; }
    bool isPressed() const noexcept                         { return pressed; }
    bool isDragBegun() const noexcept                       { return dragBegun; }
    bool isAuditioning() const noexcept                     { return auditioning; }
    bool isAuditionTimerRunning() const noexcept            { return isTimerRunning(); }
    int getOpenGestureSets() const noexcept                 { return gestures.getOpenSets(); }
    float getFrequency() const noexcept                     { return frequency; }
    float getGain() const noexcept                          { return gain; }
    float getQ() const noexcept                             { return q; }
    juce::Component* getHoveredControl() const noexcept     { return hoveredControl; }
    bool isLockX() const noexcept                           { return lockX; }
    bool isLockY() const noexcept                           { return lockY; }
    bool isOverValueBox() const noexcept                    { return overValueBox; }
    bool isOverEngageButton() const noexcept                { return overEngageButton; }
    KvMouseWheelWaitableEvent* getOwnWheelEvent() const noexcept  { return ownWheelEvent.get(); }
    const juce::Path& getShapePath() const noexcept         { return shapePath; }
    const juce::Image& getGlowImage() const noexcept        { return glowImage; }
    const ChartFade& getRingFade() const noexcept           { return ring; }
    const ChartFade& getGlowFade() const noexcept           { return glow; }
    const ChartFade& getDiscFade() const noexcept           { return disc; }

    /** The band node's engaged state; the colour state follows on updateColourState. */
    void setEngaged (bool isEngaged) noexcept               { engaged = isEngaged; }

    /** The image-cache id of each band kind's glow: HPF 27, EQ1-EQ4 28-31, LPF 32, lo boost
        33, lo cut 34, hi boost 35, hi cut 36. */
    static int glowImageIdFor (int sectionMask) noexcept;

    static constexpr int auditionDelayMs = 200;
    static constexpr int textBoxFadeMs = 250;

protected:
    //==============================================================================
    // What a band kind says.

    /** Reads the band's current values from the store into frequency, gain and q. */
    virtual void readValues() = 0;

    /** Snaps the moved values to their parameters' values. */
    virtual void snapValues() = 0;

    /** The band's HANDLE XYQ DRAG message of frequency, gain and q. */
    virtual juce::var makeDragMessage() const = 0;

    /** Moves the values for a dragged centre, keeping what lockX and lockY hold. */
    virtual void applyDraggedCentre (juce::Point<float> centre) = 0;

    /** Places the value box for the handle centre (the box exists when this is called). */
    virtual void placeTextBox (juce::Point<float> centre) = 0;

    /** The AuditionBand code of the band as it is now. */
    virtual int getAuditionCode() const = 0;

    /** A press on the band itself (not on a box control) has begun: the echo guard. */
    virtual void pressBegan()                       { dragBegun = true; }

    /** Whether a drag's beginning may start the audition delay. */
    virtual bool mayStartAudition() const           { return true; }

    /** A drag step of the handle itself starts the audition delay too. */
    virtual bool dragStepStartsAudition() const      { return false; }

    /** Paths of the handle's shape and rings for its size (handle coordinates). */
    virtual void buildShapes() = 0;

    //==============================================================================
    /** The parameters the handle moves, in the order their gestures open. */
    void setMovedParameters (std::vector<int> indices)      { gestures.setIndices (std::move (indices)); }

    /** Publishes the band's values (HANDLE XYQ DRAG, the handle as source). */
    void postDragMessage();

    /** Starts the audition delay when AUDITING OPTION is on and it is not running. */
    void startAuditionTimerIfAuditioning();

    /** Builds a wheel gesture of the handle's own: the first step begins a drag, the end
        ends it (unless the mouse is held on the band, when `endWhilePressed` is false). */
    void makeOwnWheelEvent (bool endWhilePressed);

    /** Sets an automatable value in a gesture of its own, the handle as source. */
    void writeInOwnGesture (int index, float value);

    /** A wheel step begins (`wheelStep`, which the panel clears after it): its step, or 0
        when there is nothing to do (the same event delivered twice, or no movement). */
    float beginWheelStep (const juce::MouseEvent&, const juce::MouseWheelDetails&);

    /** The handle centre the band node computed. */
    juce::Point<float> getCentre() const noexcept   { return position != nullptr ? *position : bounds.getCentre(); }

    /** Takes a value from the band node unless the user holds it. */
    void follow (float& stored, float value, bool held)
    {
        if (value != stored && ! held)
        {
            stored = value;
            updatePosition();
        }
    }

    /** A third value (Q, bandwidth) from the band node: the wheel works from it too, unless
        a wheel step is being handled. */
    void followWheelValue (float value)
    {
        if (value != q && ! wheelStep)
            wheelValue = value;

        follow (q, value, wheelStep);
    }

    /** Moves the bounds (and the transform) to a centre. */
    void moveTo (juce::Point<float> centre);

    void* asAutomatableSource() noexcept            { return static_cast<KvParamsManager::AutomatableParamListener*> (this); }

    KvParamsManager* manager;
    ChartPanel& panel;
    const int sectionMask;
    const int bypassIndex;
    const int channel;
    const juce::Point<float>* position;
    juce::Colour colour;

    juce::Path shapePath, outerRingPath, innerRingPath;
    juce::AffineTransform transform;
    juce::Rectangle<float> bounds;
    float textBoxOffset = 0.0f;
    juce::Image glowImage;
    float glowBackgroundScale = 1.0f;     // the glow's dark layer, enlarged for the lo cut

    int frequencyIndex = -1, gainIndex = -1, qIndex = -1, bypassSwitchIndex = -1;
    float frequency = -1.0f, gain = -1.0f, q = -1.0f;
    float wheelValue = -1.0f;       // the Q or bandwidth the wheel works from
    HandleAxes axes;
    juce::Rectangle<int> textArea { 10, 10, 100, 100 };
    juce::Point<float> pointerOffset;
    juce::int64 lastWheelEventTime = 0;
    float scale = 1.25f;

    juce::Point<float> dragStartPosition;
    juce::Rectangle<float> dragStartBounds;

    int colourState = 0;
    ChartFade ring, glow, disc;
    bool dragged = false, engaged = false, hovered = false, mouseOverEditor = false;
    bool lockX = false, lockY = false, overValueBox = false, overEngageButton = false;
    bool bypassed = true, dragBegun = false, wheelStep = false, pressed = false;
    bool auditioning = false;
    bool releasing = false;         // a release is ending the wheel bursts of its press

    HandleGestureSets gestures;
    std::unique_ptr<ChartTextBox> textBox;
    std::unique_ptr<KvMouseWheelWaitableEvent> ownWheelEvent;
    KvMouseWheelWaitableEvent* panelWheelEvent = nullptr;
    juce::Component* hoveredControl = nullptr;
    juce::Point<int> lastMousePosition;
    KvVBlankComponentAnimator textBoxAnimator;

private:
    void timerCallback() override;
    void fadeTextBox (int dragFilter, bool overChart);
    void makeGlowImage();
    void forward (juce::Component* control, void (juce::Component::*handler) (const juce::MouseEvent&), const juce::MouseEvent&);

    JUCE_DECLARE_NON_COPYABLE (ChartHandle)
};
