/*
 * Wires the analyser settings controls to the parameter manager in both directions. A user's
 * change goes from the control's callback through write() into the manager; a change of a followed
 * value arrives in nonAutomatableParamChanged(), which sets the control without notification so
 * that nothing is written back. The two route toggles share one stored number, so a click is
 * worked out from that number and not from the buttons' own states. Tooltips exist only while
 * hints are on, and their look reads the scale that resized() stores. The manager is used from
 * construction to destruction, so it must outlive the component.
 */
#include "panels/LmtFftSettingsComponent.h"
#include "core/ParameterTables.h"
#include "core/constants/Fonts.h"
#include "panels/ValueTextParser.h"
#include "widgets/HelpTexts.h"

namespace
{
    // The analyser values the window follows, in the order it registers for them.
    constexpr int followedValues[] = { HINTS_VISIBLE, ANALYSER_ON_OFF, ANALYSER_RESOLUTION, ANALYSER_SPEED,
                                       ANALYSER_FREEZE, ANALYSER_SLOPE, ANALYSER_ZOOM, ANALYSER_I_O_ROUTE_ID };

    juce::String tooltipFor (int index)     { return getUiItemHelpText (index, false); }

    float defaultOf (int index)             { return (float) (double) nonAutomatableDefaultFor (index); }

    juce::Font latoRegular (float height)
    {
        // The limits keep a zero or tiny scale from asking for a font without height: 0 becomes
        // 0.1.
        return Fonts::latoRegular().withHeight (juce::jlimit (0.1f, 10000.0f, height));
    }
}

