/*
 * Drives the analyser settings content directly, without its window, against the parameter store
 * of a real editor instance. A test sends synthetic mouse events, key presses, label texts or
 * button clicks to a control, then reads the result back from the store and from what the control
 * shows. Writes made to the store go the other way and must appear in the controls. The message
 * queue has to be pumped wherever a click or a change is delivered asynchronously, before the
 * result is checked.
 */
#include "panels/LmtFftSettingsWindowHolder.h"
#include "support/EditorRig.h"
#include "support/MouseEvents.h"
#include "support/TolerateXErrors.h"
#include "support/WrapperType.h"
#include "widgets/HelpTexts.h"
#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    // Counts the writes of one non-automatable value, whoever makes them.
    struct WriteCounter : KvParamsManager::NonAutomatableParamListener
    {
        // The body uses the members, not the arguments, which works because they are initialised
        // first. Registering for one index is what limits the count to that value.
        WriteCounter (KvParamsManager& p, int i) : params (p), index (i)   { params.addNonAutomatableListener (this, index, true); }
        // The store holds a raw pointer to this listener, so it has to be taken off before the
        // counter goes out of scope.
        ~WriteCounter() override                                            { params.removeNonAutomatableListener (this, index); }
        void nonAutomatableParamChanged (int, juce::var) override           { ++writes; }

        // Only referenced: the store must outlive the counter. A counter local to a test body
        // meets this, since the fixture is destroyed after the body.
        KvParamsManager& params;
        // Starts at zero on construction, so writes made before the counter exists are not
        // included.
        int index, writes = 0;
    };

    // The window's content on a real instance's store, laid out as the editor opens it at 1.15
    // and with the modifier keys the opener gives it.
    struct AnalyserSettings : ::testing::Test
    {
        AnalyserSettings()
        {
            // 828 by 230 is 720 by 200 design units times 1.15. The layout test uses the same
            // design size at factor 2, 1440 by 400.
            content.setSize (828, 230);
            // The keys depend on the wrapper type at the moment of this call, so a test for
            // another host has to call it again.
            LmtFftSettingsWindowHolder::setHostModifiers (content);
        }

        // The index is not checked. The order is that of the four named accessors below: 0
        // resolution, 1 speed, 2 slope, 3 zoom.
        LmtFftSlider& knob (int i)         { return *content.getKnobs()[(size_t) i]; }
        LmtFftSlider& resolution()          { return knob (0); }
        LmtFftSlider& speed()               { return knob (1); }
        LmtFftSlider& slope()               { return knob (2); }
        LmtFftSlider& zoom()                { return knob (3); }

        // Converts whatever type is stored to double; a test that cares about the stored type has
        // to ask the rig itself.
        double stored (int index)           { return (double) rig.nonAutomatable (index); }

        // Takes the short way to a typed value: the label reports the new text as if its editor
        // had been closed. A label only notifies when the text differs from the one it holds, so
        // typing exactly what is shown would test nothing.
        void type (LmtFftSlider& k, const juce::String& text)
        {
            k.getValueLabel().setText (text, juce::sendNotificationSync);
            pumpMessages();
        }

        // Calls the handler directly, so no hit testing takes place and the position is in the
        // component's own coordinates. The left button is added to the given modifier keys.
        static void press (juce::Component& c, juce::Point<float> at, int modifiers = 0)
        {
            c.mouseDown (mouseEvent (c, at, leftButtonWith (modifiers), at));
        }

        // The event carries the position of the press as well as the current one, so a series of
        // drags in one gesture keeps passing the same starting point.
        static void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to, int modifiers = 0)
        {
            c.mouseDrag (mouseEvent (c, to, leftButtonWith (modifiers), from));
        }

        // The event carries neither a button nor a modifier key.
        static void release (juce::Component& c, juce::Point<float> at)
        {
            c.mouseUp (mouseEvent (c, at, {}, at));
        }

        // Computed in whole pixels before the conversion: an 86 by 86 knob gives (43, 43).
        static juce::Point<float> centreOf (juce::Component& c)   { return c.getLocalBounds().getCentre().toFloat(); }

        // Has to stay declared before the content, which keeps working on the rig's store: members
        // are destroyed in reverse order, so the content goes first.
        EditorRig rig;
        LmtFftSettingsComponent content { &rig.params };
    };
}

