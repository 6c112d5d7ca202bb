/*
 * Drives a whole parameter panel through a PanelRig: parameters are written as the host would
 * write them, or controls are clicked and hovered, and then the boxes are asked for their bounds,
 * visibility, icons, limits or highlight. Click tests check both ends of the path, the stored
 * value and the begin, value, end sequence heard by the host. State builds up within one test, so
 * the order of the writes matters; many expectations rest on a mode or channel set several steps
 * earlier.
 */
#include "support/PanelRig.h"
#include "chart/BandIdentities.h"
#include "support/RepaintCounter.h"
#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    // The parameter panel of a real editor, clicked and switched as the user and the host do.
    struct Panel : ::testing::Test
    {
        // GoogleTest builds a new fixture object for each test, so parameters written in one test
        // never reach the next. Within a test nothing is reset, and loops over cases inherit what
        // the case before them wrote.
        PanelRig rig;

        // The band number serves directly as the box index, and the channel comes second here
        // although rig.box takes it first.
        FilterParamsBox& eq (int band, bool right = false)  { return rig.box (right, band); }

        // Every write of the click lands inside the one gesture the host hears.
        static void expectOneGestureAroundTheWrite (const HostEventLog& host)
        {
            // Comparing the whole list also fixes the order and the count: a second begin, a
            // repeated value or a write after the end fails just as a missing event does. The log
            // must therefore be created after any preparing write to the same parameter.
            EXPECT_EQ (host.events, (std::vector<std::string> { "begin", "value", "end" }));
        }
    };
}

TEST_F (Panel, BoxesSitAtTheirDesignPositionsAndOnlyTheSelectedChannelShows)
{
    // Each box starts one pixel after the previous one ends: 1 + 138 + 1 = 140, and after the wide
    // sixth box 696 + 415 + 1 = 1112. The last ends at 1112 + 138 = 1250, the panel's full width.
    // A changed width therefore moves every x after it.
    const int xs[] { 1, 140, 279, 418, 557, 696, 1112 };
    const int ws[] { 138, 138, 138, 138, 138, 415, 138 };

    EXPECT_EQ (rig.panel().getBounds(), juce::Rectangle<int> (0, LumentropeView::designHeight - 165, 1250, 165));

    for (int channel : { 0, 1 })
    {
        // The mode has to leave 0 first, because in mode 0 the first channel's boxes show whatever
        // channel is selected.
        rig.setAutomatable (EQ_MODE, 2.0f);
        rig.setNonAutomatable (SELECTED_CHANNEL, channel);

        for (int i = 0; i < ParamsPanelView::numBoxesPerChannel; ++i)
        {
            SCOPED_TRACE (i);
            // A top of 1 and a height of 163 leave one pixel free above and below within the
            // panel's 165.
            EXPECT_EQ (rig.box (channel == 1, i).getBounds(), juce::Rectangle<int> (xs[i], 1, ws[i], 163));
            EXPECT_TRUE (rig.box (channel == 1, i).isVisible());
            EXPECT_FALSE (rig.box (channel == 0, i).isVisible());
        }
    }

    // Out-of-range channels clamp to the nearer one.
    rig.setNonAutomatable (SELECTED_CHANNEL, 7);
    EXPECT_TRUE (rig.box (true, 0).isVisible());
    rig.setNonAutomatable (SELECTED_CHANNEL, -3);
    EXPECT_TRUE (rig.box (false, 0).isVisible());

    // The passive box: three columns of knobs (LO, HI BOOST, HI CUT), row by row.
    auto& passive = rig.box (false, 5);
    // Rows are 41 high, so tops of 123, 41 and 82 are rows 3, 1 and 2 counted from 0. The columns
    // share a width of 415, about 138.33 each, which is why the third starts at 277 and not at
    // 276.
    EXPECT_EQ (passive.findKnob (PUL_L_LO_FREQUENCY)->getBounds(), juce::Rectangle<int> (0, 123, 138, 41));
    EXPECT_EQ (passive.findKnob (PUL_L_HI_BOOST)->getBounds(), juce::Rectangle<int> (138, 41, 138, 41));
    EXPECT_EQ (passive.findKnob (PUL_L_HI_CUT_FREQUENCY)->getBounds(), juce::Rectangle<int> (277, 82, 138, 41));
}