LmtFftSettingsComponent::LmtFftSettingsComponent (KvParamsManager* m)
    : manager (m)
{
    addAndMakeVisible (powerButton);
    // The button flips its own state before onClick runs, so the state read here is already the
    // new one.
    powerButton.onClick = [this] { write (ANALYSER_ON_OFF, powerButton.getToggleState()); };
    powerButton.setTooltip (tooltipFor (ANALYSER_ON_OFF));

    powerLabel.setColour (juce::Label::textColourId, juce::Colour (0xffb3b6bd));
    powerLabel.setJustificationType (juce::Justification::centred);
    powerLabel.setText ("POWER", juce::dontSendNotification);
    addAndMakeVisible (powerLabel);

    resolutionKnob.setup ("RESOLUTION", { "min", "", "", "", "", "", "max" }, nonAutomatableRangeFor (ANALYSER_RESOLUTION),
                          defaultOf (ANALYSER_RESOLUTION), 0.1f, false);
    // Resolution is stored as a whole number, unlike the other three knobs, whose values are
    // written as they are.
    resolutionKnob.onValueChange = [this] { write (ANALYSER_RESOLUTION, juce::roundToInt (resolutionKnob.getValue())); };
    resolutionKnob.addToParent (*this);
    resolutionKnob.setTooltip (tooltipFor (ANALYSER_RESOLUTION));

    speedKnob.setup ("SPEED", { "slow", "fast" }, nonAutomatableRangeFor (ANALYSER_SPEED), defaultOf (ANALYSER_SPEED), 0.1f, true);
    speedKnob.onValueChange = [this] { write (ANALYSER_SPEED, speedKnob.getValue()); };
    speedKnob.addToParent (*this);
    speedKnob.setTooltip (tooltipFor (ANALYSER_SPEED));

    freezeButton.setButtonText ("Freeze");
    freezeButton.onClick = [this] { write (ANALYSER_FREEZE, freezeButton.getToggleState()); };
    addAndMakeVisible (freezeButton);
    freezeButton.setTooltip (tooltipFor (ANALYSER_FREEZE));

    slopeKnob.setup ("SLOPE", { "-6dB", "-3dB", "0dB", "3dB", "6dB" }, nonAutomatableRangeFor (ANALYSER_SLOPE),
                     defaultOf (ANALYSER_SLOPE), 0.1f, true);
    slopeKnob.onValueChange = [this] { write (ANALYSER_SLOPE, slopeKnob.getValue()); };
    slopeKnob.addToParent (*this);
    slopeKnob.setTooltip (tooltipFor (ANALYSER_SLOPE));

    zoomKnob.setup ("ZOOM", { "120dB", "90dB", "60dB", "30dB" }, nonAutomatableRangeFor (ANALYSER_ZOOM),
                    defaultOf (ANALYSER_ZOOM), 0.1f, true);
    zoomKnob.onValueChange = [this] { write (ANALYSER_ZOOM, zoomKnob.getValue()); };
    zoomKnob.addToParent (*this);
    zoomKnob.setTooltip (tooltipFor (ANALYSER_ZOOM));

    for (auto* button : { &inputButton, &outputButton })
    {
        const bool input = button == &inputButton;
        button->setButtonText (input ? "Input" : "Output");
        button->onClick = [this, input]
        {
            // The stored route is the starting point, since it holds both toggles at once. The
            // lambda captures the input flag by value because the loop's variables are gone by the
            // time of a click.
            const int route = (int) manager->getNonAutomatableParam (ANALYSER_I_O_ROUTE_ID);
            const int next = routeAfterClick (route, input);

            if (next != route)
                write (ANALYSER_I_O_ROUTE_ID, next);

            showRoute (next);   // the click toggled the button itself; the route decides
        };
        addAndMakeVisible (button);
        button->setTooltip (tooltipFor (ANALYSER_I_O_ROUTE_ID));
    }

    // A refused text keeps the value; the knob then shows it again.
    speedKnob.textFromValueFunction = [] (double v) { return juce::String ((float) (v * 100.0)) + "%"; };
    // Typed percent goes back to a fraction: "45%" gives 0.45. The typed string is const, so the
    // parser works on a copy, and the number is read from that copy.
    speedKnob.valueFromTextFunction = [this] (const juce::String& typed)
    {
        auto text = typed;
        return parseValueText (text, "%") ? text.getDoubleValue() / 100.0 : speedKnob.getValue();
    };

    slopeKnob.textFromValueFunction = [] (double v) { return juce::String (v, 1) + " dB/oct."; };
    slopeKnob.valueFromTextFunction = [this] (const juce::String& typed)
    {
        auto text = typed;
        // A slope outside the knob's range is clipped to the nearest end here, before the knob
        // gets it.
        return parseValueText (text, "dB") ? slopeKnob.getRange().clipValue (text.getDoubleValue()) : slopeKnob.getValue();
    };

    // The range is shown as a positive span: 90 and -90 both mean -90.
    zoomKnob.textFromValueFunction = [] (double v) { return juce::String (-v, 1) + " dB"; };
    zoomKnob.valueFromTextFunction = [this] (const juce::String& typed)
    {
        auto text = typed;
        return parseValueText (text, "dB") ? -std::abs (text.getDoubleValue()) : zoomKnob.getValue();
    };

    // The text functions above were installed after setup(), so these three value labels are
    // refreshed to use them. RESOLUTION has no text function of its own here.
    for (auto* knob : { &speedKnob, &slopeKnob, &zoomKnob })
        knob->refreshValueLabel();

    setAlwaysOnTop (true);
    // 900 x 250 at first. Setting the size runs resized(), which reads the manager and places
    // every control, so it has to come after they are set up.
    setSize (juce::roundToInt ((float) designWidth * 1.25f), juce::roundToInt ((float) designHeight * 1.25f));

    // Registered last, so that a callback finds finished controls. The destructor walks the same
    // table, which keeps the two in step: a value added there is both followed and released.
    for (auto index : followedValues)
        manager->addNonAutomatableListener (this, index, false);
}

LmtFftSettingsComponent::~LmtFftSettingsComponent()
{
    // Listeners go first, so a late change of HINTS_VISIBLE cannot create the tooltip window again
    // after it is taken down below.
    for (auto index : followedValues)
        manager->removeNonAutomatableListener (this, index);

    // Needed although both are smart pointers: members are destroyed in reverse order, so the look
    // would go before the window that still uses it.
    setTooltipsShown (false);
}

