#pragma once

#include "chart/readouts/ValueFieldDrag.h"
#include "core/KvParamsManager.h"
#include "widgets/KvAutomatableGesture.h"
#include "widgets/Kv_ComponentWithHint.h"

class ChartHandle;
class ChartTextBox;

/**
    One value of a band's read-out on the chart (frequency, gain or amount, Q, bandwidth or
    resonance). It takes no clicks itself: its handle forwards the press, drag and release
    of a Q-axis field (a vertical drag of the value, one change gesture), and a double
    click over it opens its text editor. Its text colour and font say whether the pointer
    is on it (bold, full colour), on another field of the box (dimmed), the band bypassed
    (grey) or the field disabled (AUTO Q sets the Q).

    A value it publishes goes out as HANDLE XYQ DRAG with the band's other values, which
    the band's curve node writes (the HPF resonance goes straight to its parameter).

    Threads: message thread.
*/
class HandleValueTextBox  : public Kv_ComponentWithHint<juce::Label>
{
public:
    /** The axis of a field: what the handle's own drag would move. */
    enum Axis { frequencyAxis = 0, gainAxis = 1, qAxis = 2 };

    HandleValueTextBox (KvParamsManager& params, int ownIndex, ChartHandle* handle,
                        int frequencyIndex, int gainIndex, int qIndex, int sectionMask);
    ~HandleValueTextBox() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;

    void setActive (bool active);
    void setDimmed (bool dimmed);
    void setBypassed (bool bypassed);
    void updateFont (bool italic);
    void updateTextColour (float baseAlpha);

    /** The text, without telling the read-out (no typed entry). */
    void setValueText (const juce::String& text);

    /** The gain lock's limits for a gain field: drags and typed values stay inside. */
    void setLimits (float minimum, float maximum);

    /** Publishes a value of this field with the band's other values. */
    void applyValue (float value);

    /** Ends the pointer's unbounded movement (a fine drag) and re-bases the drag where the
        pointer then is; false when no pointer was in that mode. */
    bool rebaseDrag();

    void setOwner (ChartTextBox* box) noexcept      { owner = box; }

    int getOwnIndex() const noexcept                { return ownIndex; }
    int getAxis() const noexcept                    { return axis; }
    bool isActive() const noexcept                  { return active; }
    bool isDimmed() const noexcept                  { return dimmed; }
    bool isFieldBypassed() const noexcept           { return bypassed; }
    bool isItalic() const noexcept                  { return italic; }
    float getBaseAlpha() const noexcept             { return baseAlpha; }
    juce::Colour getTextColour() const noexcept     { return textColour; }
    float getMinimum() const noexcept               { return minimum; }
    float getMaximum() const noexcept               { return maximum; }
    bool isSteppedFrequency() const noexcept        { return steppedFrequency; }
    const juce::NormalisableRange<double>& getRange() const noexcept    { return range; }

    /** The text's opacity factor: grey bypassed 0.4, dimmed 0.35, else 1 under the pointer
        and 0.7 otherwise times the base alpha; a disabled field 0.3. */
    static float textAlphaFactor (bool bypassed, bool dimmed, bool active, float baseAlpha, bool enabled) noexcept;

    juce::TextEditor* createEditorComponent() override;
    void paint (juce::Graphics&) override;
    void enablementChanged() override;

protected:
    /** The drag of a Q-axis field; the variants add what the drag switches. */
    void dragValue (const juce::MouseEvent&);

    /** Sets an automatable value in a gesture of its own, with no source. */
    void writeInOwnGesture (int index, float value);

    KvParamsManager& params;
    ChartHandle* handle;

private:
    float parameterValue (int index) const;
    void recolour();

    const int ownIndex, frequencyIndex, gainIndex, qIndex;
    const int axis;
    const int sectionMask;
    float capturedFrequency = 0.0f, capturedGain = 0.0f, capturedQ = 0.0f;
    const juce::NormalisableRange<double> range;
    float minimum, maximum;
    const int fineModifier;
    bool bypassed = false;
    ValueFieldDrag drag;
    bool active = false, hintShown = false;
    float baseAlpha = 1.0f;
    bool dimmed = false, skipNextDrag = false;
    const bool steppedFrequency;
    bool italic = false;
    const juce::Colour bandColour;
    juce::Colour textColour;
    ChartTextBox* owner = nullptr;
    KvAutomatableGesture gesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HandleValueTextBox)
};