TEST_F (Panel, TheShownBoxesFollowAModeWrittenWithoutTheChannel)
{
    // The right channel chosen in DUAL; the host, a preset or the unit then writes only the
    // mode. In STEREO the first channel stands for both, as in the header.
    rig.setAutomatable (EQ_MODE, 2.0f);
    rig.setNonAutomatable (SELECTED_CHANNEL, 1);

    // The selected channel stays 1 throughout. Going from mode 0 back to 2 must show the right
    // boxes again, which proves that STEREO merely overrides the selection and does not reset it.
    const struct { float mode; bool rightShown; } steps[] { { 0.0f, false }, { 2.0f, true }, { 1.0f, true }, { 0.0f, false } };

    for (const auto& step : steps)
    {
        rig.setAutomatable (EQ_MODE, step.mode);

        for (int i = 0; i < ParamsPanelView::numBoxesPerChannel; ++i)
        {
            SCOPED_TRACE (testing::Message() << "mode " << step.mode << ", box " << i);
            EXPECT_EQ (rig.box (true, i).isVisible(), step.rightShown);
            EXPECT_EQ (rig.box (false, i).isVisible(), ! step.rightShown);
        }
    }
}

TEST_F (Panel, ToggleVisibilityFollowsModeResonanceAndShelf)
{
    struct Case
    {
        int index;
        float value;
        int box, knob;
        // The autoQShown value is compared only when the box has an AUTO Q toggle; for a box
        // without one it has no effect.
        bool knobShown, autoQShown;
    };

    // Each parameter is taken through both of its values, so showing and hiding are both covered.
    // Knob 1 appears when resonance is switched on, but disappears when a shelf is switched on,
    // together with the AUTO Q toggle.
    const Case cases[] {
        { HPF_L_RESONANT_ENABLE, 0.0f, 0, 1, false, false },
        { HPF_L_RESONANT_ENABLE, 1.0f, 0, 1, true, false },
        { EQ1_L_SHELF_ENABLE, 1.0f, 1, 1, false, false },
        { EQ1_L_SHELF_ENABLE, 0.0f, 1, 1, true, true },
        { EQ4_L_SHELF_ENABLE, 1.0f, 4, 1, false, false },
        { EQ4_L_SHELF_ENABLE, 0.0f, 4, 1, true, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.index) + " = " + juce::String (c.value));
        rig.setAutomatable (c.index, c.value);
        auto& box = rig.box (false, c.box);
        EXPECT_EQ (box.getKnob (c.knob)->isVisible(), c.knobShown);

        if (auto* autoQ = box.getAutoQToggle())
        {
            EXPECT_EQ (autoQ->isVisible(), c.autoQShown);
        }
    }

    // LOCK only outside STEREO, and then with the state of the lock parameter.
    rig.setAutomatable (EQ3_LOCK, 1.0f);

    // The second 0 checks that the locks go away again after having been shown.
    for (int mode : { 0, 1, 2, 0 })
    {
        rig.setAutomatable (EQ_MODE, (float) mode);

        for (int band = 1; band <= 4; ++band)
        {
            auto* lock = eq (band).getLockToggle();
            // JUCE's isVisible() reports just the component's own flag, so the parent is checked
            // too: the toggle counts as shown when it is a visible child of this very box.
            EXPECT_EQ (lock->getParentComponent() == &eq (band) && lock->isVisible(), mode != 0) << mode;

            if (mode != 0)
            {
                // EQ3_LOCK was the one lock parameter set above, so band 3 alone must be on. The
                // others catch a toggle wired to the wrong band.
                EXPECT_EQ (lock->getToggleState(), band == 3);
            }
        }
    }
}

