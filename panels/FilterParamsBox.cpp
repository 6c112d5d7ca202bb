/*
 * Builds one section's controls from a static table keyed by the left channel's mask, then ties
 * them to the parameters. A right channel box uses the same rows, shifting its mask down and
 * adding 1 to the knob and AUTO-Q indices. Clicks and hovers on the toggles write to params; the
 * listener callbacks bring changes back, setting toggles without notification, showing or hiding
 * knobs and lighting the box. A passive box also remembers which of its parts was last hovered or
 * dragged, and its on/off button reports that part rather than the whole section.
 */
#include "panels/FilterParamsBox.h"
#include "chart/BandIdentities.h"
#include "core/ParameterTables.h"
#include "core/constants/Palette.h"

namespace
{
    // leftIndex is the left channel's parameter even for a right box; rightChannelIndex turns it
    // into the box's own.
    struct KnobSpec
    {
        int leftIndex;
        int auditionBand;
    };

    // leftAutoQ and lock are -1 where the section has none. A lock of 0 or more is also what makes
    // a box an EQ box, with AUTO-Q, LOCK and a gain knob.
    struct SectionSpec
    {
        int leftMask;
        std::vector<KnobSpec> knobs;
        int leftAutoQ, lock;
    };

    // An unknown mask gets the empty spec, so the box has no knobs. Both tables are static, so the
    // returned reference stays valid after the call.
    const SectionSpec& sectionSpecFor (int leftMask)
    {
        // The knob order matters: the second knob is the one the resonance and shelf switches show
        // or hide and AUTO-Q sits beside, and the last knob of an EQ row is taken as its gain
        // knob.
        static const std::vector<SectionSpec> specs {
            { SectionMasks::hpf, { { HPF_L_FREQUENCY, 1 }, { HPF_L_RESONANCE, 1 } }, -1, -1 },
            { SectionMasks::eq1, { { EQ1_L_FREQUENCY, 3 }, { EQ1_L_BANDWIDTH, 3 }, { EQ1_L_GAIN, 3 } }, EQ1_L_AUTOQ, EQ1_LOCK },
            { SectionMasks::eq2, { { EQ2_L_FREQUENCY, 4 }, { EQ2_L_BANDWIDTH, 4 }, { EQ2_L_GAIN, 4 } }, EQ2_L_AUTOQ, EQ2_LOCK },
            { SectionMasks::eq3, { { EQ3_L_FREQUENCY, 5 }, { EQ3_L_BANDWIDTH, 5 }, { EQ3_L_GAIN, 5 } }, EQ3_L_AUTOQ, EQ3_LOCK },
            { SectionMasks::eq4, { { EQ4_L_FREQUENCY, 6 }, { EQ4_L_BANDWIDTH, 6 }, { EQ4_L_GAIN, 6 } }, EQ4_L_AUTOQ, EQ4_LOCK },
            { SectionMasks::loBoost, { { PUL_L_LO_BOOST, 8 }, { PUL_L_LO_CUT, 9 }, { PUL_L_LO_FREQUENCY, 9 },
                                       { PUL_L_HI_BOOST, 10 }, { PUL_L_HI_BOOST_BANDWIDTH, 10 }, { PUL_L_HI_BOOST_FREQUENCY, 10 },
                                       { PUL_L_HI_CUT, 11 }, { PUL_L_HI_CUT_FREQUENCY, 11 } }, -1, -1 },
            { SectionMasks::lpf, { { LPF_L_FREQUENCY, 12 } }, -1, -1 },
        };

        for (auto& s : specs)
            if (s.leftMask == leftMask)
                return s;

        static const SectionSpec none { 0, {}, -1, -1 };
        return none;
    }

    int leftMaskOf (int mask, bool right) noexcept          { return right ? mask >> SectionMasks::rightShift : mask; }
    // Relies on each right channel index directly following its left one. The test keeps -1 as it
    // is: adding 1 would turn "none" into index 0.
    int rightChannelIndex (int leftIndex, bool right) noexcept  { return leftIndex >= 0 && right ? leftIndex + 1 : leftIndex; }

    bool hasSettingsPopup (int leftMask) noexcept
    {
        return leftMask == SectionMasks::hpf || leftMask == SectionMasks::eq1 || leftMask == SectionMasks::eq4;
    }

