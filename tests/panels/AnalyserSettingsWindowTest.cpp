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