TEST_F (Panel, AClickOnABandsOnOffButtonIsOneGestureHoldingItsBypassWrite)
{
    for (float start : { 1.0f, 0.0f })
    {
        // Written before the log and the listener exist, so both record just the click.
        rig.setAutomatable (EQ2_L_BYPASS, start);
        HostEventLog host (rig.hostParameter (EQ2_L_BYPASS));
        StoreListener store;
        rig.params.addAutomatableListener (&store, EQ2_L_BYPASS, true);

        auto& button = eq (2).getOnOffButton();
        PanelRig::click (button);

        // Removed before the checks, since a failing ASSERT_EQ returns from the test at once and
        // would leave the manager with a pointer to a destroyed local.
        rig.params.removeAutomatableListener (&store, EQ2_L_BYPASS);
        EXPECT_FLOAT_EQ (rig.automatable (EQ2_L_BYPASS), 1.0f - start);
        expectOneGestureAroundTheWrite (host);
        ASSERT_EQ (store.sources.size(), 1u);
        // The cast turns the button into the listener type the store records, so the same base
        // pointer is compared. The write must name the button as its source.
        EXPECT_EQ (store.sources[0], static_cast<KvParamsManager::AutomatableParamListener*> (&button));
        // A start of 0 is flipped to 1, which means bypassed; a start of 1 ends at 0 and the band
        // is active.
        EXPECT_EQ (eq (2).isBypassed(), start == 0.0f);
        EXPECT_EQ (rig.totalGestureDepth(), 0);
    }

    // The press also names the band being pressed.
    EXPECT_EQ ((int) rig.nonAutomatable (MOUSE_DRAG_FILTER), SectionMasks::eq2);
}

TEST_F (Panel, AnAutoQClickIsOneGestureHoldingItsWriteAndDimsTheQKnob)
{
    auto& box = eq (3);
    auto& toggle = *box.getAutoQToggle();

    // The first click expects 1, so this relies on AUTO Q being off in a new panel; the second
    // click takes it back to 0.
    for (float expected : { 1.0f, 0.0f })
    {
        HostEventLog host (rig.hostParameter (EQ3_L_AUTOQ));
        PanelRig::click (toggle);

        EXPECT_FLOAT_EQ (rig.automatable (EQ3_L_AUTOQ), expected);
        expectOneGestureAroundTheWrite (host);
        EXPECT_EQ (toggle.getToggleState(), expected != 0.0f);
        EXPECT_EQ (box.findKnob (EQ3_L_BANDWIDTH)->getLabel().isDimmed(), expected != 0.0f);
        EXPECT_EQ (rig.totalGestureDepth(), 0);
    }

    // The host switching AUTO Q moves the toggle without a write back.
    HostEventLog host (rig.hostParameter (EQ3_L_AUTOQ));
    rig.setAutomatable (EQ3_L_AUTOQ, 1.0f);
    EXPECT_TRUE (toggle.getToggleState());
    // Counting "begin" alone leaves the log free to hold the value change that the rig's own write
    // may cause.
    EXPECT_EQ (host.count ("begin"), 0);
}