    // Indices a box may listen to besides its bypass and the lock: removed whether
    // registered or not.
    const int switchIndices[] { HPF_L_RESONANT_ENABLE, HPF_R_RESONANT_ENABLE, EQ1_L_SHELF_ENABLE, EQ1_R_SHELF_ENABLE,
                                EQ4_L_SHELF_ENABLE, EQ4_R_SHELF_ENABLE, EQ1_L_AUTOQ, EQ1_R_AUTOQ, EQ2_L_AUTOQ, EQ2_R_AUTOQ,
                                EQ3_L_AUTOQ, EQ3_R_AUTOQ, EQ4_L_AUTOQ, EQ4_R_AUTOQ };
}

// The table lookups use the arguments, not the members, so they don't depend on the order of the
// fields. hoveredPassivePart does: it copies draggedPassivePart, which has to stay declared before
// it.
FilterParamsBox::FilterParamsBox (KvParamsManager& p, int mask, bool rightChannel)
    : params (p),
      sectionMask (mask),
      bypassIndex (bypassParameterForSection (mask)),
      autoQIndex (rightChannelIndex (sectionSpecFor (leftMaskOf (mask, rightChannel)).leftAutoQ, rightChannel)),
      lockIndex (sectionSpecFor (leftMaskOf (mask, rightChannel)).lock),
      passiveChannel (passiveChannelForSection (mask)),
      right (rightChannel),
      colour (bandColourFor (mask)),
      draggedPassivePart (rightChannel ? SectionMasks::right (SectionMasks::loBoost) : SectionMasks::loBoost),
      hoveredPassivePart (draggedPassivePart)
{
    const int leftMask = leftMaskOf (mask, right);
    const auto& spec = sectionSpecFor (leftMask);
    const bool eqBox = lockIndex >= 0;

    for (auto& k : spec.knobs)
    {
        auto* knob = knobs.add (new ParamSlider (params, rightChannelIndex (k.leftIndex, right), colour));
        knob->setAuditionBand (k.auditionBand);
    }

    if (eqBox)
        gainKnob = knobs.getLast();

    if (hasSettingsPopup (leftMask))
        settingsPopup = std::make_unique<FilterSettingsPanel> (params, sectionMask, colour);

    onOffButton = std::make_unique<FilterOnOffButton> (params, sectionMask, colour);
    addAndMakeVisible (*onOffButton);
    onOffButton->addMouseListener (this, true);

    bypassGesture = std::make_unique<KvAutomatableGesture> (params, static_cast<AutomatableParamListener*> (onOffButton.get()), bypassIndex);
    // The button shows "on" while the parameter means "bypassed", so the value is inverted:
    // toggled on writes 0, toggled off writes 1.
    onOffButton->onClick = [this] { bypassGesture->setAsGesture (onOffButton->getToggleState() ? 0.0f : 1.0f); };
    onOffButton->onPress = [this]
    {
        bypassGesture->begin();
        params.setNonAutomatableParam (nullptr, MOUSE_DRAG_FILTER, maskForPressedPart());
    };
    onOffButton->onEnter = [this] { params.setNonAutomatableParam (nullptr, MOUSE_OVER_FILTER, maskForHoveredPart()); };
    onOffButton->onRelease = [this] { bypassGesture->end(); };

    // As a mouse listener of its children, the box also gets their events in mouseExit and
    // mouseDown, with positions relative to the child.
    for (auto* knob : knobs)
    {
        addAndMakeVisible (knob);
        knob->addMouseListener (this, true);
    }

    if (settingsPopup != nullptr)
    {
        hasPopup = true;
        settingsButton = std::make_unique<PopUpFilterSettingsButton> (*settingsPopup);
        settingsButton->setColour (colour);
        addAndMakeVisible (*settingsButton);
        settingsButton->addMouseListener (this, false);
        settingsPopup->addMouseListener (this, false);
    }

    if (eqBox)
    {
        autoQToggle = std::make_unique<AutoQToggle> (colour, "AUTO-Q");
        autoQToggle->setHint (&params, AUTOMATABLE_PARAM_ID, autoQIndex);
        autoQGesture = std::make_unique<KvAutomatableGesture> (params, static_cast<AutomatableParamListener*> (this), autoQIndex);
        autoQToggle->onClick = [this]
        {
            const bool state = autoQToggle->getToggleState();

            // Writes only when the parameter disagrees with the toggle, so a click that changes
            // nothing sends no value.
            if ((params.getAutomatableParam (autoQIndex) != 0.0f) != state)
                autoQGesture->setAsGesture (state ? 1.0f : 0.0f);

            autoQToggle->repaint();
        };
        autoQToggle->onPress = [this]
        {
            autoQGesture->begin();
            params.setNonAutomatableParam (nullptr, MOUSE_DRAG_FILTER, sectionMask);
        };
        autoQToggle->onEnter = [this] { params.setNonAutomatableParam (nullptr, MOUSE_OVER_FILTER, sectionMask); };
        autoQToggle->onRelease = [this] { autoQGesture->end(); };
        autoQToggle->addMouseListener (this, true);
        addAndMakeVisible (*autoQToggle);

        lockToggle = std::make_unique<EqLockToggle> (colour, "LOCK");
        lockToggle->setHint (&params, AUTOMATABLE_PARAM_ID, lockIndex);
        // Unlike AUTO-Q, LOCK gets no press or release handler here: a temporary gesture is made
        // for the single write.
        lockToggle->onClick = [this]
        {
            const bool state = lockToggle->getToggleState();

            if ((params.getAutomatableParam (lockIndex) != 0.0f) != state)
                KvAutomatableGesture (params, static_cast<AutomatableParamListener*> (this), lockIndex).setAsGesture (state ? 1.0f : 0.0f);

            lockToggle->repaint();
        };
        // The lock toggle is not yet a child of the box. The EQ_MODE callback adds it, together
        // with its parameter listener, in modes 1 and 2.
        lockToggle->addMouseListener (this, true);

        params.addAutomatableListener (this, EQ_MODE);
    }

    for (auto index : automatableIndicesListened())
        params.addAutomatableListener (this, index);

    params.addNonAutomatableListener (this, MOUSE_OVER_FILTER);

    if (isPassive())
        params.addNonAutomatableListener (this, MOUSE_DRAG_FILTER);

    if (settingsPopup != nullptr)
    {
        // Added after the other children and kept on top, because it opens over the knobs.
        addChildComponent (*settingsPopup);
        settingsPopup->setAlwaysOnTop (true);
    }

    // Lowered only now, after the child controls have been given the colour at its original alpha.
    // getColour() returns this fainter one.
    colour = colour.withAlpha (0.3f);
    setOpaque (true);
}