// Relies on a fresh instance holding the default values. Zoom is stored as a negative level but
// shown without its sign, -90 as "90.0 dB"; speed is a fraction shown in percent, 0.75 as "75%";
// slope keeps its sign.
TEST_F (AnalyserSettings, ControlsShowTheStoredSettingsAndTheirTexts)
{
    EXPECT_EQ (resolution().getValue(), 10.0);
    EXPECT_EQ (speed().getValue(), 0.75);
    EXPECT_EQ (slope().getValue(), 0.0);
    EXPECT_EQ (zoom().getValue(), -90.0);
    EXPECT_TRUE (content.getPowerButton().getToggleState());
    EXPECT_FALSE (content.getFreezeButton().getToggleState());
    EXPECT_TRUE (content.getInputButton().getToggleState());
    EXPECT_TRUE (content.getOutputButton().getToggleState());

    EXPECT_EQ (speed().getValueLabel().getText(), "75%");
    EXPECT_EQ (slope().getValueLabel().getText(), "0.0 dB/oct.");
    EXPECT_EQ (zoom().getValueLabel().getText(), "90.0 dB");
    EXPECT_EQ (content.getPowerLabel().getText(), "POWER");
    EXPECT_EQ (content.getFreezeButton().getButtonText(), "Freeze");
    EXPECT_EQ (content.getInputButton().getButtonText(), "Input");
    EXPECT_EQ (content.getOutputButton().getButtonText(), "Output");

    const char* titles[] = { "RESOLUTION", "SPEED", "SLOPE", "ZOOM" };
    // The empty strings matter: RESOLUTION has a caption for each of its seven steps, 6 to 12, and
    // only the two ends carry text. That is why index 6 is the "max" caption elsewhere.
    const juce::StringArray captions[] = { { "min", "", "", "", "", "", "max" }, { "slow", "fast" },
                                           { "-6dB", "-3dB", "0dB", "3dB", "6dB" }, { "120dB", "90dB", "60dB", "30dB" } };

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (knob (i).getTitleLabel().getText(), titles[i]);
        juce::StringArray shown;

        for (auto* caption : knob (i).getCaptions())
            shown.add (caption->getText());

        EXPECT_EQ (shown, captions[i]) << titles[i];
    }

    // Each caption stands for its step: evenly over the range.
    EXPECT_DOUBLE_EQ (zoom().getCaptions()[1]->value, -90.0);
    // Slope runs from -6 to 6 over five captions, 3 apart, so index 3 stands for -6 + 3 * 3 = 3.
    // Zoom has four captions 30 apart, which puts index 1 at -120 + 30 = -90.
    EXPECT_DOUBLE_EQ (slope().getCaptions()[3]->value, 3.0);
}

TEST_F (AnalyserSettings, TypedValuesGoThroughTheParserIntoTheKnobsRange)
{
    struct Case { int knob; const char* typed; int index; double expected; const char* shown; };
    // Zoom takes a number with or without the minus and stores it negative, so "95" becomes -95,
    // and "12 dB" becomes -12, which is cut to the upper end, -30. Speed divides by 100 with or
    // without the percent sign: "150%" is 1.5, cut to 1. Slope takes the sign as typed.
    const Case cases[] =
    {
        { 3, "95",    ANALYSER_ZOOM,  -95.0, "95.0 dB" },
        { 3, "-60",   ANALYSER_ZOOM,  -60.0, "60.0 dB" },
        { 3, "120",   ANALYSER_ZOOM,  -120.0, "120.0 dB" },
        { 3, "12 dB", ANALYSER_ZOOM,  -30.0, "30.0 dB" },    // kept within the range
        { 1, "50",    ANALYSER_SPEED, 0.5, "50%" },
        { 1, "25%",   ANALYSER_SPEED, 0.25, "25%" },
        { 1, "150%",  ANALYSER_SPEED, 1.0, "100%" },
        { 2, "-4.5",  ANALYSER_SLOPE, -4.5, "-4.5 dB/oct." },
        { 2, "9 dB",  ANALYSER_SLOPE, 6.0, "6.0 dB/oct." },
    };

    // The cases share one instance, so each starts from the value the previous one left.
    // Neighbouring cases for a knob need different texts, or the label would report no change.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        type (knob (c.knob), c.typed);
        EXPECT_NEAR (stored (c.index), c.expected, 1e-9);
        EXPECT_EQ (knob (c.knob).getValueLabel().getText(), c.shown);
    }
}

