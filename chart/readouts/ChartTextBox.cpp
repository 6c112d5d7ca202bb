/*
 * Builds a band's read-out from its Spec and keeps text, buttons and parameters in step. Parameter
 * changes arrive in automatableParamChanged and become field text or bypass state; typed text goes
 * the other way through readTypedText and writeAsGesture. While setHandleDriven is on, showValue
 * supplies a stepped frequency's text in place of the parameter. The pointer is served by
 * getControlAt, which sets the hover, active and dimmed looks and returns the target. fields,
 * valueRanges and fieldLimits share the index of spec.fields. Derived constructors have to finish
 * with attachListeners, which starts the updates.
 */
#include "chart/readouts/ChartTextBox.h"

#include "chart/BandIdentities.h"
#include "chart/controls/ChartAutoQToggle.h"
#include "chart/controls/ChartPopUpFilterSettingsButton.h"
#include "chart/controls/FilterSettingsPanel.h"
#include "chart/handles/ChartHandle.h"
#include "chart/readouts/BandwidthValueTextBox.h"
#include "chart/readouts/HpfChartTextBox.h"
#include "chart/readouts/LpfChartTextBox.h"
#include "chart/readouts/ParametricChartTextBox.h"
#include "chart/readouts/PassiveChartTextBox.h"
#include "chart/readouts/ResonanceValueTextBox.h"
#include "core/ParameterTables.h"
#include "core/ValueRanges.h"
#include "core/constants/Fonts.h"
#include "widgets/KvDropShadow.h"

namespace
{
    constexpr float fieldFontHeight = 12.0f * 1.25f;
    const juce::Colour pictureFill { 0xff242528 };
}

ChartTextBox::ChartTextBox (KvParamsManager& p, int ch, ChartHandle* h, const Spec& s)
    : params (p),
      channel (ch),
      handle (h),
      spec (s),
      bandColour (bandColourFor (s.leftMask)),
      bypassIndex (s.bypassLeftIndex + ch),
      bypassGesture (p, static_cast<KvParamsManager::AutomatableParamListener*> (this), s.bypassLeftIndex + ch)
{
    const auto mask = spec.leftMask << (SectionMasks::rightShift * channel);

    engageButton.setHint (&params, AUTOMATABLE_PARAM_ID, bypassIndex);
    engageButton.setBandColour (bandColour);
    engageButton.onPress = [this] { bypassGesture.begin(); };
    engageButton.onRelease = [this] { bypassGesture.end(); };
    engageButton.onClick = [this]
    {
        // Toggle on means engaged, the reverse of the parameter: on gives bypassed false and
        // writes 0, off writes 1.
        applyBypass (! engageButton.getToggleState());
        bypassGesture.set (bypassed ? 1.0f : 0.0f);
    };

    for (auto& field : spec.fields)
    {
        // For channel 1 a left index of 40 becomes 41, while a missing one stays -1.
        const auto own = indexFor (field.leftIndex);
        const auto f = indexFor (spec.frequencyLeftIndex), g = indexFor (spec.gainLeftIndex), q = indexFor (spec.qLeftIndex);
        HandleValueTextBox* box = nullptr;

        switch (field.kind)
        {
            case FieldKind::resonance:  box = new ResonanceValueTextBox (params, own, handle, f, g, q, mask, indexFor (field.linkedSwitchLeftIndex)); break;
            case FieldKind::bandwidth:  box = new BandwidthValueTextBox (params, own, handle, f, g, q, mask, indexFor (field.linkedSwitchLeftIndex)); break;
            case FieldKind::plain:
            default:                    box = new HandleValueTextBox (params, own, handle, f, g, q, mask); break;
        }

        fields.add (box);
        box->setJustificationType (field.justification);
        box->setOwner (this);

        // Pushed once per field in spec order, so i finds the same field in all the lists.
        const auto range = parameterRangeFor (own, false);
        valueRanges.push_back (range);
        fieldLimits.push_back ({ (float) range.start, (float) juce::jmax (range.start, range.end) });

        const auto i = fields.size() - 1;
        box->onTextChange = [this, i] { readTypedText (i); };
        addAndMakeVisible (box);
    }

    addAndMakeVisible (engageButton);
    engageButton.setAlwaysOnTop (true);

    setOpaque (false);
    setVisible (false);
    setInterceptsMouseClicks (false, false);
}

ChartTextBox::~ChartTextBox()
{
    for (auto index : listened)
        params.removeAutomatableListener (this, index);

    // bypassGesture is declared after engageButton and so is destroyed first; without its
    // callbacks the button cannot reach a dead gesture or box.
    engageButton.onPress = nullptr;
    engageButton.onRelease = nullptr;
    engageButton.onClick = nullptr;
}