TEST_F (Panel, ALockClickIsOneGestureAndASettingsChoiceIsOneGestureThatClosesThePopup)
{
    rig.setAutomatable (EQ_MODE, 1.0f);
    {
        HostEventLog host (rig.hostParameter (EQ2_LOCK));
        PanelRig::click (*eq (2).getLockToggle());
        EXPECT_FLOAT_EQ (rig.automatable (EQ2_LOCK), 1.0f);
        expectOneGestureAroundTheWrite (host);
    }

    // EQ1's popup: "Shelf" sets SHELF ENABLE inside one gesture, closes the popup and the
    // on/off icon turns into the shelf.
    auto& box = eq (1);
    auto& popup = *box.getSettingsPopup();
    ASSERT_EQ (popup.getNumItems(), 2);
    EXPECT_EQ (box.getOnOffButton().getIconType(), 6);

    PanelRig::click (*box.getSettingsButton());
    // The result of the wait is not used, so running into the limit shows up as a failure of the
    // expectation that follows.
    pumpUntil ([&] { return popup.isVisible(); }, 60000);
    EXPECT_TRUE (popup.isVisible());
    EXPECT_EQ (popup.getBounds().getY(), box.getSettingsButton()->getBottom() + 8);

    HostEventLog host (rig.hostParameter (EQ1_L_SHELF_ENABLE));
    // The two items exclude each other: choosing item 1 writes 1 and must also clear the tick on
    // item 0.
    PanelRig::click (*popup.getItem (1));
    EXPECT_FLOAT_EQ (rig.automatable (EQ1_L_SHELF_ENABLE), 1.0f);
    expectOneGestureAroundTheWrite (host);
    EXPECT_EQ (box.getOnOffButton().getIconType(), 7);
    EXPECT_TRUE (popup.getItem (1)->getToggleState());
    EXPECT_FALSE (popup.getItem (0)->getToggleState());
    // (The popup's fade-out runs on the display's frames; without a screen it does not end.)

    // A press outside the open popup closes it at once.
    PanelRig::click (*box.getSettingsButton());
    pumpUntil ([&] { return popup.isVisible(); }, 60000);
    // The press goes straight to the box's handler, with an event that names knob 2 as its origin,
    // as if the box were listening to its children. No release follows, so the gesture depth
    // checked below also shows that this press opened nothing.
    box.mouseDown (mouseEvent (*box.getKnob (2), { 10.0f, 10.0f }, leftButtonWith (0)));
    EXPECT_FALSE (popup.isVisible());
    EXPECT_EQ (rig.totalGestureDepth(), 0);
}

TEST_F (Panel, TheGainLockNarrowsTheGainKnobsOnlyWhileLockedOutsideStereo)
{
    struct Case
    {
        int mode;
        float lock, left, right;
        juce::Range<float> leftLimits, rightLimits;
    };

    const juce::Range<float> whole (-15.0f, 15.0f);
    // The knob with the lower gain loses the top of its range and the higher one loses the bottom.
    // With -3 and 2, 5 apart, each loses 7.5; with 14 and -14 each keeps a range of just 2 at its
    // own end. Equal gains leave both ranges whole.
    const Case cases[] {
        { 2, 1.0f, -3.0f, 2.0f, { -15.0f, 7.5f }, { -7.5f, 15.0f } },
        { 1, 1.0f, 14.0f, -14.0f, { 13.0f, 15.0f }, { -15.0f, -13.0f } },
        { 2, 1.0f, 4.0f, 4.0f, whole, whole },
        { 0, 1.0f, -3.0f, 2.0f, whole, whole },     // STEREO: never locked
        { 2, 0.0f, -3.0f, 2.0f, whole, whole },     // lock off
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " " + juce::String (c.left) + " " + juce::String (c.right));
        // Mode and lock are cleared first so that the gains change while unlocked. The mode comes
        // last, so the limits are worked out with both gains and the lock already in place.
        rig.setAutomatable (EQ_MODE, 0.0f);
        rig.setAutomatable (EQ2_LOCK, 0.0f);
        rig.setAutomatable (EQ2_L_GAIN, c.left);
        rig.setAutomatable (EQ2_R_GAIN, c.right);
        rig.setAutomatable (EQ2_LOCK, c.lock);
        rig.setAutomatable (EQ_MODE, (float) c.mode);

        EXPECT_EQ (eq (2).getGainKnob()->getGainLimits(), c.leftLimits);
        EXPECT_EQ (eq (2, true).getGainKnob()->getGainLimits(), c.rightLimits);
        // The neighbouring band shows that band 2's lock reaches no further than its own pair.
        EXPECT_EQ (eq (3).getGainKnob()->getGainLimits(), whole);
    }

    // The limits are taken when the lock or the mode changes, not on every gain change.
    rig.setAutomatable (EQ2_L_GAIN, 9.0f);
    EXPECT_EQ (eq (2).getGainKnob()->getGainLimits(), whole);

    // The rule itself ignores a missing knob.
    linkGainSliderRanges (nullptr, eq (2).getGainKnob(), true);
}