// The user's path into a value box: a double click opens its editor, keys are typed into it
// and Return closes it (the display's own run, with the pointer kept on the knob, is in
// AnalyserSettingsUnderDisplay).
TEST_F (AnalyserSettings, KeysTypedIntoTheValueBoxAndReturnApplyTheValue)
{
    struct Case { int knob; const char* typed; int index; double expected; const char* shown; };
    const Case cases[] =
    {
        { 1, "50", ANALYSER_SPEED, 0.5,   "50%" },
        { 2, "3",  ANALYSER_SLOPE, 3.0,   "3.0 dB/oct." },
        { 3, "95", ANALYSER_ZOOM,  -95.0, "95.0 dB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        auto& k = knob (c.knob);
        const auto centre = centreOf (k);
        // The value box is shown on hover, so the pointer has to enter the knob before the double
        // click.
        k.mouseEnter (mouseEvent (k, centre));
        // The last argument is the click count; the event has no button held.
        k.mouseDoubleClick (mouseEvent (k, centre, {}, centre, 2));
        auto* editor = k.getValueLabel().getCurrentTextEditor();
        // Has to stop the test here, because the editor is used through this pointer from now on.
        ASSERT_NE (editor, nullptr);

        // Each press carries the character as its text as well as its key code, since the editor
        // inserts the text character.
        for (auto character : juce::String (c.typed))
            editor->keyPressed (juce::KeyPress ((int) character, 0, character));

        // Checks that the keys replaced the old text instead of being added to it. It has to come
        // before Return: the label deletes its editor when editing ends, and the pointer must not
        // be used after that.
        ASSERT_EQ (editor->getText(), c.typed);
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        // The editor handles Return through a posted message, so the value is not applied until
        // the queue has run.
        pumpMessages (20);

        EXPECT_FALSE (k.getValueLabel().isBeingEdited());
        EXPECT_NEAR (stored (c.index), c.expected, 1e-9);
        EXPECT_EQ (k.getValueLabel().getText(), c.shown);
    }
}

TEST_F (AnalyserSettings, ARefusedOrUnchangedTextShowsTheValueAgain)
{
    // Created before anything is typed, so a count of zero at the end shows that no refused text
    // reached the store, not even as a write of the old value.
    WriteCounter zoomWrites (rig.params, ANALYSER_ZOOM);

    for (const auto* refused : { "abc", "--3", "" })
    {
        type (zoom(), refused);
        EXPECT_EQ (zoom().getValueLabel().getText(), "90.0 dB") << refused;
    }

    // "0" differs from the shown "0.0 dB/oct.", so the label does report a change although the
    // parsed value is the same.
    type (slope(), "0");   // the value it has: no change, the box still shows the value
    EXPECT_EQ (slope().getValueLabel().getText(), "0.0 dB/oct.");
    EXPECT_EQ (zoomWrites.writes, 0);
    EXPECT_EQ (stored (ANALYSER_ZOOM), -90.0);
}

TEST_F (AnalyserSettings, ResetClickReturnsEachKnobToItsDefaultAndTheDragAfterItDoesNothing)
{
    // All four start away from their defaults, otherwise a reset that did nothing would pass.
    rig.setNonAutomatable (ANALYSER_RESOLUTION, 7);
    rig.setNonAutomatable (ANALYSER_SPEED, 0.2);
    rig.setNonAutomatable (ANALYSER_SLOPE, 4.5);
    rig.setNonAutomatable (ANALYSER_ZOOM, -40.0);

    const double defaults[] = { 10.0, 0.75, 0.0, -90.0 };
    const int indices[] = { ANALYSER_RESOLUTION, ANALYSER_SPEED, ANALYSER_SLOPE, ANALYSER_ZOOM };

    for (int i = 0; i < 4; ++i)
    {
        auto& k = knob (i);
        const auto at = centreOf (k);
        press (k, at, juce::ModifierKeys::ctrlModifier);
        // Were the drag still live, 100 of 250 pixels would move the knob by 0.4 of its range,
        // taking zoom from -90 to -54.
        drag (k, at, at - juce::Point<float> (0.0f, 100.0f), juce::ModifierKeys::ctrlModifier);
        release (k, at);
        pumpMessages();
        EXPECT_DOUBLE_EQ (stored (indices[i]), defaults[i]) << i;
        EXPECT_DOUBLE_EQ (k.getValue(), defaults[i]) << i;
    }

    // Ctrl with Shift is no reset: only the exact combination counts.
    auto& z = zoom();
    // Zoom is at its default here, so the drag has to show the difference: 25 of 250 pixels is a
    // tenth of the 90 dB range, -90 + 9 = -81. A press taken as a reset would have left it at -90.
    press (z, centreOf (z), juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier);
    drag (z, centreOf (z), centreOf (z) - juce::Point<float> (0.0f, 25.0f));
    release (z, centreOf (z));
    EXPECT_NEAR (stored (ANALYSER_ZOOM), -81.0, 1e-9);
}

TEST_F (AnalyserSettings, UnderAaxAltResetsAndCtrlIsFineButResolutionKeepsShift)
{
    {
        // The wrapper type only has to last for the call below. The knobs keep the modifiers they
        // were given, so the rest of the test runs after the scope has ended.
        ScopedWrapperType aax (juce::AudioProcessor::wrapperType_AAX);
        LmtFftSettingsWindowHolder::setHostModifiers (content);
    }

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (knob (i).resetModifier, juce::ModifierKeys::altModifier) << i;
        EXPECT_EQ (knob (i).fineModifier, i == 0 ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys::ctrlModifier) << i;
    }

    auto& z = zoom();
    rig.setNonAutomatable (ANALYSER_ZOOM, -50.0);
    press (z, centreOf (z), juce::ModifierKeys::altModifier);
    release (z, centreOf (z));
    pumpMessages();
    EXPECT_DOUBLE_EQ (stored (ANALYSER_ZOOM), -90.0);

    press (z, centreOf (z), juce::ModifierKeys::ctrlModifier);   // fine under AAX, no reset
    // Fine dragging is ten times slower: 250 pixels move a tenth of the range, 9 dB, where full
    // speed would have reached the end at -30.
    drag (z, centreOf (z), centreOf (z) - juce::Point<float> (0.0f, 250.0f), juce::ModifierKeys::ctrlModifier);
    release (z, centreOf (z));
    EXPECT_NEAR (stored (ANALYSER_ZOOM), -81.0, 1e-9);
}