std::unique_ptr<ChartTextBox> ChartTextBox::createFor (int sectionMask, KvParamsManager& params, int channel, ChartHandle& handle)
{
    // Either channel's mask is reduced to its left form, so one case serves both. The channel is
    // not derived from the mask, so the caller has to pass the matching one.
    switch (SectionMasks::leftMaskOf (sectionMask))
    {
        case SectionMasks::hpf:     return std::make_unique<HpfChartTextBox> (params, channel, &handle);
        case SectionMasks::lpf:     return std::make_unique<LpfChartTextBox> (params, channel, &handle);
        case SectionMasks::eq1:     return std::make_unique<ParametricChartTextBox> (params, channel, 0, &handle);
        case SectionMasks::eq2:     return std::make_unique<ParametricChartTextBox> (params, channel, 1, &handle);
        case SectionMasks::eq3:     return std::make_unique<ParametricChartTextBox> (params, channel, 2, &handle);
        case SectionMasks::eq4:     return std::make_unique<ParametricChartTextBox> (params, channel, 3, &handle);
        case SectionMasks::loBoost: return std::make_unique<PassiveLobChartTextBox> (params, channel, &handle);
        case SectionMasks::loCut:   return std::make_unique<PassiveLocChartTextBox> (params, channel, &handle);
        case SectionMasks::hiBoost: return std::make_unique<PassiveHibChartTextBox> (params, channel, &handle);
        case SectionMasks::hiCut:   return std::make_unique<PassiveHicChartTextBox> (params, channel, &handle);
        default:                    return {};
    }
}

// Registration calls back at once. From the base constructor those calls would reach only the
// base's virtual methods, hence the call from the derived constructors. The destructor walks the
// same list, so each index added here is removed again.
void ChartTextBox::attachListeners (std::initializer_list<int> extraIndices)
{
    listened.push_back (bypassIndex);

    for (auto* field : fields)
        listened.push_back (field->getOwnIndex());

    for (auto index : extraIndices)
        if (index >= 0)
            listened.push_back (index);

    for (auto index : listened)
        params.addAutomatableListener (this, index);
}

//==============================================================================
void ChartTextBox::automatableParamChanged (int index, float value)
{
    if (index == bypassIndex)
    {
        // Rounded to the nearest switch position: 0.4 engages the band, 0.6 bypasses it.
        applyBypass (juce::roundToInt (value) != 0);
        return;
    }

    for (int i = 0; i < fields.size(); ++i)
        if (fields[i]->getOwnIndex() == index)
            showParameterText (i, value);
}

void ChartTextBox::applyBypass (bool isBypassed)
{
    bypassed = isBypassed;
    // Without a notification, the button does not report this change back as a click.
    engageButton.setToggleState (! bypassed, juce::dontSendNotification);

    for (auto* field : fields)
        field->setBypassed (bypassed);

    bandEngagedChanged (! bypassed);
    repaint();
}

void ChartTextBox::bandEngagedChanged (bool) {}

void ChartTextBox::showParameterText (int i, float value)
{
    auto* field = fields[i];

    if (field->isSteppedFrequency())
    {
        // While the handle drives the field, its text is the handle's.
        if (handleDriven)
            return;

        // Undoes the colour and italics showValue may have left for a frequency between steps.
        field->updateTextColour (1.0f);
        field->updateFont (false);
    }

    field->setValueText (ReadoutTexts::onChange (spec.fields[(size_t) i].format, value));
}

void ChartTextBox::setHandleDriven (bool driven)
{
    if (driven == handleDriven)
        return;

    handleDriven = driven;

    // The flag is already clear here; otherwise a stepped frequency field would return early and
    // keep the handle's text.
    if (! driven && fields.size() > 0)
        showParameterText (0, params.getAutomatableParam (fields[0]->getOwnIndex()));
}

void ChartTextBox::readTypedText (int i)
{
    auto* field = fields[i];
    const auto& format = spec.fields[(size_t) i].format;
    const auto index = field->getOwnIndex();
    // A gain entry is read with fieldLimits as well, which setFieldLimits can change later; other
    // formats get only their parameter's range.
    const auto limits = format == ReadoutTexts::Format::gain ? std::optional<juce::Range<float>> (fieldLimits[(size_t) i]) : std::nullopt;
    const auto typed = ReadoutTexts::readTyped (format, field->getText(), valueRanges[(size_t) i], limits);

    if (! typed)
    {
        // Unreadable: the value as it is, nothing written.
        field->setValueText (ReadoutTexts::onChange (format, params.getAutomatableParam (index)));
        return;
    }

    field->setValueText (ReadoutTexts::afterEntry (format, *typed));
    writeAsGesture (index, *typed);
}

void ChartTextBox::writeAsGesture (int index, float value)
{
    // The gesture object is a temporary that lasts for this statement only, unlike bypassGesture,
    // which spans press to release.
    KvAutomatableGesture (params, asSource(), index).setAsGesture (value);
}

