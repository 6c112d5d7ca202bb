/*
 * Operates the header of a real editor held by PanelRig: clicks, typed text and wheel events go to
 * its child components, and the results are read from the parameters, the logged host events and
 * what is visible. Clicking a mode button opens a modal question in a window of its own, so the
 * tests that do this use the fixture that needs a display; the others write EQ_MODE directly. In
 * these tests mode 0 is stereo, 1 is mid/side and 2 is left/right, and channel 0 or 1 picks the
 * side shown.
 */
#include "support/PanelRig.h"
#include "panels/HeaderPowerButton.h"
#include "support/TolerateXErrors.h"
#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    // The header of a real editor, clicked as the user does.
    struct Header : ::testing::Test
    {
        PanelRig rig;

        ChannelMode& mode()     { return rig.header().getChannelMode(); }

        // Gives null both when no question is open and when the window is not an AlertWindow, so
        // callers can use it as a test for an open question.
        juce::AlertWindow* confirmation()
        {
            return dynamic_cast<juce::AlertWindow*> (mode().getConfirmationWindow());
        }

        // Clicks a mode button and answers the confirmation, if one shows.
        void chooseMode (int button, const char* answer)
        {
            PanelRig::click (mode().getModeButton (button));

            if (auto* window = confirmation())
            {
                // The button is looked up by its text, so the answer has to match "YES" or "NO"
                // exactly. The click is delivered as a message, which is why the window is awaited
                // afterwards.
                window->triggerButtonClick (answer);
                pumpUntil ([&] { return confirmation() == nullptr; }, 60000);
            }

            // Lets follow-up messages arrive before the caller looks at the parameters.
            pumpMessages (20);
        }

        // Turns an angle from the top, clockwise, and a share of the dial's radius into a point in
        // the slider. The slider is 40 high, so the centre is 20 and the radius 20 * 0.7 - 2.5 =
        // 11.5. With a share of 0.8 the point at 0 degrees is (20, 10.8) and at 90 degrees (29.2,
        // 20). The cosine is subtracted because y grows downwards.
        juce::Point<float> onDial (float degreesClockwise, float radiusShare)
        {
            auto& slider = rig.header().getMasterGain().getSlider (0);
            const float c = (float) slider.getHeight() * 0.5f;
            const float g = c * 0.7f - 2.5f;
            const float a = juce::degreesToRadians (degreesClockwise);
            return { c + radiusShare * g * std::sin (a), c - radiusShare * g * std::cos (a) };
        }
    };

    // The confirmation is a window of its own, so it needs a screen (CTest runs these
    // under xvfb-run).
    struct HeaderUnderDisplay : Header
    {
        // GTEST_SKIP in SetUp() keeps the test body from running. The rig is a member, so it is
        // built even for a skipped test.
        void SetUp() override
        {
            if (! haveDisplay())
                GTEST_SKIP() << "no display";
        }
    };
}

TEST_F (Header, ChildrenSitAtTheirDesignPositions)
{
    auto& h = rig.header();
    EXPECT_EQ (h.getBounds(), juce::Rectangle<int> (0, 0, 1250, 100));
    EXPECT_EQ (h.getEngage().getBounds(), juce::Rectangle<int> (16, 4, 68, 92));
    EXPECT_EQ (h.getMasterGain().getBounds(), juce::Rectangle<int> (1101, 10, 106, 68));
    EXPECT_EQ (h.getChannelMode().getBounds(), juce::Rectangle<int> (109, 10, 150, 56));
    EXPECT_EQ (h.getChannelSelector().getBounds(), juce::Rectangle<int> (280, 10, 90, 56));
    EXPECT_EQ (h.getFocus().getBounds(), juce::Rectangle<int> (389, 10, 51, 56));
    EXPECT_EQ (h.getSignature().getBounds(), juce::Rectangle<int> (519, 2, 212, 85));
    // From here on the bounds are relative to the header's own children: the power button is
    // placed inside the engage panel, not in the header.
    EXPECT_EQ (h.getEngage().getPowerButton (0).getBounds(), juce::Rectangle<int> (5, 5, 58, 58));
    EXPECT_EQ (h.getEngage().getLinkButton().getBounds(), juce::Rectangle<int> (15, 63, 40, 20));
    // The height of 40 is what onDial() derives its centre and radius from.
    EXPECT_EQ (h.getMasterGain().getSlider (0).getBounds(), juce::Rectangle<int> (1, 28, 104, 40));
    EXPECT_EQ (mode().getModeButton (2).getBounds(), juce::Rectangle<int> (100, 28, 50, 28));
}

