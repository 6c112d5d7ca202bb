#include "panels/LmtFftSettingsWindowHolder.h"
#include "support/EditorRig.h"
#include "support/MouseEvents.h"
#include "support/TolerateXErrors.h"
#include "support/WrapperType.h"
#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    int numSettingsWindows()
    {
        int n = 0;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (dynamic_cast<LmtFftSettingsWindow*> (desktop.getComponent (i)) != nullptr)
                ++n;

        return n;
    }

    // The window is a desktop window of its own, so these need a screen (CTest runs them
    // under xvfb-run).
    struct AnalyserSettingsUnderDisplay : ::testing::Test
    {
        void SetUp() override
        {
            if (! haveDisplay())
                GTEST_SKIP() << "no display";

            rig = std::make_unique<EditorRig>();
        }

        void TearDown() override
        {
            rig.reset();
            pumpMessages();
        }

        bool windowOpen()                       { return (bool) rig->nonAutomatable (ANALYSER_SETTINGS_WINDOW_OPEN); }
        void setWindowOpen (bool open)          { rig->setNonAutomatable (ANALYSER_SETTINGS_WINDOW_OPEN, open); pumpMessages(); }
        LmtFftSettingsWindow* window()          { return rig->editor->getAnalyserSettings().getWindow(); }

        std::unique_ptr<EditorRig> rig;
    };
}

TEST_F (AnalyserSettingsUnderDisplay, OpensAsOneWindowWhileTheValueIsTrue)
{
    rig->setNonAutomatable (SCALE_FACTOR, (double) 1.15f);
    setWindowOpen (true);

    auto* w = window();
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (w->getName(), "KV vOXA Analyser Settings");
    EXPECT_TRUE (w->isOnDesktop());
    EXPECT_TRUE (w->isVisible());
    EXPECT_TRUE (w->isAlwaysOnTop());
    EXPECT_TRUE (w->isUsingNativeTitleBar());
    EXPECT_FALSE (w->isResizable());
    EXPECT_EQ (w->getBackgroundColour(), juce::Colour (0xff36383d));
    EXPECT_EQ (w->getContentComponent(), &w->getContent());
    EXPECT_EQ (w->getContent().getLocalBounds(), juce::Rectangle<int> (828, 230));
    EXPECT_EQ (numSettingsWindows(), 1);

    // Every write closes the window first: writing true again leaves one, a fresh one.
    setWindowOpen (true);
    EXPECT_EQ (numSettingsWindows(), 1);
    EXPECT_NE (window(), nullptr);

    setWindowOpen (false);
    EXPECT_EQ (window(), nullptr);
    EXPECT_EQ (numSettingsWindows(), 0);
}

