/*
 * Offers a band's shape choices as rows in pairs, each pair standing for the two values of one
 * switch parameter. A press opens the parameter's gesture, the click writes the row's value and
 * starts the fade-out, and the release closes the gesture. Changes from elsewhere come back
 * through automatableParamChanged, which sets the rows without notifying. Rows, their parameter
 * entries and the pair order are tied by index, so they must be added together through addItem.
 */
#include "chart/controls/FilterSettingsPanel.h"
#include "chart/BandIdentities.h"
#include "chart/controls/FilterOnOffButton.h"
#include "core/ParameterTables.h"
#include "core/constants/Fonts.h"
#include "widgets/LmtLafHelpers.h"

namespace
{
    constexpr int fadeMs = 200;
    const juce::Colour greyText (0xffa0a0a0);
}

//==============================================================================
FilterSettingsPanel::ItemButton::ItemButton (const juce::String& itemText, int id, juce::Colour colour)
    : itemId (id), bandColour (colour)
{
    setButtonText (itemText);
}

// The base class handles the press first; onPress then opens the gesture, ahead of the click that
// comes with the release.
void FilterSettingsPanel::ItemButton::mouseDown (const juce::MouseEvent& e)
{
    Kv_ComponentWithHint<juce::ToggleButton>::mouseDown (e);

    if (onPress)
        onPress();
}

void FilterSettingsPanel::ItemButton::mouseUp (const juce::MouseEvent& e)
{
    // The release clicks (the write) inside the gesture the press opened.
    juce::Component::SafePointer<ItemButton> safe (this);
    Kv_ComponentWithHint<juce::ToggleButton>::mouseUp (e);

    // The click may delete this button, so the pointer is tested before onRelease, a member, is
    // touched.
    if (safe != nullptr && onRelease)
        onRelease();
}

void FilterSettingsPanel::ItemButton::resized()
{
    // The path is built anew each time, so the scaling to 80 % never compounds over several
    // resizes.
    iconPath = LmtLafHelpers::createFilterShapePath (itemId, true);
    iconPath.applyTransform (juce::AffineTransform::scale (0.8f));

    const auto slope = FilterOnOffButton::slopeTextFor (itemId);

    if (slope.isNotEmpty())
    {
        const auto b = iconPath.getBounds();
        // The label is placed against the scaled icon's bounds and becomes part of its path. The
        // move that follows carries both, and both take the icon's colour.
        addFittedTextToPath (iconPath, Fonts::latoBold().withHeight (12.5f), slope,
                             b.getX() + 2.5f, b.getY() + 2.5f, b.getWidth(), b.getHeight(), juce::Justification::centred);
    }

    iconPath.applyTransform (juce::AffineTransform::translation (5.0f, 6.25f));

    textPath.clear();
    // Text starts at x 45, clear of the icon column, and gets the width that remains.
    addFittedTextToPath (textPath, Fonts::latoBold().withHeight (15.0f), getButtonText(),
                         45.0f, 0.0f, (float) getWidth() - 45.0f, (float) getHeight(), juce::Justification::centredLeft);
}

void FilterSettingsPanel::ItemButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Unselected rows are drawn at half opacity, rising to about 75 % when hovered or pressed; the
    // selected row's text is opaque grey and its icon takes the band's colour.
    juce::uint8 textAlpha = 0x80;

    if (highlighted || down)
    {
        g.fillAll (juce::Colour (0x08ffffff));
        textAlpha = 0xbf;
    }

    const auto grey = getToggleState() ? greyText : greyText.withAlpha (textAlpha);
    g.setColour (grey);
    g.fillPath (textPath);

    g.setColour (getToggleState() ? bandColour : grey);
    g.fillPath (iconPath);
}

//==============================================================================
FilterSettingsPanel::FilterSettingsPanel (KvParamsManager& p, int mask, juce::Colour colour)
    : params (p), sectionMask (mask), bandColour (colour)
{
    // Added to the left channel's parameter index, this gives the same switch for the mask's own
    // channel.
    const int r = SectionMasks::channelOf (mask);

    switch (SectionMasks::leftMaskOf (mask))
    {
        case SectionMasks::hpf:
            divider = true;
            // Rows of a pair stand next to each other, value 0 first and value 1 second, as
            // automatableParamChanged expects. They share a radio group; the two HPF pairs need
            // different groups, or picking a slope would clear the resonance choice.
            addItem ("12 dB/oct", 0, 10101, HPF_L_SLOPE + r, 0.0f);
            addItem ("24 dB/oct", 1, 10101, HPF_L_SLOPE + r, 1.0f);
            addItem ("Flat", 2, 20202, HPF_L_RESONANT_ENABLE + r, 0.0f);
            addItem ("Resonant", 3, 20202, HPF_L_RESONANT_ENABLE + r, 1.0f);
            break;

        case SectionMasks::eq1:
            addItem ("Bell", 6, 30303, EQ1_L_SHELF_ENABLE + r, 0.0f);
            addItem ("Shelf", 7, 30303, EQ1_L_SHELF_ENABLE + r, 1.0f);
            break;

        case SectionMasks::eq4:
            addItem ("Bell", 6, 40404, EQ4_L_SHELF_ENABLE + r, 0.0f);
            addItem ("Shelf", 7, 40404, EQ4_L_SHELF_ENABLE + r, 1.0f);
            break;

        default:
            // Bands without shape switches get no rows, so nothing is listened to either.
            break;
    }

    setAlpha (0.0f);

    juce::Array<int> listened;

    // Two rows share a parameter, so the list of those already seen keeps the panel from
    // registering twice: the HPF's four rows give two registrations.
    for (auto& item : itemParameters)
        if (listened.addIfNotAlreadyThere (item.parameter))
            params.addAutomatableListener (this, item.parameter);
}