FilterParamsBox::~FilterParamsBox()
{
    // The gestures go first, while onOffButton, whose listener bypassGesture was given as source,
    // still exists.
    bypassGesture.reset();
    autoQGesture.reset();

    params.removeNonAutomatableListener (this, MOUSE_OVER_FILTER);
    params.removeNonAutomatableListener (this, MOUSE_DRAG_FILTER);
    params.removeAutomatableListener (this, EQ_MODE);
    params.removeAutomatableListener (this, lockIndex);

    for (auto index : switchIndices)
        params.removeAutomatableListener (this, index);

    params.removeAutomatableListener (this, bypassIndex);

    settingsPopup.reset();
    settingsButton.reset();
    autoQToggle.reset();
    lockToggle.reset();
    knobs.clear();
    onOffButton.reset();
}

// Gives the box's own switches and its bypass: for the right EQ4 box, EQ4_L_SHELF_ENABLE + 1, its
// AUTO-Q and its bypass. EQ_MODE and the lock are registered apart. An index added here must also
// be in switchIndices, or the destructor leaves the box registered for it.
juce::Array<int> FilterParamsBox::automatableIndicesListened() const
{
    const int r = right ? 1 : 0;
    juce::Array<int> indices;

    switch (leftMaskOf (sectionMask, right))
    {
        case SectionMasks::hpf:     indices.add (HPF_L_RESONANT_ENABLE + r); break;
        case SectionMasks::eq1:     indices.add (EQ1_L_SHELF_ENABLE + r, autoQIndex); break;
        case SectionMasks::eq4:     indices.add (EQ4_L_SHELF_ENABLE + r, autoQIndex); break;
        case SectionMasks::eq2:
        case SectionMasks::eq3:     indices.add (autoQIndex); break;
        default:                    break;
    }

    indices.add (bypassIndex);
    return indices;
}