TEST_F (AnalyserSettings, ClickingTheMaxMarkOrItsCaptionChoosesTheStep)
{
    // The marks exist only on this knob type. A cast to a reference throws if the knob is of
    // another type, which fails the test.
    auto& res = dynamic_cast<OXA_FFT_RotarySlider&> (resolution());
    const auto& marks = res.getLook().getLargeDotPaths();
    // One mark for each step from 6 to 12. Asserted because index 6 is read next without a check.
    ASSERT_EQ (marks.size(), 7);

    const auto max = marks.getReference (6).getBounds().getCentre();
    res.mouseMove (mouseEvent (res, max));
    EXPECT_EQ (res.getMarkUnderPointer(), 6);
    press (res, max);
    // A live drag of 60 pixels down would take off 60 / 250 * 6 = 1.44 steps, enough to leave 12.
    drag (res, max, max + juce::Point<float> (0.0f, 60.0f));   // the press chose the step: no drag
    release (res, max);
    EXPECT_EQ ((int) rig.nonAutomatable (ANALYSER_RESOLUTION), 12);

    // Moved off 12 first, so that the click on the caption has something to change.
    rig.setNonAutomatable (ANALYSER_RESOLUTION, 8);
    auto* maxCaption = res.getCaptions()[6];
    // Captions are components of their own, so the position is relative to the caption, not to the
    // knob. Caption i chooses 6 + i.
    maxCaption->mouseDown (mouseEvent (*maxCaption, { 2.0f, 2.0f }, leftButtonWith (0)));
    EXPECT_EQ ((int) rig.nonAutomatable (ANALYSER_RESOLUTION), 12);

    auto* minCaption = res.getCaptions()[0];
    minCaption->mouseDown (mouseEvent (*minCaption, { 2.0f, 2.0f }, leftButtonWith (0)));
    EXPECT_EQ ((int) rig.nonAutomatable (ANALYSER_RESOLUTION), 6);
    // The casts above would hide a double, so the stored type is checked separately: the step has
    // to be written as an integer.
    EXPECT_TRUE (rig.nonAutomatable (ANALYSER_RESOLUTION).isInt());
}