// Traced: from 2 (both) a click on the input gives 1 (output only), and a second click gives 2
// again; from 0 (input only) it gives 3 (none).
int LmtFftSettingsComponent::routeAfterClick (int route, bool inputClicked) noexcept
{
    // Each toggle flips its own route in or out: 0 input only, 1 output only, 2 both, 3 none.
    constexpr int afterInput[]  = { 3, 2, 1, 0 };
    constexpr int afterOutput[] = { 2, 3, 0, 1 };

    // Guards the table look-ups. An unknown route comes back unchanged, so the click handler
    // writes nothing and showRoute() turns both toggles off.
    if (! juce::isPositiveAndBelow (route, 4))
        return route;

    return inputClicked ? afterInput[route] : afterOutput[route];
}

void LmtFftSettingsComponent::write (int index, const juce::var& value)
{
    // Passes this component along as the writer of the change.
    manager->setNonAutomatableParam (this, index, value);
}

void LmtFftSettingsComponent::showRoute (int route)
{
    // Route 2 lights both buttons; 3, or any number outside 0 to 2, lights neither.
    inputButton.setToggleState (route == 0 || route == 2, juce::dontSendNotification);
    outputButton.setToggleState (route == 1 || route == 2, juce::dontSendNotification);
}

void LmtFftSettingsComponent::nonAutomatableParamChanged (int index, juce::var value)
{
    // Returns null for the values shown by buttons or tooltips, which the branches below handle.
    // An index that matches none of them is ignored.
    const auto knobFor = [this] (int i) -> LmtFftSlider*
    {
        switch (i)
        {
            case ANALYSER_RESOLUTION:   return &resolutionKnob;
            case ANALYSER_SPEED:        return &speedKnob;
            case ANALYSER_SLOPE:        return &slopeKnob;
            case ANALYSER_ZOOM:         return &zoomKnob;
            default:                    return nullptr;
        }
    };

    if (auto* knob = knobFor (index))
    {
        // Without notification, so nothing is written back; the value box still follows.
        knob->setValue ((float) (double) value, juce::dontSendNotification);
        knob->refreshValueLabel();
    }
    else if (index == ANALYSER_FREEZE)
    {
        freezeButton.setToggleState ((bool) value, juce::dontSendNotification);
    }
    else if (index == ANALYSER_ON_OFF)
    {
        powerButton.setToggleState ((bool) value, juce::dontSendNotification);
    }
    else if (index == ANALYSER_I_O_ROUTE_ID)
    {
        showRoute ((int) value);
    }
    else if (index == HINTS_VISIBLE)
    {
        setTooltipsShown ((bool) value);
    }
}

void LmtFftSettingsComponent::setTooltipsShown (bool shown)
{
    // Repeated calls with the same state do nothing, so an existing window is kept.
    if (shown && tooltipWindow == nullptr)
    {
        // Having this component as its parent, the window shows its tips inside it instead of on
        // the desktop.
        tooltipWindow = std::make_unique<juce::TooltipWindow> (this);
        // The look gets the address of the scale, not its value, so a later change of scale needs
        // no new look.
        tooltipLook = std::make_unique<ToolTipWindow_LAF> (&scale);
        tooltipWindow->setLookAndFeel (tooltipLook.get());
        // The card has rounded corners and a slightly transparent fill, so what lies behind it
        // must be painted too.
        tooltipWindow->setOpaque (false);
    }
    else if (! shown && tooltipWindow != nullptr)
    {
        // The window lets go of the look before either is deleted; the look must be the last to
        // go.
        tooltipWindow->setLookAndFeel (nullptr);
        tooltipWindow.reset();
        tooltipLook.reset();
    }
}

void LmtFftSettingsComponent::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff27272c), 0.0f, 0.0f, juce::Colour (0xff181419), 0.0f, h, false));
    g.fillAll();

    // Darkens the bottom quarter: at a height of 200 the strip is 50 high and starts at 150.
    const int shade = juce::roundToInt (0.25f * h);
    // The cast picks the overload that takes alpha from 0 to 255, not the one for a float from 0
    // to 1.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x40));
    g.fillRect (0, getHeight() - shade, getWidth(), shade);
}

