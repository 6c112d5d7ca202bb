#pragma once

#include "chart/controls/FilterEngageButton.h"
#include "chart/readouts/HandleValueTextBox.h"
#include "chart/readouts/ReadoutTexts.h"
#include "core/KvParamsManager.h"
#include "widgets/KvAutomatableGesture.h"
#include <functional>
#include <vector>

class ChartAutoQToggle;
class ChartHandle;
class ChartPopUpFilterSettingsButton;
class FilterSettingsPanel;

/**
    The read-out box that floats beside a band's handle while the band is hovered or
    dragged: one to three value fields (frequency, gain or amount, Q, bandwidth or
    resonance) beside a column of buttons (the band's engage button, and for some bands a
    filter-settings button and an AUTO-Q toggle), on a soft rounded background.

    It takes no clicks: the chart panel asks the band's handle which control lies under the
    pointer (`getControlAt`), and the handle forwards press, drag and release to it. The
    box shows its band's parameters as text, reads typed values (each one change gesture),
    and switches the band's bypass from its engage button.

    The seven read-outs differ in data (`Spec`: the band's fields and their formats) and in
    the buttons the EQ and HPF bands add.

    Threads: message thread.
*/
class ChartTextBox  : public juce::Component,
                      public KvParamsManager::AutomatableParamListener
{
public:
    /** What lies under the pointer, and what the handle's drag must hold still. */
    struct Hit
    {
        juce::Component* control = nullptr;    // the control that receives the handle's mouse events
        bool lockX = false, lockY = false;      // keep the frequency / the gain fixed
        bool overValueBox = false;              // over a field or a button
        bool overButton = false;                // over a button
    };

    enum class FieldKind { plain, resonance, bandwidth };

    struct Field
    {
        int leftIndex;
        ReadoutTexts::Format format;
        juce::Justification justification;
        FieldKind kind = FieldKind::plain;
        int linkedSwitchLeftIndex = -1;         // resonant enable or AUTO Q
    };

    struct Spec
    {
        int leftMask;
        int bypassLeftIndex;
        std::vector<Field> fields;              // top to bottom
        int frequencyLeftIndex, gainLeftIndex, qLeftIndex;
        int engagedPictureId, bypassedPictureId;
    };

    ChartTextBox (KvParamsManager& params, int channel, ChartHandle* handle, const Spec& spec);
    ~ChartTextBox() override;

    /** The read-out of a band mask (either channel); null for a mask that names no band. */
    static std::unique_ptr<ChartTextBox> createFor (int sectionMask, KvParamsManager& params, int channel, ChartHandle& handle);

    /** The control under a point of the box's parent; updates the fields' and buttons' looks. */
    virtual Hit getControlAt (juce::Point<int> pointInParent);

    /** Shows a frequency the handle drives in the first field: one decimal, italic between
        two of the unit's steps. */
    void showValue (float value);

    int getNumFields() const noexcept                       { return fields.size(); }
    HandleValueTextBox* getField (int i) const noexcept     { return fields[i]; }
    bool isAnyFieldEditing() const;
    bool isPointerOverBox() const noexcept                  { return pointerOverBox; }
    bool isPointerOverButton() const noexcept               { return pointerOverButton; }

    /** Opens field i's text editor when the field (and the box) is enabled. */
    void showFieldEditor (int i);
    juce::Rectangle<int> getFieldBoundsInParent (int i) const;
    void setFieldEnabled (int i, bool enabled);
    bool isFieldEnabled (int i) const;
    void setFieldLimits (int i, juce::Range<float> limits);

    /** Modifier keys to the field under the pointer (its fine drag). */
    void forwardModifierKeys (const juce::ModifierKeys&);

    FilterEngageButton& getEngageButton() noexcept          { return engageButton; }
    ChartPopUpFilterSettingsButton* getSettingsButton() const noexcept  { return settingsButton.get(); }
    FilterSettingsPanel* getSettingsPanel() const noexcept  { return settingsPanel.get(); }
    bool isBypassed() const noexcept                        { return bypassed; }
    const juce::Image& getEngagedPicture() const noexcept   { return engagedPicture; }
    const juce::Image& getBypassedPicture() const noexcept  { return bypassedPicture; }

    /** Set while the band's passive handle is held: the frequency field then shows what the
        handle drives; cleared, it shows the parameter again. */
    void setHandleDriven (bool driven);
    bool isHandleDriven() const noexcept                    { return handleDriven; }

    /** Written by the handle each time it places the box: the box sits below the handle. */
    void setPlacedBelow (bool below) noexcept               { placedBelow = below; }
    bool isPlacedBelow() const noexcept                     { return placedBelow; }

    void automatableParamChanged (int index, float value) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

protected:
    /** Registers the box for its bypass, its fields' and the given indices, each with the
        immediate call (the texts fill at once). The read-outs call it last in their
        constructors. */
    void attachListeners (std::initializer_list<int> extraIndices = {});

    /** The buttons the EQ and HPF read-outs add, laid out for the box's size. */
    virtual void layoutButtons (int width, int height);

    /** The engaged state changed (bypass parameter or engage button). */
    virtual void bandEngagedChanged (bool isEngaged);

    /** Whether a frequency shown by `showValue` lies on one of the unit's steps (s: snapped). */
    virtual bool isOnStep (float value, float snapped) const;

    /** Writes a value in a gesture of its own, the box as source. */
    void writeAsGesture (int index, float value);

    /** This channel's copy of a left-channel index. */
    int indexFor (int leftIndex) const noexcept     { return leftIndex < 0 ? -1 : leftIndex + channel; }

    void* asSource() noexcept                       { return static_cast<KvParamsManager::AutomatableParamListener*> (this); }

    KvParamsManager& params;
    const int channel;
    ChartHandle* const handle;
    const Spec spec;
    const juce::Colour bandColour;
    std::unique_ptr<ChartPopUpFilterSettingsButton> settingsButton;
    std::unique_ptr<FilterSettingsPanel> settingsPanel;
    ChartAutoQToggle* autoQToggle = nullptr;
    bool hidePanelAtOnce = false;
    juce::Image engagedPicture, bypassedPicture;
    const int bypassIndex;
    float scale = 1.25f;
    juce::OwnedArray<HandleValueTextBox> fields;
    FilterEngageButton engageButton;
    bool pointerOverBox = false, pointerOverButton = false;
    bool bypassed = true;
    std::vector<juce::NormalisableRange<double>> valueRanges;
    std::vector<juce::Range<float>> fieldLimits;
    std::function<juce::String (float, bool)> stepFormatter = [] (float, bool) { return juce::String(); };
    bool handleDriven = false;
    bool placedBelow = false;

private:
    void applyBypass (bool isBypassed);
    void showParameterText (int field, float value);
    void readTypedText (int field);
    void deactivateFields();
    void renderPictures();

    KvAutomatableGesture bypassGesture;
    std::vector<int> listened;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChartTextBox)
};