FilterSettingsPanel::~FilterSettingsPanel()
{
    for (auto& item : itemParameters)
        params.removeAutomatableListener (this, item.parameter);

    // Released here, while the panel they were given as listener is still whole.
    gestures.clear();
}

int FilterSettingsPanel::getParameterOfItem (int i) const noexcept
{
    // getReference does not check its index, so the test comes first; -1 stands for no such row.
    return juce::isPositiveAndBelow (i, itemParameters.size()) ? itemParameters.getReference (i).parameter : -1;
}

void FilterSettingsPanel::addItem (const juce::String& text, int itemId, int radioGroup, int parameter, float value)
{
    auto* item = items.add (new ItemButton (text, itemId, bandColour));
    itemParameters.add ({ parameter, value });

    KvAutomatableGesture* gesture = nullptr;

    // Reuses the gesture of an earlier row on the same parameter, so both rows of a pair work
    // through one object.
    for (auto* g : gestures)
        if (g->getIndex() == parameter)
            gesture = g;

    if (gesture == nullptr)
        gesture = gestures.add (new KvAutomatableGesture (params, static_cast<AutomatableParamListener*> (this), parameter));

    item->setRadioGroupId (radioGroup);
    item->setClickingTogglesState (true);
    item->setHint (&params, AUTOMATABLE_PARAM_ID, parameter);
    // The callbacks hold a plain pointer to a gesture owned by the panel, so none of them may run
    // after the gestures are cleared.
    item->onPress = [gesture] { gesture->begin(); };
    item->onRelease = [gesture] { gesture->end(); };
    item->onClick = [this, item, gesture, value]
    {
        // Choosing a row in a radio group also clicks the row that is being switched off. It must
        // stop here, or its value would be written as well.
        if (! item->getToggleState())
            return;

        // This runs between the row's press and release callbacks, so the write falls inside the
        // open gesture.
        gesture->setAsGesture (value);
        animator.fadeOut (this, fadeMs);
    };

    addAndMakeVisible (item);
}

// Walks the pairs and updates the one whose parameter changed. For the HPF slope at 1, row 0 goes
// off and row 1 on, while rows 2 and 3 are skipped because they belong to the resonance switch.
void FilterSettingsPanel::automatableParamChanged (int index, float value)
{
    const bool second = juce::roundToInt (value) != 0;

    for (int i = 0; i + 1 < items.size(); i += 2)
    {
        if (itemParameters.getReference (i).parameter != index)
            continue;

        // Without notification, since a click sent from here would write the parameter again and
        // fade the panel out.
        items.getUnchecked (i)->setToggleState (! second, juce::dontSendNotification);
        items.getUnchecked (i + 1)->setToggleState (second, juce::dontSendNotification);
    }
}

void FilterSettingsPanel::mouseExit (const juce::MouseEvent& e)
{
    // Moving from the panel onto one of its rows is an exit too, so the position decides: the
    // panel closes only when the pointer is outside its bounds. The event is converted first, as
    // it may be relative to another component.
    if (! getLocalBounds().contains (e.getEventRelativeTo (this).getPosition()))
        animator.fadeOut (this, fadeMs);
}

void FilterSettingsPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff444444));
    g.setGradientFill (background);
    // The gradient is inset by half a pixel on each side, which lets the grey fill show as a thin
    // border.
    g.fillRect (juce::Rectangle<float> (0.5f, 0.5f, (float) getWidth() - 1.0f, (float) getHeight() - 1.0f));
}

// Drawn after the rows, so a hovered row's wash cannot cover the line.
void FilterSettingsPanel::paintOverChildren (juce::Graphics& g)
{
    if (! divider)
        return;

    g.setColour (juce::Colour (0xff000000));
    g.fillPath (dividerPath);
}

void FilterSettingsPanel::resized()
{
    const int n = items.size();
    const float w = (float) getWidth(), h = (float) getHeight();

    // An empty panel skips this block, which would otherwise divide by zero rows.
    if (n > 0)
    {
        // Rounding keeps rows on whole pixels and can leave a rest: 125 high with four rows gives
        // 31 each and one spare pixel at the bottom.
        const int rowH = juce::roundToInt (h / (float) n);

        dividerPath.clear();

        if (divider && n == 4)
            dividerPath.addRectangle (12.0f, 2.0f * (float) rowH - 1.25f, w - 24.0f, 2.5f);

        for (int i = 0; i < n; ++i)
            items.getUnchecked (i)->setBounds (0, i * rowH, getWidth(), rowH);
    }

    const juce::Colour top (0xff181d24), bottom (0xff0c0d10);

    if (n <= 4)
    {
        // Fewer rows stretch the gradient beyond the panel, so a short panel shows only its middle
        // part. Two rows at a height of 100 give c = 60, a gradient from -60 to 160; at five rows
        // c would be 0, which matches the other branch.
        const float c = (float) (5 - n) * h / 5.0f;
        background = juce::ColourGradient (top, 0.0f, -c, bottom, 0.0f, h + c, false);
    }
    else
    {
        background = juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, h, false);
    }
}