TEST_F (AnalyserSettings, AVerticalDragCoversTheRangeInTwoHundredFiftyPixelsTenTimesThatWithShift)
{
    auto& s = speed();
    rig.setNonAutomatable (ANALYSER_SPEED, 0.0);
    const auto at = centreOf (s);

    press (s, at);
    // 125 of 250 pixels is half the range. The next drag, 400 pixels from the same press, would
    // give 1.6 and has to stop at 1.
    drag (s, at, at - juce::Point<float> (0.0f, 125.0f));
    EXPECT_NEAR (stored (ANALYSER_SPEED), 0.5, 1e-9);
    drag (s, at, at - juce::Point<float> (0.0f, 400.0f));
    EXPECT_NEAR (stored (ANALYSER_SPEED), 1.0, 1e-9);
    release (s, at);

    rig.setNonAutomatable (ANALYSER_SPEED, 0.5);
    press (s, at, juce::ModifierKeys::shiftModifier);
    // With Shift the whole 250 pixels are worth 0.1 instead of 1, so 0.5 becomes 0.6.
    drag (s, at, at - juce::Point<float> (0.0f, 250.0f), juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (stored (ANALYSER_SPEED), 0.6, 1e-9);

    // Letting go of Shift mid-drag goes on from here at full speed, without a jump.
    const auto here = at - juce::Point<float> (0.0f, 250.0f);
    // Left button still down, Shift gone. The knob has to take its present value and position as
    // the new start; counting the 250 pixels again at full speed would jump to the end.
    s.modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    EXPECT_NEAR (stored (ANALYSER_SPEED), 0.6, 1e-9);
    // The event still names the original press, 275 pixels away, but only the 25 since Shift was
    // let go may count: 0.6 + 25 / 250 = 0.7.
    drag (s, at, here - juce::Point<float> (0.0f, 25.0f));
    EXPECT_NEAR (stored (ANALYSER_SPEED), 0.7, 1e-9);
    release (s, here);
}

TEST_F (AnalyserSettings, WheelStepsAreAtLeastOneIntervalAndIgnoredWhileAButtonIsHeld)
{
    auto& res = resolution();
    rig.setNonAutomatable (ANALYSER_RESOLUTION, 10);
    // Event times are set explicitly from here, because the knob tells a repeated wheel event from
    // a new one by its time.
    const auto t0 = juce::Time::getCurrentTime();

    // A notch is worth 0.15 of the range, here 0.15 * 6 = 0.9, less than a step. It is raised to
    // one whole step, or the knob would not move reliably.
    res.mouseWheelMove (wheelEvent (res, t0), wheelNotches (1.0f));
    EXPECT_EQ ((int) rig.nonAutomatable (ANALYSER_RESOLUTION), 11);

    res.mouseWheelMove (wheelEvent (res, t0), wheelNotches (1.0f));   // the same event again
    EXPECT_EQ ((int) rig.nonAutomatable (ANALYSER_RESOLUTION), 11);

    res.mouseWheelMove (wheelEvent (res, t0 + juce::RelativeTime (0.01), juce::ModifierKeys::shiftModifier), wheelNotches (-1.0f));
    EXPECT_EQ ((int) rig.nonAutomatable (ANALYSER_RESOLUTION), 10);   // fine, still one whole step

    auto& z = zoom();
    z.mouseWheelMove (wheelEvent (z, t0 + juce::RelativeTime (0.02)), wheelNotches (1.0f));
    EXPECT_NEAR (stored (ANALYSER_ZOOM), -76.5, 1e-9);   // 0.15 of the 90 dB range

    press (z, centreOf (z));
    // Has a time of its own, so it is ignored because of the held button and not as a repeat.
    z.mouseWheelMove (wheelEvent (z, t0 + juce::RelativeTime (0.03), leftButtonWith (0)), wheelNotches (1.0f));
    EXPECT_NEAR (stored (ANALYSER_ZOOM), -76.5, 1e-9);
    release (z, centreOf (z));
}

TEST_F (AnalyserSettings, RouteTogglesFlipTheirOwnRouteAndUnknownRoutesAreLeftAlone)
{
    // Indexed by the route before the click: 0 is input only, 1 output only, 2 both and 3 neither.
    // From 2, a click on Input leaves output only, 1, and a click on Output leaves input only, 0.
    const int afterInput[] = { 3, 2, 1, 0 }, afterOutput[] = { 2, 3, 0, 1 };

    for (int r = 0; r < 4; ++r)
    {
        EXPECT_EQ (LmtFftSettingsComponent::routeAfterClick (r, true), afterInput[r]);
        EXPECT_EQ (LmtFftSettingsComponent::routeAfterClick (r, false), afterOutput[r]);
    }

    EXPECT_EQ (LmtFftSettingsComponent::routeAfterClick (7, true), 7);

    rig.setNonAutomatable (ANALYSER_I_O_ROUTE_ID, 2);
    // triggerClick posts the click instead of making it, so nothing has changed until the messages
    // are pumped.
    content.getInputButton().triggerClick();
    pumpMessages();
    EXPECT_EQ ((int) rig.nonAutomatable (ANALYSER_I_O_ROUTE_ID), 1);
    EXPECT_FALSE (content.getInputButton().getToggleState());
    EXPECT_TRUE (content.getOutputButton().getToggleState());

    // An unknown route lights neither button, and the click must not leave Output lit, since the
    // value it shows has not changed.
    rig.setNonAutomatable (ANALYSER_I_O_ROUTE_ID, 7);
    content.getOutputButton().triggerClick();
    pumpMessages();
    EXPECT_EQ ((int) rig.nonAutomatable (ANALYSER_I_O_ROUTE_ID), 7);
    EXPECT_FALSE (content.getInputButton().getToggleState());
    EXPECT_FALSE (content.getOutputButton().getToggleState());
}

TEST_F (AnalyserSettings, ButtonsWriteTheirStateAndEveryControlFollowsWritesFromElsewhere)
{
    content.getPowerButton().triggerClick();
    content.getFreezeButton().triggerClick();
    pumpMessages();
    EXPECT_FALSE ((bool) rig.nonAutomatable (ANALYSER_ON_OFF));
    EXPECT_TRUE ((bool) rig.nonAutomatable (ANALYSER_FREEZE));

    // Following a value writes nothing back.
    WriteCounter zoomWrites (rig.params, ANALYSER_ZOOM), speedWrites (rig.params, ANALYSER_SPEED);
    // These values all differ from what the controls show at this point, so each control has
    // something to follow.
    rig.setNonAutomatable (ANALYSER_ON_OFF, true);
    rig.setNonAutomatable (ANALYSER_FREEZE, false);
    rig.setNonAutomatable (ANALYSER_ZOOM, -60.0);
    rig.setNonAutomatable (ANALYSER_SPEED, 0.3);
    rig.setNonAutomatable (ANALYSER_I_O_ROUTE_ID, 0);
    pumpMessages();

    EXPECT_TRUE (content.getPowerButton().getToggleState());
    EXPECT_FALSE (content.getFreezeButton().getToggleState());
    EXPECT_DOUBLE_EQ (zoom().getValue(), -60.0);
    EXPECT_EQ (zoom().getValueLabel().getText(), "60.0 dB");
    EXPECT_EQ (speed().getValueLabel().getText(), "30%");
    EXPECT_TRUE (content.getInputButton().getToggleState());
    EXPECT_FALSE (content.getOutputButton().getToggleState());
    // The one write is the test's own. A knob that wrote the value back while following it would
    // make it two.
    EXPECT_EQ (zoomWrites.writes, 1);
    EXPECT_EQ (speedWrites.writes, 1);
}

TEST_F (AnalyserSettings, TooltipsExplainEachControlOnlyWhileHintsAreVisible)
{
    rig.setNonAutomatable (HINTS_VISIBLE, false);
    // The tooltip window exists only while hints are on, and it comes and goes within the write
    // itself: no messages are pumped in this test.
    EXPECT_EQ (content.getTooltipWindow(), nullptr);

    rig.setNonAutomatable (HINTS_VISIBLE, true);
    auto* tips = content.getTooltipWindow();
    ASSERT_NE (tips, nullptr);
    EXPECT_FALSE (tips->isOpaque());
    // A child of the content rather than a desktop window of its own.
    EXPECT_EQ (tips->getParentComponent(), &content);

    EXPECT_EQ (content.getPowerButton().getTooltip(), getUiItemHelpText (ANALYSER_ON_OFF, false));
    EXPECT_TRUE (content.getPowerButton().getTooltip().startsWith ("ANALYSER ON/OFF: Enables"));
    EXPECT_EQ (resolution().getTooltip(), getUiItemHelpText (ANALYSER_RESOLUTION, false));
    EXPECT_EQ (zoom().getTooltip(), getUiItemHelpText (ANALYSER_ZOOM, false));
    EXPECT_EQ (content.getOutputButton().getTooltip(), getUiItemHelpText (ANALYSER_I_O_ROUTE_ID, false));

    // The card keeps clear of the pointer, towards the middle of the area, and within it.
    auto& look = dynamic_cast<LmtFftSettingsComponent::ToolTipWindow_LAF&> (tips->getLookAndFeel());
    const juce::Rectangle<int> area (0, 0, 800, 600);
    const auto nearTopLeft = look.getTooltipBounds ("Tip", { 100, 100 }, area);
    // The gaps scale and are rounded: 24 * 1.15 = 27.6 gives 28 and 6 * 1.15 = 6.9 gives 7, so the
    // card starts at (128, 107).
    EXPECT_EQ (nearTopLeft.getTopLeft(), juce::Point<int> (100 + juce::roundToInt (24 * 1.15f), 100 + juce::roundToInt (6 * 1.15f)));
    // Past the middle in both directions the card goes to the left of and above the pointer. The
    // gap to the left is smaller, 12 * 1.15 = 13.8, rounded to 14, so the right edge is at 686 and
    // the bottom at 493.
    const auto nearBottomRight = look.getTooltipBounds ("Tip", { 700, 500 }, area);
    EXPECT_EQ (nearBottomRight.getRight(), 700 - juce::roundToInt (12 * 1.15f));
    EXPECT_EQ (nearBottomRight.getBottom(), 500 - juce::roundToInt (6 * 1.15f));
    EXPECT_TRUE (area.contains (look.getTooltipBounds (getUiItemHelpText (38, false), { 790, 590 }, area)));
    // The width limit scales too: 420 * 1.15 is 483 pixels.
    EXPECT_LE (look.getTooltipBounds (getUiItemHelpText (38, false), { 10, 10 }, area).getWidth(), juce::roundToInt (420 * 1.15f));

    // Removes the tooltip window, so the pointer and the look taken from it above must not be used
    // after this line.
    rig.setNonAutomatable (HINTS_VISIBLE, false);
    EXPECT_EQ (content.getTooltipWindow(), nullptr);
}

TEST_F (AnalyserSettings, ResolutionHasNoValueBoxAndTheOthersShowTheirsWhileHovered)
{
    EXPECT_FALSE (resolution().hasValueLabel());
    // The label object still exists and can be asked for, but it is never added to the content.
    EXPECT_FALSE (content.isParentOf (&resolution().getValueLabel()));
    resolution().mouseEnter (mouseEvent (resolution(), { 30.0f, 30.0f }));
    EXPECT_FALSE (resolution().getValueLabel().isVisible());

    auto& z = zoom();
    z.mouseEnter (mouseEvent (z, { 30.0f, 30.0f }));
    EXPECT_TRUE (z.getValueLabel().isVisible());
    // The position lies left of the knob, as when the pointer has really left it.
    z.mouseExit (mouseEvent (z, { -30.0f, 30.0f }));
    EXPECT_FALSE (z.getValueLabel().isVisible());
}

TEST_F (AnalyserSettings, LayoutFollowsTheScaleFactor)
{
    // At 1.15: design units times 1.15, truncated.
    EXPECT_EQ (content.getPowerButton().getBounds(), juce::Rectangle<int> (50, 62, 80, 80));
    // Worked from 40, 15, 75 and 20 units: 46, 17.25, 86.25 and 23, each cut down to whole pixels.
    // Rounding instead would shift other controls, such as a knob's top at 50 * 1.15 = 57.5.
    EXPECT_EQ (content.getPowerLabel().getBounds(), juce::Rectangle<int> (46, 17, 86, 23));
    EXPECT_EQ (resolution().getBounds(), juce::Rectangle<int> (207, 57, 86, 86));
    EXPECT_EQ (zoom().getBounds(), juce::Rectangle<int> (690, 57, 86, 86));
    EXPECT_EQ (content.getInputButton().getBounds(), juce::Rectangle<int> (26, 189, 53, 23));
    EXPECT_EQ (content.getOutputButton().getBounds(), juce::Rectangle<int> (83, 189, 53, 23));
    EXPECT_EQ (content.getFreezeButton().getBounds(), juce::Rectangle<int> (180, 189, 46, 23));

    // Titles 35 units above the knob; RESOLUTION's is 40 units wider than its knob.
    EXPECT_EQ (resolution().getTitleLabel().getBounds().getWidth(), 86 + juce::roundToInt (40 * 86 / 75.0f));
    EXPECT_EQ (speed().getTitleLabel().getBounds().getWidth(), 86);
    // The value box starts directly below the knob, with no gap.
    EXPECT_EQ (zoom().getValueLabel().getY(), zoom().getBottom());

    rig.setNonAutomatable (SCALE_FACTOR, 2.0);
    // The content is resized to match the new factor, 720 by 200 units times 2. No fraction is
    // lost here: the power button at 44, 54 with size 70 lands on 88, 108 and 140, where 1.15 gave
    // 50, 62 and 80.
    content.setSize (1440, 400);
    EXPECT_EQ (content.getPowerButton().getBounds(), juce::Rectangle<int> (88, 108, 140, 140));
    EXPECT_EQ (zoom().getBounds(), juce::Rectangle<int> (1200, 100, 150, 150));
    EXPECT_FLOAT_EQ (content.getScale(), 2.0f);
}

TEST_F (AnalyserSettings, ThePowerPicturesAreRenderedAgainForAWindowOfAnotherScale)
{
    // The lit cap sits in the middle of the button, whatever size it was opened at.
    const auto capColour = [] (LmtFftMainButton& button)
    {
        // Draws the button into an image, so no window or screen is needed.
        const auto image = button.createComponentSnapshot (button.getLocalBounds());
        return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
    };

    // The colour checks only mean something for the lit state, so the power has to be on first.
    ASSERT_TRUE (content.getPowerButton().getToggleState());
    EXPECT_GT (capColour (content.getPowerButton()).getRed(), 200);

    // Set before the second content is built, so that it starts at factor 2 while the fixture's
    // own was built at the earlier one. Both work on the same store.
    rig.setNonAutomatable (SCALE_FACTOR, 2.0);
    LmtFftSettingsComponent larger (&rig.params);
    larger.setSize (1440, 400);
    ASSERT_EQ (larger.getPowerButton().getHeight(), 140);
    const auto cap = capColour (larger.getPowerButton());
    EXPECT_GT (cap.getRed(), 200);
    // High red alone would also fit a white or grey pixel; the low green shows that the cap itself
    // was drawn.
    EXPECT_LT (cap.getGreen(), 120);
}