TEST_F (AnalyserSettingsUnderDisplay, EscapeClosesTheWindowAndSetsTheValueFalseButNotWithShift)
{
    setWindowOpen (true);
    ASSERT_NE (window(), nullptr);

    EXPECT_FALSE (window()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (window()->keyPressed (juce::KeyPress ('a')));
    EXPECT_NE (window(), nullptr);
    EXPECT_TRUE (windowOpen());

    EXPECT_TRUE (window()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (window(), nullptr);
    EXPECT_FALSE (windowOpen());
    EXPECT_EQ (numSettingsWindows(), 0);

    // It opens again on the next write.
    setWindowOpen (true);
    EXPECT_NE (window(), nullptr);
}

TEST_F (AnalyserSettingsUnderDisplay, TheCloseButtonAndTheResizeCornerCloseItToo)
{
    setWindowOpen (true);
    ASSERT_NE (window(), nullptr);
    window()->closeButtonPressed();
    EXPECT_EQ (window(), nullptr);
    EXPECT_FALSE (windowOpen());

    setWindowOpen (true);
    ASSERT_NE (window(), nullptr);
    auto& corner = rig->editor->getCorner();
    const juce::Point<float> at (corner.getWidth() - 2.0f, corner.getHeight() - 2.0f);
    corner.mouseDown (mouseEvent (corner, at, leftButtonWith (0), at));
    corner.mouseUp (mouseEvent (corner, at, {}, at));
    EXPECT_EQ (window(), nullptr);
    EXPECT_FALSE (windowOpen());
}

TEST_F (AnalyserSettingsUnderDisplay, ClosingTheEditorClosesTheWindowAndLeavesTheValueFalse)
{
    setWindowOpen (true);
    ASSERT_EQ (numSettingsWindows(), 1);

    rig->editor.reset();
    pumpMessages();
    EXPECT_EQ (numSettingsWindows(), 0);
    EXPECT_FALSE (windowOpen());

    // A new editor opens no window by itself.
    rig->openEditor();
    EXPECT_EQ (numSettingsWindows(), 0);
}

TEST_F (AnalyserSettingsUnderDisplay, TheKnobsTakeTheHostsModifierKeys)
{
    {
        ScopedWrapperType aax (juce::AudioProcessor::wrapperType_AAX);
        setWindowOpen (true);
    }

    ASSERT_NE (window(), nullptr);
    const auto knobs = window()->getContent().getKnobs();
    EXPECT_EQ (knobs[0]->fineModifier, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (knobs[3]->fineModifier, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (knobs[3]->resetModifier, juce::ModifierKeys::altModifier);

    setWindowOpen (true);   // a VST3 host
    const auto vst3Knobs = window()->getContent().getKnobs();
    EXPECT_EQ (vst3Knobs[0]->fineModifier, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (vst3Knobs[2]->fineModifier, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (vst3Knobs[2]->resetModifier, juce::ModifierKeys::ctrlModifier);
}

namespace
{
    // The pointer and the keyboard as the window system hands them to the window: through its
    // peer, whose events the framework turns into enter, press, double click and key presses.
    struct WindowInput
    {
        explicit WindowInput (juce::Component& w) : window (w) {}

        void pointer (juce::Point<int> screen, juce::ModifierKeys mods)
        {
            auto* peer = window.getPeer();
            ASSERT_NE (peer, nullptr);
            time += 30;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, window.getLocalPoint (nullptr, screen).toFloat(),
                                    mods, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        }

        void moveTo (juce::Point<int> screen)
        {
            juce::Desktop::setMousePosition (screen);
            pointer (screen, {});
        }

        void click (juce::Point<int> screen)
        {
            juce::Desktop::setMousePosition (screen);
            pointer (screen, {});
            pointer (screen, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
            pointer (screen, {});
        }

        void doubleClick (juce::Point<int> screen)
        {
            for (int i = 0; i < 2; ++i)
            {
                pointer (screen, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
                pointer (screen, {});
            }
        }

        void type (const juce::String& text)
        {
            for (auto character : text)
                window.getPeer()->handleKeyPress (juce::KeyPress ((int) character, 0, character));
        }

        void press (const juce::KeyPress& key)  { window.getPeer()->handleKeyPress (key); }

        juce::Component& window;
        juce::int64 time = juce::Time::currentTimeMillis();
    };
}

// Typed into a value box with the pointer kept on the knob, as a user does after a double
// click. Return (the keypad's Enter is the same key to the framework) and a click elsewhere
// apply the typed value through the parser, a text it refuses shows the value again, and
// Escape keeps the value. Closing the box's editor sends the knob the pointer's entry again,
// which must not put the old value's text back before the typed one is read.
TEST_F (AnalyserSettingsUnderDisplay, TypedValuesAreTakenHoweverTheBoxIsClosedWithThePointerOnTheKnob)
{
    setWindowOpen (true);
    ASSERT_NE (window(), nullptr);
    pumpMessages (200);
    WindowInput input (*window());

    enum class Close { returnKey, clickElsewhere, escape };
    struct Case { int knob; const char* typed; Close close; int index; double expected; const char* shown; };
    const Case cases[] =
    {
        { 1, "50",  Close::returnKey,      ANALYSER_SPEED, 0.5,   "50%" },
        { 2, "3",   Close::returnKey,      ANALYSER_SLOPE, 3.0,   "3.0 dB/oct." },
        { 3, "95",  Close::returnKey,      ANALYSER_ZOOM,  -95.0, "95.0 dB" },
        { 1, "40%", Close::clickElsewhere, ANALYSER_SPEED, 0.4,   "40%" },
        { 2, "abc", Close::returnKey,      ANALYSER_SLOPE, 3.0,   "3.0 dB/oct." },
        { 3, "60",  Close::escape,         ANALYSER_ZOOM,  -95.0, "95.0 dB" },
    };

    // Empty background below the title of RESOLUTION, where the window is when the press comes
    // (a window manager may still move a window it has just framed).
    const auto elsewhere = [this] { return window()->getContent().localPointToGlobal (juce::Point<int> (window()->getContent().getWidth() - 5, 5)); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.typed) + " closed by " + juce::String ((int) c.close));
        auto& knob = *window()->getContent().getKnobs()[(size_t) c.knob];
        const auto centre = knob.getScreenBounds().getCentre();
        input.moveTo (centre);
        pumpMessages (20);
        ASSERT_TRUE (knob.isMouseOver());

        input.doubleClick (centre);
        pumpMessages (20);
        auto* editor = knob.getValueLabel().getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);

        // The whole text is selected when the editor opens: typing replaces it.
        input.type (c.typed);
        ASSERT_EQ (editor->getText(), c.typed);

        if (c.close == Close::returnKey)
            input.press (juce::KeyPress (juce::KeyPress::returnKey));
        else if (c.close == Close::escape)
            input.press (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            input.click (elsewhere());

        pumpUntil ([&] { return ! knob.getValueLabel().isBeingEdited(); }, 60000);
        pumpMessages (50);

        EXPECT_FALSE (knob.getValueLabel().isBeingEdited());
        EXPECT_NEAR ((double) rig->nonAutomatable (c.index), c.expected, 1e-9);
        EXPECT_NEAR (knob.getValue(), c.expected, 1e-9);
        EXPECT_EQ (knob.getValueLabel().getText(), c.shown);
    }
}

// Keys typed where no value box is open, as the window system hands them to the window:
// after a click on a value box (a single click opens no editor), on each button, or on the
// background, digits, Return and space change no button and no value; the buttons still
// answer the pointer, and Escape still closes the window.
TEST_F (AnalyserSettingsUnderDisplay, KeysTypedWhereNoValueBoxIsOpenToggleNoButton)
{
    setWindowOpen (true);
    ASSERT_NE (window(), nullptr);
    pumpMessages (200);
    auto& content = window()->getContent();
    WindowInput input (*window());

    struct Values
    {
        explicit Values (EditorRig& r)
            : power ((bool) r.nonAutomatable (ANALYSER_ON_OFF)),
              freeze ((bool) r.nonAutomatable (ANALYSER_FREEZE)),
              route ((int) r.nonAutomatable (ANALYSER_I_O_ROUTE_ID)),
              speed ((double) r.nonAutomatable (ANALYSER_SPEED)),
              zoom ((double) r.nonAutomatable (ANALYSER_ZOOM))
        {}

        bool operator== (const Values& o) const
        {
            return power == o.power && freeze == o.freeze && route == o.route && speed == o.speed && zoom == o.zoom;
        }

        bool power, freeze;
        int route;
        double speed, zoom;
    };

    const auto typeWithoutEditor = [&]
    {
        const Values before (*rig);
        const bool powerShown = content.getPowerButton().getToggleState();

        for (const auto& key : { juce::KeyPress ('6', 0, '6'), juce::KeyPress ('0', 0, '0'),
                                 juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::spaceKey, 0, ' ') })
        {
            input.press (key);
            pumpMessages (20);
        }

        EXPECT_TRUE (Values (*rig) == before);
        EXPECT_EQ (content.getPowerButton().getToggleState(), powerShown);
    };

    const auto clickOn = [&] (juce::Component& c)
    {
        input.click (c.getScreenBounds().getCentre());
        pumpMessages (50);
    };

    auto& speed = *content.getKnobs()[1];

    {
        SCOPED_TRACE ("a click on the value box of SPEED");
        input.moveTo (speed.getScreenBounds().getCentre());
        pumpMessages (20);
        ASSERT_TRUE (speed.getValueLabel().isVisible());
        input.moveTo (speed.getValueLabel().getScreenBounds().getCentre());
        pumpMessages (20);
        clickOn (speed.getValueLabel());
        EXPECT_EQ (speed.getValueLabel().getCurrentTextEditor(), nullptr);
        typeWithoutEditor();
        EXPECT_TRUE ((bool) rig->nonAutomatable (ANALYSER_ON_OFF));
    }

    struct ButtonCase { const char* name; juce::Button& button; };
    const ButtonCase buttons[] =
    {
        { "POWER",  content.getPowerButton() },
        { "Freeze", content.getFreezeButton() },
        { "Input",  content.getInputButton() },
        { "Output", content.getOutputButton() },
    };

    for (const auto& b : buttons)
    {
        SCOPED_TRACE (juce::String ("a click on ") + b.name);
        const Values before (*rig);
        clickOn (b.button);
        EXPECT_FALSE (Values (*rig) == before) << "the click toggles it";
        typeWithoutEditor();
    }

    {
        SCOPED_TRACE ("a value typed after a double click is still taken with Return");
        input.moveTo (speed.getScreenBounds().getCentre());
        pumpMessages (20);
        input.doubleClick (speed.getScreenBounds().getCentre());
        pumpMessages (20);
        ASSERT_NE (speed.getValueLabel().getCurrentTextEditor(), nullptr);
        const Values before (*rig);
        input.type ("60");
        input.press (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages (100);
        EXPECT_NEAR ((double) rig->nonAutomatable (ANALYSER_SPEED), 0.6, 1e-9);
        EXPECT_EQ ((bool) rig->nonAutomatable (ANALYSER_ON_OFF), before.power);
        EXPECT_EQ ((bool) rig->nonAutomatable (ANALYSER_FREEZE), before.freeze);
        EXPECT_EQ ((int) rig->nonAutomatable (ANALYSER_I_O_ROUTE_ID), before.route);
        typeWithoutEditor();
    }

    input.press (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages (20);
    EXPECT_EQ (window(), nullptr);
    EXPECT_FALSE (windowOpen());
}

TEST (AnalyserSettingsWithoutDisplay, NoWindowOpensAndTheValueFallsBackToFalse)
{
    // The framework also tries ":0" when DISPLAY is not set.
    if (haveDisplay() || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        GTEST_SKIP() << "a display is there";

    EditorRig rig;
    rig.setNonAutomatable (ANALYSER_SETTINGS_WINDOW_OPEN, true);
    EXPECT_EQ (rig.editor->getAnalyserSettings().getWindow(), nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return ! (bool) rig.nonAutomatable (ANALYSER_SETTINGS_WINDOW_OPEN); }));
    EXPECT_EQ (numSettingsWindows(), 0);
}