TEST_F (HeaderUnderDisplay, AModeChangeAsksFirstAndYesWritesItInOneGesture)
{
    // The channel is set to a value other than 0, so that the later check can tell a rewrite of
    // the present value from a reset.
    rig.setNonAutomatable (SELECTED_CHANNEL, 1);

    // The question, word for word, with its two answers.
    PanelRig::click (mode().getModeButton (1));
    auto* window = confirmation();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "You are about to change channel mode.");
    EXPECT_EQ (window->getDescription(), "You are about to change channel mode.. Do you wanto to proceed?");
    ASSERT_EQ (window->getNumButtons(), 2);
    EXPECT_TRUE (mode().getModeButton (1).getToggleState());  // already shown while it asks

    // NO puts STEREO back and changes nothing.
    window->triggerButtonClick ("NO");
    // The answer is handled as a message, so the parameters are read only once the window has
    // gone.
    pumpUntil ([&] { return confirmation() == nullptr; }, 60000);
    pumpMessages (20);
    EXPECT_FLOAT_EQ (rig.automatable (EQ_MODE), 0.0f);
    EXPECT_TRUE (mode().getModeButton (0).getToggleState());
    EXPECT_FALSE (mode().getModeButton (1).getToggleState());

    // YES: EQ MODE in one gesture; SELECTED CHANNEL written again with its value.
    HostEventLog host (rig.hostParameter (EQ_MODE));
    // Both logs start after the NO answer, so they hold only what YES causes.
    NonAutomatableWrites writes (rig.params, { SELECTED_CHANNEL });
    chooseMode (1, "YES");
    EXPECT_FLOAT_EQ (rig.automatable (EQ_MODE), 1.0f);
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin", "value", "end" }));
    // The value does not change, yet one write must be seen: the log records writes, not changes.
    EXPECT_EQ (writes.of (SELECTED_CHANNEL), std::vector<juce::var> { 1 });
    // Depth 0 means that no gesture was left open on the parameters.
    EXPECT_EQ (rig.totalGestureDepth(), 0);

    // The button already on asks nothing.
    PanelRig::click (mode().getModeButton (1));
    EXPECT_EQ (confirmation(), nullptr);

    // Back to STEREO from DUAL on the second channel with FOCUS on: both are cleared.
    chooseMode (2, "YES");
    // These two are set after the switch to DUAL, so that the mode change just made cannot
    // influence them.
    rig.setNonAutomatable (SELECTED_CHANNEL, 1);
    rig.setNonAutomatable (CHANNEL_FOCUS, 1);
    chooseMode (0, "YES");
    EXPECT_FLOAT_EQ (rig.automatable (EQ_MODE), 0.0f);
    // The type is checked as well as the value: the reset has to store an integer.
    EXPECT_TRUE (rig.nonAutomatable (SELECTED_CHANNEL).isInt());
    EXPECT_EQ ((int) rig.nonAutomatable (SELECTED_CHANNEL), 0);
    EXPECT_EQ ((int) rig.nonAutomatable (CHANNEL_FOCUS), 0);
    EXPECT_TRUE (rig.box (false, 0).isVisible());
}

TEST_F (HeaderUnderDisplay, ClosingTheEditorWithTheQuestionOpenChangesNothing)
{
    PanelRig::click (mode().getModeButton (2));
    ASSERT_NE (confirmation(), nullptr);
    // Destroys the editor while its modal question is still waiting for an answer.
    rig.editor.reset();
    // Gives a late callback of the window the chance to run, so that a write after the editor has
    // gone would show up below.
    pumpMessages (50);
    EXPECT_FLOAT_EQ (rig.automatable (EQ_MODE), 0.0f);
    // A modal window left behind would block input to other components.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (Header, WhatShowsFollowsTheModeAndTheChannel)
{
    struct Case
    {
        int mode, channel;
        bool selectorShown, power0, power1, link, slider0;
        const char* first;
        const char* second;
    };

    // The first row has channel 1 selected but still shows the first side, since stereo ignores
    // the selection. The link button belongs to mode 2 alone, and slider0 also decides slider 1,
    // which is shown exactly when slider 0 is not.
    const Case cases[] {
        { 0, 1, false, true, false, false, true, nullptr, nullptr },
        { 1, 0, true, true, false, false, true, "MID", "SIDE" },
        { 1, 1, true, false, true, false, false, "MID", "SIDE" },
        { 2, 1, true, false, true, true, false, "LEFT", "RIGHT" },
        { 2, 0, true, true, false, true, true, "LEFT", "RIGHT" },
    };

    auto& h = rig.header();

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + "/" + juce::String (c.channel));
        // The mode is written before the channel, so the header briefly holds the new mode with
        // the previous row's channel; only the final state is checked.
        rig.setAutomatable (EQ_MODE, (float) c.mode);
        rig.setNonAutomatable (SELECTED_CHANNEL, c.channel);

        EXPECT_EQ (h.getChannelSelector().isVisible(), c.selectorShown);
        EXPECT_EQ (h.getFocus().isVisible(), c.selectorShown);
        EXPECT_EQ (h.getEngage().getPowerButton (0).isVisible(), c.power0);
        EXPECT_EQ (h.getEngage().getPowerButton (1).isVisible(), c.power1);
        EXPECT_EQ (h.getEngage().getLinkButton().isVisible(), c.link);
        EXPECT_EQ (h.getMasterGain().getSlider (0).isVisible(), c.slider0);
        EXPECT_EQ (h.getMasterGain().getSlider (1).isVisible(), ! c.slider0);

        // In stereo the selector is hidden, so its row names no texts and the check is left out.
        if (c.first != nullptr)
        {
            EXPECT_EQ (h.getChannelSelector().getFirstButton().getButtonText(), c.first);
            EXPECT_EQ (h.getChannelSelector().getSecondButton().getButtonText(), c.second);
        }

        // Outside STEREO the panel shows the boxes of the channel the header shows.
        if (c.mode != 0)
        {
            // The first argument picks the second channel's boxes, which have to appear together
            // with slider 1.
            EXPECT_EQ (rig.box (true, 2).isVisible(), ! c.slider0);
        }
    }
}