//==============================================================================
void ChartTextBox::showValue (float value)
{
    if (fields.isEmpty() || valueRanges.empty())
        return;

    auto* field = fields[0];
    const auto onStep = isOnStep (value, (float) valueRanges[0].snapToLegalValue (value));
    field->updateTextColour (onStep ? 1.0f : 0.75f);
    field->updateFont (! onStep);
    field->setValueText (stepFormatter (value, handleDriven));
    field->repaint();
}

bool ChartTextBox::isOnStep (float value, float snapped) const
{
    // Compares in units of 100: 1040 snapped to 1000 gives 10 and 10, on a step; 1060 snapped to
    // 1000 gives 11 and 10, between steps.
    return juce::roundToInt (value / 100.0f) == juce::roundToInt (snapped / 100.0f);
}

//==============================================================================
void ChartTextBox::deactivateFields()
{
    for (auto* field : fields)
    {
        field->setActive (false);
        field->setDimmed (false);
    }
}

// Tests the engage button, the settings button, the AUTO-Q toggle and then the fields; a hit on a
// button returns at once. A point outside the box still runs through the tests, which clears hover
// looks left from the last call.
ChartTextBox::Hit ChartTextBox::getControlAt (juce::Point<int> point)
{
    if (! isVisible())
    {
        pointerOverBox = pointerOverButton = false;

        for (auto* field : fields)
            field->setDimmed (false);

        // The panel is a child of the box's parent, so hiding the box does not hide it.
        if (settingsPanel != nullptr)
        {
            if (hidePanelAtOnce)
                settingsPanel->setVisible (false);
            else
                settingsPanel->getAnimator().fadeOut (settingsPanel.get(), 200);
        }

        return {};
    }

    pointerOverBox = getBounds().contains (point);

    if (! pointerOverBox && settingsPanel != nullptr)
        settingsPanel->getAnimator().fadeOut (settingsPanel.get(), 200);

    // The children's bounds are relative to the box. With the box at (300, 120), the point (310,
    // 130) becomes (10, 10), inside the engage button's 5, 5, 25, 18.
    const auto local = point - getPosition();
    const auto overEngage = engageButton.getBounds().contains (local);
    engageButton.setHovered (overEngage);

    const auto overButtonHit = [this] (juce::Component& button)
    {
        // A button under the pointer leaves no field active, and neither axis is locked;
        // overValueBox is set as well as overButton.
        deactivateFields();
        pointerOverButton = true;
        return Hit { &button, false, false, true, true };
    };

    if (overEngage)
    {
        // Returning early skips the tests below, so their hover looks are cleared here.
        if (settingsButton != nullptr)
            settingsButton->setHighlighted (false);

        if (autoQToggle != nullptr)
            autoQToggle->setHovered (false);

        return overButtonHit (engageButton);
    }

    if (settingsButton != nullptr)
    {
        const auto over = settingsButton->getBounds().contains (local);
        settingsButton->setHighlighted (over);

        if (over)
        {
            if (autoQToggle != nullptr)
                autoQToggle->setHovered (false);

            return overButtonHit (*settingsButton);
        }
    }

    if (autoQToggle != nullptr)
    {
        // A hidden toggle keeps its bounds, so visibility is checked too.
        const auto over = autoQToggle->isVisible() && autoQToggle->getBounds().contains (local);
        autoQToggle->setHovered (over);

        if (over)
            return overButtonHit (*autoQToggle);
    }

    pointerOverButton = false;
    Hit hit;

    for (auto* field : fields)
    {
        const auto over = field->isVisible() && field->getBounds().contains (local);
        field->setActive (over);

        if (! over)
            continue;

        hit.overValueBox = true;

        // The frequency field holds the gain still, the gain field the frequency; a Q field
        // takes the drag itself.
        if (field->getAxis() == HandleValueTextBox::frequencyAxis)
            hit.lockY = true;
        else
            hit.lockX = true;

        // Frequency and gain hits leave control null; the lock is all the caller gets.
        if (field->getAxis() == HandleValueTextBox::qAxis)
            hit.control = field;
    }

    // A second pass, because whether to dim is known only once the first has tested all the
    // fields.
    for (auto* field : fields)
        field->setDimmed (hit.overValueBox && ! field->isActive());

    return hit;
}

//==============================================================================
bool ChartTextBox::isAnyFieldEditing() const
{
    for (auto* field : fields)
        if (field->isBeingEdited())
            return true;

    return false;
}

void ChartTextBox::showFieldEditor (int i)
{
    // fields[i] gives null for an index out of range, so a bad i does nothing here and in the
    // accessors below.
    if (auto* field = fields[i]; field != nullptr && field->isEnabled() && isEnabled())
        field->showEditor();
}

