#pragma once

#include "panels/LmtFftSliderDescLabel.h"
#include "panels/LmtFftSliderLabel.h"
#include "widgets/TypedValueLabel.h"

/**
    A knob of the analyser settings window with its title above, its step captions around
    it and, for most knobs, a value box below that shows while the pointer is over the
    knob and takes typed values on a double click.

    A vertical drag covers the whole range in 250 pixels (ten times that with the fine
    modifier); a press with the reset modifier returns to the default; a press on a step
    mark, or on a caption, jumps to that step. The opener sets the modifiers for the host.
    Modifiers count only as an exact combination, mouse buttons aside.

    Threads: message thread.
*/
class LmtFftSlider  : public juce::Slider,
                      public juce::Label::Listener
{
public:
    LmtFftSlider();
    ~LmtFftSlider() override;

    void setup (const juce::String& name, const juce::StringArray& captionTexts,
                juce::NormalisableRange<double> range, float defaultValue, float fineFactor,
                bool showValueLabel);

    /** Adds the title, the captions, the knob and the value box to the parent, in this order. */
    void addToParent (juce::Component& parent);

    bool hitTest (int x, int y) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;
    void valueChanged() override;

    void labelTextChanged (juce::Label*) override;
    void editorHidden (juce::Label*, juce::TextEditor&) override;

    /** Shows the current value's text in the value box. */
    void refreshValueLabel();

    juce::Label& getValueLabel() noexcept                   { return valueLabel; }
    LmtFftSliderDescLabel& getTitleLabel() noexcept         { return titleLabel; }
    const juce::OwnedArray<LmtFftSliderLabel>& getCaptions() const noexcept  { return captions; }
    bool hasValueLabel() const noexcept                     { return showValueLabel; }
    float getDefaultValue() const noexcept                  { return defaultValue; }
    float getFineFactor() const noexcept                    { return fineFactor; }

    int resetModifier = juce::ModifierKeys::ctrlModifier;
    int fineModifier = juce::ModifierKeys::shiftModifier;

protected:
    /** The caption mark (index) at a point of the knob, -1 for none. */
    virtual int findMarkAt (juce::Point<float>) const   { return -1; }

    TypedValueLabel valueLabel;
    LmtFftSliderDescLabel titleLabel;
    bool showValueLabel = true;
    juce::OwnedArray<LmtFftSliderLabel> captions;
    juce::Colour captionColour { 0xffb3b6bd };

    juce::Time lastWheelEventTime;
    float defaultValue = 0.0f;
    float fineFactor = 1.0f;
    double dragStartValue = 0.0;
    float dragStartX = 0.0f, dragStartY = 0.0f, dragX = 0.0f, dragY = 0.0f;
    bool clickHandled = false;   // the press reset the knob or chose a step: no drag follows
    bool dragging = false, mouseIsDown = false, wheelActive = false;
    bool fineActive = false, altActive = false;
    bool valueChangedFlag = false;

private:
    static int modifiersWithoutButtons (const juce::ModifierKeys&) noexcept;
    void applyTypedText (const juce::String& text);
    bool isFine (const juce::ModifierKeys& mods) const noexcept    { return modifiersWithoutButtons (mods) == fineModifier; }
    void moveDragAnchorHere();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LmtFftSlider)
};