TEST_F (Panel, HoveringABandAnywhereLightsItsBoxAndTheRightPassiveBoxForTheRightHandles)
{
    rig.setAutomatable (EQ_MODE, 2.0f);
    rig.setNonAutomatable (SELECTED_CHANNEL, 1);

    rig.setNonAutomatable (MOUSE_OVER_FILTER, SectionMasks::right (SectionMasks::loCut));
    EXPECT_TRUE (rig.box (true, 5).isHighlighted());
    EXPECT_FALSE (rig.box (false, 5).isHighlighted());

    rig.setNonAutomatable (MOUSE_OVER_FILTER, SectionMasks::right (SectionMasks::eq2));
    EXPECT_TRUE (eq (2, true).isHighlighted());
    EXPECT_TRUE (eq (2, true).getOnOffButton().isBandHighlighted());
    EXPECT_FALSE (rig.box (true, 5).isHighlighted());

    // Leaving the box clears the hovered band; another knob of the box names it again.
    auto& box = eq (2, true);
    // Created after the writes above, so the list starts with the exit. The -1 must come before
    // the new mask; the other way round the hover would end up cleared.
    NonAutomatableWrites writes (rig.params, { MOUSE_OVER_FILTER });
    auto& first = *box.getKnob (0);
    auto& second = *box.getKnob (2);
    box.mouseExit (mouseEvent (first, { 5.0f, 5.0f }));
    second.mouseEnter (mouseEvent (second, { 5.0f, 5.0f }));
    EXPECT_EQ (writes.of (MOUSE_OVER_FILTER), (std::vector<juce::var> { -1, SectionMasks::right (SectionMasks::eq2) }));
}

TEST_F (Panel, AHoverRepaintsOnlyTheBoxesWhoseHighlightChanges)
{
    // These pointers do not own the counters. Each box takes ownership of its counter in
    // setCachedComponentImage, so they are valid only until the loop at the end passes nullptr.
    std::vector<RepaintCounter*> counters;

    for (int i = 0; i < ParamsPanelView::numBoxesPerChannel; ++i)
    {
        counters.push_back (new RepaintCounter());
        rig.box (false, i).setCachedComponentImage (counters.back());
    }

    // Which boxes each write repaints; every knob entered writes its mask again.
    const struct { int mask; std::vector<int> repainted; } steps[] {
        { SectionMasks::eq2, { 2 } },
        { SectionMasks::eq2, {} },
        { SectionMasks::eq3, { 2, 3 } },
        { -1, { 3 } },
        { -1, {} },
        { SectionMasks::loCut, { 5 } },
        { SectionMasks::hiBoost, {} },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.mask);

        for (auto* c : counters)
            c->repaints = 0;

        rig.setNonAutomatable (MOUSE_OVER_FILTER, step.mask);

        for (int i = 0; i < ParamsPanelView::numBoxesPerChannel; ++i)
        {
            const bool expected = std::find (step.repainted.begin(), step.repainted.end(), i) != step.repainted.end();
            // Whether a box was repainted matters, not how often, so several repaints from one
            // write still pass.
            EXPECT_EQ (counters[(size_t) i]->repaints > 0, expected) << "box " << i;
        }
    }

    for (int i = 0; i < ParamsPanelView::numBoxesPerChannel; ++i)
        rig.box (false, i).setCachedComponentImage (nullptr);
}