TEST_F (Header, TheShownChannelFollowsAModeWrittenWithoutTheChannel)
{
    // The host, a preset or the unit writes EQ MODE alone; SELECTED CHANNEL keeps the
    // right channel chosen earlier in DUAL.
    rig.setAutomatable (EQ_MODE, 2.0f);
    rig.setNonAutomatable (SELECTED_CHANNEL, 1);

    auto& h = rig.header();
    // SELECTED_CHANNEL stays 1 throughout, so only the mode decides: stereo shows the first side,
    // and the other two show the second. Stereo comes first and last to check the way there and
    // back.
    const std::pair<float, bool> cases[] { { 0.0f, true }, { 2.0f, false }, { 1.0f, false }, { 0.0f, true } };

    for (auto [mode, first] : cases)
    {
        SCOPED_TRACE (mode);
        rig.setAutomatable (EQ_MODE, mode);
        EXPECT_EQ (h.getEngage().getPowerButton (0).isVisible(), first);
        EXPECT_EQ (h.getEngage().getPowerButton (1).isVisible(), ! first);
        EXPECT_EQ (h.getMasterGain().getSlider (0).isVisible(), first);
        EXPECT_EQ (h.getMasterGain().getSlider (1).isVisible(), ! first);
    }
}

TEST_F (Header, TheEditionLineShowsForItsSerialRangeOnly)
{
    // The range is 1000 to 1049 with both ends included. Serials inside and outside alternate, so
    // the line has to vanish again after it was shown and not just appear once.
    const std::pair<juce::int64, bool> cases[] { { 999, false }, { 1000, true }, { 1049, true }, { 1050, false },
                                                 { -1, false }, { 1025, true }, { 0, false } };

    for (auto [serial, shown] : cases)
    {
        rig.setNonAutomatable (CONNECTED_DEV_SN, serial);
        // Fetched anew for each serial, because the component exists only while the line is shown
        // and an older pointer could dangle.
        auto* edition = rig.header().getSignature().getEdition();
        EXPECT_EQ (edition != nullptr, shown) << serial;

        if (edition != nullptr)
        {
            EXPECT_EQ (edition->getText(), "Vessarine Edition");
            EXPECT_FALSE (edition->getBounds().isEmpty());
        }
    }

    auto& signature = rig.header().getSignature();
    EXPECT_EQ (signature.getName().getText(), "PRAXILUMENOKTAVARIS");

    // The logo: 82 % of the width, centred, 5 below the top; the name under it.
    EXPECT_FALSE (signature.getLogo().getLogoPath().isEmpty());
    // The signature is 212 wide: 82 % of it is 173.84, rounded to 174, and (212 - 174) / 2 = 19 on
    // each side.
    EXPECT_EQ (signature.getLogo().getX(), 19);
    EXPECT_EQ (signature.getLogo().getY(), 5);
    EXPECT_EQ (signature.getLogo().getWidth(), 174);
    // Derived from the logo's actual bottom edge, so the distance grows with the logo.
    EXPECT_EQ (signature.getName().getY(), juce::roundToInt (signature.getLogo().getBottom() * 1.12));
    EXPECT_EQ (signature.getName().getHeight(), 21);
}