void LmtFftSettingsComponent::resized()
{
    // The scale comes from the stored value, not from the component's size. SCALE_FACTOR is not
    // among the followed values, so a new factor shows only at the next resize, and the size has
    // to be set to match it.
    const auto a = (float) (double) manager->getNonAutomatableParam (SCALE_FACTOR);
    scale = a;

    // Cuts off the fraction: at a scale of 1.25, 75 units give 93 pixels, not 94.
    const auto units = [a] (float v) { return (int) (v * a); };
    const auto h = (float) getHeight();

    powerLabel.setBounds (units (40), units (15), units (75), units (20));
    powerLabel.setFont (latoRegular (17.0f * a));
    powerButton.setBounds (units (44), units (54), units (70), units (70));

    // Counted in design units and scaled only when used, so rounding does not add up from knob to
    // knob. The knobs start at 180, 320, 460 and 600, and the last ends at 675 of 720.
    int x = 180;

    for (auto* knob : getKnobs())
    {
        knob->setKnobBounds (units ((float) x), units (50), units (75), units (75));
        x += 140;
    }

    // The bottom row hangs from the lower edge: with height 250 and scale 1.25 it starts at 206
    // and is 25 high.
    const int buttonY = (int) (h - 35.0f * a), buttonHeight = units (20);
    freezeButton.setBounds ((int) (164.0f * a - (float) juce::roundToInt (7.0f * a)), buttonY, units (40), buttonHeight);
    inputButton.setBounds (juce::roundToInt (23.0f * a), buttonY, juce::roundToInt (46.0f * a), buttonHeight);
    outputButton.setBounds (inputButton.getRight() + units (4), buttonY, juce::roundToInt (46.0f * a), buttonHeight);
}

//==============================================================================
LmtFftSettingsComponent::ToolTipWindow_LAF::ToolTipWindow_LAF (const float* s) : scale (s) {}

// Used for measuring as well as for drawing, so the text wraps the same way in both and fits the
// card. Lines wrap at 400 units times the scale.
juce::TextLayout LmtFftSettingsComponent::ToolTipWindow_LAF::layoutFor (const juce::String& text) const
{
    const auto s = *scale;
    juce::AttributedString tip;
    tip.setJustification (juce::Justification::topLeft);
    tip.append (text, juce::Font (juce::jlimit (0.1f, 10000.0f, 12.0f * s)), juce::Colour (0xff000000));

    juce::TextLayout layout;
    layout.createLayout (tip, (float) juce::roundToInt (400.0f * s));
    return layout;
}

juce::Rectangle<int> LmtFftSettingsComponent::ToolTipWindow_LAF::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                                                   juce::Rectangle<int> parentArea)
{
    const auto s = *scale;
    const auto layout = layoutFor (tipText);
    // Leaves 10 units of padding on each side, the same 10 that drawTooltip() takes off again.
    const int w = juce::roundToInt (20.0f * s) + (int) layout.getWidth();
    const int h = juce::roundToInt (20.0f * s) + (int) layout.getHeight();

    // Away from the pointer, towards the middle of the area.
    const int y = screenPos.y > parentArea.getCentreY() ? screenPos.y - juce::roundToInt (6.0f * s) - h
                                                        : screenPos.y + juce::roundToInt (6.0f * s);
    // At scale 1 in a 720 x 200 area, with the pointer at (600, 150) and a card of 200 x 50, the
    // card goes to (388, 94), up and to the left.
    const int x = screenPos.x > parentArea.getCentreX() ? screenPos.x - juce::roundToInt (12.0f * s) - w
                                                        : screenPos.x + juce::roundToInt (24.0f * s);

    // Moves a card that would still stick out back into the area.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void LmtFftSettingsComponent::ToolTipWindow_LAF::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto s = *scale;
    const auto bounds = juce::Rectangle<float> ((float) width, (float) height);

    g.setColour (juce::Colour (0xe6ffffff));
    g.fillRoundedRectangle (bounds, 10.0f * s);
    g.setColour (juce::Colour (0xff000000));
    // The outline is one scaled unit thick and centred on its path, so the path is moved in by
    // half of that. The radius shrinks by the same half to follow the card's edge.
    g.drawRoundedRectangle (bounds.reduced (s / 2.0f), 10.0f * s - s / 2.0f, s);

    layoutFor (text).draw (g, bounds.reduced (10.0f * s));
}
