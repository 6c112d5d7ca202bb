/*
 * Checks what a hovered control writes to the two hint values: its own number on entry and -1 on
 * exit. The mouse events are handed straight to the controls, and a listener logs the writes in
 * order, so the tests can check the sequence as well as the value left at the end. In the log, 54
 * is AUTOMATABLE_PARAM_ID and 55 is NON_AUTOMATABLE_PARAM_ID.
 */
#include "support/EditorRig.h"
#include "support/MouseEvents.h"
#include "widgets/KvSlider.h"
#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    // Records every write of the two hint values, in order.
    struct HintRecorder : KvParamsManager::NonAutomatableParamListener
    {
        explicit HintRecorder (KvParamsManager& p) : params (p)
        {
            params.addNonAutomatableListener (this, AUTOMATABLE_PARAM_ID, true);
            params.addNonAutomatableListener (this, NON_AUTOMATABLE_PARAM_ID, true);
        }

        // The manager was given a pointer to this object, so both registrations have to go before
        // it does.
        ~HintRecorder() override
        {
            params.removeNonAutomatableListener (this, AUTOMATABLE_PARAM_ID);
            params.removeNonAutomatableListener (this, NON_AUTOMATABLE_PARAM_ID);
        }

        void nonAutomatableParamChanged (int index, juce::var value) override
        {
            writes.push_back ({ index, (int) value });
        }

        KvParamsManager& params;
        std::vector<std::pair<int, int>> writes;
    };

    struct HoverHints : ::testing::Test
    {
        EditorRig rig;
        // Declared after rig and so destroyed before it: the recorder's destructor still needs the
        // rig's params.
        HintRecorder recorder { rig.params };

        template <class C>
        void enter (C& c)  { c.mouseEnter (mouseEvent (c, { 2.0f, 2.0f })); }

        template <class C>
        void leave (C& c)  { c.mouseExit (mouseEvent (c, { -5.0f, 2.0f })); }
    };

    using Writes = std::vector<std::pair<int, int>>;
}

TEST_F (HoverHints, AKnobNamesItsParameterWhileHoveredAndMinusOneAfter)
{
    KvSlider eq2RightGain;
    eq2RightGain.setHint (&rig.params, AUTOMATABLE_PARAM_ID, EQ2_R_GAIN);
    eq2RightGain.setBounds (0, 0, 60, 60);

    enter (eq2RightGain);
    EXPECT_EQ ((int) rig.nonAutomatable (AUTOMATABLE_PARAM_ID), 28);
    leave (eq2RightGain);
    EXPECT_EQ ((int) rig.nonAutomatable (AUTOMATABLE_PARAM_ID), -1);
    // The full log shows that entry and exit make one write apiece, and that the other hint value
    // is left alone.
    EXPECT_EQ (recorder.writes, (Writes { { 54, 28 }, { 54, -1 } }));
}

TEST_F (HoverHints, MovingStraightBetweenControlsWritesMinusOneThenTheNewValue)
{
    Kv_ComponentWithHint<juce::TextButton> presetButton, aButton;
    presetButton.setHint (&rig.params, NON_AUTOMATABLE_PARAM_ID, SELECTED_PRESET);
    aButton.setHint (&rig.params, NON_AUTOMATABLE_PARAM_ID, HARDWARE_AB);
    KvSlider knob;
    knob.setHint (&rig.params, AUTOMATABLE_PARAM_ID, EQ1_L_GAIN);

    enter (presetButton);
    leave (presetButton);
    enter (aButton);
    EXPECT_EQ ((int) rig.nonAutomatable (NON_AUTOMATABLE_PARAM_ID), 3);

    leave (aButton);
    enter (knob);
    leave (knob);
    enter (presetButton);

    // A control writes to the value named in its hint: the knob's 19 and -1 go to 54, the buttons'
    // numbers to 55. Since an exit comes before the next entry, both values are back at -1
    // whenever a new control is entered.
    EXPECT_EQ (recorder.writes, (Writes { { 55, 51 }, { 55, -1 }, { 55, 3 }, { 55, -1 }, { 54, 19 }, { 54, -1 }, { 55, 51 } }));
}

TEST_F (HoverHints, AControlWithoutAHintWritesNothingAndButtonsStillTrackHover)
{
    // setHint is not called, so this control has no manager to write to.
    Kv_ComponentWithHint<juce::ToggleButton> plain;
    plain.setBounds (0, 0, 20, 20);
    enter (plain);
    leave (plain);
    EXPECT_TRUE (recorder.writes.empty());

    // The exit writes -1 whatever was entered since: it never reads the current value.
    Kv_ComponentWithHint<juce::Label> first, second;
    first.setHint (&rig.params, AUTOMATABLE_PARAM_ID, 5);
    second.setHint (&rig.params, AUTOMATABLE_PARAM_ID, 6);
    enter (first);
    enter (second);
    leave (first);
    // The second label is still entered, yet its 6 is gone. A correct hint therefore depends on
    // the exit arriving before the next entry, as in the test above.
    EXPECT_EQ ((int) rig.nonAutomatable (AUTOMATABLE_PARAM_ID), -1);
}

TEST_F (HoverHints, HoveringTheSnapshotStripOrAnyOfItsButtonsNamesSnapshot)
{
    auto& strip = rig.editor->getSnapshotsHolder().strip;
    // Calling an empty std::function throws, so the test stops here if the editor has not set the
    // callback.
    ASSERT_TRUE (strip.onHover != nullptr);

    strip.onHover (true);
    EXPECT_EQ ((int) rig.nonAutomatable (AUTOMATABLE_PARAM_ID), 85);
    strip.onHover (false);
    EXPECT_EQ ((int) rig.nonAutomatable (AUTOMATABLE_PARAM_ID), -1);
}