TEST_F (Header, PowerButtonImagesAreRenderedOncePerProcess)
{
    // The rig has already opened an editor, so the images exist when the count is taken; opening
    // another and showing the second button must add none.
    const int before = HeaderPowerButton::getNumRenders();
    rig.openEditor();
    rig.setAutomatable (EQ_MODE, 2.0f);
    rig.setNonAutomatable (SELECTED_CHANNEL, 1);
    EXPECT_EQ (HeaderPowerButton::getNumRenders(), before);

    // A power button click is one gesture on its ENGAGE value.
    auto& power = rig.header().getEngage().getPowerButton (1);
    // The click toggles, so the expected value depends on the starting one: anything above 0 goes
    // to 0, and 0 goes to 1.
    const float start = rig.automatable (ENGAGE_R);
    HostEventLog host (rig.hostParameter (ENGAGE_R));
    PanelRig::click (power);
    EXPECT_FLOAT_EQ (rig.automatable (ENGAGE_R), start > 0.0f ? 0.0f : 1.0f);
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin", "value", "end" }));
}

TEST_F (Header, TheOutputLevelTakesTypedTextWheelStepsAndTurnsItsNeedle)
{
    auto& slider = rig.header().getMasterGain().getSlider (0);
    HostEventLog host (rig.hostParameter (OUT_LEVEL_L));

    // The spaces around the number are there on purpose: they must not stop it from being read.
    PanelRig::typeInto (slider.getValueLabel(), " 3 ");
    EXPECT_FLOAT_EQ (rig.automatable (OUT_LEVEL_L), 3.0f);
    EXPECT_TRUE (host.isOneGestureHoldingEveryValue());

    // The text is kept so that input which is not a number can be seen to restore the label as
    // well as leave the value alone.
    const auto shown = slider.getValueLabel().getText();
    PanelRig::typeInto (slider.getValueLabel(), "loud");
    EXPECT_FLOAT_EQ (rig.automatable (OUT_LEVEL_L), 3.0f);
    EXPECT_EQ (slider.getValueLabel().getText(), shown);
    EXPECT_EQ (shown, "+3.0 dB");

    // A burst of wheel notches is one gesture, ending a moment after the last; a held
    // button makes a notch nothing.
    host.events.clear();
    // The events carry times counted from this one moment, so the gaps of 30 ms between notches do
    // not depend on how fast the test runs.
    const auto t = juce::Time::getCurrentTime();
    slider.mouseWheelMove (wheelEvent (slider, t), wheelNotches (1.0f));
    EXPECT_GT (rig.automatable (OUT_LEVEL_L), 3.0f);
    slider.mouseWheelMove (wheelEvent (slider, t + juce::RelativeTime::milliseconds (30)), wheelNotches (1.0f));
    EXPECT_EQ (host.count ("begin"), 1);
    // The gesture is still open after the second notch: a single begin spans both.
    EXPECT_EQ (host.count ("end"), 0);
    const float afterWheel = rig.automatable (OUT_LEVEL_L);
    slider.mouseWheelMove (wheelEvent (slider, t + juce::RelativeTime::milliseconds (60), leftButtonWith (0)), wheelNotches (1.0f));
    EXPECT_FLOAT_EQ (rig.automatable (OUT_LEVEL_L), afterWheel);
    // The end comes from a timer and not from an event, so messages have to be pumped until it
    // fires.
    EXPECT_TRUE (pumpUntil ([&] { return ! slider.isWheelGestureRunning(); }, 60000));
    EXPECT_TRUE (host.isOneGestureHoldingEveryValue());
    // One value for each of the two free notches; the one with the button held added none.
    EXPECT_EQ (host.count ("value"), 2);

    // The needle: upright at 0, turned 153 degrees clockwise at +10 dB, as far the other
    // way at -10 dB, with the sector between.
    struct Case
    {
        float value;
        bool at150, at155, at160, at210;
    };

    // At +10 the sector runs from 0 to 153 degrees: 150 is inside it, 155 is still on the width of
    // the needle, and 160 is past it. At -10 the needle stands at 360 - 153 = 207 degrees, so 210
    // is inside and the three points on the other side are empty. At 0 none of the four is
    // covered.
    const Case cases[] {
        { 0.0f, false, false, false, false },
        { 10.0f, true, true, false, false },
        { -10.0f, false, false, false, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        rig.setAutomatable (OUT_LEVEL_L, c.value);
        const auto& icon = slider.getIcon();
        EXPECT_EQ (icon.contains (onDial (150.0f, 0.8f)), c.at150);
        EXPECT_EQ (icon.contains (onDial (155.0f, 0.8f)), c.at155);
        EXPECT_EQ (icon.contains (onDial (160.0f, 0.8f)), c.at160);
        EXPECT_EQ (icon.contains (onDial (210.0f, 0.8f)), c.at210);
        EXPECT_TRUE (icon.contains (onDial (0.0f, 0.8f)));   // the zero mark is always there
    }
}

TEST_F (Header, TheSelectorAndFocusClicksWriteTheChannelAndTheFocus)
{
    // The selector and the focus button are hidden in stereo, so the mode is set first, and the
    // log is started only afterwards.
    rig.setAutomatable (EQ_MODE, 2.0f);
    auto& selector = rig.header().getChannelSelector();
    NonAutomatableWrites writes (rig.params, { SELECTED_CHANNEL, CHANNEL_FOCUS });

    PanelRig::click (selector.getSecondButton());
    EXPECT_EQ (writes.of (SELECTED_CHANNEL), std::vector<juce::var> { 1.0 });
    EXPECT_TRUE (selector.getSecondButton().getToggleState());
    EXPECT_TRUE (rig.box (true, 0).isVisible());
    EXPECT_TRUE (rig.header().getMasterGain().getSlider (1).isVisible());

    // The channel already selected writes nothing.
    PanelRig::click (selector.getSecondButton());
    // The count is still that of the first click.
    EXPECT_EQ (writes.of (SELECTED_CHANNEL).size(), 1u);

    auto& focus = rig.header().getFocus().getFocusButton();
    PanelRig::click (focus);
    PanelRig::click (focus);
    // Two clicks on the same button switch the focus on and off again, and each writes once.
    EXPECT_EQ (writes.of (CHANNEL_FOCUS), (std::vector<juce::var> { 1, 0 }));
}

TEST_F (Header, NeighbouringWordsOfTheChannelAndModeRowsKeepAGapAtEveryScale)
{
    // The gaps, in pixels at a scale, between the text of each button of a row and the next.
    const auto gaps = [] (juce::Component& row, float scale)
    {
        // The snapshot is taken at the scale itself, not enlarged afterwards, so the gaps are
        // those of text drawn at that size.
        const auto image = row.createComponentSnapshot (row.getLocalBounds(), true, scale);
        std::vector<int> result;
        int previousEnd = -1;

        // Relies on the row's children being in order from left to right, as each gap is measured
        // against the button before.
        for (auto* button : row.getChildren())
        {
            if (! button->isVisible())
                continue;

            // Rounded outwards so that no column of the button is missed, then clipped because the
            // rounding may reach past the image.
            const auto area = (button->getBounds().toFloat() * scale).getSmallestIntegerContainer().getIntersection (image.getBounds());
            int first = -1, last = -1;

            // Goes column by column and leaves a column at its first pixel with alpha above 24, so
            // that faint edge pixels do not count as text. The first and last such columns bound
            // the word; -1 means that none was found.
            for (int x = area.getX(); x < area.getRight(); ++x)
                for (int y = area.getY(); y < area.getBottom(); ++y)
                    if (image.getPixelAt (x, y).getAlpha() > 24)
                    {
                        first = first < 0 ? x : first;
                        last = x;
                        break;
                    }

            // Counts the empty columns between two words: one ending at column 40 and the next
            // starting at 45 give 45 - 40 - 1 = 4. The first word has nothing before it and gives
            // no gap.
            if (first >= 0 && previousEnd >= 0)
                result.push_back (first - previousEnd - 1);

            // A button without text keeps the previous end, so the next gap is measured across it.
            if (last >= 0)
                previousEnd = last;
        }

        return result;
    };

    for (auto editorScale : { 0.85f, 1.15f, 2.0f })
    {
        const auto scale = editorScale / 1.25f;
        // The required gap is 4 units at the scale, but at least 2 pixels. For 0.85 the scale is
        // 0.68 and 2.72 rounds to 3; 1.15 gives 0.92 and 4; 2.0 gives 1.6 and 6.
        const auto wide = juce::jmax (2, juce::roundToInt (4.0f * scale));

        for (auto mode : { 2, 1 })
        {
            // Both modes are tried because they put different words on the channel selector.
            rig.setAutomatable (EQ_MODE, (float) mode);
            pumpMessages (10);

            for (auto* row : { static_cast<juce::Component*> (&rig.header().getChannelSelector()),
                               static_cast<juce::Component*> (&rig.header().getChannelMode()) })
                for (auto gap : gaps (*row, scale))
                    EXPECT_GE (gap, wide) << row->getName() << " at " << editorScale << " in mode " << mode;
        }
    }
}