// Takes the index of the box's own channel, so a left index finds nothing in a right box; returns
// null when no knob matches.
ParamSlider* FilterParamsBox::findKnob (int parameterIndex) const noexcept
{
    for (auto* k : knobs)
        if (k->getParameterIndex() == parameterIndex)
            return k;

    return nullptr;
}

// For a passive box the part last dragged wins, then the part last hovered, and the whole section
// is the last resort.
int FilterParamsBox::maskForPressedPart() const
{
    if (! isPassive())
        return sectionMask;

    if (passiveChannelForSection (draggedPassivePart) != 0)
        return draggedPassivePart;

    if (passiveChannelForSection (hoveredPassivePart) != 0)
        return hoveredPassivePart;

    return sectionMask;
}

int FilterParamsBox::maskForHoveredPart() const
{
    if (isPassive() && passiveChannelForSection (hoveredPassivePart) != 0)
        return hoveredPassivePart;

    return sectionMask;
}

// Needs a settingsPopup, which both callers test for. The alpha goes to 0 as well, so a popup made
// visible again stays transparent until its alpha is raised.
void FilterParamsBox::hidePopupAtOnce()
{
    settingsPopup->setVisible (false);
    settingsPopup->setAlpha (0.0f);
}

//==============================================================================
void FilterParamsBox::mouseEnter (const juce::MouseEvent&)
{
}

void FilterParamsBox::mouseExit (const juce::MouseEvent& e)
{
    if (settingsPopup != nullptr && settingsPopup->isVisible())
    {
        // Moving from one child to another also counts as an exit. With the popup open, a pointer
        // still inside the box changes nothing, so the popup can be reached.
        if (getLocalBounds().contains (e.getEventRelativeTo (this).getPosition()))
            return;

        hidePopupAtOnce();
    }

    // While POPUPMENUOPENED is set the hovered band is kept, so the highlight doesn't go out under
    // an open menu.
    if (! (bool) params.getNonAutomatableParam (POPUPMENUOPENED))
        params.setNonAutomatableParam (nullptr, MOUSE_OVER_FILTER, -1);
}

void FilterParamsBox::mouseDown (const juce::MouseEvent& e)
{
    // The settings button counts as outside, since the popup starts 8 units below it.
    if (settingsPopup != nullptr && settingsPopup->isVisible()
         && ! settingsPopup->getBounds().contains (e.getEventRelativeTo (this).getPosition()))
        hidePopupAtOnce();
}

void FilterParamsBox::paint (juce::Graphics& g)
{
    // The box is declared opaque, so it has to cover its whole area itself; the rounded highlight
    // leaves the corners bare.
    g.fillAll (Palette::background);

    if (highlighted)
    {
        // withAlpha replaces the alpha already in colour and doesn't multiply it: the highlight is
        // at 0.3, or 0.15 while bypassed.
        g.setColour (colour.withAlpha (bypassed ? 0.15f : 0.3f));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.75f);
    }
}

void FilterParamsBox::resized()
{
    const int w = getWidth(), h = getHeight();

    if (w <= 0 || h <= 0)
        return;

    // Four rows, the header and three for knobs. At 300 by 240 a row is 60 high, the lock toggle
    // is 40 square at (10, 10) and the settings button 30 square at (255, 15).
    const int rowH = juce::roundToInt ((float) h * 0.25f);
    onOffButton->setBounds (0, 0, w, rowH);

    if (lockToggle != nullptr)
    {
        const int s = juce::roundToInt ((float) h * 0.25f / 1.5f);
        const int m = juce::roundToInt ((float) (rowH - s) * 0.5f);
        lockToggle->setBounds (m, m, s, s);
    }

    if (knobs.size() <= 3)
    {
        for (int i = 0; i < knobs.size(); ++i)
            knobs.getUnchecked (i)->setBounds (0, (i + 1) * rowH, w, rowH);
    }
    else
    {
        const int colW = juce::roundToInt ((float) w / 3.0f);

        // The integer division j / 3 gives the column and j % 3 the row. In a 300 by 240 box, knob
        // 4 lands in column 1, row 1, at (100, 120).
        for (int j = 0; j < knobs.size(); ++j)
            knobs.getUnchecked (j)->setBounds (juce::roundToInt ((float) (j / 3) * (float) w / 3.0f), (j % 3 + 1) * rowH, colW, rowH);
    }

    if (settingsButton != nullptr)
    {
        const int o = juce::roundToInt ((float) rowH * 0.5f);
        const int t = juce::roundToInt ((float) (rowH - o) * 0.5f);
        settingsButton->setBounds (w - o - t, t, o, o);
        settingsPopup->setBounds (8, settingsButton->getBottom() + 8, w - 16, 32 * settingsPopup->getNumItems());
    }

    if (autoQToggle != nullptr && knobs.size() > 1)
    {
        const int q = juce::roundToInt ((float) h * 0.25f / 1.25f);
        autoQToggle->setBounds (w - 6 - q, knobs.getUnchecked (1)->getY() + juce::roundToInt ((float) (rowH - q) * 0.5f), q, q);
    }

    // setBounds calls resized() only when the size changes, so this makes the knobs lay themselves
    // out even if they merely moved or stayed put.
    for (auto* knob : knobs)
        knob->resized();
}

