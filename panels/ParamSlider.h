#pragma once

#include "core/KvParamsManager.h"
#include "widgets/KvAutomatableGesture.h"
#include "widgets/KvMouseWheelWaitableEvent.h"
#include "widgets/KvSlider.h"
#include "widgets/TypedValueLabel.h"
#include <functional>
#include <memory>

/**
    The knob of one automatable parameter in the parameter panel. Its face is the value
    text, drawn by a label that covers the whole knob (the band colour while the band is
    engaged, grey while bypassed, dimmed while AUTO Q sets a Q, italic between two of the
    unit's steps). A drag, a burst of wheel steps and a typed value are each one change
    gesture on the parameter, with the knob's own listener as the source; held for 200 ms while
    AUDITING OPTION is on, the knob auditions its band until it is released.

    The passive section's frequency knobs move the chart's passive handle by publishing
    HANDLE XYQ DRAG (the band's curve node writes the parameters) and follow that handle.

    Threads: message thread.
*/
class ParamSlider  : public KvSlider,
                     public juce::Slider::Listener,
                     public juce::Label::Listener,
                     public KvParamsManager::AutomatableParamListener,
                     public KvParamsManager::NonAutomatableParamListener
{
public:
    /** The value text: drawn in the knob's text style, edited on a double click. */
    class PrmSliderLabel  : public TypedValueLabel
    {
    public:
        PrmSliderLabel();

        /** Font and alpha from the three style flags, then a repaint. */
        void setStyle (bool hovered, bool dimmed, bool offStep);

        bool isHovered() const noexcept     { return hovered; }
        bool isDimmed() const noexcept      { return dimmed; }
        bool isOffStep() const noexcept     { return offStep; }
        float getTextAlpha() const noexcept { return textAlpha; }
        const juce::Font& getStyleFont() const noexcept  { return font; }

        void paint (juce::Graphics&) override;

    private:
        juce::Font font;
        float textAlpha = 0.35f;
        bool hovered = false, dimmed = false, offStep = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrmSliderLabel)
    };

    /** Starts the knob's audition 200 ms after the press. */
    class AuditionStruct  : public juce::Timer
    {
    public:
        AuditionStruct (KvParamsManager& params, int parameterIndex, int band);
        void timerCallback() override;

        int getBand() const noexcept    { return band; }

    private:
        KvParamsManager& params;
        const int parameterIndex;
        const int band;
    };

    ParamSlider (KvParamsManager& params, int parameterIndex, juce::Colour bandColour);
    ~ParamSlider() override;

    /** The AuditionBand code the knob auditions; -1 for none. */
    void setAuditionBand (int band);

    /** The limits the panel's gain lock gives a gain knob: drags, wheel steps and typed
        values stay inside them. */
    void setGainLimits (float lower, float upper);
    juce::Range<float> getGainLimits() const noexcept   { return { gainLower, gainUpper }; }

    int getParameterIndex() const noexcept                  { return parameterIndex; }
    int getSectionMask() const noexcept                     { return sectionMask; }
    const juce::NormalisableRange<double>& getContinuousRange() const noexcept  { return continuousRange; }
    const juce::NormalisableRange<double>& getSteppedRange() const noexcept     { return steppedRange; }
    PrmSliderLabel& getLabel() noexcept                     { return label; }
    bool isBypassed() const noexcept                        { return bypassed; }
    bool isAutoQOn() const noexcept                         { return autoQOn; }
    bool hasWheelGesture() const noexcept                   { return wheelGesture != nullptr; }
    KvMouseWheelWaitableEvent* getWheelGesture() noexcept   { return wheelGesture.get(); }
    AuditionStruct* getAudition() noexcept                  { return audition.get(); }

    /** The automatable index of a Q knob's AUTO Q switch; -1 for other knobs. */
    static int autoQParameterFor (int parameterIndex);

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    double snapValue (double attemptedValue, juce::Slider::DragMode) override;

    void sliderValueChanged (juce::Slider*) override;
    void labelTextChanged (juce::Label*) override;
    void automatableParamChanged (int index, float value) override;
    void nonAutomatableParamChanged (int index, juce::var value) override;

private:
    /** The parameter's own text for a value (the framework's text would add the unit). */
    juce::String valueText (double value) const  { return textFromValueFunction != nullptr ? textFromValueFunction (value) : juce::String (value); }

    bool isPassiveFrequencyKnob() const noexcept    { return static_cast<bool> (unitTextFunction); }
    void restyle();
    void refreshText();
    void showOffStepText (float value);
    void settle();
    void wheelGestureEnding() override;
    void writeInOwnGesture (int index, float value);
    void switchAutoQOff();
    void stopAudition();
    float clampToGainLimits (float value) const noexcept;
    juce::var makeDragMessage() const;
    bool followsDragMessage (const juce::var& message) const;

    PrmSliderLabel label;
    KvParamsManager& params;
    std::unique_ptr<KvMouseWheelWaitableEvent> wheelGesture;
    const int parameterIndex;
    const int sectionMask;
    const int bypassIndex;
    const int autoQIndex;
    const int lockIndex;
    std::function<juce::String (float, bool)> unitTextFunction;
    bool bypassed = true;
    bool autoQOn = false;
    bool hovered = false;
    const juce::Colour bandColour;
    juce::Path hoverPath;
    const juce::NormalisableRange<double> steppedRange;
    const juce::NormalisableRange<double> continuousRange;
    float gainLower = 0.0f, gainUpper = 0.0f;
    bool hasGainLimits = false;
    float stepTestScale = 1.0f;
    juce::Point<int> lastPointer;
    bool mouseHeld = false;
    const float defaultValue;
    std::unique_ptr<AuditionStruct> audition;
    KvAutomatableGesture gesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamSlider)
};