juce::Rectangle<int> ChartTextBox::getFieldBoundsInParent (int i) const
{
    auto* field = fields[i];
    return field != nullptr ? field->getBounds() + getPosition() : juce::Rectangle<int>();
}

void ChartTextBox::setFieldEnabled (int i, bool enabled)
{
    if (auto* field = fields[i])
        field->setEnabled (enabled);
}

bool ChartTextBox::isFieldEnabled (int i) const
{
    auto* field = fields[i];
    return field != nullptr && field->isEnabled();
}

void ChartTextBox::setFieldLimits (int i, juce::Range<float> limits)
{
    if (auto* field = fields[i])
    {
        // Reached only for an existing field; the vector itself does not check i.
        fieldLimits[(size_t) i] = limits;
        field->setLimits (limits.getStart(), limits.getEnd());
    }
}

void ChartTextBox::forwardModifierKeys (const juce::ModifierKeys& modifiers)
{
    for (auto* field : fields)
    {
        if (field->isActive())
        {
            field->modifierKeysChanged (modifiers);
            return;
        }
    }
}

//==============================================================================
void ChartTextBox::parentHierarchyChanged()
{
    auto* parent = getParentComponent();

    if (parent == nullptr)
        return;

    // A change of parent or of a further ancestor hides the box again, until something shows it.
    setVisible (false);

    // The popup lies beside the box, on the box's own parent, over everything.
    if (settingsPanel != nullptr && settingsPanel->getParentComponent() != parent)
    {
        // As a child of the box the panel would get no clicks, since the box blocks them for its
        // children too. addChildComponent adds it without showing it.
        parent->addChildComponent (*settingsPanel);
        settingsPanel->setAlwaysOnTop (true);
    }
}

void ChartTextBox::paint (juce::Graphics& g)
{
    // No picture exists before the first layout with a real size. The pictures are twice the box's
    // size and are scaled down here.
    const auto& picture = bypassed ? bypassedPicture : engagedPicture;

    if (picture.isValid())
        g.drawImage (picture, getLocalBounds().toFloat());
}

void ChartTextBox::resized()
{
    const auto w = getWidth(), h = getHeight();

    if (w <= 0 || h <= 0)
        return;

    const auto font = Fonts::latoRegular().withHeight (fieldFontHeight);

    for (auto* field : fields)
        if (field->getFont() != font)
            field->setFont (font);

    engageButton.setBounds (5, 5, 25, 18);
    layoutButtons (w, h);

    const auto n = fields.size();
    // d is both the row height and the width of the button column at the left. With three fields
    // and h = 90, d is 30 and the rows start at 0, 30 and 60; with one field d is h.
    const auto d = n == 3 ? juce::roundToInt ((float) h / 3.0f) : n == 2 ? juce::roundToInt ((float) h * 0.5f) : h;

    for (int i = 0; i < n; ++i)
        fields[i]->setBounds (d, i * d, w - d, d);

    renderPictures();
}

void ChartTextBox::layoutButtons (int, int) {}

void ChartTextBox::renderPictures()
{
    // Two blurred shadows each: drawn once per band and size, shared by both channels'
    // read-outs through the image cache.
    engagedPicture = juce::ImageCache::getFromHashCode (spec.engagedPictureId);
    bypassedPicture = juce::ImageCache::getFromHashCode (spec.bypassedPictureId);
    const auto w = getWidth() * 2, h = getHeight() * 2;

    // The ids do not include a size, so a cached picture counts only if it measures twice this
    // box.
    if (engagedPicture.isValid() && bypassedPicture.isValid() && engagedPicture.getWidth() == w && engagedPicture.getHeight() == h)
        return;

    const auto render = [this, w, h] (float edgeAlpha, float glowAlpha)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        juce::Path box, inner;
        // Drawn at double size, so the radius of 20 is 10 in the box's units and the inner shape's
        // inset of 2 is 1.
        box.addRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 20.0f);
        inner.addRoundedRectangle (2.0f, 2.0f, (float) w - 4.0f, (float) h - 4.0f, 18.0f);

        g.setColour (pictureFill.withAlpha (0.75f));
        g.fillPath (box);
        KvDropShadow (juce::Colours::white.withAlpha (edgeAlpha), {}, 5, 1).drawInnerShadow (g, box);
        KvDropShadow (bandColour.withAlpha (glowAlpha), {}, 10, 1).drawInnerShadow (g, inner);
        return image;
    };

    // The bypassed picture differs only in its weaker edge and glow.
    engagedPicture = render (0.545f, 0.45f);
    bypassedPicture = render (0.26f, 0.2f);
    juce::ImageCache::addImageToCache (engagedPicture, spec.engagedPictureId);
    juce::ImageCache::addImageToCache (bypassedPicture, spec.bypassedPictureId);
}