//==============================================================================
void FilterParamsBox::automatableParamChanged (int index, float value)
{
    const int on = juce::roundToInt (value);

    // The bypass, lock and AUTO-Q indices are known only at run time and can't be case labels, so
    // they are compared outside the switch.
    if (index == bypassIndex)
    {
        bypassed = on != 0;

        if (autoQToggle != nullptr)     autoQToggle->setBandEngaged (! bypassed);
        if (lockToggle != nullptr)      lockToggle->setBandEngaged (! bypassed);

        repaint();
        return;
    }

    switch (index)
    {
        case EQ_MODE:
            if (lockToggle == nullptr)
                return;

            if (on == 0)
            {
                lockToggle->setVisible (false);
                removeChildComponent (lockToggle.get());
                params.removeAutomatableListener (this, lockIndex);
                listensToLock = false;
            }
            else if (on == 1 || on == 2)
            {
                addAndMakeVisible (*lockToggle);

                // Going from mode 1 to mode 2 arrives here twice without a removal between; the
                // flag keeps the box from registering again.
                if (! listensToLock)
                {
                    listensToLock = true;
                    params.addAutomatableListener (this, lockIndex);
                }
            }
            return;

        case HPF_L_RESONANT_ENABLE:
        case HPF_R_RESONANT_ENABLE:
            // Left and right share a case because the box is registered only for its own channel's
            // switch.
            if (knobs.size() > 1)
                knobs.getUnchecked (1)->setVisible (on != 0);
            return;

        case EQ1_L_SHELF_ENABLE: case EQ1_R_SHELF_ENABLE:
        case EQ4_L_SHELF_ENABLE: case EQ4_R_SHELF_ENABLE:
            // The reverse of the resonance switch: a shelf that is on hides the bandwidth knob and
            // AUTO-Q.
            if (knobs.size() > 1)
                knobs.getUnchecked (1)->setVisible (on == 0);

            if (autoQToggle != nullptr)
                autoQToggle->setVisible (on == 0);
            return;

        default:
            break;
    }

    if (index == lockIndex && lockToggle != nullptr)
        lockToggle->setToggleState (on != 0, juce::dontSendNotification);
    else if (index == autoQIndex && autoQToggle != nullptr)
        autoQToggle->setToggleState (on != 0, juce::dontSendNotification);
}

void FilterParamsBox::nonAutomatableParamChanged (int index, juce::var value)
{
    const int v = (int) value;

    if (index == MOUSE_OVER_FILTER)
    {
        // Without the isPassive() test, a box whose passiveChannel is 0 would light up for any
        // mask that belongs to no passive channel.
        const bool passivePart = isPassive() && passiveChannelForSection (v) == passiveChannel;

        // Stored before the early return below, so moving between two parts of a box already lit
        // still updates the part.
        if (passivePart)
            hoveredPassivePart = v;

        const bool nowHighlighted = v == sectionMask || passivePart;

        // Every knob entered writes its band again: only a change of highlight is drawn.
        if (nowHighlighted == highlighted)
            return;

        highlighted = nowHighlighted;
        onOffButton->setBandHighlighted (highlighted);
        onOffButton->repaint();
        repaint();
    }
    else if (index == MOUSE_DRAG_FILTER && isPassive())
    {
        // A drag outside this channel's passive parts replaces the remembered part with -1.
        draggedPassivePart = passiveChannelForSection (v) == passiveChannel ? v : -1;
    }
}
